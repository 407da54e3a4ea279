// The seam between the toolkit's core and a platform. The core (toolkit.h's
// operations) owns every rule: the control table, check and tab states, the
// handler lists and their dispatch, the drawing surfaces' pixels. A Backend
// only shows what the core holds, asks the user through modal dialogs and
// hands native events back through the entry points below. Exactly one
// backend is installed at a time, before the toolkit is first used: without
// one, any use of the toolkit says so on standard error and aborts.
// Everything runs on the program's one thread.
#pragma once

#include "toolkit/toolkit.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vextora {

// The three ways out of a toolkit warning box.
enum class WarningChoice {
    GoOn,
    GoOnWithoutWarnings, // no further warning is shown for the rest of the run
    Quit, // the program ends at once with exit code 1
};

struct FileFilter {
    std::string description;
    std::string pattern; // patterns separated by ";", matched without regard to case
};

struct PrintDialogResult {
    enum class Outcome { Chosen, Cancelled, Failed };
    Outcome outcome = Outcome::Cancelled;
    std::string printerName;
    int pageWidth = 0; // device pixels of the chosen printer's page
    int pageHeight = 0;
    int failureCode = 0; // Failed: the code and the text of the fatal error box
    std::string failure;
};

// A finished document: every page as the core drew it, white paper first.
struct PrintJob {
    std::string printerName;
    std::string documentName;
    std::vector<ImagePtr> pages;
};

// An icon as 32-bit pixels: B, G, R, A per pixel, rows top-down, no padding.
struct IconImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> bgra;
};

// What a backend needs to mirror a control.
struct ControlView {
    ControlId id = kNoControl;
    ControlKind kind = ControlKind::Window;
    std::string caption; // the edit box's content for EditText
    ControlId parent = kNoControl; // a control made on a tab item has the tab control as parent
    ControlId page = kNoControl; // the tab item whose page holds it, or kNoControl
    int x = 0; // relative to the parent: a tab control's top-left corner (tabs included), a group box's, a window's client area
    int y = 0;
    int width = 0;
    int height = 0;
    bool checked = false;
    bool enabled = true;
    bool visible = false; // its window is shown and, on a tab page, its tab is selected
    bool fullScreen = false; // windows only
};

class Backend {
public:
    virtual ~Backend() = default;

    // Mirroring. Each is told after the core's table has changed, so a query
    // from inside sees the new state; controlDestroyed comes before the entry
    // goes, once for each control of a destroyed window, children first.
    virtual void controlCreated(ControlId) { }
    virtual void controlChanged(ControlId) { } // caption, check mark or enabled state set from code
    virtual void controlDestroyed(ControlId) { }
    virtual void windowShown(ControlId) { }
    virtual void windowMadeFullScreen(ControlId) { } // no border or caption, covering the screen; its pixels hold its background
    virtual void selectedTabChanged(ControlId /*tabControl*/) { } // page visibility follows selectedTab()
    virtual void focusChanged(ControlId) { }
    virtual void windowIconChanged(ControlId /*window*/) { } // see windowIcon()
    virtual void cursorChanged(ControlId /*window*/) { } // see currentCursor()
    // Pixels of a drawable control (not a Pixmap) changed inside `area`
    // (control coordinates, right and bottom exclusive): show them over the
    // native control where surfaceDrawnMask() is set, keep the native look elsewhere.
    virtual void surfaceDrawn(ControlId, RectBounds /*area*/) { }

    // The event loop: show nothing new, just dispatch native events through
    // the entry points until endEventLoop() is called, then return.
    virtual void runEventLoop(ControlId mainWindow) = 0;
    virtual void endEventLoop() = 0;

    // Modal dialogs. Each keeps dispatching events while it is up; the core
    // has marked the owner disabled for the duration (clicks on its controls
    // are ignored, Paint still runs). Owners may be kNoControl.
    virtual int messageBox(const std::string& text, const std::string& title, int style, ControlId owner) = 0; // the button's id; 0 when it can't be shown
    // The file-name field first holds initialName; the first filter is
    // selected. The full path of an existing file, or "" when cancelled.
    virtual std::string openDialog(ControlId owner, const std::string& initialName, const std::vector<FileFilter>& filters) = 0;
    // Opened on `colour`; nullopt when cancelled. The colours the user
    // defines in it are the platform dialog's own to keep for the run.
    virtual std::optional<ColorValue> colourDialog(ControlId owner, ColorValue colour) = 0;
    virtual PrintDialogResult printDialog() = 0; // no owner window
    virtual WarningChoice warning(const std::string& text) = 0;
    virtual void fatalErrorBox(const std::string& text) = 0; // then the core runs the clean-up routines and ends the program with 1

    virtual void printDocument(const PrintJob& job) = 0;
    // Ask the desktop to apply `verb` to the file. The path is the user's
    // text: hand it over as one argument, never through a command shell.
    virtual void shellExecute(const std::string& verb, const std::string& path, ControlId owner) = 0;

    virtual ScreenSize screenSize() = 0;
    virtual int pixelsPerInch() = 0; // logical, for the text font's height
    [[noreturn]] virtual void endProcess(int exitCode) = 0;
};

// Installs the backend (not owned) and makes the toolkit's error box the
// program's fatal error handler. Until then fatal errors keep the imaging
// layer's default.
void setBackend(Backend* backend);
Backend& currentBackend();

// --- native events into the core; each applies the toolkit's rules, then dispatches ---
// The core's table is the one truth: a native check box or tab strip that
// changed itself is brought back in line from controlView() and
// selectedTab() after the entry point returns (controlChanged and
// selectedTabChanged say when).
// A user's click: ignored for a control that is missing, disabled, hidden or
// in a window a modal dialog has disabled. A check box toggles, a radio button
// checks itself and unchecks the other radios of its parent, a tab item is
// selected (its page shown, the others hidden), then Click runs with {0}, or
// for a tab with no parameters and only when the tab changed. False when ignored.
bool userClicked(ControlId id);
void userEditedText(ControlId id, const std::string& text); // an edit box's new content; raises nothing
void paintRequested(ControlId id, RectBounds area); // Paint with {left, top, right, bottom}
void windowActivated(ControlId window); // owner of the next message box
void windowClosed(ControlId window); // destroys it and its controls; the main window's close ends the loop

// --- queries for a backend mirroring the table ---
std::optional<ControlView> controlView(ControlId id);
std::vector<ControlId> childControls(ControlId parent); // creation order
ControlId selectedTab(ControlId tabControl);
ControlId activeWindow(); // the most recently shown or activated live window, else kNoControl
// The pixels of a drawable control (nullptr until first drawn), and one byte
// per pixel (row-major, `width` per row) that is 1 where drawing touched it.
const DibImage* surfacePixels(ControlId id);
const uint8_t* surfaceDrawnMask(ControlId id);
const IconImage* windowIcon(ControlId window); // nullptr for the platform's default
int currentCursor(ControlId window); // the top of its pointer stack, 0 for the normal arrow
size_t pointerStackDepth(ControlId window);

} // namespace vextora
