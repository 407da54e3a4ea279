#include "imaging/picture_loader.h"
#include "toolkit/headless_backend.h"
#include "ui/main_window.h"

int main()
{
    using namespace vextora;
    setBackend(&headlessBackend());
    registerPictureLoader();
    return headless::runProgram(build_main_window).value_or(0);
}
