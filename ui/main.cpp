#include "imaging/picture_loader.h"
#include "toolkit/headless_backend.h"
#include "ui/main_window.h"
#ifdef VEXTORA_HAVE_DESKTOP
#include "toolkit/desktop/desktop_backend.h"
#endif

int main([[maybe_unused]] int argc, [[maybe_unused]] char** argv)
{
    using namespace vextora;
#ifdef VEXTORA_HAVE_DESKTOP
    if (!startDesktopBackend(argc, argv)) // it says why, in one line
        return 1;
#else
    setBackend(&headlessBackend());
#endif
    registerPictureLoader();
    return headless::runProgram(build_main_window).value_or(0);
}
