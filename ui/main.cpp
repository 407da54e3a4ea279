#include "imaging/picture_loader.h"
#include "toolkit/desktop/desktop_backend.h"
#include "ui/main_window.h"

int main(int argc, char** argv)
{
    using namespace vextora;
    if (!startDesktopBackend(argc, argv)) // it says why, in one line
        return 1;
    registerPictureLoader();
    build_main_window(); // never returns: the program ends through endProgram
}
