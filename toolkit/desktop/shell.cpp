#include "toolkit/desktop/shell.h"

#include <glib.h>

#include <cstdlib>
#include <optional>
#include <utility>
#include <vector>

namespace vextora::desktop {

namespace {

std::vector<std::pair<std::string, std::optional<std::string>>>& startValues()
{
    static std::vector<std::pair<std::string, std::optional<std::string>>> values;
    return values;
}

} // namespace

void keepStartValue(const char* name)
{
    const char* value = std::getenv(name);
    startValues().emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
}

// The desktop's default application for the file, as its "edit" action. The
// path goes to xdg-open as one argument, never through a shell; a relative
// path that starts with "-" gets "./" so it can't pass for an option.
// GLib reaps the child itself and nobody waits for the editor.
void openWithDesktop(const std::string& path)
{
    std::string argument = !path.empty() && path.front() == '-' ? "./" + path : path;
    gchar* argv[] = { const_cast<gchar*>("xdg-open"), argument.data(), nullptr };
    gchar** environment = g_get_environ();
    for (const auto& [name, value] : startValues()) {
        environment = value ? g_environ_setenv(environment, name.c_str(), value->c_str(), TRUE)
                            : g_environ_unsetenv(environment, name.c_str());
    }
    g_spawn_async(nullptr, argv, environment, G_SPAWN_SEARCH_PATH, nullptr, nullptr, nullptr, nullptr);
    g_strfreev(environment);
}

} // namespace vextora::desktop
