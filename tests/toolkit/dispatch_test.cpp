/*
 * Tests of how the headless backend delivers user actions to event handlers. SetUp builds one main
 * window with a two-tab control, two radio groups and a few controls, and attaches no handlers.
 * Handlers append to the file-wide `calls` list, and handler A also runs the optional `duringA`
 * hook, which lets a test look at control state at the moment of dispatch. runSession installs the
 * user's actions and then calls WinMain, so the actions run inside its loop with the window shown.
 * The checks that follow the call read what was recorded.
 */
#include "toolkit/headless/headless_backend.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>

using namespace vextora;
namespace hl = vextora::headless;

namespace {

// One handler run: the handler's name, the control and event it was given, and its parameters. The
// defaulted == lets a test compare whole call lists at once.
struct Call {
    std::string handler;
    ControlId id;
    EventId event;
    std::vector<int> parameters;
    bool operator==(const Call&) const = default;
};

// Shared by every handler and test in this file. SetUp clears it, so each test, and each case of a
// looping test, sees only its own calls.
std::vector<Call> calls;
std::function<void(const EventHandlerArgs&)> duringA; // what handler A does besides recording

// The call is recorded before the hook runs, so a hook that ends the program still leaves A's run
// in `calls`.
void handlerA(const EventHandlerArgs& args)
{
    calls.push_back({ "A", args.id, args.event, args.parameters });
    if (duringA)
        duringA(args);
}
// B and C only record. Tests tell the three handlers apart by name in the recorded order.
void handlerB(const EventHandlerArgs& args) { calls.push_back({ "B", args.id, args.event, args.parameters }); }
void handlerC(const EventHandlerArgs& args) { calls.push_back({ "C", args.id, args.event, args.parameters }); }

// Handler names in call order, for checks of order and count that ignore the arguments.
std::vector<std::string> names()
{
    std::vector<std::string> result;
    for (const Call& call : calls)
        result.push_back(call.handler);
    return result;
}

// A shown main window with a tab control of two tabs, a group box of radios
// on the first tab and a few controls on each page.
class Dispatch : public ::testing::Test {
protected:
    // Calls hl::reset before creating anything, so every id below comes from a fresh backend. Also
    // clears both globals, so calls and hooks from an earlier test or case do not carry over.
    void SetUp() override
    {
        hl::reset();
        calls.clear();
        duringA = nullptr;
        // kCenter makes the window centred: on the 1920 x 1080 screen it lands at x = (1920 - 610)
        // / 2 = 655 and y = (1080 - 605) / 2 = 237.
        window = createEx(ControlKind::Window, "main", 0, kCenter, kCenter, 610, 605, 0, 0);
        tabs = createEx(ControlKind::TabControl, "", window, 5, 2, 590, 570, 0, 0);
        tab1 = createEx(ControlKind::TabItem, "one", tabs, 1, 0, 0, 0, 0, 0);
        tab2 = createEx(ControlKind::TabItem, "two", tabs, 2, 0, 0, 0, 0, 0);
        // These controls name tab1 as their parent, but the positions test shows that they end up
        // as children of the tab control, with tab1 recorded as their page.
        group = create(ControlKind::Group, "g", tab1, 5, 220, 140, 160);
        radio1 = create(ControlKind::Radio, "r1", group, 8, 16, 110, 14);
        radio2 = create(ControlKind::Radio, "r2", group, 8, 32, 110, 14);
        otherGroup = create(ControlKind::Group, "h", tab1, 150, 220, 140, 160);
        otherRadio = create(ControlKind::Radio, "r3", otherGroup, 8, 16, 110, 14);
        box = create(ControlKind::CheckBox, "box", tab1, 5, 20, 120, 30);
        button = create(ControlKind::Button, "button", tab1, 5, 60, 90, 22);
        label = create(ControlKind::LText, "label", tab1, 5, 90, 90, 22);
        edit = create(ControlKind::EditText, "edit", tab1, 5, 120, 90, 22);
        // The view lies on the second page, at (25, 72) in the tab control, which itself sits at
        // (5, 2). Its corner is therefore at (30, 74) in the window, which the face-view test
        // relies on.
        view = create(ControlKind::Bitmap, "", tab2, 25, 72, 570, 490);
        pageTwoButton = create(ControlKind::Button, "two's", tab2, 5, 27, 560, 22);
    }

    // Runs `session` as the user inside WinMain's loop.
    void runSession(std::function<void()> session)
    {
        // The session must be installed before WinMain starts, because it is WinMain's loop that
        // runs it.
        hl::setUserSession(std::move(session));
        WinMain(window);
    }

public:
    // Public so that table-driven cases can pick a control through a pointer to member before
    // SetUp has given it an id.
    ControlId window, tabs, tab1, tab2, group, radio1, radio2, otherGroup, otherRadio, box, button, label, edit, view, pageTwoButton;
};

// Button's Click list is built as B, A, then B again through the vector form, then C. The repeated
// B is not added a second time, and the Paint handler C belongs to another list, so one click runs
// exactly B, A, C. Each run receives parameters {0}.
TEST_F(Dispatch, HandlersRunInRegistrationOrderAndAtMostOncePerList)
{
    attachEventHandlers(button, EventId::Click, handlerB);
    attachEventHandlers(button, EventId::Click, handlerA);
    attachEventHandlers(std::vector { button, box }, EventId::Click, handlerB); // already in button's list
    attachEventHandlers(button, EventId::Click, handlerC);
    attachEventHandlers(button, EventId::Paint, handlerC); // another event's list
    runSession([&] { hl::click(button); });
    EXPECT_EQ(names(), (std::vector<std::string> { "B", "A", "C" }));
    EXPECT_EQ(calls[0], (Call { "B", button, EventId::Click, { 0 } }));
}

TEST_F(Dispatch, ClickParametersAndWhatRaisesClick)
{
    struct Case {
        const char* what;
        // A pointer to member, because the ids change every time SetUp runs; the id is read only
        // after the fresh SetUp.
        ControlId Dispatch::*control;
        bool raises;
        std::vector<int> parameters;
    };
    const Case cases[] = {
        { "push button", &Dispatch::button, true, { 0 } },
        { "check box", &Dispatch::box, true, { 0 } },
        { "radio button", &Dispatch::radio1, true, { 0 } },
        { "tab other than the selected", &Dispatch::tab2, true, {} },
        { "selected tab", &Dispatch::tab1, false, {} },
        { "label", &Dispatch::label, false, {} },
        { "edit box", &Dispatch::edit, false, {} },
        { "group box", &Dispatch::group, false, {} },
        { "tab control", &Dispatch::tabs, false, {} },
    };
    for (const Case& c : cases) {
        // Rebuilds the backend and controls for each case, so every case starts with one handler
        // and an empty call list.
        SetUp();
        ControlId id = this->*c.control;
        attachEventHandlers(id, EventId::Click, handlerA);
        runSession([&] { hl::click(id); });
        // Push buttons, check boxes and radios pass {0}. A switch to another tab passes no
        // parameters.
        if (c.raises)
            EXPECT_EQ(calls, (std::vector<Call> { { "A", id, EventId::Click, c.parameters } })) << c.what;
        else
            EXPECT_TRUE(calls.empty()) << c.what;
    }
}

// The box starts unchecked. The handler sees 1, 0, 1 over the three clicks, so the state is
// toggled before the handlers run.
TEST_F(Dispatch, CheckBoxHandlerSeesTheToggledState)
{
    std::vector<int> seen;
    duringA = [&](const EventHandlerArgs&) { seen.push_back(isChecked(box)); };
    attachEventHandlers(box, EventId::Click, handlerA);
    runSession([&] {
        hl::click(box);
        hl::click(box);
        hl::click(box);
    });
    EXPECT_EQ(seen, (std::vector { 1, 0, 1 }));
}

TEST_F(Dispatch, RadioChecksItselfUnchecksItsGroupAndClicksEvenWhenChecked)
{
    std::vector<std::vector<int>> seen;
    // Each entry records three states at once: radio1, radio2, and otherRadio from the other
    // group.
    duringA = [&](const EventHandlerArgs&) { seen.push_back({ isChecked(radio1), isChecked(radio2), isChecked(otherRadio) }); };
    attachEventHandlers(std::vector { radio1, radio2 }, EventId::Click, handlerA);
    // Start: radio1 and otherRadio are checked. Clicking radio2 gives {0, 1, 1}: its own group is
    // unchecked and the other group is left alone. Clicking radio2 again still raises Click with
    // the same states. Clicking radio1 gives {1, 0, 1}.
    setCheckedState(std::vector { radio1, otherRadio }, 1);
    runSession([&] {
        hl::click(radio2);
        hl::click(radio2);
        hl::click(radio1);
    });
    EXPECT_EQ(seen, (std::vector<std::vector<int>> { { 0, 1, 1 }, { 0, 1, 1 }, { 1, 0, 1 } }));
}

TEST_F(Dispatch, TabClickComesAfterItsPageIsShownAndOnlyWhenTheTabChanges)
{
    std::vector<std::vector<bool>> seen;
    // The hook records view (page two), then button and radio1 (page one). The page switch must
    // already have happened when the handler runs.
    duringA = [&](const EventHandlerArgs&) {
        seen.push_back({ controlView(view)->visible, controlView(button)->visible, controlView(radio1)->visible });
    };
    // tab1 starts selected, so only the two real changes raise Click: first to tab2, showing the
    // view and hiding page one, then back to tab1.
    attachEventHandlers(std::vector { tab1, tab2 }, EventId::Click, handlerA);
    runSession([&] {
        hl::click(tab1); // already selected: nothing
        hl::click(tab2);
        hl::click(tab2);
        hl::click(tab1);
    });
    EXPECT_EQ(names(), (std::vector<std::string> { "A", "A" }));
    EXPECT_EQ(calls[0].id, tab2);
    EXPECT_EQ(seen, (std::vector<std::vector<bool>> { { true, false, false }, { false, true, true } }));
}

TEST_F(Dispatch, ClicksReachOnlyVisibleEnabledControls)
{
    attachEventHandlers(std::vector { pageTwoButton, button }, EventId::Click, handlerA);
    // hl::click returns whether the click reached a control. Here WinMain has not shown the window
    // yet, so the click goes nowhere.
    bool beforeShown = hl::click(button); // the window is still hidden
    bool hiddenPage = false, disabled = false, enabledAgain = false;
    runSession([&] {
        // pageTwoButton sits on the page that is not shown, so it receives nothing.
        hiddenPage = hl::click(pageTwoButton);
        setEnabledState(button, 0);
        disabled = hl::click(button);
        setEnabledState(button, 1);
        enabledAgain = hl::click(button);
    });
    EXPECT_FALSE(beforeShown);
    EXPECT_FALSE(hiddenPage);
    EXPECT_FALSE(disabled);
    EXPECT_TRUE(enabledAgain);
    EXPECT_EQ(calls, (std::vector<Call> { { "A", button, EventId::Click, { 0 } } }));
}

// Checking, enabling, setting text, focusing and the backend's typed edit raise no Click and no
// Paint. The only expected event, WinMain's first Paint, is cleared inside the session. Focusing
// tab2 selects it without raising its Click.
TEST_F(Dispatch, NothingDoneFromCodeRaisesAnEvent)
{
    attachEventHandlers(std::vector { box, radio1, button, tab1, tab2, edit }, EventId::Click, handlerA);
    attachEventHandlers(window, EventId::Paint, handlerB);
    runSession([&] {
        calls.clear(); // the first Paint
        setCheckedState(std::vector { box, radio1 }, 1);
        setCheckedState(box, 0);
        setEnabledState(button, 0);
        setText(button, "new");
        setText(edit, "text");
        setFocus(tab2);
        hl::editText(edit, "typed");
        EXPECT_EQ(selectedTab(tabs), tab2); // the focus selected the tab
        EXPECT_EQ(getCaptionOrContent(edit), "typed");
    });
    EXPECT_TRUE(calls.empty());
}

// Outside any click, checking radio2 from code leaves radio1 in the same group checked. Only a
// user click unchecks the rest of the group.
TEST_F(Dispatch, CheckingARadioFromCodeLeavesTheOthersChecked)
{
    setCheckedState(radio1, 1);
    setCheckedState(radio2, 1);
    EXPECT_EQ(isChecked(radio1), 1);
    EXPECT_EQ(isChecked(radio2), 1);
}

// The first Paint comes from WinMain showing the window and carries {0, 0, 610, 605}, the whole
// window. A requested paint passes its four numbers through unchanged.
TEST_F(Dispatch, PaintCarriesTheAreaAndTheFirstComesWhenWinMainShowsTheWindow)
{
    attachEventHandlers(window, EventId::Paint, handlerA);
    std::vector<Call> beforeSession;
    runSession([&] {
        beforeSession = calls;
        paintRequested(window, { 3, 4, 50, 60 });
    });
    EXPECT_EQ(beforeSession, (std::vector<Call> { { "A", window, EventId::Paint, { 0, 0, 610, 605 } } }));
    EXPECT_EQ(calls.back(), (Call { "A", window, EventId::Paint, { 3, 4, 50, 60 } }));
}

// Each queued answer carries a callback that runs while its dialog is up. During that time clicks
// on the owning main window are refused, yet a paint of the window still reaches its handler, B.
// After both dialogs close, clicks work again.
TEST_F(Dispatch, DialogsOwnedByTheMainWindowDisableItWhileTheyAreUp)
{
    attachEventHandlers(button, EventId::Click, handlerA);
    attachEventHandlers(window, EventId::Paint, handlerB);
    bool clickDuringOpen = true, clickDuringColour = true, clickAfter = false;
    runSession([&] {
        calls.clear();
        hl::answerOpenDialog("/tmp/x.bmp", [&] {
            clickDuringOpen = hl::click(button);
            hl::paint(window);
        });
        hl::answerColourDialog(std::nullopt, [&] { clickDuringColour = hl::click(button); });
        // The filter list alternates description and pattern, so four strings make the two
        // recorded filters.
        EXPECT_EQ(chooseFileToOpen(window, "*.*", { "bitmap", "*.bmp", "ALL FILES", "*.*" }), "/tmp/x.bmp");
        EXPECT_EQ(pickColorWithDialog(window, 0x123456), 0x123456u); // cancelled: the colour given
        clickAfter = hl::click(button);
    });
    EXPECT_FALSE(clickDuringOpen);
    EXPECT_FALSE(clickDuringColour);
    EXPECT_TRUE(clickAfter);
    EXPECT_EQ(names(), (std::vector<std::string> { "B", "A" })); // the paint inside the dialog ran
    ASSERT_EQ(hl::recording().openDialogs.size(), 1u);
    const auto& open = hl::recording().openDialogs[0];
    EXPECT_EQ(open.owner, window);
    EXPECT_EQ(open.initialName, "*.*");
    ASSERT_EQ(open.filters.size(), 2u);
    EXPECT_EQ(open.filters[1].description, "ALL FILES");
    EXPECT_EQ(open.filters[1].pattern, "*.*");
}

// A message box is owned by whichever window is active, here the full-screen preview:
// recording().windows[1] is the second window created. The main window is not disabled, so the
// click made during the question still lands.
TEST_F(Dispatch, AMessageBoxBelongsToTheActiveWindowAndLeavesTheMainWindowLive)
{
    attachEventHandlers(button, EventId::Click, handlerA);
    bool clickDuringQuestion = false;
    runSession([&] {
        ControlId preview = create(ControlKind::Window, "Vextora!", 0, 10, 10, 1900, 1060);
        applyWindowShowState(preview, "fullscreen");
        hl::answerMessageBox(kIdYes, [&] { clickDuringQuestion = hl::click(button); });
        EXPECT_EQ(showMessageBox("save this image?", "Vextora!", kMbYesNo), kIdYes);
        destroy(preview);
        hl::answerMessageBox(kIdNo);
        showMessageBox("again", "t", kMbYesNo);
    });
    EXPECT_TRUE(clickDuringQuestion);
    const auto& boxes = hl::recording().messageBoxes;
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].owner, hl::recording().windows[1].id);
    EXPECT_EQ(boxes[0].title, "Vextora!");
    EXPECT_EQ(boxes[0].style, kMbYesNo);
    EXPECT_EQ(boxes[1].owner, window); // the preview is gone: the main window is active again
}

TEST_F(Dispatch, ClosingTheMainWindowEndsTheLoopAndCleansUp)
{
    // Static, so that the captureless lambda below can reach it. Reset to zero because a static
    // keeps its value across repeated runs.
    static int cleanups = 0;
    cleanups = 0;
    registerCleanupRoutine([] { ++cleanups; });
    attachEventHandlers(button, EventId::Click, handlerA);
    bool clickAfterClose = true;
    // Closing the main window ends WinMain's loop, destroys every control and runs the cleanup
    // routine once. A click after the close therefore finds no button and runs nothing.
    runSession([&] {
        hl::closeWindow(window);
        clickAfterClose = hl::click(button);
    });
    EXPECT_FALSE(clickAfterClose);
    EXPECT_TRUE(calls.empty());
    EXPECT_FALSE(controlView(window));
    EXPECT_FALSE(controlView(button));
    EXPECT_EQ(cleanups, 1);
    EXPECT_TRUE(hl::recording().sessionFinished);
    ASSERT_FALSE(hl::recording().windows.empty());
    EXPECT_TRUE(hl::recording().windows[0].destroyed);
}

TEST_F(Dispatch, AHandlerMayEndTheProgramAndTheTestSeesTheExitCode)
{
    // endProgram inside A stops the dispatch, so B, attached after A, never runs. runProgram hands
    // back the exit code, and the session is recorded as unfinished.
    duringA = [](const EventHandlerArgs&) { endProgram(0); };
    attachEventHandlers(button, EventId::Click, handlerA);
    attachEventHandlers(button, EventId::Click, handlerB);
    std::optional<int> code = hl::runProgram([&] { runSession([&] { hl::click(button); }); });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(names(), (std::vector<std::string> { "A" }));
    EXPECT_EQ(hl::recording().exitCodes, (std::vector { 0 }));
    EXPECT_FALSE(hl::recording().sessionFinished);
}

TEST_F(Dispatch, ADialogWithNoAnswerQueuedIsRecordedAsUnexpectedAndCancelled)
{
    // A queued answer is used once. Every later dialog with no answer is recorded under its name
    // and returns its cancel value: 0, an empty path, the colour given, or an empty string.
    // drawBitmap with a null image records its warning box the same way.
    runSession([&] {
        hl::answerMessageBox(kIdNo);
        EXPECT_EQ(showMessageBox("answered", "t", kMbYesNo), kIdNo);
        EXPECT_EQ(showMessageBox("save this image?", "Vextora!", kMbYesNo), 0);
        EXPECT_EQ(chooseFileToOpen(window, "", { "ALL FILES", "*.*" }), "");
        EXPECT_EQ(pickColorWithDialog(window, 0x123456), 0x123456u);
        EXPECT_EQ(runPrintDialog(1, 0, 0), "");
        drawBitmap(view, nullptr, 0, 0); // a warning box
    });
    EXPECT_TRUE(hl::recording().sessionFinished);
    EXPECT_EQ(hl::recording().unexpectedDialogs,
        (std::vector<std::string> { "message box: save this image?", "Open dialog", "colour dialog", "print dialog",
            "warning: drawBitmap:GetObject failed." }));
}

TEST_F(Dispatch, AnOpenDialogMayLeaveTheWorkingDirectoryWhereTheUserBrowsed)
{
    namespace fs = std::filesystem;
    const fs::path start = fs::current_path();
    // canonical, so that the path compares equal to fs::current_path even when the temporary
    // folder's path runs through a symbolic link.
    const fs::path browsed = fs::canonical(fs::temp_directory_path());
    struct Case {
        hl::OpenAnswer answer;
        std::string chosen;
        fs::path directoryAfter;
    };
    const Case cases[] = {
        { { .path = (browsed / "x.bmp").string(), .leaveDirectory = browsed.string() }, (browsed / "x.bmp").string(), browsed },
        { { .path = "", .leaveDirectory = "/" }, "", "/" }, // browsed, then cancelled
        { { .path = "/elsewhere/y.bmp" }, "/elsewhere/y.bmp", start }, // the directory stays
    };
    for (const Case& c : cases) {
        // Each case starts from the same directory. The line after the loop restores it for later
        // tests. These calls run outside any session.
        fs::current_path(start);
        hl::answerOpenDialog(c.answer);
        EXPECT_EQ(chooseFileToOpen(window, "", { "ALL FILES", "*.*" }), c.chosen);
        EXPECT_EQ(fs::current_path(), c.directoryAfter) << c.answer.path;
    }
    fs::current_path(start);
}

TEST(NoBackend, UsingTheToolkitWithoutOneAbortsSayingSo)
{
    // setBackend(nullptr) sits inside the death statement, so only the forked child loses its
    // backend and the parent process keeps its own.
    EXPECT_DEATH(
        {
            setBackend(nullptr);
            create(ControlKind::Window, "main", 0, 0, 0, 100, 100);
        },
        "before a backend was installed");
}

TEST_F(Dispatch, PositionsAreKeptAsGivenAndAWindowIsCentred)
{
    // The screen is 1920 x 1080, as measureControlSize(kScreen) confirms below.
    EXPECT_EQ(controlView(window)->x, (1920 - 610) / 2);
    EXPECT_EQ(controlView(window)->y, (1080 - 605) / 2);
    // On a tab page: measured from the tab control, whose child it is.
    EXPECT_EQ(controlView(button)->parent, tabs);
    EXPECT_EQ(controlView(button)->page, tab1);
    // getRect returns the position exactly as given to create: 5 from the tab control's left edge,
    // and 32 from the group's top edge.
    EXPECT_EQ(getRect(button).left, 5);
    EXPECT_EQ(controlView(radio2)->parent, group);
    EXPECT_EQ(controlView(radio2)->page, tab1);
    EXPECT_EQ(getRect(radio2).top, 32);
    EXPECT_EQ(measureControlSize(kScreen).width, 1920);
}

// A face view keeps what was pasted only until the platform would wipe it: the
// page being shown again, or the window repainted over it. The Click and
// Paint handlers then see a clean frame and draw what is current.
TEST_F(Dispatch, AFaceViewForgetsItsPasteWhenItsPageIsShownOrTheWindowRepaintsIt)
{
    // A 300 x 300 piece filled with the byte 0x44 in every channel. pasted(x, y) is true only when
    // the view's surface holds that byte at (x, y) and its drawn mask marks the pixel.
    ImagePtr piece(allocDibImage(300, 300));
    std::memset(piece->bits, 0x44, piece->bytesTotal);
    const auto pasted = [&](int x, int y) {
        const DibImage* pixels = surfacePixels(view);
        return pixels && dibRow(*pixels, y)[3 * x] == 0x44 && surfaceDrawnMask(view)[y * pixels->width + x];
    };
    std::vector<bool> seenByTabClick;
    // Records, at each tab Click, whether the paste is still visible. Both entries are false: the
    // first Click comes before any paste, and the second comes after showing the page again has
    // wiped it.
    duringA = [&](const EventHandlerArgs& args) {
        if (args.event == EventId::Click)
            seenByTabClick.push_back(pasted(10, 10));
    };
    attachEventHandlers(tab2, EventId::Click, handlerA);
    bool keptUntilShownAgain = false, nearCornerAfterRepaint = true, farCornerAfterRepaint = false;
    runSession([&] {
        hl::click(tab2);
        blitDibToControl(view, piece.get(), 0, 0, 0, 0, 300, 300);
        hl::click(tab1);
        keptUntilShownAgain = pasted(10, 10);
        hl::click(tab2);
        blitDibToControl(view, piece.get(), 0, 0, 0, 0, 300, 300);
        // The view's corner is at (5 + 25, 2 + 72) in the window.
        paintRequested(window, { 30, 74, 130, 174 });
        // The repaint covers view pixels 0 to 99 on each axis, so (99, 99) is wiped while (100,
        // 100) and (299, 299) keep the paste.
        nearCornerAfterRepaint = pasted(99, 99);
        farCornerAfterRepaint = pasted(100, 100) && pasted(299, 299);
    });
    EXPECT_EQ(seenByTabClick, (std::vector<bool> { false, false }));
    EXPECT_TRUE(keptUntilShownAgain);
    EXPECT_FALSE(nearCornerAfterRepaint);
    EXPECT_TRUE(farCornerAfterRepaint);
}

} // namespace
