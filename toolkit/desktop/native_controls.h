// The native twins of the toolkit's controls, made when a control is made
// and kept in line with its caption, check mark and enabled state.
#pragma once

#include "toolkit/toolkit.h"

namespace vextora::desktop {

void mirrorCreated(ControlId id);
void mirrorChanged(ControlId id);
// Children come first (the core takes a window apart bottom-up).
void mirrorDestroyed(ControlId id);

// The native check marks of the control and of its radio group, as the core has them.
void syncCheckMarks(ControlId id);

} // namespace vextora::desktop
