#include "cube/app_state.h"

namespace vextora {

AppState app;
MainWindowControls controls;

} // namespace vextora
