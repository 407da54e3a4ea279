// The headless backend: the toolkit without a screen, for tests, the sample
// maker and the benchmarks (never the program). Dialogs and warning boxes are
// answered from queues the test fills (each answer may carry an action that
// runs while the dialog is up, as a user acting inside a modal loop would); a
// dialog that finds its queue empty is recorded as unexpected, then given the
// answer of a user who cancels it. What would have been shown is recorded;
// user actions go through the same core entry points a native backend uses.
// endProgram throws ProgramEnded (after recording the exit code) instead of
// ending the process; runProgram catches it. WinMain shows the main window,
// paints it once, runs the user session the test set, then closes the window.
#pragma once

#include "toolkit/backend.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vextora {

Backend& headlessBackend();

namespace headless {

struct ProgramEnded {
    int exitCode;
};

// A copy of a surface's pixels, tightly packed.
struct PixelSnapshot {
    int width = 0;
    int height = 0;
    std::vector<BgrColor> pixels;

    static PixelSnapshot of(const DibImage* image);
    bool empty() const { return pixels.empty(); }
    BgrColor at(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
};

struct MessageBoxRecord {
    std::string text;
    std::string title;
    int style = 0;
    ControlId owner = kNoControl;
    PixelSnapshot ownerPixels; // the owner's drawn pixels while the box was up
};

struct OpenDialogRecord {
    ControlId owner = kNoControl;
    std::string initialName;
    std::vector<FileFilter> filters;
};

struct ColourDialogRecord {
    ControlId owner = kNoControl;
    ColorValue colour = 0;
};

struct PrintDialogRecord {
    ControlId activeWindow = kNoControl;
    PixelSnapshot activeWindowPixels;
};

struct PrintJobRecord {
    std::string printerName;
    std::string documentName;
    std::vector<PixelSnapshot> pages;
};

struct ShellRecord {
    std::string verb;
    std::string path;
    ControlId owner = kNoControl;
};

struct WindowRecord {
    ControlId id = kNoControl;
    std::string caption;
    bool shown = false;
    bool fullScreen = false;
    bool destroyed = false;
    PixelSnapshot lastPixels; // at destruction
};

struct CursorRecord {
    ControlId window = kNoControl;
    int cursor = 0; // the top of its stack after the change, 0 for the arrow
    size_t depth = 0;
};

struct Recording {
    std::vector<MessageBoxRecord> messageBoxes;
    std::vector<std::string> warnings;
    std::vector<std::string> fatalErrors; // the box's whole text
    std::vector<OpenDialogRecord> openDialogs;
    std::vector<ColourDialogRecord> colourDialogs;
    std::vector<PrintDialogRecord> printDialogs;
    std::vector<PrintJobRecord> printJobs;
    std::vector<ShellRecord> shellRequests;
    std::vector<WindowRecord> windows; // every window created, in creation order
    std::vector<CursorRecord> cursorChanges;
    std::vector<int> exitCodes;
    // Every dialog or box that came up with no answer queued (for message
    // boxes, and no responder either), in order: "message box: <text>",
    // "warning: <text>", "Open dialog", "colour dialog", "print dialog".
    std::vector<std::string> unexpectedDialogs;
    bool sessionFinished = false; // the user session ran to its end (the program didn't end inside it)
};

using WhileShown = std::function<void()>;

// Answers, taken in order. With an empty queue: a message box gives 0 (not
// shown), the Open, colour and print dialogs are cancelled, a warning goes on;
// each is recorded in unexpectedDialogs.
void answerMessageBox(int button, WhileShown whileShown = {});
void answerOpenDialog(const std::string& path, WhileShown whileShown = {});

// An Open dialog's answer in full. The platform's dialog may leave the
// working directory where the user browsed: with leaveDirectory set, the
// dialog changes into it (after whileShown, before it returns), whether a
// file was chosen or not.
struct OpenAnswer {
    std::string path {}; // the file chosen; empty: cancelled
    std::string leaveDirectory {}; // empty: the working directory stays as it was
    WhileShown whileShown {};
};
void answerOpenDialog(OpenAnswer answer);
void answerColourDialog(std::optional<ColorValue> colour, WhileShown whileShown = {}); // nullopt: cancelled
void answerPrintDialog(const PrintDialogResult& result, WhileShown whileShown = {});
void answerWarning(WarningChoice choice, WhileShown whileShown = {});
// Answers message boxes by their content once the queue is empty.
void answerMessageBoxesWith(std::function<int(const MessageBoxRecord&)> responder);

inline PrintDialogResult choosePrinter(const std::string& name, int pageWidth, int pageHeight)
{
    return { PrintDialogResult::Outcome::Chosen, name, pageWidth, pageHeight, 0, {} };
}

// What the user does while WinMain's event loop runs (after the first Paint).
void setUserSession(std::function<void()> session);

// Default 1920 x 1080 at 96 pixels per inch.
void setScreen(ScreenSize size, int pixelsPerInch = 96);

// User actions, through the core's entry points.
bool click(ControlId id); // false when the click could not reach the control
void paint(ControlId id); // its whole area
void closeWindow(ControlId window);
void editText(ControlId id, const std::string& text);
void activate(ControlId window);

// Runs `program`; the exit code when it reached endProgram, nullopt when it returned.
std::optional<int> runProgram(const std::function<void()>& program);

const Recording& recording();

// The whole toolkit as at start, the headless backend installed, no answers
// queued, nothing recorded, the default screen.
void reset();

} // namespace headless
} // namespace vextora
