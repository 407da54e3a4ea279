// The toolkit's drawn pixels on the screen.
#pragma once

#include "toolkit/toolkit.h"

class wxDC;
class wxRect;

namespace vextora::desktop {

// Paints the drawn pixels of control `id` with its top-left corner at `at`
// (device pixels of the dc's window), one to one, inside `area` only; where
// nothing was drawn the native look stays.
void paintSurface(wxDC& dc, ControlId id, int atX, int atY, const wxRect& area);

} // namespace vextora::desktop
