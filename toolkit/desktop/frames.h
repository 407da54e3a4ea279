// Top-level windows: a frame with a client area that hosts its controls, in
// a window group of its own, and what the toolkit sets on it.
#pragma once

#include "toolkit/desktop/mirror.h"

#include "toolkit/backend.h"

namespace vextora::desktop {

// The frame, not yet shown, and its client area.
void createFrame(ControlId id, const ControlView& view, Mirror& mirror);

void showFrame(const Mirror& window);
void makeFullScreen(const Mirror& window, const ControlView& view);
void showIcon(const Mirror& window, const IconImage* icon);
void showCursor(const Mirror& window, int cursor);

} // namespace vextora::desktop
