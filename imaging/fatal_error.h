// The program's fatal errors ("Error code %d\n%s", then exit code 1).
// The imaging layer raises them (a missing picture library or function);
// the window toolkit installs the handler that shows its error box.
#pragma once

#include <string>

namespace vextora {

using FatalErrorHandler = void (*)(int code, const std::string& text);

// Installs the handler; nullptr restores the default (stderr, exit code 1).
void setFatalErrorHandler(FatalErrorHandler handler);

// Calls the installed handler. A handler must not return; if it does, the
// program still ends with exit code 1.
[[noreturn]] void raiseFatalError(int code, const std::string& text);

} // namespace vextora
