// The user's clicks and keys on a real X server, as the toolkit's core must
// see them: Click after a toggle, on a checked radio button, after a new tab's
// page is up; nothing for what the program itself sets.
#include "mini_window.h"

#include "toolkit/desktop/native_widgets.h"

namespace vextora::xtest {

namespace {

// Reads the check state straight from the GTK toggle button behind the control, so a test can
// compare the platform's state with the toolkit's isChecked; only check boxes and radios fit this
// cast.
bool nativeActive(ControlId id) { return gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(desktop::nativeWidget(id))); }

int& otherClicks()
{
    static int clicks = 0;
    return clicks;
}

} // namespace

// The Click handler must see the state after the toggle: the first click logs checked 1 with the
// single parameter 0, the second logs 0 and leaves the GTK button off.
TEST_F(MiniWindow, ACheckBoxClickRunsClickAfterTheToggle)
{
    logEvents();
    clickControl(infoBox);
    // The click travels through the X server, so the log is polled while the loop runs; the
    // assertion stops the test before index 0 is read from an empty list.
    ASSERT_TRUE(pumpUntil([&] { return clicksOf(infoBox).size() == 1; }));
    EXPECT_EQ(clicksOf(infoBox)[0].checked, 1);
    EXPECT_EQ(clicksOf(infoBox)[0].parameters, std::vector<int> { 0 });
    clickControl(infoBox);
    ASSERT_TRUE(pumpUntil([&] { return clicksOf(infoBox).size() == 2; }));
    EXPECT_EQ(clicksOf(infoBox)[1].checked, 0);
    EXPECT_FALSE(nativeActive(infoBox));
}

// SetUp already checked radios[2], so this first click proves a Click still comes for a radio that
// does not change.
TEST_F(MiniWindow, ARadioButtonClickRunsClickAlsoWhenItIsCheckedAlready)
{
    logEvents();
    clickControl(radios[2]);
    ASSERT_TRUE(pumpUntil([&] { return clicksOf(radios[2]).size() == 1; }));
    EXPECT_EQ(clicksOf(radios[2])[0].checked, 1);

    // Choosing radios[0] must uncheck radios[2] in both the toolkit and GTK without giving
    // radios[2] a second Click; its count stays at 1.
    clickControl(radios[0]);
    ASSERT_TRUE(pumpUntil([&] { return clicksOf(radios[0]).size() == 1; }));
    EXPECT_EQ(clicksOf(radios[0])[0].checked, 1);
    EXPECT_EQ(isChecked(radios[2]), 0);
    EXPECT_TRUE(nativeActive(radios[0]));
    EXPECT_FALSE(nativeActive(radios[2]));
    EXPECT_EQ(clicksOf(radios[2]).size(), 1u);
}

// The bitmap view sits on tabs[1]'s page, so viewOnScreen being true shows the Click ran only
// after that page was mapped.
TEST_F(MiniWindow, ChoosingAnotherTabRunsClickOnceItsPageIsUp)
{
    logEvents();
    clickTab(1);
    ASSERT_TRUE(pumpUntil([&] { return clicksOf(tabs[1]).size() == 1; }));
    EXPECT_TRUE(clicksOf(tabs[1])[0].viewOnScreen);
    EXPECT_TRUE(clicksOf(tabs[1])[0].parameters.empty());
    EXPECT_EQ(selectedTab(tabControl), tabs[1]);

    clickTab(1); // the tab already chosen
    // A fixed wait, since the test proves that nothing arrives and no condition could end it
    // early.
    pumpFor(150);
    EXPECT_EQ(clicksOf(tabs[1]).size(), 1u);

    // Going back to tab 0 unmaps tabs[1]'s page, so the view is hidden by the time tabs[0]'s Click
    // runs.
    clickTab(0);
    ASSERT_TRUE(pumpUntil([&] { return clicksOf(tabs[0]).size() == 1; }));
    EXPECT_FALSE(clicksOf(tabs[0])[0].viewOnScreen);
}

// logEvents also hooks Paint on the window, so the loop below skips everything but Click.
TEST_F(MiniWindow, StatesSetFromCodeShowButRaiseNothing)
{
    logEvents();
    setCheckedState(infoBox, 1);
    setCheckedState(radios[0], 1);
    setCheckedState(radios[2], 0);
    setText(selectButton, "/pictures/a & b.jpg");
    setEnabledState(previewButton, 0);
    setFocus(tabs[2]);
    pumpFor(150);
    // The platform may repaint the window meanwhile (a Paint is its own), but
    // nothing set from code may raise a Click.
    for (const HandlerCall& call : calls())
        EXPECT_NE(call.event, EventId::Click) << "control " << call.id;
    EXPECT_TRUE(nativeActive(infoBox));
    EXPECT_TRUE(nativeActive(radios[0]));
    EXPECT_FALSE(nativeActive(radios[2]));
    EXPECT_FALSE(gtk_widget_get_sensitive(desktop::nativeWidget(previewButton)));
    EXPECT_EQ(gtk_notebook_get_current_page(GTK_NOTEBOOK(desktop::nativeWidget(tabControl))), 2);
    // The assertion stops before the GTK_LABEL cast if the button's child is not a plain label.
    GtkWidget* label = gtk_bin_get_child(GTK_BIN(desktop::nativeWidget(selectButton)));
    ASSERT_TRUE(GTK_IS_LABEL(label));
    EXPECT_STREQ(gtk_label_get_text(GTK_LABEL(label)), "/pictures/a & b.jpg"); // no mnemonic eats the "&"
}

// After re-enabling, the same click must get through, which shows the disabled state alone blocked
// the first one.
TEST_F(MiniWindow, ADisabledButtonTakesNoClick)
{
    logEvents();
    setEnabledState(previewButton, 0);
    clickControl(previewButton);
    pumpFor(150);
    EXPECT_TRUE(clicksOf(previewButton).empty());
    setEnabledState(previewButton, 1);
    clickControl(previewButton);
    EXPECT_TRUE(pumpUntil([&] { return clicksOf(previewButton).size() == 1; }));
}

TEST_F(MiniWindow, ABoxOwnedByTheWindowHoldsItsClicksButNotAnotherWindows)
{
    logEvents();
    // The other window is a separate top-level, not owned by the main window, so the box must not
    // block it.
    ControlId other = create(ControlKind::Window, "other", kNoControl, 0, 0, 200, 100);
    ControlId otherButton = create(ControlKind::Button, "other's", other, 10, 10, 90, 22);
    attachEventHandlers(otherButton, EventId::Click, [](const EventHandlerArgs&) { ++otherClicks(); });
    applyWindowShowState(other, "normal");
    windowActivated(window); // the main window owns the box
    // Set up before showMessageBox because that call blocks until the box is answered; the
    // callback returns false while the box is not yet up with focus.
    whileModal([&] {
        std::vector<GtkWindow*> boxes = windowsTitled("Question");
        if (boxes.empty() || !gtk_window_has_toplevel_focus(boxes.back()))
            return false;
        clickControl(infoBox);
        EXPECT_TRUE(clicksOf(infoBox).empty());
        EXPECT_FALSE(nativeActive(infoBox));
        // Centre of otherButton in its window's client area: 10 + 90 / 2 = 55 and 10 + 22 / 2 =
        // 21.
        Point button = { clientOrigin(other).x + 55, clientOrigin(other).y + 21 };
        clickAt(button.x, button.y);
        EXPECT_EQ(otherClicks(), 1);
        // Answering No closes the box, so showMessageBox must return kIdNo.
        gtk_dialog_response(GTK_DIALOG(boxes.back()), kIdNo);
        return true;
    });
    EXPECT_EQ(showMessageBox("go on?", "Question", kMbYesNo), kIdNo);
    destroy(other);
}

TEST_F(MiniWindow, TextTypedIntoTheEditBoxIsItsContent)
{
    // Ctrl+A selects the initial "/tmp/vextora.bmp" so the typed text replaces it; a failure
    // prints the content actually read.
    clickControl(exportEdit);
    pressKey("ctrl+a");
    typeText("/tmp/other.bmp");
    EXPECT_TRUE(pumpUntil([&] { return getCaptionOrContent(exportEdit) == "/tmp/other.bmp"; })) << getCaptionOrContent(exportEdit);
    // Set from code, the text must reach the GTK entry at once, with no pumping before the check.
    setText(exportEdit, "/tmp/from code.bmp");
    EXPECT_STREQ(gtk_entry_get_text(GTK_ENTRY(desktop::nativeWidget(exportEdit))), "/tmp/from code.bmp");
}

TEST_F(MiniWindow, ClosingTheMainWindowEndsWinMain)
{
    logEvents();
    // WinMain blocks, so the close is queued to run 100 ms later from inside its loop; the native
    // window is passed as the source's user data.
    g_timeout_add(100, [](gpointer native) -> gboolean {
        gtk_window_close(GTK_WINDOW(native)); // as the window manager's close asks
        return G_SOURCE_REMOVE;
    },
        desktop::nativeWindow(window));
    WinMain(window);
    // Once WinMain returns, the toolkit must have dropped the window and its children; the native
    // window may vanish later, so that is polled.
    EXPECT_FALSE(controlView(window).has_value());
    EXPECT_FALSE(controlView(infoBox).has_value());
    EXPECT_TRUE(pumpUntil([&] { return windowsTitled("Vextora 2 cube maker").empty(); }));
}

TEST_F(MiniWindow, ClosingTheMainWindowWhileAQuestionIsUpEndsWinMainOnceItIsAnswered)
{
    static ControlId preview = kNoControl;
    static int answer = -1;
    ScreenSize screen = measureControlSize(kScreen);
    // A 10-pixel margin on each side: width and height less 20.
    preview = create(ControlKind::Window, "Vextora!", kNoControl, 10, 10, screen.width - 20, screen.height - 20);
    // As "Preview/save" does from inside the loop: the question over the preview.
    g_idle_add([](gpointer) -> gboolean {
        applyWindowShowState(preview, "fullscreen");
        answer = showMessageBox("save this image?", "Vextora!", kMbYesNo);
        destroy(preview);
        return G_SOURCE_REMOVE;
    },
        nullptr);
    bool closed = false;
    whileModal([&] {
        // Two windows titled "Vextora!" means the preview and its question are both up; the first
        // pass asks the main window to close, the next answers every dialog No.
        std::vector<GtkWindow*> boxes = windowsTitled("Vextora!");
        if (boxes.size() < 2)
            return false;
        if (!closed) {
            gtk_window_close(desktop::nativeWindow(window));
            closed = true;
            return false;
        }
        for (GtkWindow* box : boxes) {
            if (GTK_IS_DIALOG(box))
                gtk_dialog_response(GTK_DIALOG(box), kIdNo);
        }
        return true;
    });
    WinMain(window);
    EXPECT_TRUE(closed);
    // The answer recorded and the window gone show that WinMain waited for the question before
    // ending.
    EXPECT_EQ(answer, kIdNo);
    EXPECT_FALSE(controlView(window).has_value());
}

} // namespace vextora::xtest
