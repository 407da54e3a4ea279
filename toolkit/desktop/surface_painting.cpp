/*
 * Copies the part of a control's drawn pixels that falls inside the repaint area into a
 * premultiplied ARGB buffer, then fills it onto the dc's cairo context at one pixel per pixel. The
 * drawn mask decides each pixel: drawn pixels become opaque and the rest fully transparent, so the
 * native widget painted beneath shows through.
 */
#include "toolkit/desktop/surface_painting.h"

#include "toolkit/backend.h"

#include <wx/dc.h>
#include <wx/graphics.h>

#include <cairo.h>
#include <vector>

namespace vextora::desktop {

void paintSurface(wxDC& dc, ControlId id, int atX, int atY, const wxRect& area)
{
    const DibImage* pixels = surfacePixels(id);
    const uint8_t* drawn = surfaceDrawnMask(id);
    wxGraphicsContext* context = dc.GetGraphicsContext();
    if (!pixels || !drawn || !context)
        return;
    // Only the overlap is copied: an image of 100x50 at (10,10) with an area of (0,0,60,60) gives
    // a part of (10,10,50,50), and sourceX and sourceY are then 0.
    wxRect part = wxRect(atX, atY, pixels->width, pixels->height).Intersect(area);
    if (part.IsEmpty())
        return;
    // Premultiplied 0xAARRGGBB: what was drawn is opaque, the rest leaves
    // the native look underneath.
    const int sourceX = part.x - atX;
    const int sourceY = part.y - atY;
    std::vector<uint32_t> argb(size_t(part.width) * size_t(part.height));
    uint32_t* out = argb.data();
    for (int y = 0; y < part.height; ++y) {
        const uint8_t* bgr = dibRow(*pixels, sourceY + y) + 3 * sourceX;
        const uint8_t* mask = drawn + size_t(sourceY + y) * size_t(pixels->width) + size_t(sourceX);
        // DIB bytes run blue, green, red, so bgr[2] goes to bits 16 to 23; with alpha opaque or
        // zero, premultiplying changes nothing.
        for (int x = 0; x < part.width; ++x, bgr += 3)
            *out++ = mask[x] ? 0xFF000000u | uint32_t(bgr[2]) << 16 | uint32_t(bgr[1]) << 8 | bgr[0] : 0u;
    }
    auto* cr = static_cast<cairo_t*>(context->GetNativeContext());
    cairo_surface_t* image = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(argb.data()),
        CAIRO_FORMAT_ARGB32, part.width, part.height, part.width * 4);
    cairo_save(cr);
    cairo_set_source_surface(cr, image, part.x, part.y);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
    cairo_rectangle(cr, part.x, part.y, part.width, part.height);
    cairo_fill(cr);
    cairo_restore(cr);
    // The surface only borrows argb's memory, so it is destroyed here after the fill and before
    // the vector goes out of scope.
    cairo_surface_destroy(image);
}

} // namespace vextora::desktop
