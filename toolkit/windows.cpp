// Top-level windows shown, made full-screen and activated; the pointer of each.
#include "toolkit/toolkit_state.h"

#include <algorithm>

namespace vextora {

void showWindow(Control& window)
{
    window.shown = true;
    // Erasing before the push keeps each id once with the newest last: showing 5 when the order is
    // {3, 5, 7} gives {3, 7, 5}.
    std::erase(toolkitState().windowOrder, window.id);
    toolkitState().windowOrder.push_back(window.id);
}

void applyWindowShowState(ControlId window, const std::string& state)
{
    Control* control = findControl(window);
    // Ids that are not windows are ignored; any state other than "fullscreen" is a plain show.
    if (!control || control->kind != ControlKind::Window)
        return;
    showWindow(*control);
    if (state == "fullscreen") {
        ScreenSize screen = currentBackend().screenSize();
        control->x = 0;
        control->y = 0;
        // A negative screen size from the backend becomes 0.
        control->width = std::max(screen.width, 0);
        control->height = std::max(screen.height, 0);
        control->fullScreen = true;
        control->surface.owned.reset(); // repainted: only its background remains
        // With the owned image and mask gone, the next drawing makes a fresh image at the new
        // full-screen size.
        control->surface.drawn.clear();
        currentBackend().windowMadeFullScreen(window);
    } else {
        currentBackend().windowShown(window);
    }
}

ControlId activeWindow()
{
    const auto& order = toolkitState().windowOrder;
    // From the newest entry back, skipping windows that were destroyed or hidden; kNoControl when
    // no shown window remains.
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        const Control* window = findControl(*it);
        if (window && window->shown)
            return *it;
    }
    return kNoControl;
}

void setPointer(ControlId window, int cursor)
{
    if (Control* control = findControl(window)) {
        // Each call pushes and each revertPointer pops one, so setting 2 then 5 and reverting once
        // leaves 2 as the current cursor.
        control->pointerStack.push_back(cursor);
        currentBackend().cursorChanged(window);
    }
}

void revertPointer(ControlId window)
{
    Control* control = findControl(window);
    // Reverting an empty stack changes nothing and does not notify the backend.
    if (control && !control->pointerStack.empty()) {
        control->pointerStack.pop_back();
        currentBackend().cursorChanged(window);
    }
}

int currentCursor(ControlId window)
{
    const Control* control = findControl(window);
    return control && !control->pointerStack.empty() ? control->pointerStack.back() : 0;
}

size_t pointerStackDepth(ControlId window)
{
    const Control* control = findControl(window);
    return control ? control->pointerStack.size() : 0;
}

} // namespace vextora
