// The application state that the program's routines share. Plain data: no
// routine owns it. Each image slot owns the image it holds; an image held by
// several slots is one image and is released once.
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

// One of the twenty image slots of the application state.
using ImageSlot = DibImage* AppState::*;

// The twenty slots in the order release_images empties them: the six source
// faces first (front, rear, top, center, left, right), then the template and
// the thirteen pieces.
extern const std::array<ImageSlot, 20> image_slots;

// The six source faces in face order: front, rear, left, right, center, top.
extern const std::array<ImageSlot, 6> face_slots;

extern AppState app;

} // namespace vextora
