// The second half of the start and the whole run: the controls' first
// states, the handler wiring, the first build with the window still hidden,
// the event loop, and the end (images released, exit code 0).
#pragma once

namespace vextora {

[[noreturn]] void start_application();

} // namespace vextora
