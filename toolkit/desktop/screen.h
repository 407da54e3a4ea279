// The screen the windows are shown on, as the toolkit measures it.
#pragma once

#include "toolkit/toolkit.h"

namespace vextora::desktop {

// The primary monitor's size in pixels; {0, 0} without a display.
ScreenSize screenSize();
// The screen's logical resolution, 96 when it has none.
int pixelsPerInch();

// The toolkit's text size in pixels: 8 points.
inline int captionPixels(int pixelsPerInch) { return 8 * pixelsPerInch / 72; }

} // namespace vextora::desktop
