// The GLib main loop that wxWidgets and GTK share: work put off until the
// loop gets to it, and loops nested in it. The dialogs run nested loops, so
// the toolkit keeps dispatching while they are up.
#pragma once

#include <functional>
#include <glib.h>

namespace vextora::desktop {

// Runs `action` from the main loop once it gets to it; a higher priority
// (a lower number) goes before pending input.
void later(int priority, std::function<void()> action);

// A main loop inside the current one; quit() may come from any callback, and
// an outer loop quit while an inner one runs ends when control returns to it.
class NestedLoop {
public:
    NestedLoop();
    ~NestedLoop();
    NestedLoop(const NestedLoop&) = delete;
    NestedLoop& operator=(const NestedLoop&) = delete;
    void run();
    void quit();

private:
    GMainLoop* loop_;
};

} // namespace vextora::desktop
