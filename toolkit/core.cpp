/*
 * Holds the toolkit's single table of controls and the rules around it: creating and destroying
 * controls, their check, enabled and tab states, event dispatch, modal dialogs, printing and the
 * run of the event loop. Each public operation reads or changes the ToolkitState kept in one
 * function-local static, then tells the installed Backend what changed, so the backend's mirror
 * follows the table. Native events come back through userClicked, paintRequested and the other
 * entry points, which apply the toolkit's rules before running the handlers attached to a control.
 * WinMain shows the main window, runs the backend's loop and, once it returns, destroys what is
 * left and runs the clean-up routines.
 */
#include "toolkit/toolkit_state.h"
#include "toolkit/text.h"
#include "toolkit/toolkit_test_hooks.h"

#include "imaging/fatal_error.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace vextora {

namespace {

// Not owned; set by setBackend and read through currentBackend, which aborts while it is null.
Backend* installedBackend = nullptr;

ToolkitState& stateInstance()
{
    // Built on first use, so the state exists before any other static code can call into the
    // toolkit.
    static ToolkitState state;
    return state;
}

// Installed as the fatal error handler: the box shows "Error code N" on its own line above the
// text, then clean-up runs and the program ends with 1.
[[noreturn]] void showFatalError(int code, const std::string& text)
{
    currentBackend().fatalErrorBox("Error code " + std::to_string(code) + "\n" + text);
    runCleanup();
    endProgram(1);
}

// Climbs parents until a Window; a control with no window above it yields nullptr.
Control* topWindowOf(Control* control)
{
    while (control && control->kind != ControlKind::Window)
        control = findControl(control->parent);
    return control;
}

// Visible means its window is shown and, at each level that lies on a tab page, that page's tab is
// the selected one. A chain that ends without a window, such as a bitmap control with no parent,
// is never visible.
bool isVisible(const Control* control)
{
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

// Every control from this one up to its window must be enabled and have no modal dialog open over
// it; the window's modalDepth carries the dialog.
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

// An id that is gone, or an event with no handlers, raises nothing.
void dispatch(ControlId id, EventId event, std::vector<int> parameters)
{
    Control* control = findControl(id);
    if (!control)
        return;
    // A copy: a handler may change the table (destroy a window, attach more).
    const std::vector<EventHandler> handlers = control->handlers[static_cast<size_t>(event)];
    const EventHandlerArgs args { id, event, std::move(parameters) };
    // Handlers run in the order they were attached; each gets the id, not a pointer, since the
    // control may be gone after any of them.
    for (EventHandler handler : handlers)
        handler(args);
}

// Children first, so a backend can take apart its mirror bottom-up.
void destroyTree(ControlId id)
{
    // Children first, depth-first, in creation order; the presence check after the recursion skips
    // an id that is already gone.
    for (ControlId child : childControls(id))
        destroyTree(child);
    if (!findControl(id))
        return;
    currentBackend().controlDestroyed(id);
    ToolkitState& state = toolkitState();
    state.controls.erase(id);
    std::erase(state.windowOrder, id);
}

void destroyControl(ControlId id)
{
    Control* control = findControl(id);
    if (!control)
        return;
    // Tested before the tree is erased, since after it the main window's entry is gone; the loop
    // is ended only while it is running.
    bool endsLoop = id == toolkitState().mainWindow && toolkitState().loopRunning;
    destroyTree(id);
    if (endsLoop) {
        toolkitState().loopRunning = false;
        currentBackend().endEventLoop();
    }
}

// Moving the window to the end of the order makes it the newest for activeWindow.
void showWindow(Control& window)
{
    window.shown = true;
    std::erase(toolkitState().windowOrder, window.id);
    toolkitState().windowOrder.push_back(window.id);
}

// Marks the owner window disabled while a dialog it owns is up.
class ModalScope {
public:
    // The depth counts, so nested dialogs over one window keep it disabled until the last one
    // closes; an owner with no window disables nothing.
    explicit ModalScope(ControlId owner)
        : owner_(owner)
    {
        if (Control* window = topWindowOf(findControl(owner_)))
            ++window->modalDepth;
    }
    ~ModalScope()
    {
        // Looked up again, so a window destroyed while the dialog was up is simply skipped.
        if (Control* window = topWindowOf(findControl(owner_)))
            --window->modalDepth;
    }
    ModalScope(const ModalScope&) = delete;
    ModalScope& operator=(const ModalScope&) = delete;

private:
    ControlId owner_;
};

// A BITMAP frame keeps nothing of what was drawn on it when the platform
// repaints it: the part repainted shows its background until a Paint handler
// draws again. Frames whose page is shown are repainted whole.
void repaintPageFrames(ControlId tab)
{
    // Run after a tab is selected: every bitmap frame on the newly shown page loses all it showed
    // and waits for Paint.
    for (auto& [id, control] : toolkitState().controls) {
        if (control.kind == ControlKind::Bitmap && control.page == tab)
            forgetDrawing(id, { 0, 0, control.width, control.height });
    }
}

// `area` in the window's client coordinates.
void repaintWindowFrames(ControlId window, RectBounds area)
{
    // Hidden frames are skipped; the rest are checked against the painted window.
    for (auto& [id, control] : toolkitState().controls) {
        if (control.kind != ControlKind::Bitmap || !isVisible(&control))
            continue;
        // The frame's corner in the window: each parent adds its own; a
        // control on a page is measured from the tab control's corner.
        int x = 0, y = 0;
        const Control* at = &control;
        // Example: a frame at (10, 20) in a group box at (5, 5) sums to (15, 25); an area {0, 0,
        // 100, 50} is then forgotten as {-15, -25, 85, 25} in frame coordinates.
        for (; at && at->kind != ControlKind::Window; at = findControl(at->parent)) {
            x += at->x;
            y += at->y;
        }
        // Frames in other windows keep their drawing.
        if (at && at->id == window)
            forgetDrawing(id, { area.left - x, area.top - y, area.right - x, area.bottom - y });
    }
}

void setChecked(Control& control, bool checked)
{
    // No notification when the state does not change.
    if (control.checked == checked)
        return;
    control.checked = checked;
    currentBackend().controlChanged(control.id);
}

} // namespace

// --- state ---

ToolkitState& toolkitState() { return stateInstance(); }

// The single lookup used everywhere; nullptr for kNoControl or any destroyed id.
Control* findControl(ControlId id)
{
    auto& controls = toolkitState().controls;
    auto found = controls.find(id);
    return found == controls.end() ? nullptr : &found->second;
}

// Installing again replaces the backend; the fatal handler is set each time.
void setBackend(Backend* backend)
{
    installedBackend = backend;
    setFatalErrorHandler(showFatalError);
}

// Aborts with a message on standard error while no backend is installed.
Backend& currentBackend()
{
    if (!installedBackend) {
        std::fputs("vextora: the window toolkit was used before a backend was installed (setBackend)\n", stderr);
        std::abort();
    }
    return *installedBackend;
}

// Starts a fresh table and releases the text fonts; the fatal handler is set again so it points at
// this toolkit's box.
void resetToolkitState()
{
    toolkitState() = ToolkitState {};
    releaseTextFonts();
    setFatalErrorHandler(showFatalError);
}

// The list is taken out before any routine runs, so a second call runs none of them again;
// routines run in registration order.
void runCleanup()
{
    releaseTextFonts();
    std::vector<void (*)()> routines = std::move(toolkitState().cleanupRoutines);
    toolkitState().cleanupRoutines.clear();
    for (auto routine : routines)
        routine();
}

// A null routine or one already registered is ignored.
void registerCleanupRoutine(void (*routine)())
{
    auto& routines = toolkitState().cleanupRoutines;
    if (routine && std::find(routines.begin(), routines.end(), routine) == routines.end())
        routines.push_back(routine);
}

// Once the user has chosen to go on without warnings, each later warning returns without asking.
void toolkitWarning(const std::string& text)
{
    ToolkitState& state = toolkitState();
    if (state.warningsSilenced)
        return;
    switch (currentBackend().warning(text)) {
    case WarningChoice::GoOn:
        break;
    case WarningChoice::GoOnWithoutWarnings:
        state.warningsSilenced = true;
        break;
    case WarningChoice::Quit:
        // endProgram does not return, so the switch ends here.
        endProgram(1);
    }
}

// --- controls ---

ControlId create(ControlKind kind, const std::string& caption, ControlId parent, int x, int y, int width, int height, int style)
{
    // Same as createEx with an extended style of 0; neither style is read.
    return createEx(kind, caption, parent, x, y, width, height, style, 0);
}

// Ids come from a counter, so a later control always sorts after an earlier one; negative sizes
// become 0.
ControlId createEx(ControlKind kind, const std::string& caption, ControlId parent, int x, int y, int width, int height, int /*style*/, int /*exStyle*/)
{
    ToolkitState& state = toolkitState();
    Control control;
    control.id = state.nextId++;
    control.kind = kind;
    control.caption = caption;
    control.width = std::max(width, 0);
    control.height = std::max(height, 0);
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
        // kept at 0.
        ScreenSize screen = currentBackend().screenSize();
        // Centred, but on a screen smaller than the window its top-left
        // corner stays on the screen, with the title bar and the tabs.
        x = x == kCenter ? std::max((screen.width - control.width) / 2, 0) : x;
        y = y == kCenter ? std::max((screen.height - control.height) / 2, 0) : y;
    }
    control.x = x;
    control.y = y;
    // The first tab item of a tab control becomes the selected one.
    if (kind == ControlKind::TabItem) {
        Control* tabControl = findControl(control.parent);
        if (tabControl && tabControl->selectedTab == kNoControl)
            tabControl->selectedTab = control.id;
    }
    ControlId id = control.id;
    state.controls.emplace(id, std::move(control));
    // Announced after insertion so the backend's queries see the new control.
    currentBackend().controlCreated(id);
    return id;
}

// Never announced to the backend; no parent, so isVisible is false for it, and a null bitmap
// yields kNoControl.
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

void destroy(ControlId id) { destroyControl(id); }

int isChecked(ControlId id)
{
    const Control* control = findControl(id);
    return control && control->checked ? 1 : 0;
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

// Nonzero means enabled; an unchanged state or missing control does nothing.
void setEnabledState(ControlId id, int enabled)
{
    Control* control = findControl(id);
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

// Notifies even when the text is unchanged.
void setText(ControlId id, const std::string& text)
{
    Control* control = findControl(id);
    if (!control)
        return;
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
    // Selecting by focus changes the tab and clears its page's frames, but raises no Click, unlike
    // a user's click.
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

// --- events ---

void attachEventHandlers(ControlId id, EventId event, EventHandler handler)
{
    // A missing control or a null handler is ignored, and a handler already attached to this event
    // is not added a second time.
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

// If mainWindow is not a control, no loop runs but the clean-up below still does.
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
    // Only top-level entries are collected; destroyTree takes their children with them.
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

// Returns true whenever the click was accepted, even if nothing changed or no Click ran.
bool userClicked(ControlId id)
{
    Control* control = findControl(id);
    if (!control || !acceptsInput(control))
        return false;
    switch (control->kind) {
    case ControlKind::Button:
        break;
    case ControlKind::CheckBox:
        setChecked(*control, !control->checked);
        break;
    case ControlKind::Radio: {
        // Its group: the radios of the same group box, or of the same page.
        const ControlId parent = control->parent, page = control->page;
        // The group is every other radio with the same parent and page, so radios in different
        // group boxes or pages do not affect one another.
        for (auto& [otherId, other] : toolkitState().controls) {
            if (otherId != id && other.kind == ControlKind::Radio && other.parent == parent && other.page == page)
                setChecked(other, false);
        }
        setChecked(*findControl(id), true);
        break;
    }
    case ControlKind::TabItem: {
        Control* tabControl = findControl(control->parent);
        if (!tabControl || tabControl->selectedTab == id)
            return true;
        tabControl->selectedTab = id;
        currentBackend().selectedTabChanged(tabControl->id);
        repaintPageFrames(id);
        // A tab's Click comes after the page switch and the frame reset, with no parameters.
        dispatch(id, EventId::Click, {});
        return true;
    }
    default:
        // Other kinds take the click but change nothing and raise no Click.
        return true;
    }
    // Buttons, check boxes and radios get Click with the single parameter 0, after any state
    // change.
    dispatch(id, EventId::Click, { 0 });
    return true;
}

// Only an EditText takes the text; the backend is not told, since the native box already shows it.
void userEditedText(ControlId id, const std::string& text)
{
    if (Control* control = findControl(id); control && control->kind == ControlKind::EditText)
        control->caption = text;
}

// Frames are cleared before Paint, so a handler redraws onto a frame that shows only its
// background in the repainted area.
void paintRequested(ControlId id, RectBounds area)
{
    repaintWindowFrames(id, area);
    dispatch(id, EventId::Paint, { area.left, area.top, area.right, area.bottom });
}

// Only a shown window moves to the front; a hidden or missing one is ignored.
void windowActivated(ControlId window)
{
    Control* control = findControl(window);
    if (control && control->kind == ControlKind::Window && control->shown)
        showWindow(*control);
}

// Ignored unless the id is a window; closing the main window while the loop runs also ends the
// loop.
void windowClosed(ControlId window)
{
    const Control* control = findControl(window);
    if (control && control->kind == ControlKind::Window)
        destroyControl(window);
}

// --- the pointer ---

void setPointer(ControlId window, int cursor)
{
    // Cursors stack per window; currentCursor shows the top, and revertPointer undoes one push.
    if (Control* control = findControl(window)) {
        control->pointerStack.push_back(cursor);
        currentBackend().cursorChanged(window);
    }
}

void revertPointer(ControlId window)
{
    Control* control = findControl(window);
    // Reverting an empty stack does nothing and tells the backend nothing.
    if (control && !control->pointerStack.empty()) {
        control->pointerStack.pop_back();
        currentBackend().cursorChanged(window);
    }
}

// --- windows, dialogs, printing, shell ---

void applyWindowShowState(ControlId window, const std::string& state)
{
    // Any state other than "fullscreen" just shows the window.
    Control* control = findControl(window);
    if (!control || control->kind != ControlKind::Window)
        return;
    showWindow(*control);
    if (state == "fullscreen") {
        // The window takes the whole screen at (0, 0); its drawn pixels and mask are dropped.
        ScreenSize screen = currentBackend().screenSize();
        control->x = 0;
        control->y = 0;
        control->width = std::max(screen.width, 0);
        control->height = std::max(screen.height, 0);
        control->fullScreen = true;
        control->surface.owned.reset(); // repainted: only its background remains
        control->surface.drawn.clear();
        currentBackend().windowMadeFullScreen(window);
    } else {
        currentBackend().windowShown(window);
    }
}

int showMessageBox(const std::string& text, const std::string& title, int style)
{
    // The owner is the newest shown window, or kNoControl, which disables nothing.
    ControlId owner = activeWindow();
    ModalScope modal(owner);
    return currentBackend().messageBox(text, title, style, owner);
}

std::string chooseFileToOpen(ControlId owner, const std::string& initialName, const std::vector<std::string>& filters)
{
    // Filters come as description, pattern pairs; an odd last entry is dropped: {"Images",
    // "*.bmp;*.png", "All"} gives one pair.
    std::vector<FileFilter> pairs;
    for (size_t i = 0; i + 1 < filters.size(); i += 2)
        pairs.push_back({ filters[i], filters[i + 1] });
    ModalScope modal(owner);
    return currentBackend().openDialog(owner, initialName, pairs);
}

ColorValue pickColorWithDialog(ControlId owner, ColorValue colour)
{
    ModalScope modal(owner);
    // Cancelling returns the colour the dialog opened on.
    return currentBackend().colourDialog(owner, colour).value_or(colour);
}

// The three parameters are ignored; the dialog has no owner, so no window is disabled.
std::string runPrintDialog(int, int, int)
{
    PrintDialogResult result = currentBackend().printDialog();
    switch (result.outcome) {
    case PrintDialogResult::Outcome::Failed:
        raiseFatalError(result.failureCode, result.failure);
    case PrintDialogResult::Outcome::Cancelled:
        return {};
    case PrintDialogResult::Outcome::Chosen:
        break;
    }
    PrinterState& printer = toolkitState().printer;
    // A new choice discards the old printer state, including any document or page still open.
    printer = PrinterState {};
    printer.chosen = true;
    printer.name = result.printerName;
    // Negative page sizes from the backend become 0.
    printer.pageWidth = std::max(result.pageWidth, 0);
    printer.pageHeight = std::max(result.pageHeight, 0);
    return result.printerName;
}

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

void beginPrintDocument(const std::string& documentName)
{
    PrinterState& printer = toolkitState().printer;
    // Needs a chosen printer; a second call while a document is open is ignored.
    if (!printer.chosen || printer.documentOpen)
        return;
    printer.documentOpen = true;
    printer.job = PrintJob { printer.name, documentName, {} };
}

// Ignored without an open document or while a page is open.
void beginPrintPage()
{
    PrinterState& printer = toolkitState().printer;
    if (!printer.documentOpen || printer.pageOpen)
        return;
    printer.page = Surface {};
    printer.page.owned.reset(allocDibImage(printer.pageWidth, printer.pageHeight));
    // If the page cannot be allocated, no page opens and finishPrintPage later does nothing.
    if (!printer.page.owned)
        return;
    // Each page starts white, so what is not drawn prints as paper.
    fillCanvas(canvasOf(printer.page), BgrColor { 255, 255, 255 }); // paper
    printer.pageOpen = true;
}

void finishPrintPage()
{
    PrinterState& printer = toolkitState().printer;
    if (!printer.pageOpen)
        return;
    // The page's pixels move into the job and the page surface starts empty.
    printer.job.pages.push_back(std::move(printer.page.owned));
    printer.page = Surface {};
    printer.pageOpen = false;
}

void finishPrintDocument()
{
    PrinterState& printer = toolkitState().printer;
    if (!printer.documentOpen)
        return;
    // An open page is closed into the job before it is sent.
    finishPrintPage();
    printer.documentOpen = false;
    // The job is moved out and the slot emptied before the backend prints it.
    PrintJob job = std::move(printer.job);
    printer.job = PrintJob {};
    currentBackend().printDocument(job);
}

// Drops the chosen printer and any unfinished document.
void releasePrinter() { toolkitState().printer = PrinterState {}; }

// The show state is ignored; the owner is the main window, kNoControl before WinMain.
void shellExecute(const std::string& verb, const std::string& path, int /*showState*/)
{
    currentBackend().shellExecute(verb, path, toolkitState().mainWindow);
}

// --- environment ---

std::string readCurrentDirectory()
{
    // Starts with 256 bytes and doubles on ERANGE; any other failure returns an empty string.
    std::string path(256, '\0');
    while (!getcwd(path.data(), path.size())) {
        if (errno != ERANGE)
            return {};
        path.resize(path.size() * 2);
    }
    // Cut at the terminator getcwd wrote.
    path.resize(path.find('\0'));
    return path;
}

// 1 on success, 0 on failure.
int changeDirectory(const std::string& path) { return chdir(path.c_str()) == 0 ? 1 : 0; }

ScreenSize measureControlSize(ControlId id)
{
    // kScreen asks the backend; a missing control measures 0 by 0.
    if (id == kScreen)
        return currentBackend().screenSize();
    const Control* control = findControl(id);
    return control ? ScreenSize { control->width, control->height } : ScreenSize { 0, 0 };
}

void endProgram(int exitCode)
{
    currentBackend().endProcess(exitCode);
    std::abort(); // a backend that returns from endProcess is broken
}

// --- queries ---

std::optional<ControlView> controlView(ControlId id)
{
    const Control* control = findControl(id);
    if (!control)
        return std::nullopt;
    return ControlView { control->id, control->kind, control->caption, control->parent, control->page,
        control->x, control->y, control->width, control->height, control->checked, control->enabled,
        isVisible(control), control->fullScreen };
}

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

// Scans from the newest entry, skipping windows that are hidden or gone.
ControlId activeWindow()
{
    const auto& order = toolkitState().windowOrder;
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        const Control* window = findControl(*it);
        if (window && window->shown)
            return *it;
    }
    return kNoControl;
}

// The pixels the core owns for this control; nullptr when none exist.
const DibImage* surfacePixels(ControlId id)
{
    const Control* control = findControl(id);
    return control ? control->surface.owned.get() : nullptr;
}

const uint8_t* surfaceDrawnMask(ControlId id)
{
    const Control* control = findControl(id);
    // Null while nothing has been drawn, so the backend keeps the native look throughout.
    return control && !control->surface.drawn.empty() ? control->surface.drawn.data() : nullptr;
}

int currentCursor(ControlId window)
{
    const Control* control = findControl(window);
    // The top of the pointer stack, or 0 when it is empty or the window is gone.
    return control && !control->pointerStack.empty() ? control->pointerStack.back() : 0;
}

size_t pointerStackDepth(ControlId window)
{
    const Control* control = findControl(window);
    return control ? control->pointerStack.size() : 0;
}

} // namespace vextora
