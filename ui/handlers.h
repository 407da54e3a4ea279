// The main window's handlers for Paint, the tabs, the colour buttons, the
// "select image" buttons and the option boxes. They identify the control by
// comparing its id with the known ones in a fixed order, report nothing and
// rebuild the working images only when `changed` says they are stale.
#pragma once

#include "toolkit/toolkit.h"

namespace vextora {

void repaint_wndmain(const EventHandlerArgs& args);
void set_template_colors(const EventHandlerArgs& args);
void repaint_imagetabs(const EventHandlerArgs& args);
void select_image(const EventHandlerArgs& args);
void setOptsGlobally(const EventHandlerArgs& args);
void change_made(const EventHandlerArgs& args);

} // namespace vextora
