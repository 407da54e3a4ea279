// Keeps other processes of the user out of this one: a decoder taken over by
// a hostile picture could otherwise read the program's memory and environment
// through /proc/<pid>/mem and /proc/<pid>/environ, or attach to it. The cost:
// no core file, and a debugger needs root to attach.
#pragma once

namespace vextora {

void makeProcessPrivate();

} // namespace vextora
