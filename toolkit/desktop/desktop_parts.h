// What the files of the desktop backend share; not for the program. The
// dialogs run nested GLib main loops, so the toolkit keeps dispatching while
// they are up; a dialog holds the input of its owner window only.
#pragma once

#include "toolkit/backend.h"

#include <functional>
#include <gtk/gtk.h>

class wxDC;
class wxRect;

namespace vextora::desktop {

Backend& desktopBackend();

// The GTK window of a toolkit window that is shown or hidden; nullptr for
// kNoControl or anything else.
GtkWindow* nativeWindow(ControlId window);
// The native widget of a control: a window's GtkWindow, a tab item's page.
GtkWidget* nativeWidget(ControlId id);

// Gives the window the keyboard once it is on the screen, also where no
// window manager would (a test's X server).
void presentWhenMapped(GtkWidget* window);

// Closing the dialog's window answers through its "response" only and
// leaves the window for its owner to destroy.
void keepOnClose(GtkWidget* dialog);

// Paint for `window` whenever X exposes part of its top-level widget (the
// platform repainting it, not our own drawing). False where the display is not X.
bool watchExposures(GtkWidget* topLevel, ControlId window);
void windowExposed(ControlId window, RectBounds area);

// Runs `action` from the main loop once it gets to it; a higher priority
// (a lower number) goes before pending input.
void later(int priority, std::function<void()> action);

// A main loop inside the current one; quit() may come from any callback, and
// an outer loop quit while an inner one runs ends when control returns to it.
class NestedLoop {
public:
    NestedLoop();
    ~NestedLoop();
    NestedLoop(const NestedLoop&) = delete;
    NestedLoop& operator=(const NestedLoop&) = delete;
    void run();
    void quit();

private:
    GMainLoop* loop_;
};

// Paints the drawn pixels of control `id` with its top-left corner at `at`
// (device pixels of the dc's window), one to one, inside `area` only.
void paintSurface(wxDC& dc, ControlId id, int atX, int atY, const wxRect& area);

int messageBox(const std::string& text, const std::string& title, int style, ControlId owner);
WarningChoice warningBox(const std::string& text, ControlId owner);
std::string openDialog(ControlId owner, const std::vector<FileFilter>& filters);
std::optional<ColorValue> colourDialog(ControlId owner, ColorValue colour);
PrintDialogResult printDialog();
void printDocument(const PrintJob& job);
void openWithDesktop(const std::string& path);

// Case-insensitive match of a file name against patterns separated by ";",
// where "*.*" matches every name.
bool matchesFilePattern(const std::string& name, const std::string& patterns);

// The style class of our own windows, which the compact look applies to.
inline constexpr const char* kCompactStyleClass = "vextora";

} // namespace vextora::desktop
