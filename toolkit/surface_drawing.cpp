// Drawing on controls and surfaces: each operation finds the pixels a control
// id reaches (made on first use), draws there with the painter or the text,
// and tells the backend what changed; bitmaps loaded from files; what the
// platform's repaints wipe out.
#include "toolkit/toolkit_state.h"
#include "toolkit/text.h"

#include "imaging/bmp_reader.h"

#include <algorithm>
#include <cmath>
#include <climits>

namespace vextora {

namespace {

// The face colour of the platform's windows, under whatever the program draws.
constexpr BgrColor kBackground { 240, 240, 240 };

// kPrinter maps to the open print page, or to nullptr between pages; any other id is looked up
// among the controls. Nothing is allocated here, so storePenColor and setPenPos can record state
// before anything is drawn.
Surface* surfaceEntry(ControlId id)
{
    if (id == kPrinter) {
        PrinterState& printer = toolkitState().printer;
        return printer.pageOpen ? &printer.page : nullptr;
    }
    Control* control = findControl(id);
    return control ? &control->surface : nullptr;
}

// A tab item draws on its page, which has the tab control's size and origin.
ScreenSize drawableSize(const Control& control)
{
    // A tab item whose parent isn't found gets size 0 x 0.
    if (control.kind == ControlKind::TabItem) {
        const Control* tabControl = findControl(control.parent);
        return tabControl ? ScreenSize { tabControl->width, tabControl->height } : ScreenSize { 0, 0 };
    }
    return { control.width, control.height };
}

int truncateToInt(double value)
{
    // NaN becomes 0, and values outside int range clamp to INT_MIN or INT_MAX before the cast,
    // which truncates toward zero: 3.7 gives 3 and -3.7 gives -3.
    if (std::isnan(value))
        return 0;
    return static_cast<int>(std::clamp(value, double(INT_MIN), double(INT_MAX)));
}

// Adds one to an inclusive last coordinate (9 gives 10), but INT_MAX stays INT_MAX instead of
// overflowing.
int inclusiveEndToCount(int end) { return end < INT_MAX ? end + 1 : INT_MAX; }

} // namespace

// Makes the backing lazily. A surface with an external or owned bitmap is returned as it is;
// otherwise a bitmap of the drawable size is allocated and painted with kBackground. If that
// allocation fails, the drawing call does nothing and the next call tries again.
Surface* drawingSurface(ControlId id)
{
    Surface* surface = surfaceEntry(id);
    if (!surface || surface->external || surface->owned)
        return surface;
    Control* control = findControl(id);
    if (!control)
        return nullptr;
    ScreenSize size = drawableSize(*control);
    surface->owned.reset(allocDibImage(size.width, size.height));
    if (!surface->owned)
        return nullptr;
    fillCanvas(canvasOf(*surface), kBackground);
    // The mask is one byte per pixel in row order, 1 where something was drawn; forgetDrawing
    // indexes it as y * width + x.
    surface->drawn.assign(static_cast<size_t>(size.width) * static_cast<size_t>(size.height), 0);
    return surface;
}

Canvas canvasOf(Surface& surface)
{
    // The surface must have a bitmap, so callers go through drawingSurface. An empty mask, as on
    // Pixmap surfaces and print pages, gives a null drawn pointer, so the painters mark nothing.
    DibBitmap* bitmap = surface.external ? surface.external : surface.owned->handle;
    return Canvas { bitmap, surface.drawn.empty() ? nullptr : surface.drawn.data() };
}

void surfaceChanged(ControlId id, RectBounds area)
{
    // Only non-empty changes to on-screen controls reach the backend; print pages and Pixmap
    // surfaces are never reported.
    if (isEmpty(area) || id == kPrinter)
        return;
    const Control* control = findControl(id);
    if (control && control->kind != ControlKind::Pixmap)
        currentBackend().surfaceDrawn(id, area);
}

void forgetDrawing(ControlId id, RectBounds area)
{
    Control* control = findControl(id);
    // A surface whose bitmap hasn't been made yet has nothing to forget.
    if (!control || !control->surface.owned)
        return;
    Surface& surface = control->surface;
    const DibImage& pixels = *surface.owned;
    // The canvas has no mask, so the background fill isn't marked as drawn. The returned rectangle
    // is the part that lies on the bitmap, which keeps the clearing loop in range.
    const RectBounds part = drawRectangle(Canvas { pixels.handle }, area.left, area.top, area.right, area.bottom, true, kBackground);
    if (isEmpty(part))
        return;
    for (int y = part.top; y < part.bottom; ++y)
        std::fill_n(surface.drawn.begin() + ptrdiff_t(y) * pixels.width + part.left, part.right - part.left, 0);
    surfaceChanged(id, part);
}

void setBackColor(ControlId id, ColorValue colour)
{
    if (Surface* surface = drawingSurface(id))
        surfaceChanged(id, fillCanvas(canvasOf(*surface), toBgr(colour)));
}

void storePenColor(ControlId id, ColorValue colour)
{
    // Uses surfaceEntry, so setting the pen allocates nothing.
    if (Surface* surface = surfaceEntry(id))
        surface->pen = colour;
}

void plotLine(ControlId id, int x1, int y1, int x2, int y2)
{
    if (Surface* surface = drawingSurface(id))
        surfaceChanged(id, drawLine(canvasOf(*surface), x1, y1, x2, y2, toBgr(surface->pen)));
}

void plotPolygon(ControlId id, int filled, const PointList& points)
{
    if (Surface* surface = drawingSurface(id))
        surfaceChanged(id, drawPolygon(canvasOf(*surface), points, filled != 0, toBgr(surface->pen)));
}

void plotRectangle(ControlId id, int filled, int x1, int y1, int x2, int y2)
{
    if (Surface* surface = drawingSurface(id))
        surfaceChanged(id, drawRectangle(canvasOf(*surface), x1, y1, x2, y2, filled != 0, toBgr(surface->pen)));
}

void setPenPos(ControlId id, double x, double y)
{
    if (Surface* surface = surfaceEntry(id)) {
        surface->textX = truncateToInt(x);
        surface->textY = truncateToInt(y);
    }
}

void drawTextAtPen(ControlId id, const std::string& text)
{
    if (Surface* surface = drawingSurface(id))
        surfaceChanged(id, drawText(canvasOf(*surface), surface->textX, surface->textY, text, currentBackend().pixelsPerInch()));
}

void drawValueAtPen(ControlId id, int value) { drawTextAtPen(id, std::to_string(value)); }

void blitDibToControl(ControlId target, const DibImage* image, int x, int y, int sourceX, int sourceY, int x2, int y2)
{
    // A null image is ignored silently, whereas drawBitmap warns.
    if (!image)
        return;
    if (Surface* surface = drawingSurface(target)) {
        RectBounds area = copyPixels(canvasOf(*surface), x, y, *image->handle, sourceX, sourceY,
            inclusiveEndToCount(x2), inclusiveEndToCount(y2));
        surfaceChanged(target, area);
    }
}

void drawBitmap(ControlId target, const DibBitmap* bitmap, int x, int y)
{
    if (!bitmap) {
        toolkitWarning("drawBitmap:GetObject failed.");
        return;
    }
    if (Surface* surface = drawingSurface(target))
        surfaceChanged(target, copyPixels(canvasOf(*surface), x, y, *bitmap, 0, 0, bitmap->width, bitmap->height));
}

void stretchCopyRect(ControlId target, int x, int y, int width, int height,
    const DibBitmap* source, int sourceX, int sourceY, int sourceWidth, int sourceHeight)
{
    if (!source)
        return;
    if (Surface* surface = drawingSurface(target)) {
        RectBounds area = stretchPixels(canvasOf(*surface), x, y, width, height, *source, sourceX, sourceY, sourceWidth, sourceHeight);
        surfaceChanged(target, area);
    }
}

const DibBitmap* loadBitmapFromFile(const std::string& fileName)
{
    std::string reason;
    DibImage* image = readBmpFile(fileName, &reason);
    if (!image) {
        toolkitWarning(reason.empty() ? "Unable to open '" + fileName + "', in ReadDIB" : reason);
        toolkitWarning("LoadImage in loadBitmapFrom File failed.");
        return nullptr;
    }
    // Kept until the toolkit's clean-up, like every bitmap it hands out.
    toolkitState().loadedBitmaps.emplace_back(image);
    // The caller gets the bitmap, while the image itself stays owned by loadedBitmaps.
    return image->handle;
}

const DibImage* surfacePixels(ControlId id)
{
    const Control* control = findControl(id);
    // This is nullptr until the first drawing on the control, since the bitmap is made then.
    return control ? control->surface.owned.get() : nullptr;
}

const uint8_t* surfaceDrawnMask(ControlId id)
{
    const Control* control = findControl(id);
    return control && !control->surface.drawn.empty() ? control->surface.drawn.data() : nullptr;
}

void repaintPageFrames(ControlId tab)
{
    for (auto& [id, control] : toolkitState().controls) {
        // Each Bitmap control on the tab's page is reverted to background over its whole area.
        if (control.kind == ControlKind::Bitmap && control.page == tab)
            forgetDrawing(id, { 0, 0, control.width, control.height });
    }
}

void repaintWindowFrames(ControlId window, RectBounds area)
{
    for (auto& [id, control] : toolkitState().controls) {
        // Only visible Bitmap controls are considered. The window-coordinate area is shifted into
        // each frame's own coordinates before being forgotten.
        if (control.kind != ControlKind::Bitmap || !isVisible(&control))
            continue;
        // The frame's corner in the window: each parent adds its own; a
        // control on a page is measured from the tab control's corner.
        int x = 0, y = 0;
        const Control* at = &control;
        for (; at && at->kind != ControlKind::Window; at = findControl(at->parent)) {
            x += at->x;
            y += at->y;
        }
        // at is null when the parent chain breaks before reaching a Window, and such controls are
        // skipped. For example, a frame at (10, 20) in a group at (5, 5) gets the area shifted by
        // (15, 25).
        if (at && at->id == window)
            forgetDrawing(id, { area.left - x, area.top - y, area.right - x, area.bottom - y });
    }
}

} // namespace vextora
