// Controls: made, destroyed, their states and captions set from code (which
// raises no event), and what a backend reads to mirror them.
#include "toolkit/toolkit_state.h"

#include <algorithm>

namespace vextora {

// Same as createEx with an extended style of 0; the style is passed on but createEx does not read
// it.
ControlId create(ControlKind kind, const std::string& caption, ControlId parent, int x, int y, int width, int height, int style)
{
    return createEx(kind, caption, parent, x, y, width, height, style, 0);
}

// Each new control takes the next id, so ids grow in creation order; negative sizes become 0.
ControlId createEx(ControlKind kind, const std::string& caption, ControlId parent, int x, int y, int width, int height, int /*style*/, int /*exStyle*/)
{
    ToolkitState& state = toolkitState();
    Control control;
    control.id = state.nextId++;
    control.kind = kind;
    control.caption = caption;
    control.width = std::max(width, 0);
    control.height = std::max(height, 0);
    // A parent id that names no control leaves parent and page at kNoControl, so the control is
    // top-level. Under a group box the page is inherited, so the box's controls hide with its
    // page.
    if (const Control* parentControl = findControl(parent)) {
        if (parentControl->kind == ControlKind::TabItem) {
            // A tab item has no window: its page's controls belong to the tab control.
            control.parent = parentControl->parent;
            control.page = parent;
        } else {
            control.parent = parent;
            control.page = parentControl->page;
        }
    }
    if (kind == ControlKind::Window) {
        // Worked case: a 1200-wide window on a 1024-wide screen gives (1024 - 1200) / 2 = -88,
        // kept at 0; other kinds keep kCenter as given.
        ScreenSize screen = currentBackend().screenSize();
        // Centred, but on a screen smaller than the window its top-left
        // corner stays on the screen, with the title bar and the tabs.
        x = x == kCenter ? std::max((screen.width - control.width) / 2, 0) : x;
        y = y == kCenter ? std::max((screen.height - control.height) / 2, 0) : y;
    }
    control.x = x;
    control.y = y;
    // The first tab item made on a tab control becomes its selected tab; later ones start hidden.
    if (kind == ControlKind::TabItem) {
        Control* tabControl = findControl(control.parent);
        if (tabControl && tabControl->selectedTab == kNoControl)
            tabControl->selectedTab = control.id;
    }
    ControlId id = control.id;
    state.controls.emplace(id, std::move(control));
    // Announced only after the entry is in the table, so the backend can query the new control
    // from inside the call.
    currentBackend().controlCreated(id);
    return id;
}

// A control over an existing bitmap: it has an owner but no parent, is never announced to the
// backend, and a null bitmap yields kNoControl.
ControlId subClassControl(ControlKind kind, ControlId owner, DibBitmap* bitmap)
{
    if (!bitmap)
        return kNoControl;
    ToolkitState& state = toolkitState();
    Control control;
    control.id = state.nextId++;
    control.kind = kind;
    control.owner = owner;
    control.width = bitmap->width;
    control.height = bitmap->height;
    control.surface.external = bitmap;
    ControlId id = control.id;
    state.controls.emplace(id, std::move(control));
    return id;
}

// Children are removed first; the presence check after the recursion skips an id that is already
// gone.
void destroyTree(ControlId id)
{
    for (ControlId child : childControls(id))
        destroyTree(child);
    if (!findControl(id))
        return;
    currentBackend().controlDestroyed(id);
    ToolkitState& state = toolkitState();
    state.controls.erase(id);
    // Also removed from the window order so activeWindow cannot return it.
    std::erase(state.windowOrder, id);
}

void destroyControl(ControlId id)
{
    Control* control = findControl(id);
    if (!control)
        return;
    // Decided before the tree is erased, since the test needs the main window's entry; closing the
    // main window outside the loop ends nothing.
    bool endsLoop = id == toolkitState().mainWindow && toolkitState().loopRunning;
    destroyTree(id);
    if (endsLoop) {
        toolkitState().loopRunning = false;
        currentBackend().endEventLoop();
    }
}

void destroy(ControlId id) { destroyControl(id); }

int isChecked(ControlId id)
{
    const Control* control = findControl(id);
    return control && control->checked ? 1 : 0;
}

void setChecked(Control& control, bool checked)
{
    // Setting the state it already has tells the backend nothing.
    if (control.checked == checked)
        return;
    control.checked = checked;
    currentBackend().controlChanged(control.id);
}

void setCheckedState(ControlId id, int checked)
{
    if (Control* control = findControl(id))
        setChecked(*control, checked != 0);
}

void setCheckedState(const std::vector<ControlId>& ids, int checked)
{
    for (ControlId id : ids)
        setCheckedState(id, checked);
}

void setEnabledState(ControlId id, int enabled)
{
    Control* control = findControl(id);
    // A missing control or an unchanged state does nothing; any nonzero value means enabled.
    if (!control || control->enabled == (enabled != 0))
        return;
    control->enabled = enabled != 0;
    currentBackend().controlChanged(id);
}

void setEnabledState(const std::vector<ControlId>& ids, int enabled)
{
    for (ControlId id : ids)
        setEnabledState(id, enabled);
}

void setText(ControlId id, const std::string& text)
{
    Control* control = findControl(id);
    if (!control)
        return;
    // The backend is told even when the text is the same.
    control->caption = text;
    currentBackend().controlChanged(id);
}

std::string getCaptionOrContent(ControlId id)
{
    const Control* control = findControl(id);
    return control ? control->caption : std::string();
}

void setFocus(ControlId id)
{
    Control* control = findControl(id);
    if (!control)
        return;
    // Focusing an unselected tab item selects it as a click would, but raises no Click.
    if (control->kind == ControlKind::TabItem) {
        Control* tabControl = findControl(control->parent);
        if (tabControl && tabControl->selectedTab != id) {
            tabControl->selectedTab = id;
            currentBackend().selectedTabChanged(tabControl->id);
            repaintPageFrames(id);
        }
    }
    currentBackend().focusChanged(id);
}

// Right and bottom are x + width and y + height; the printer is all zeros until a printer is
// chosen.
RectBounds getRect(ControlId id)
{
    if (id == kPrinter) {
        const PrinterState& printer = toolkitState().printer;
        return printer.chosen ? RectBounds { 0, 0, printer.pageWidth, printer.pageHeight } : RectBounds { 0, 0, 0, 0 };
    }
    if (id == kScreen) {
        ScreenSize screen = currentBackend().screenSize();
        return { 0, 0, screen.width, screen.height };
    }
    const Control* control = findControl(id);
    if (!control)
        return { 0, 0, 0, 0 };
    return { control->x, control->y, control->x + control->width, control->y + control->height };
}

std::optional<ControlView> controlView(ControlId id)
{
    const Control* control = findControl(id);
    if (!control)
        return std::nullopt;
    return ControlView { control->id, control->kind, control->caption, control->parent, control->page,
        control->x, control->y, control->width, control->height, control->checked, control->enabled,
        isVisible(control), control->fullScreen };
}

// Asking for kNoControl's children yields an empty list, so top-level windows are never listed as
// children.
std::vector<ControlId> childControls(ControlId parent)
{
    std::vector<ControlId> children; // ids grow with creation, and the map is ordered by id
    for (const auto& [id, control] : toolkitState().controls) {
        if (control.parent == parent && parent != kNoControl)
            children.push_back(id);
    }
    return children;
}

ControlId selectedTab(ControlId tabControl)
{
    const Control* control = findControl(tabControl);
    return control ? control->selectedTab : kNoControl;
}

} // namespace vextora
