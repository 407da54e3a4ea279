// The main window's controls that the cube reads, and the one function that
// makes the main window with all its controls in their creation order. Ids
// follow creation order, so the order is fixed here for the program, its
// tests and its benchmarks alike. The controls that only the window's own
// handlers use (the colour buttons, the About labels, the face views) are
// made by the window's makers at their places in that order; left out, they
// are not made.
#pragma once

#include "toolkit/toolkit.h"

#include <array>

namespace vextora {

// The main window, its tab control and the eight tabs: "Global Options", the
// six face tabs in face order, "About Vextora".
struct WindowFrame {
    ControlId wndmain = kNoControl;
    ControlId tab_control = kNoControl;
    std::array<ControlId, 8> tab_items {};
};

// Lists are indexed from 0: `select_buttons[0]` is the front face's button,
// box [6] of each set is its global box on "Global Options".
struct CubeControls {
    ControlId wndmain = kNoControl;
    std::array<ControlId, 9> quality_radios {};
    ControlId print_info_box = kNoControl;
    ControlId split_corners_box = kNoControl;
    ControlId draw_guides_box = kNoControl;
    ControlId draw_octogon_box = kNoControl;
    ControlId export_edit = kNoControl;
    ControlId preview_button = kNoControl;
    ControlId send_to_edit_button = kNoControl;
    ControlId print_button = kNoControl;
    std::array<ControlId, 7> flip_vertical_boxes {};
    std::array<ControlId, 7> flip_horizontal_boxes {};
    std::array<ControlId, 7> colorize_background_boxes {};
    std::array<ControlId, 7> colorize_scheme_boxes {};
    ControlId white_mask_box = kNoControl;
    ControlId crop_sides_box = kNoControl;
    std::array<ControlId, 6> select_buttons {};
    ControlId lock_box = kNoControl;
};

extern CubeControls cube_controls;

// Each called once, with the frame, where its controls stand in the order.
struct WindowControlMakers {
    void (*colour_group)(const WindowFrame&) = nullptr; // after the quality radios
    void (*about_labels)(const WindowFrame&) = nullptr; // after the "print" button
    void (*face_views)(const WindowFrame&) = nullptr; // after the "select image" buttons
};

// Makes the main window, hidden, and every control on it, each unchecked and
// enabled; fills `cube_controls`. The export box starts with `app.start_dir`
// followed by "/vextora.bmp".
WindowFrame create_main_window_controls(const WindowControlMakers& makers = {});

} // namespace vextora
