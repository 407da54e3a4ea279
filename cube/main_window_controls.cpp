/*
 * Builds the main window, its tab control, its eight tabs and the controls the cube reads. Each id
 * is stored in a local CubeControls, which is copied into cube_controls in one step at the end.
 * make_frame makes the window and tabs with createEx. make_box_set makes each per-face check-box
 * set: six boxes on the face tabs, then one global box. The optional makers are called at fixed
 * points in the sequence, so every later id depends on whether they ran. The frame is returned so
 * that callers can place their own controls on it.
 */
#include "cube/main_window_controls.h"

#include "cube/app_state.h"
#include "cube/template_model.h"

#include <string>

namespace vextora {

// Holds its default ids until create_main_window_controls assigns the whole set at once.
CubeControls cube_controls;

namespace {

// The window, the tab control and the tabs are made with createEx; every
// later control with create.
WindowFrame make_frame()
{
    WindowFrame frame;
    frame.wndmain = createEx(ControlKind::Window, "Vextora 2 cube maker", kNoControl, kCenter, kCenter, 610, 605, 0, 0);
    frame.tab_control = createEx(ControlKind::TabControl, "", frame.wndmain, 5, 2, 590, 570, 0, 0);
    static constexpr const char* tab_captions[8] = {
        "Global Options", "front image", "rear image", "left image",
        "right image", "center image", "top image", "About Vextora",
    };
    for (int tab = 0; tab < 8; ++tab)
        frame.tab_items[tab] = createEx(ControlKind::TabItem, tab_captions[tab], frame.tab_control, tab + 1, 0, 0, 0, 0, 0);
    return frame;
}

// One of the four per-face check-box sets: a box on each face tab, in face
// order, then the global box in the "global effects" group.
struct BoxSet {
    const char* face_caption;
    // face_x and face_width place the box on each face tab, at y 50 with height 22. global_y and
    // global_width place the global box in the effects group, at x 5 with height 30.
    int face_x;
    int face_width;
    const char* global_caption;
    int global_y;
    int global_width;
};

void make_box_set(std::array<ControlId, 7>& boxes, const BoxSet& set, const WindowFrame& frame, ControlId effects_group)
{
    // The face + 1 skips tab 0, "Global Options", so boxes[0] goes on the front tab and face 5
    // goes on tab_items[6], the top tab.
    for (int face = 0; face < 6; ++face)
        boxes[face] = create(ControlKind::CheckBox, set.face_caption, frame.tab_items[face + 1], set.face_x, 50, set.face_width, 22);
    boxes[6] = create(ControlKind::CheckBox, set.global_caption, effects_group, 5, set.global_y, set.global_width, 30);
}

} // namespace

WindowFrame create_main_window_controls(const WindowControlMakers& makers)
{
    CubeControls c;
    const WindowFrame frame = make_frame();
    c.wndmain = frame.wndmain;
    const ControlId options = frame.tab_items[0];

    const ControlId quality_group = create(ControlKind::Group, "Quality; Pixels per side ", options, 5, 220, 140, 160);
    // Radios stack 16 apart inside the group: k 0 sits at y 16 and k 8 at y 144, which fits within
    // the group's height of 160.
    for (int k = 0; k < 9; ++k)
        c.quality_radios[k] = create(ControlKind::Radio, quality_choices[k].caption, quality_group, 8, 16 * (k + 1), 110, 14);
    // When a maker is absent its controls are not made, and every id created after that point
    // comes out lower.
    if (makers.colour_group)
        makers.colour_group(frame);

    // The effects group holds, from y 20 to 100, the four option boxes, then the four global boxes
    // at y 130, 160, 190 and 220, then white mask at 250 and crop sides at 280.
    const ControlId effects = create(ControlKind::Group, "global effects", options, 150, 100, 245, 320);
    c.print_info_box = create(ControlKind::CheckBox, "print info on template", effects, 5, 20, 120, 30);
    c.split_corners_box = create(ControlKind::CheckBox, "split corners", effects, 5, 45, 120, 30);
    c.draw_guides_box = create(ControlKind::CheckBox, "draw guides", effects, 5, 70, 120, 30);
    c.draw_octogon_box = create(ControlKind::CheckBox, "draw octogon", effects, 5, 100, 120, 30);

    create(ControlKind::LText, "Export Bitmap file:", options, 5, 435, 100, 22);
    const std::string export_path = app.start_dir + "/vextora.bmp";
    c.export_edit = create(ControlKind::EditText, export_path, options, 115, 435, 400, 20);
    c.preview_button = create(ControlKind::Button, "Preview/save", options, 115, 460, 95, 22);
    c.send_to_edit_button = create(ControlKind::Button, "send to edit", options, 225, 460, 95, 22);
    c.print_button = create(ControlKind::Button, "print", options, 350, 460, 95, 22);
    if (makers.about_labels)
        makers.about_labels(frame);

    make_box_set(c.flip_vertical_boxes, { "Flip vertical", 5, 80, "Flip vertical", 130, 130 }, frame, effects);
    make_box_set(c.flip_horizontal_boxes, { "Flip horizontal", 95, 90, "Flip horizontal", 160, 130 }, frame, effects);
    make_box_set(c.colorize_background_boxes, { "colorize to background", 190, 130, "colorize to background", 190, 130 }, frame, effects);
    make_box_set(c.colorize_scheme_boxes, { "vextora colorize", 325, 130, "vextora colorize scheme", 220, 150 }, frame, effects);

    c.white_mask_box = create(ControlKind::CheckBox, "white mask", effects, 5, 250, 150, 28);
    c.crop_sides_box = create(ControlKind::CheckBox, "crop sides", effects, 5, 280, 150, 28);

    // These buttons sit at y 27 on each face tab, above that tab's check boxes at y 50.
    for (int face = 0; face < 6; ++face)
        c.select_buttons[face] = create(ControlKind::Button, "select image", frame.tab_items[face + 1], 5, 27, 560, 22);
    if (makers.face_views)
        makers.face_views(frame);

    // The group appears at the top of "Global Options" but is created last, so lock_box gets the
    // highest id of the controls made here.
    const ControlId load_logic = create(ControlKind::Group, "Image load logic", options, 5, 30, 400, 60);
    c.lock_box = create(ControlKind::CheckBox, "all sides locked to front image  ", load_logic, 5, 15, 250, 30);

    cube_controls = c;
    return frame;
}

} // namespace vextora
