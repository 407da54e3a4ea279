// The toolkit's one state, the backend installed, the clean-up routines.
#include "toolkit/toolkit_state.h"
#include "toolkit/text.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace vextora {

namespace {

// The backend setBackend stores; it stays null until then, and currentBackend aborts the program
// with a message while it is null.
Backend* installedBackend = nullptr;

// A function-local static is built on the first call, so code in any file gets a constructed state
// even when it runs during static initialisation.
ToolkitState& stateInstance()
{
    static ToolkitState state;
    return state;
}

} // namespace

ToolkitState& toolkitState() { return stateInstance(); }

Control* findControl(ControlId id)
{
    auto& controls = toolkitState().controls;
    auto found = controls.find(id);
    // Controls are keyed by id in a std::map, so an id that was never created or was destroyed
    // gives nullptr.
    return found == controls.end() ? nullptr : &found->second;
}

Control* topWindowOf(Control* control)
{
    // Follows parent ids upward; a chain that ends at an unknown parent before reaching a Window
    // gives nullptr.
    while (control && control->kind != ControlKind::Window)
        control = findControl(control->parent);
    return control;
}

bool isVisible(const Control* control)
{
    // Walks upward: a control on a tab page is hidden unless the tab control owning that page has
    // it selected, and only the first Window reached decides the rest; a chain with no window is
    // never visible.
    for (; control; control = findControl(control->parent)) {
        if (control->kind == ControlKind::Window)
            return control->shown;
        if (control->page != kNoControl) {
            const Control* tab = findControl(control->page);
            const Control* tabControl = tab ? findControl(tab->parent) : nullptr;
            if (!tabControl || tabControl->selectedTab != control->page)
                return false;
        }
    }
    return false;
}

void setBackend(Backend* backend)
{
    installedBackend = backend;
    // The fatal error box is installed again on every call, after the new pointer is stored.
    installFatalErrorBox();
}

Backend& currentBackend()
{
    if (!installedBackend) {
        std::fputs("vextora: the window toolkit was used before a backend was installed (setBackend)\n", stderr);
        std::abort();
    }
    return *installedBackend;
}

void runCleanup()
{
    releaseTextFonts();
    // Moving the list out and clearing it means a second runCleanup does not repeat these, and a
    // routine registered while they run waits for the next call.
    std::vector<void (*)()> routines = std::move(toolkitState().cleanupRoutines);
    toolkitState().cleanupRoutines.clear();
    for (auto routine : routines)
        routine();
}

void registerCleanupRoutine(void (*routine)())
{
    auto& routines = toolkitState().cleanupRoutines;
    // Null and already registered routines are ignored, so each runs at most once per runCleanup,
    // in registration order.
    if (routine && std::find(routines.begin(), routines.end(), routine) == routines.end())
        routines.push_back(routine);
}

} // namespace vextora
