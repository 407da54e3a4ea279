#include "ui/handlers.h"

#include "cube/app_state.h"
#include "cube/face_pipeline.h"
#include "cube/main_window_controls.h"
#include "cube/template_model.h"
#include "ui/control_list.h"
#include "ui/main_window.h"

namespace vextora {

namespace {

// The program calls repaint_imagetabs itself as a click on the tab would
// (no parameters, as for any tab click).
EventHandlerArgs call_for(ControlId id)
{
    return { id, EventId::Click, {} };
}

// Filled rectangles in the "Template Colors" group, right of the three colour
// buttons; the right and bottom edges are not filled.
void draw_swatches()
{
    struct Swatch {
        ColorValue colour;
        int y1, y2;
    };
    const Swatch swatches[3] = {
        { app.bg_color, 16, 35 },
        { app.octogon_color, 44, 65 },
        { app.guide_color, 76, 95 },
    };
    for (const Swatch& swatch : swatches) {
        storePenColor(window_controls.colors_group, swatch.colour);
        plotRectangle(window_controls.colors_group, 1, 100, swatch.y1, 130, swatch.y2);
    }
}

// A view shows a piece at one pixel per pixel; a piece that a failed rebuild
// could not make is simply not drawn.
void show_piece(ControlId view, const DibImage* piece, int x, int y, int x2, int y2)
{
    if (piece)
        blitDibToControl(view, piece, x, y, 0, 0, x2, y2);
}

} // namespace

void repaint_wndmain(const EventHandlerArgs&)
{
    draw_swatches();
    repaint_imagetabs(call_for(app.current_tab));
}

void set_template_colors(const EventHandlerArgs& args)
{
    const ControlId id = args.id;
    if (id == window_controls.color_buttons[0]) {
        const ColorValue colour = pickColorWithDialog(cube_controls.wndmain, app.bg_color);
        // Even a cancelled dialog marks the images stale; the fill with the
        // new colour waits for the next rebuild.
        app.changed = 1;
        app.bg_color = colour;
    } else if (id == window_controls.color_buttons[1]) {
        app.octogon_color = pickColorWithDialog(cube_controls.wndmain, app.octogon_color);
    } else if (id == window_controls.color_buttons[2]) {
        app.guide_color = pickColorWithDialog(cube_controls.wndmain, app.guide_color);
    }
    draw_swatches();
}

void repaint_imagetabs(const EventHandlerArgs& args)
{
    // A repaint inside a rebuild (while its message box is up) shows no
    // half-made pieces; the rebuild itself starts no second one.
    if (rebuild_running())
        return;
    if (app.changed)
        rebuild_images();
    const ControlId id = args.id;
    app.current_tab = id;

    const auto& tabs = window_controls.tab_items;
    const auto& views = window_controls.face_views;
    if (id == tabs[1]) {
        show_piece(views[0], app.front_piece, 0, 0, 500, 500);
    } else if (id == tabs[2]) {
        show_piece(views[1], app.rear_piece, 0, 0, 500, 500);
    } else if (id == tabs[3]) {
        show_piece(views[2], app.left_side_piece, 0, 0, 500, 500);
    } else if (id == tabs[4]) {
        show_piece(views[3], app.right_side_piece, 0, 0, 500, 500);
    } else if (id == tabs[5]) {
        show_piece(views[4], app.center_piece, 0, 0, 500, 500);
    } else if (id == tabs[6]) {
        // The upper half of the top picture above its lower half.
        show_piece(views[5], app.bottom_flap, 0, 0, 500, 250);
        show_piece(views[5], app.top_flap, 0, 250, 500, 250);
    } else if (id == tabs[7]) {
        // Without a sample picture the toolkit warns and draws nothing.
        drawBitmap(tabs[7], app.sample_bitmap, 400, 100);
    }
}

void select_image(const EventHandlerArgs& args)
{
    const ControlId id = args.id;
    const auto& buttons = cube_controls.select_buttons;
    const std::string old = getCaptionOrContent(id);
    app.last_filename = chooseFileToOpen(cube_controls.wndmain, "", picture_filters);
    changeDirectory(app.start_dir);
    if (app.last_filename.empty())
        app.last_filename = old;
    setText(id, app.last_filename);
    if (isChecked(cube_controls.lock_box) && id == buttons[0]) {
        for (int face = 1; face < 6; ++face)
            setText(buttons[face], app.last_filename);
    }
    release_images();
    app.changed = 1;

    if (id == buttons[0]) {
        repaint_imagetabs(call_for(window_controls.tab_items[1]));
        return;
    }
    for (int face = 1; face < 6; ++face) {
        if (id == buttons[face]) {
            // A picture of its own for this face breaks the lock.
            setCheckedState(cube_controls.lock_box, 0);
            repaint_imagetabs(call_for(window_controls.tab_items[face + 1]));
            return;
        }
    }
}

void setOptsGlobally(const EventHandlerArgs& args)
{
    const ControlId id = args.id;
    const CubeControls& c = cube_controls;
    if (id == c.lock_box)
        setCheckedState(ids(c.colorize_scheme_boxes), 0);
    if (id == c.colorize_background_boxes[6])
        setCheckedState(ids(c.colorize_background_boxes), isChecked(id));
    if (id == c.colorize_scheme_boxes[6]) {
        if (isChecked(id)) {
            // The fixed face colours and the lock exclude each other.
            setCheckedState(ids(c.colorize_scheme_boxes), 1);
            setCheckedState(c.lock_box, 0);
        } else {
            setCheckedState(ids(c.colorize_scheme_boxes), 0);
        }
    }
    if (id == c.flip_vertical_boxes[6])
        setCheckedState(ids(c.flip_vertical_boxes), isChecked(id));
    if (id == c.flip_horizontal_boxes[6])
        setCheckedState(ids(c.flip_horizontal_boxes), isChecked(id));
}

void change_made(const EventHandlerArgs&)
{
    app.changed = 1;
    repaint_imagetabs(call_for(app.current_tab));
}

} // namespace vextora
