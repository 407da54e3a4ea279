// What the program reads or asks of its surroundings: the working directory,
// the screen, the shell; and the end of the process.
#include "toolkit/toolkit_state.h"

#include <cerrno>
#include <cstdlib>
#include <unistd.h>

namespace vextora {

std::string readCurrentDirectory()
{
    std::string path(256, '\0');
    while (!getcwd(path.data(), path.size())) {
        if (errno != ERANGE)
            return {};
        path.resize(path.size() * 2);
    }
    path.resize(path.find('\0'));
    return path;
}

int changeDirectory(const std::string& path) { return chdir(path.c_str()) == 0 ? 1 : 0; }

ScreenSize measureControlSize(ControlId id)
{
    if (id == kScreen)
        return currentBackend().screenSize();
    const Control* control = findControl(id);
    return control ? ScreenSize { control->width, control->height } : ScreenSize { 0, 0 };
}

void shellExecute(const std::string& verb, const std::string& path, int /*showState*/)
{
    currentBackend().shellExecute(verb, path, toolkitState().mainWindow);
}

void endProgram(int exitCode)
{
    currentBackend().endProcess(exitCode);
    std::abort(); // a backend that returns from endProcess is broken
}

} // namespace vextora
