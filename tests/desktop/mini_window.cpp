/*
 * Builds, for each test, a small copy of the program's main window through the toolkit, records
 * the handler calls it raises, and turns control positions into screen points for real clicks.
 * SetUp creates a window holding a tab control with eight tabs, the groups, radios, check boxes,
 * edit box, buttons and a bitmap view, then shows it and waits until it is mapped. A test must
 * call logEvents to hook logCall onto the controls; every call lands in one static log, which
 * calls, clicksOf and paints read back. TearDown destroys the window, resets the toolkit and fails
 * the test if the platform logged new criticals.
 */
#include "mini_window.h"

#include "toolkit/desktop/native_widgets.h"
#include "toolkit/toolkit_test_hooks.h"

namespace vextora::xtest {

namespace {

// logCall is a plain function passed as a handler and cannot reach the fixture, so the bitmap
// view's id is kept here between SetUp and TearDown.
ControlId gView = kNoControl;

std::vector<HandlerCall>& loggedCalls()
{
    static std::vector<HandlerCall> calls;
    return calls;
}

// Besides id, event and parameters, stores the toolkit's check state as the handler runs and
// whether the view is mapped, which tells which tab page was visible.
void logCall(const EventHandlerArgs& args)
{
    GtkWidget* view = desktop::nativeWidget(gView);
    loggedCalls().push_back({ args.id, args.event, args.parameters, isChecked(args.id), view && gtk_widget_get_mapped(view) });
}

} // namespace

void MiniWindow::SetUp()
{
    static const char* const tabNames[] = { "Global Options", "front image", "rear image", "left image", "right image",
        "center image", "top image", "About Vextora" };
    // The log is static and outlives each test, so it is emptied here; the critical count is kept
    // as a baseline for TearDown.
    calls().clear();
    criticalsBefore_ = criticalsLogged();
    window = createEx(ControlKind::Window, "Vextora 2 cube maker", kNoControl, kCenter, kCenter, 610, 605, 0, 0);
    tabControl = createEx(ControlKind::TabControl, "", window, 5, 2, 590, 570, 0, 0);
    for (int i = 0; i < 8; ++i)
        tabs.push_back(createEx(ControlKind::TabItem, tabNames[i], tabControl, i + 1, 0, 0, 0, 0, 0));
    quality = create(ControlKind::Group, "Quality; Pixels per side ", tabs[0], 5, 220, 140, 160);
    // Radios stacked at y 16, 32 and 48 inside the quality group.
    for (int k = 1; k <= 3; ++k)
        radios.push_back(create(ControlKind::Radio, "radio " + std::to_string(k), quality, 8, 16 * k, 110, 14));
    colours = create(ControlKind::Group, "Template Colors", tabs[0], 5, 100, 140, 105);
    colourButton = create(ControlKind::Button, "background", colours, 5, 15, 90, 22);
    effects = create(ControlKind::Group, "global effects", tabs[0], 150, 100, 245, 320);
    infoBox = create(ControlKind::CheckBox, "print info on template", effects, 5, 20, 120, 30);
    exportEdit = create(ControlKind::EditText, "/tmp/vextora.bmp", tabs[0], 115, 435, 400, 20);
    previewButton = create(ControlKind::Button, "Preview/save", tabs[0], 115, 460, 95, 22);
    selectButton = create(ControlKind::Button, "select image", tabs[1], 5, 27, 560, 22);
    flipBox = create(ControlKind::CheckBox, "Flip vertical", tabs[1], 5, 50, 80, 22);
    view = create(ControlKind::Bitmap, "", tabs[1], 25, 72, 570, 490);
    gView = view;
    // Tests rely on radios[2] starting checked and on the first page being shown.
    setCheckedState(radios[2], 1);
    setFocus(tabs[0]);
    applyWindowShowState(window, "normal");
    // ASSERT here skips the test body if the window never maps.
    ASSERT_TRUE(pumpUntil([&] {
        GtkWindow* native = desktop::nativeWindow(window);
        return native && gtk_widget_get_mapped(GTK_WIDGET(native));
    }));
    pumpFor(150); // the first layout and painting
}

void MiniWindow::TearDown()
{
    // Pumping after destroy lets pending platform callbacks run before the toolkit's state is
    // reset.
    destroy(window);
    pumpFor(50);
    resetToolkitState();
    gView = kNoControl;
    // Only criticals logged during this test count against it.
    EXPECT_EQ(criticalsLogged(), criticalsBefore_) << "the platform logged criticals";
}

std::vector<HandlerCall>& MiniWindow::calls() { return loggedCalls(); }

// Paint is logged for the window only; Click for the tabs, radios and five buttons and boxes,
// while the edit box and the view get no handler.
void MiniWindow::logEvents()
{
    attachEventHandlers(window, EventId::Paint, logCall);
    for (ControlId id : tabs)
        attachEventHandlers(id, EventId::Click, logCall);
    attachEventHandlers(radios, EventId::Click, logCall);
    attachEventHandlers({ colourButton, infoBox, previewButton, selectButton, flipBox }, EventId::Click, logCall);
}

std::vector<HandlerCall> MiniWindow::clicksOf(ControlId id) const
{
    std::vector<HandlerCall> found;
    for (const HandlerCall& call : loggedCalls()) {
        if (call.id == id && call.event == EventId::Click)
            found.push_back(call);
    }
    return found;
}

std::vector<HandlerCall> MiniWindow::paints() const
{
    std::vector<HandlerCall> found;
    for (const HandlerCall& call : loggedCalls()) {
        if (call.event == EventId::Paint)
            found.push_back(call);
    }
    return found;
}

Point MiniWindow::onScreen(ControlId id, int x, int y) const
{
    // Walk up the toolkit's own table: each parent adds its corner; a tab
    // item adds nothing (its page starts at the tab control's corner).
    for (ControlId at = id; at != kNoControl;) {
        std::optional<ControlView> control = controlView(at);
        if (!control)
            break;
        // Example for infoBox's centre: 60,15 inside it, plus effects' 150,100, nothing for
        // tabs[0], plus the tab control's 5,2, gives 215,117 added to the window's client origin.
        if (control->kind == ControlKind::Window) {
            Point origin = clientOrigin(at);
            return { origin.x + x, origin.y + y };
        }
        if (control->kind != ControlKind::TabItem) {
            x += control->x;
            y += control->y;
        }
        at = control->parent;
    }
    return { x, y };
}

// Halves the control's own width and height, then lets onScreen add the parents' corners.
Point MiniWindow::centreOf(ControlId id) const
{
    std::optional<ControlView> control = controlView(id);
    return onScreen(id, control->width / 2, control->height / 2);
}

void MiniWindow::clickControl(ControlId id)
{
    Point centre = centreOf(id);
    clickAt(centre.x, centre.y);
}

// Tab labels are not toolkit controls, so the nth page's label is looked up in GTK and clicked at
// the centre of its screen rectangle.
void MiniWindow::clickTab(int index)
{
    GtkNotebook* notebook = GTK_NOTEBOOK(desktop::nativeWidget(tabControl));
    GtkWidget* label = gtk_notebook_get_tab_label(notebook, gtk_notebook_get_nth_page(notebook, index));
    ScreenRect rect = screenRectOf(label);
    clickAt(rect.x + rect.width / 2, rect.y + rect.height / 2);
}

} // namespace vextora::xtest
