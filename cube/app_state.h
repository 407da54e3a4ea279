// The application state that the program's routines share, and the ids of
// the main window's controls. Plain data: no routine owns it. Each image slot
// owns the image it holds; an image held by several slots is one image and
// is released once.
#pragma once

#include "imaging/dib_image.h"
#include "toolkit/toolkit.h"

#include <array>
#include <string>

namespace vextora {

inline constexpr const char* version_text = "2.10.04.13c";

struct AppState {
    int changed = 1;
    ControlId current_tab = -1;
    int template_size = 0;
    int p = 0;
    ColorValue bg_color = 140 + 256 * 140 + 65536 * 140;
    ColorValue octogon_color = 255 + 256 * 255 + 65536 * 255;
    ColorValue guide_color = 40 + 256 * 40 + 65536 * 255;
    std::string start_dir;
    std::string last_filename;
    ScreenSize screen_size {};
    const DibBitmap* sample_bitmap = nullptr;
    ControlId template_surface = kNoControl;
    ControlId preview_window = kNoControl;

    // The six source faces, in face order; they live only while load_images runs.
    DibImage* front_image = nullptr;
    DibImage* rear_image = nullptr;
    DibImage* left_image = nullptr;
    DibImage* right_image = nullptr;
    DibImage* center_image = nullptr;
    DibImage* top_image = nullptr;

    DibImage* template_image = nullptr;

    // The thirteen pieces placed on the net.
    DibImage* front_piece = nullptr;
    DibImage* center_piece = nullptr;
    DibImage* top_left_corner = nullptr;
    DibImage* top_right_corner = nullptr;
    DibImage* left_side_piece = nullptr;
    DibImage* right_side_piece = nullptr;
    DibImage* bottom_left_corner = nullptr;
    DibImage* bottom_right_corner = nullptr;
    DibImage* rear_piece = nullptr;
    DibImage* top_flap = nullptr;
    DibImage* bottom_flap = nullptr;
    DibImage* left_flap = nullptr;
    DibImage* right_flap = nullptr;

    PointList octogon_points;
    PointList guide_points;
};

// Ids of the main window and its controls; lists are indexed from 0, so
// `select_buttons[0]` is the front face's button.
struct MainWindowControls {
    ControlId wndmain = kNoControl;
    std::array<ControlId, 8> tab_items {};
    std::array<ControlId, 9> quality_radios {};
    ControlId colors_group = kNoControl;
    std::array<ControlId, 3> color_buttons {};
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
    std::array<ControlId, 6> face_views {};
    ControlId lock_box = kNoControl;
};

extern AppState app;
extern MainWindowControls controls;

} // namespace vextora
