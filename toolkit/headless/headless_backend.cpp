/*
 * Implements Backend with no screen: each backend call is written into a Recording, and each
 * dialog takes its answer from a queue for its kind, filled beforehand by the answer functions,
 * optionally running an action as if the user acted while it was up. runEventLoop paints the main
 * window, runs the session from setUserSession, then closes the window. endProcess throws
 * ProgramEnded instead of exiting, and runProgram catches it to return the exit code. One static
 * instance serves every call; reset installs it as the backend and clears toolkit state,
 * recording, queues and screen.
 */
#include "toolkit/headless/headless_backend.h"
#include "toolkit/toolkit_test_hooks.h"

#include <deque>
#include <stdexcept>
#include <unistd.h>

namespace vextora {

namespace headless {

namespace {

// One queued answer, with the action to run while that dialog is shown.
template <typename Answer>
struct Reply {
    Answer answer;
    WhileShown whileShown;
};

// Takes the next answer; runs its action as the user would while the dialog
// is up. Without one the dialog is recorded as unexpected.
template <typename Answer>
std::optional<Answer> nextAnswer(std::deque<Reply<Answer>>& queue, std::vector<std::string>& unexpected, const std::string& dialog)
{
    // A dialog with nothing queued is recorded by name, and the caller falls back to its own
    // default answer.
    if (queue.empty()) {
        unexpected.push_back(dialog);
        return std::nullopt;
    }
    // The answer leaves the queue before its action runs, so a dialog opened by that action takes
    // the next one.
    Reply<Answer> reply = std::move(queue.front());
    queue.pop_front();
    if (reply.whileShown)
        reply.whileShown();
    return reply.answer;
}

PixelSnapshot snapshotOf(ControlId id) { return PixelSnapshot::of(surfacePixels(id)); }

} // namespace

class HeadlessBackend final : public Backend {
public:
    Recording recording;
    // First in, first out, one queue per dialog kind, each consumed only by its own dialog call.
    std::deque<Reply<int>> messageBoxAnswers;
    std::deque<Reply<OpenAnswer>> openAnswers;
    std::deque<Reply<std::optional<ColorValue>>> colourAnswers;
    std::deque<Reply<PrintDialogResult>> printAnswers;
    std::deque<Reply<WarningChoice>> warningAnswers;
    // Asked only when the message box queue is empty.
    std::function<int(const MessageBoxRecord&)> messageBoxResponder;
    std::function<void()> session;
    ScreenSize screen { 1920, 1080 };
    int ppi = 96;

    // The live record for a window; destroyed windows keep their records for inspection but are
    // never returned here.
    WindowRecord* windowRecord(ControlId id)
    {
        for (WindowRecord& window : recording.windows) {
            if (window.id == id && !window.destroyed)
                return &window;
        }
        return nullptr;
    }

    void controlCreated(ControlId id) override
    {
        std::optional<ControlView> view = controlView(id);
        // Only windows get a record; other kinds are not tracked.
        if (view && view->kind == ControlKind::Window)
            recording.windows.push_back({ id, view->caption, false, false, false, {} });
    }

    void controlDestroyed(ControlId id) override
    {
        if (WindowRecord* window = windowRecord(id)) {
            // The pixels are captured while the control still exists, so the window's last look
            // stays in its record.
            window->lastPixels = snapshotOf(id);
            window->destroyed = true;
        }
    }

    void windowShown(ControlId id) override
    {
        if (WindowRecord* window = windowRecord(id))
            window->shown = true;
    }

    void windowMadeFullScreen(ControlId id) override
    {
        if (WindowRecord* window = windowRecord(id))
            window->shown = window->fullScreen = true;
    }

    void cursorChanged(ControlId window) override
    {
        recording.cursorChanges.push_back({ window, currentCursor(window), pointerStackDepth(window) });
    }

    void runEventLoop(ControlId mainWindow) override
    {
        // The first paint covers the whole window, from (0,0) to its width and height.
        if (std::optional<ControlView> view = controlView(mainWindow))
            paintRequested(mainWindow, { 0, 0, view->width, view->height });
        // Moved out and cleared before it runs, so a session set from inside it waits for a later
        // loop.
        std::function<void()> actions = std::move(session);
        session = nullptr;
        if (actions)
            actions();
        recording.sessionFinished = true;
        windowClosed(mainWindow); // the user closes it last; nothing when it is gone already
    }

    void endEventLoop() override { }

    int messageBox(const std::string& text, const std::string& title, int style, ControlId owner) override
    {
        recording.messageBoxes.push_back({ text, title, style, owner, snapshotOf(owner) });
        // The responder sees the record just pushed, the owner's snapshot included.
        if (messageBoxAnswers.empty() && messageBoxResponder)
            return messageBoxResponder(recording.messageBoxes.back());
        // With neither an answer nor a responder, the box answers 0.
        return nextAnswer(messageBoxAnswers, recording.unexpectedDialogs, "message box: " + text).value_or(0);
    }

    std::string openDialog(ControlId owner, const std::string& initialName, const std::vector<FileFilter>& filters) override
    {
        recording.openDialogs.push_back({ owner, initialName, filters });
        std::optional<OpenAnswer> answer = nextAnswer(openAnswers, recording.unexpectedDialogs, "Open dialog");
        if (!answer)
            return {};
        // A non-empty leaveDirectory becomes the working directory before the path is returned; if
        // chdir fails, runtime_error is thrown.
        if (!answer->leaveDirectory.empty() && chdir(answer->leaveDirectory.c_str()) != 0)
            throw std::runtime_error("the headless Open dialog can't change into " + answer->leaveDirectory);
        return answer->path;
    }

    std::optional<ColorValue> colourDialog(ControlId owner, ColorValue colour) override
    {
        recording.colourDialogs.push_back({ owner, colour });
        // A dialog with nothing queued gives no colour, like a cancelled one.
        return nextAnswer(colourAnswers, recording.unexpectedDialogs, "colour dialog").value_or(std::nullopt);
    }

    PrintDialogResult printDialog() override
    {
        // The print dialog gets no owner, so the active window and its pixels are recorded.
        ControlId active = activeWindow();
        recording.printDialogs.push_back({ active, snapshotOf(active) });
        return nextAnswer(printAnswers, recording.unexpectedDialogs, "print dialog").value_or(PrintDialogResult {});
    }

    WarningChoice warning(const std::string& text) override
    {
        recording.warnings.push_back(text);
        // A warning with nothing queued goes on, so it doesn't end a test.
        return nextAnswer(warningAnswers, recording.unexpectedDialogs, "warning: " + text).value_or(WarningChoice::GoOn);
    }

    void fatalErrorBox(const std::string& text) override { recording.fatalErrors.push_back(text); }

    void printDocument(const PrintJob& job) override
    {
        PrintJobRecord record { job.printerName, job.documentName, {} };
        for (const ImagePtr& page : job.pages)
            record.pages.push_back(PixelSnapshot::of(page.get()));
        recording.printJobs.push_back(std::move(record));
    }

    void shellExecute(const std::string& verb, const std::string& path, ControlId owner) override
    {
        recording.shellRequests.push_back({ verb, path, owner });
    }

    ScreenSize screenSize() override { return screen; }
    int pixelsPerInch() override { return ppi; }

    [[noreturn]] void endProcess(int exitCode) override
    {
        recording.exitCodes.push_back(exitCode);
        // Throws instead of ending the process; runProgram catches it and returns the exit code.
        throw ProgramEnded { exitCode };
    }
};

namespace {

HeadlessBackend& instance()
{
    static HeadlessBackend backend;
    return backend;
}

} // namespace

// Copies row by row through dibRow into width*height triples of bytes in DIB order; a null image
// gives a default snapshot.
PixelSnapshot PixelSnapshot::of(const DibImage* image)
{
    PixelSnapshot snapshot;
    if (!image)
        return snapshot;
    snapshot.width = image->width;
    snapshot.height = image->height;
    snapshot.pixels.reserve(size_t(image->width) * size_t(image->height));
    for (int y = 0; y < image->height; ++y) {
        const uint8_t* pixel = dibRow(*image, y);
        for (int x = 0; x < image->width; ++x, pixel += 3)
            snapshot.pixels.push_back({ pixel[0], pixel[1], pixel[2] });
    }
    return snapshot;
}

void answerMessageBox(int button, WhileShown whileShown) { instance().messageBoxAnswers.push_back({ button, std::move(whileShown) }); }
void answerOpenDialog(const std::string& path, WhileShown whileShown) { answerOpenDialog({ path, {}, std::move(whileShown) }); }
void answerOpenDialog(OpenAnswer answer)
{
    WhileShown whileShown = std::move(answer.whileShown);
    // The action moves out of the answer into the Reply, so the stored OpenAnswer carries none of
    // its own.
    instance().openAnswers.push_back({ std::move(answer), std::move(whileShown) });
}
void answerColourDialog(std::optional<ColorValue> colour, WhileShown whileShown) { instance().colourAnswers.push_back({ colour, std::move(whileShown) }); }
void answerPrintDialog(const PrintDialogResult& result, WhileShown whileShown) { instance().printAnswers.push_back({ result, std::move(whileShown) }); }
void answerWarning(WarningChoice choice, WhileShown whileShown) { instance().warningAnswers.push_back({ choice, std::move(whileShown) }); }
void answerMessageBoxesWith(std::function<int(const MessageBoxRecord&)> responder) { instance().messageBoxResponder = std::move(responder); }

void setUserSession(std::function<void()> session) { instance().session = std::move(session); }

void setScreen(ScreenSize size, int pixelsPerInch)
{
    instance().screen = size;
    instance().ppi = pixelsPerInch;
}

// Returns userClicked's answer: false when the control is unknown or takes no input.
bool click(ControlId id) { return userClicked(id); }

// Paints the whole control from (0,0); an unknown control is skipped.
void paint(ControlId id)
{
    if (std::optional<ControlView> view = controlView(id))
        paintRequested(id, { 0, 0, view->width, view->height });
}

void closeWindow(ControlId window) { windowClosed(window); }
void editText(ControlId id, const std::string& text) { userEditedText(id, text); }
void activate(ControlId window) { windowActivated(window); }

// Gives the exit code when the program ended through endProcess and nullopt when it returned;
// other exceptions pass through.
std::optional<int> runProgram(const std::function<void()>& program)
{
    try {
        program();
    } catch (const ProgramEnded& ended) {
        return ended.exitCode;
    }
    return std::nullopt;
}

const Recording& recording() { return instance().recording; }

// Installs the backend before resetting toolkit state; the screen goes back to 1920x1080 at 96
// pixels per inch.
void reset()
{
    setBackend(&instance());
    resetToolkitState();
    HeadlessBackend& backend = instance();
    backend.recording = Recording {};
    backend.messageBoxAnswers.clear();
    backend.openAnswers.clear();
    backend.colourAnswers.clear();
    backend.printAnswers.clear();
    backend.warningAnswers.clear();
    backend.messageBoxResponder = nullptr;
    backend.session = nullptr;
    backend.screen = { 1920, 1080 };
    backend.ppi = 96;
}

} // namespace headless

// The same instance that reset installs.
Backend& headlessBackend() { return headless::instance(); }

} // namespace vextora
