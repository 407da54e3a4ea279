// The desktop backend's one instance, which startDesktopBackend installs.
#pragma once

#include "toolkit/backend.h"

namespace vextora::desktop {

Backend& desktopBackend();

} // namespace vextora::desktop
