#include "ui/start_application.h"

#include "cube/app_state.h"
#include "cube/face_pipeline.h"
#include "cube/main_window_controls.h"
#include "cube/outputs.h"
#include "cube/template_model.h"
#include "toolkit/toolkit.h"
#include "ui/control_list.h"
#include "ui/handlers.h"
#include "ui/main_window.h"

namespace vextora {

namespace {

void set_default_states()
{
    const CubeControls& c = cube_controls;
    setCheckedState({ c.lock_box, c.print_info_box, c.draw_guides_box, c.draw_octogon_box, c.white_mask_box }, 1);
    setCheckedState(c.quality_radios[2], 1);
    setEnabledState(c.send_to_edit_button, 0);
    setEnabledState(c.select_buttons[0], 1);
    for (ControlId button : c.select_buttons)
        setText(button, app.last_filename);
    setFocus(window_controls.tab_items[0]);
}

// The order of these registrations is the order in which the handlers of one
// control run: setOptsGlobally must see a click before change_made rebuilds,
// and change_made before select_image. The second registration of
// change_made for the "select image" buttons leaves their lists as they are.
void attach_handlers()
{
    const CubeControls& c = cube_controls;
    const WindowControls& w = window_controls;
    attachEventHandlers(c.wndmain, EventId::Paint, repaint_wndmain);
    attachEventHandlers(w.tab_items[0], EventId::Click, repaint_wndmain);
    attachEventHandlers(ids(w.tab_items), EventId::Click, repaint_imagetabs);
    attachEventHandlers({ c.colorize_background_boxes[6], c.colorize_scheme_boxes[6],
                            c.flip_vertical_boxes[6], c.flip_horizontal_boxes[6], c.lock_box },
        EventId::Click, setOptsGlobally);
    attachEventHandlers(ids(c.quality_radios), EventId::Click, change_made);
    attachEventHandlers(c.lock_box, EventId::Click, change_made);
    attachEventHandlers(ids(c.select_buttons), EventId::Click, change_made);
    attachEventHandlers(ids(c.flip_vertical_boxes), EventId::Click, change_made);
    attachEventHandlers(ids(c.flip_horizontal_boxes), EventId::Click, change_made);
    attachEventHandlers(ids(c.colorize_background_boxes), EventId::Click, change_made);
    attachEventHandlers(ids(c.colorize_scheme_boxes), EventId::Click, change_made);
    attachEventHandlers(ids(c.select_buttons), EventId::Click, change_made);
    attachEventHandlers(c.split_corners_box, EventId::Click, change_made);
    attachEventHandlers(c.print_info_box, EventId::Click, change_made);
    attachEventHandlers(c.draw_guides_box, EventId::Click, change_made);
    attachEventHandlers(c.draw_octogon_box, EventId::Click, change_made);
    attachEventHandlers(ids(w.color_buttons), EventId::Click, set_template_colors);
    attachEventHandlers(ids(c.select_buttons), EventId::Click, select_image);
    attachEventHandlers({ c.preview_button, c.print_button }, EventId::Click, draw_points);
    attachEventHandlers(c.send_to_edit_button, EventId::Click, shell_edit);
}

} // namespace

void start_application()
{
    changeDirectory(app.start_dir);
    set_default_states();
    swatch_repaint_handler = set_template_colors;
    attach_handlers();

    // Every slot is still empty, so the first build releases nothing first.
    init_template();
    load_images();

    WinMain(cube_controls.wndmain);
    release_images();
    endProgram(0);
}

} // namespace vextora
