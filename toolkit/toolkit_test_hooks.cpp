// Apart from the rest, so that a program that never calls them holds none of them.
#include "toolkit/toolkit_test_hooks.h"
#include "toolkit/toolkit_state.h"
#include "toolkit/text.h"

namespace vextora {

void resetToolkitState()
{
    toolkitState() = ToolkitState {};
    releaseTextFonts();
    installFatalErrorBox();
}

} // namespace vextora
