// The controls the cube reads, made with the toolkit as the main window makes
// them (radios in one group box, per-face boxes on their tabs, the global
// boxes in "global effects"), their ids kept in `controls`. Header-only so
// the benchmarks build the same window.
#pragma once

#include "cube/app_state.h"
#include "cube/template_model.h"
#include "toolkit/toolkit.h"

#include <string>

namespace vextora::testing {

inline void create_cube_controls()
{
    MainWindowControls& c = controls;
    // Reset first, so no id from an earlier call survives in a field this function leaves alone.
    c = MainWindowControls {};
    c.wndmain = createEx(ControlKind::Window, "Vextora 2 cube maker", 0, kCenter, kCenter, 610, 605, 0, 0);
    const ControlId tabs = createEx(ControlKind::TabControl, "", c.wndmain, 5, 2, 590, 570, 0, 0);
    const char* tab_captions[8] = { "Global Options", "front image", "rear image", "left image",
        "right image", "center image", "top image", "About Vextora" };
    // Tab item i gets index i + 1. tab_items[0] is the global page, 1 to 6 are the faces that the
    // loops below reach as tab_items[k + 1], and item 7 gets no controls.
    for (int i = 0; i < 8; ++i)
        c.tab_items[i] = createEx(ControlKind::TabItem, tab_captions[i], tabs, i + 1, 0, 0, 0, 0, 0);
    const ControlId global = c.tab_items[0];

    const ControlId quality = create(ControlKind::Group, "Quality; Pixels per side ", global, 5, 220, 140, 160);
    // Radio i sits at y = 16 * (i + 1): radio 0 at 16, radio 8 at 144, inside the group's 160
    // height. Captions follow quality_choices in order, so radio i is what choose_quality calls i
    // + 1.
    for (int i = 0; i < 9; ++i)
        c.quality_radios[i] = create(ControlKind::Radio, quality_choices[i].caption, quality, 8, 16 * (i + 1), 110, 14);
    c.colors_group = create(ControlKind::Group, "Template Colors", global, 5, 100, 140, 105);
    const char* colour_captions[3] = { "background", "Octogon", "Guide lines" };
    // Buttons are 30 pixels apart: y 15, 45, 75.
    for (int i = 0; i < 3; ++i)
        c.color_buttons[i] = create(ControlKind::Button, colour_captions[i], c.colors_group, 5, 15 + 30 * i, 90, 22);
    // Kept in a local so box_set can put the global boxes of each set here as well.
    const ControlId effects = create(ControlKind::Group, "global effects", global, 150, 100, 245, 320);
    c.print_info_box = create(ControlKind::CheckBox, "print info on template", effects, 5, 20, 120, 30);
    c.split_corners_box = create(ControlKind::CheckBox, "split corners", effects, 5, 45, 120, 30);
    c.draw_guides_box = create(ControlKind::CheckBox, "draw guides", effects, 5, 70, 120, 30);
    c.draw_octogon_box = create(ControlKind::CheckBox, "draw octogon", effects, 5, 100, 120, 30);
    c.export_edit = create(ControlKind::EditText, "vextora.bmp", global, 115, 435, 400, 20);
    c.preview_button = create(ControlKind::Button, "Preview/save", global, 115, 460, 95, 22);
    c.send_to_edit_button = create(ControlKind::Button, "send to edit", global, 225, 460, 95, 22);
    c.print_button = create(ControlKind::Button, "print", global, 350, 460, 95, 22);

    // Entries 0 to 5 are the per-face boxes, all at (x, 50) on tabs 1 to 6, so the four sets stand
    // side by side on each face tab. Entry 6 is the set's global box in the effects group at
    // global_y.
    auto box_set = [&](std::array<ControlId, 7>& set, const char* caption, const char* global_caption, int x, int global_y) {
        for (int k = 0; k < 6; ++k)
            set[k] = create(ControlKind::CheckBox, caption, c.tab_items[k + 1], x, 50, 90, 22);
        set[6] = create(ControlKind::CheckBox, global_caption, effects, 5, global_y, 130, 30);
    };
    // The global boxes continue the effects column at y 130, 160, 190, 220, and the two boxes
    // after them follow at 250 and 280.
    box_set(c.flip_vertical_boxes, "Flip vertical", "Flip vertical", 5, 130);
    box_set(c.flip_horizontal_boxes, "Flip horizontal", "Flip horizontal", 95, 160);
    box_set(c.colorize_background_boxes, "colorize to background", "colorize to background", 190, 190);
    box_set(c.colorize_scheme_boxes, "vextora colorize", "vextora colorize scheme", 325, 220);
    c.white_mask_box = create(ControlKind::CheckBox, "white mask", effects, 5, 250, 150, 28);
    c.crop_sides_box = create(ControlKind::CheckBox, "crop sides", effects, 5, 280, 150, 28);
    // Each face tab gets the button whose text holds the picture path, as set_all_faces and the
    // tests set it, and a bitmap view below the boxes.
    for (int k = 0; k < 6; ++k) {
        c.select_buttons[k] = create(ControlKind::Button, "select image", c.tab_items[k + 1], 5, 27, 560, 22);
        c.face_views[k] = create(ControlKind::Bitmap, "", c.tab_items[k + 1], 25, 72, 570, 490);
    }
    const ControlId load_logic = create(ControlKind::Group, "Image load logic", global, 5, 30, 400, 60);
    c.lock_box = create(ControlKind::CheckBox, "all sides locked to front image  ", load_logic, 5, 15, 250, 30);
}

// Checks quality radio `radio` (1 to 9) and unchecks the others.
inline void choose_quality(int radio)
{
    // A radio outside 1 to 9 leaves all nine unchecked.
    for (int i = 0; i < 9; ++i)
        setCheckedState(controls.quality_radios[i], i + 1 == radio ? 1 : 0);
}

// The same picture file for all six faces.
inline void set_all_faces(const std::string& path)
{
    // Every face button gets the same text; the face tabs' boxes keep their states.
    for (ControlId button : controls.select_buttons)
        setText(button, path);
}

} // namespace vextora::testing
