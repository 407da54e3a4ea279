// Recolours an image in place along a ramp from black through a colour to
// white, indexed by each pixel's grey level. Row padding is not touched.
#pragma once

#include "imaging/dib_image.h"

namespace vextora {

void tintDibImage(DibImage* image, BgrColor colour);

} // namespace vextora
