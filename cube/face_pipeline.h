// Turns the six face pictures into the thirteen net pieces and the octagon
// and guide-square point lists. Ends the program when the front picture
// can't be decoded. Another face that can't be decoded becomes a face of the
// background colour; a piece that can't be made stays missing, and whoever
// draws it skips it.
#pragma once

#include "imaging/dib_image.h"
#include "toolkit/toolkit.h"

#include <array>

namespace vextora {

// The "vextora colorize" colour of each face, in face order.
extern const std::array<BgrColor, 6> face_tint_colors;

void load_images();

// release_images, init_template, load_images: what every rebuild runs. A
// rebuild never starts inside another: the front picture's message box keeps
// events coming while it waits, and a Paint among them finds `changed` still
// set (a second rebuild would show a second box).
void rebuild_images();

// While a rebuild runs (its message box is up): the pieces are half made.
bool rebuild_running();

// The octagon's eight corners (clamped to the template) and the guide
// square's four, for a template of side 2 * template_size + 1.
PointList octagon_points_for(int template_size);
PointList guide_points_for(int template_size);

} // namespace vextora
