#include "cube/outputs.h"

#include "cube/app_state.h"
#include "cube/main_window_controls.h"
#include "cube/net_composition.h"
#include "imaging/bmp_writer.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace vextora {

EventHandler swatch_repaint_handler = nullptr;

// {surface,{the template's seven fields},p}: a list holding a list is written
// one element per line.
static void write_debug_line()
{
    const DibImage* image = app.template_image;
    if (!image) {
        std::printf("{%d,0,%d}\n", app.template_surface, app.p);
    } else {
        std::printf("{\n  %d,\n  {%ju,%ju,%d,%d,%d,%zu,%d},\n  %d\n}\n", app.template_surface,
            static_cast<uintmax_t>(reinterpret_cast<uintptr_t>(image->handle)),
            static_cast<uintmax_t>(reinterpret_cast<uintptr_t>(image->bits)),
            image->width, image->height, image->bytesPerLine, image->bytesTotal, image->padding, app.p);
    }
    std::fflush(stdout);
}

// What a save writes: the export path, "crop sides" and p.
struct SaveRequest {
    std::string path;
    bool crop;
    int p;
};

static SaveRequest save_request()
{
    return { getCaptionOrContent(cube_controls.export_edit), isChecked(cube_controls.crop_sides_box) != 0, app.p };
}

// A control closed with its window has no rectangle any more.
static bool still_there(ControlId id)
{
    const RectBounds area = getRect(id);
    return area.right > area.left;
}

static void save_template(const SaveRequest& request)
{
    const int p = request.p;
    const DibImage* image = app.template_image;
    const int failed = image ? (request.crop ? writeDibBmp(image, request.path, p, 0, 7 * p + 1, 8 * p + 1)
                                             : writeDibBmp(image, request.path, 0, 0, 8 * p + 1, 8 * p + 1))
                             : 1;
    // The user asked for the file: a save that didn't happen must not pass for one.
    if (failed)
        showMessageBox("Could not write \"" + request.path + "\".\nThe template was not saved.", "Vextora!", kMbIconError);
}

void draw_points(const EventHandlerArgs& args)
{
    compose_net();
    if (std::getenv("vexdebug"))
        write_debug_line();

    const int p = app.p;
    const bool crop = isChecked(cube_controls.crop_sides_box);
    const ScreenSize screen = app.screen_size;
    // A run started from inside this one's question opens its own preview;
    // each run closes the one it opened.
    const ControlId preview = create(ControlKind::Window, "Vextora!", 0, 10, 10, screen.width - 20, screen.height - 20, 0);
    app.preview_window = preview;
    applyWindowShowState(preview, "fullscreen");

    const int side = screen.height;
    if (const DibImage* image = app.template_image) {
        if (crop)
            stretchCopyRect(preview, 5, 5, side, side, image->handle, p, 0, 6 * p, 8 * p);
        else
            stretchCopyRect(preview, 5, 5, side, side, image->handle, 0, 0, 8 * p, 8 * p);
    }

    changeDirectory(app.start_dir);
    if (args.id == cube_controls.preview_button) {
        // The main window stays live while the question is up, so the boxes
        // are read when the answer comes; closed meanwhile, they took their
        // values with them, and the file goes where they said when it was asked.
        const SaveRequest asked = save_request();
        if (showMessageBox("save this image?", "Vextora!", kMbYesNo) == kIdYes)
            save_template(still_there(cube_controls.export_edit) ? save_request() : asked);
    } else {
        print_template();
    }

    destroy(preview);
    if (swatch_repaint_handler)
        swatch_repaint_handler({ 0, EventId::Click, {} });
    setEnabledState(cube_controls.send_to_edit_button, 1);
}

void print_template()
{
    if (runPrintDialog(1, 0, 0).empty())
        return;
    const RectBounds page = getRect(kPrinter);
    const int right = page.right;
    const int bottom = page.bottom;
    const int p = app.p;
    beginPrintDocument("PrintVextora");
    beginPrintPage();
    if (const DibImage* image = app.template_image) {
        if (isChecked(cube_controls.crop_sides_box))
            stretchCopyRect(kPrinter, 5, 10, right - 5, bottom - 5, image->handle, p, 0, 6 * p + 1, 8 * p);
        else
            stretchCopyRect(kPrinter, 5, 30, right - 5, right - 5, image->handle, 0, 0, 8 * p + 5, 8 * p + 5);
    }
    finishPrintPage();
    finishPrintDocument();
    releasePrinter();
}

void shell_edit(const EventHandlerArgs&)
{
    shellExecute("edit", getCaptionOrContent(cube_controls.export_edit), 1);
}

} // namespace vextora
