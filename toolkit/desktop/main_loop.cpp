/*
 * Queues one-shot idle work on GLib's default context and runs loops nested in it until quit.
 */
#include "toolkit/desktop/main_loop.h"

namespace vextora::desktop {

void later(int priority, std::function<void()> action)
{
    using Action = std::function<void()>;
    g_idle_add_full(
        priority,
        [](gpointer data) -> gboolean {
            (*static_cast<Action*>(data))();
            // One call only; GLib then runs the destroy notify, which deletes the action.
            return G_SOURCE_REMOVE;
        },
        new Action(std::move(action)), [](gpointer data) { delete static_cast<Action*>(data); });
}

NestedLoop::NestedLoop()
    : loop_(g_main_loop_new(nullptr, FALSE))
{
}

NestedLoop::~NestedLoop() { g_main_loop_unref(loop_); }
void NestedLoop::run() { g_main_loop_run(loop_); }
void NestedLoop::quit() { g_main_loop_quit(loop_); }

} // namespace vextora::desktop
