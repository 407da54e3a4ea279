// Captions that read in full in the boxes they were given. The boxes were
// made for the toolkit's 8-point text, which the compact theme sets; a
// caption that still needs more room than its box (a wide desktop font) is
// drawn smaller until it fits, down to a floor where it is cut short instead.
#pragma once

#include "toolkit/toolkit.h"

class wxControl;

namespace vextora::desktop {

// After each caption change. `width` and `height` are the control's box.
void fitCaption(wxControl& control, ControlKind kind, int width, int height);

} // namespace vextora::desktop
