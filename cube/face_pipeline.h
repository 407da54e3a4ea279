// Turns the six face pictures into the thirteen net pieces and the octagon
// and guide-square point lists. Ends the program when the front picture
// can't be decoded.
#pragma once

#include "imaging/dib_image.h"

#include <array>

namespace vextora {

// The "vextora colorize" colour of each face, in face order.
extern const std::array<BgrColor, 6> face_tint_colors;

void load_images();

// release_images, init_template, load_images: what every rebuild runs.
void rebuild_images();

} // namespace vextora
