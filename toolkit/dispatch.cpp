// Events: the handler lists, the event loop, and the user's actions coming
// from a backend, each checked against the toolkit's rules, then dispatched.
#include "toolkit/toolkit_state.h"

#include <algorithm>

namespace vextora {

namespace {

// A control takes input only when it is visible and it and every ancestor up to the root are
// enabled, with no dialog up on them (modalDepth 0).
bool acceptsInput(Control* control)
{
    if (!isVisible(control))
        return false;
    for (Control* c = control; c; c = findControl(c->parent)) {
        if (!c->enabled || c->modalDepth > 0)
            return false;
    }
    return true;
}

// Calls each handler attached to the event, in attachment order, all with the same arguments; an
// unknown id does nothing.
void dispatch(ControlId id, EventId event, std::vector<int> parameters)
{
    Control* control = findControl(id);
    if (!control)
        return;
    // A copy: a handler may change the table (destroy a window, attach more).
    const std::vector<EventHandler> handlers = control->handlers[static_cast<size_t>(event)];
    const EventHandlerArgs args { id, event, std::move(parameters) };
    for (EventHandler handler : handlers)
        handler(args);
}

} // namespace

// Adds a handler once: attaching the same function again for the same event changes nothing, and a
// null handler or unknown id is ignored.
void attachEventHandlers(ControlId id, EventId event, EventHandler handler)
{
    Control* control = findControl(id);
    if (!control || !handler)
        return;
    auto& handlers = control->handlers[static_cast<size_t>(event)];
    if (std::find(handlers.begin(), handlers.end(), handler) == handlers.end())
        handlers.push_back(handler);
}

void attachEventHandlers(const std::vector<ControlId>& ids, EventId event, EventHandler handler)
{
    for (ControlId id : ids)
        attachEventHandlers(id, event, handler);
}

// Shows the main window and blocks in the backend's loop until it ends; an unknown main window
// goes straight to the clean-up below.
void WinMain(ControlId mainWindow)
{
    ToolkitState& state = toolkitState();
    if (Control* window = findControl(mainWindow)) {
        state.mainWindow = mainWindow;
        showWindow(*window);
        currentBackend().windowShown(mainWindow);
        state.loopRunning = true;
        currentBackend().runEventLoop(mainWindow);
        state.loopRunning = false;
    }
    // The toolkit's clean-up: what remains of the controls, the bitmaps it
    // loaded, its fonts, then the routines registered with it.
    std::vector<ControlId> remaining;
    // Only controls without a parent are collected, and they are destroyed after the walk, not
    // during it.
    for (const auto& [id, control] : state.controls) {
        if (control.parent == kNoControl)
            remaining.push_back(id);
    }
    for (ControlId id : remaining)
        destroyTree(id);
    state.loadedBitmaps.clear();
    state.printer = PrinterState {};
    runCleanup();
}

// Returns false only when the control is unknown or refuses input; kinds that react to no click
// still return true, with no event.
bool userClicked(ControlId id)
{
    Control* control = findControl(id);
    if (!control || !acceptsInput(control))
        return false;
    switch (control->kind) {
    case ControlKind::Button:
        break;
    case ControlKind::CheckBox:
        // The check box toggles before its handlers run, so they see the new state.
        setChecked(*control, !control->checked);
        break;
    case ControlKind::Radio: {
        // Its group: the radios of the same group box, or of the same page.
        const ControlId parent = control->parent, page = control->page;
        // Every other radio of the group is cleared and this one set afterwards, so a repeated
        // click leaves it checked.
        for (auto& [otherId, other] : toolkitState().controls) {
            if (otherId != id && other.kind == ControlKind::Radio && other.parent == parent && other.page == page)
                setChecked(other, false);
        }
        setChecked(*findControl(id), true);
        break;
    }
    case ControlKind::TabItem: {
        Control* tabControl = findControl(control->parent);
        // Clicking the tab that is already selected changes nothing and sends no event.
        if (!tabControl || tabControl->selectedTab == id)
            return true;
        tabControl->selectedTab = id;
        currentBackend().selectedTabChanged(tabControl->id);
        repaintPageFrames(id);
        dispatch(id, EventId::Click, {});
        return true;
    }
    default:
        return true;
    }
    // Buttons, check boxes and radios reach here and get Click with one parameter, 0; tab items
    // sent theirs above with none.
    dispatch(id, EventId::Click, { 0 });
    return true;
}

void userEditedText(ControlId id, const std::string& text)
{
    // Only edit boxes keep typed text; any other kind ignores it, and no event is sent either way.
    if (Control* control = findControl(id); control && control->kind == ControlKind::EditText)
        control->caption = text;
}

void paintRequested(ControlId id, RectBounds area)
{
    // The frames are redrawn before the Paint handlers run, so the handlers draw over them; the
    // area's left, top, right and bottom become the parameters.
    repaintWindowFrames(id, area);
    dispatch(id, EventId::Paint, { area.left, area.top, area.right, area.bottom });
}

void windowActivated(ControlId window)
{
    // Only a known window marked shown is brought back; hidden or unknown windows are left alone.
    Control* control = findControl(window);
    if (control && control->kind == ControlKind::Window && control->shown)
        showWindow(*control);
}

void windowClosed(ControlId window)
{
    const Control* control = findControl(window);
    // Ids that are not windows are ignored.
    if (control && control->kind == ControlKind::Window)
        destroyControl(window);
}

} // namespace vextora
