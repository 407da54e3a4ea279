#include "toolkit/desktop/shell.h"

#include <glib.h>

namespace vextora::desktop {

// The desktop's default application for the file, as its "edit" action. The
// path goes to xdg-open as one argument, never through a shell; a relative
// path that starts with "-" gets "./" so it can't pass for an option.
// GLib reaps the child itself and nobody waits for the editor.
void openWithDesktop(const std::string& path)
{
    std::string argument = !path.empty() && path.front() == '-' ? "./" + path : path;
    gchar* argv[] = { const_cast<gchar*>("xdg-open"), argument.data(), nullptr };
    g_spawn_async(nullptr, argv, nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr, nullptr, nullptr);
}

} // namespace vextora::desktop
