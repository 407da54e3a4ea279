/*
 * Defines the one shared AppState and the two slot tables, whose member pointers let code reach
 * each image slot through app.*slot.
 */
#include "cube/app_state.h"

namespace vextora {

AppState app;

// The six faces, the template and the thirteen pieces make the twenty; a slot left out of this
// list is not walked by code that goes through it.
const std::array<ImageSlot, 20> image_slots {
    &AppState::front_image, &AppState::rear_image, &AppState::top_image,
    &AppState::center_image, &AppState::left_image, &AppState::right_image,
    &AppState::template_image,
    &AppState::center_piece, &AppState::front_piece, &AppState::rear_piece,
    &AppState::left_side_piece, &AppState::right_side_piece,
    &AppState::top_left_corner, &AppState::top_right_corner,
    &AppState::bottom_left_corner, &AppState::bottom_right_corner,
    &AppState::bottom_flap, &AppState::top_flap, &AppState::right_flap, &AppState::left_flap,
};

// face_slots[k] is face k, matching the per-face box sets' [k] and face_tint_colors[k]; its order
// differs from the first six of image_slots.
const std::array<ImageSlot, 6> face_slots {
    &AppState::front_image, &AppState::rear_image, &AppState::left_image,
    &AppState::right_image, &AppState::center_image, &AppState::top_image,
};

} // namespace vextora
