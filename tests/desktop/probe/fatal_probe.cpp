// Starts the desktop backend and raises a fatal error, as a missing picture
// library does; says on standard output when the toolkit's clean-up runs.
#include "imaging/fatal_error.h"
#include "toolkit/desktop/desktop_backend.h"
#include "toolkit/toolkit.h"

#include <cstdio>

int main(int argc, char** argv)
{
    if (!vextora::startDesktopBackend(argc, argv))
        return 2;
    vextora::registerCleanupRoutine([] { std::puts("cleaned up"); });
    vextora::raiseFatalError(126, "The picture library could not be loaded.");
}
