/*
 * Keeps one process-wide handler and ends the program through it, or through stderr and exit code
 * 1 if none is set or it returns.
 */
#include "imaging/fatal_error.h"

#include <cstdio>
#include <cstdlib>

namespace vextora {

static FatalErrorHandler installedHandler = nullptr;

void setFatalErrorHandler(FatalErrorHandler handler) { installedHandler = handler; }

void raiseFatalError(int code, const std::string& text)
{
    if (installedHandler)
        installedHandler(code, text);
    std::fprintf(stderr, "Error code %d\n%s\n", code, text.c_str());
    std::exit(1);
}

} // namespace vextora
