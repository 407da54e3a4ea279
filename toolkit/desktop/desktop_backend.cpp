/*
 * Implements the toolkit's Backend by handing each call to the desktop helper that deals with it:
 * mirror bookkeeping, frames, tab pages, dialogs, printing and screen queries. Calls naming a
 * control without a mirror do nothing. The event loop is the only state the backend keeps itself:
 * runEventLoop runs a wxWidgets loop, and endEventLoop ends it, or, if it comes first, makes the
 * next run return at once. desktopBackend hands out one instance, built on its first call.
 */
#include "toolkit/desktop/backend_instance.h"

#include "toolkit/desktop/dialogs.h"
#include "toolkit/desktop/frames.h"
#include "toolkit/desktop/native_controls.h"
#include "toolkit/desktop/native_events.h"
#include "toolkit/desktop/printing.h"
#include "toolkit/desktop/screen.h"
#include "toolkit/desktop/shell.h"
#include "toolkit/desktop/tab_pages.h"

#include <wx/evtloop.h>

#include <cstdio>
#include <unistd.h>

namespace vextora::desktop {

namespace {

// The toolkit's seam onto the desktop: each call goes to the part of this
// backend that handles its idea.
class DesktopBackend final : public Backend {
public:
    void controlCreated(ControlId id) override { mirrorCreated(id); }
    void controlChanged(ControlId id) override { mirrorChanged(id); }
    void controlDestroyed(ControlId id) override { mirrorDestroyed(id); }

    void windowShown(ControlId id) override
    {
        if (const Mirror* window = findMirror(id))
            showFrame(*window);
    }

    void windowMadeFullScreen(ControlId id) override
    {
        const Mirror* window = findMirror(id);
        std::optional<ControlView> view = controlView(id);
        // Full screen needs both the native frame and the core's view of the window's bounds;
        // missing either, nothing changes.
        if (window && view)
            makeFullScreen(*window, *view);
    }

    void selectedTabChanged(ControlId tabControl) override
    {
        CodeChange change;
        showSelectedPage(tabControl);
    }

    void focusChanged(ControlId id) override
    {
        const Mirror* mirror = findMirror(id);
        // A tab item has no window: its tab control takes the focus.
        wxWindow* target = !mirror ? nullptr : mirror->kind == ControlKind::TabItem ? notebookOf(*mirror) : mirror->widget();
        if (!target)
            return;
        CodeChange change;
        target->SetFocus();
    }

    void windowIconChanged(ControlId window) override
    {
        if (const Mirror* mirror = findMirror(window))
            showIcon(*mirror, windowIcon(window));
    }

    void cursorChanged(ControlId window) override
    {
        if (const Mirror* mirror = findMirror(window))
            showCursor(*mirror, currentCursor(window));
    }

    void surfaceDrawn(ControlId id, RectBounds area) override
    {
        const Mirror* mirror = findMirror(id);
        if (!mirror)
            return;
        // The core gives edges and wxRect wants a size: left 10, right 30 gives width 20.
        wxRect rect(area.left, area.top, area.right - area.left, area.bottom - area.top);
        if (SurfaceView* view = mirror->as<SurfaceView>()) {
            view->RefreshRect(rect, false);
        } else if (HostPanel* host = mirror->host) {
            rect.SetPosition(host->toNative(mirror->origin + rect.GetPosition()));
            host->RefreshRect(rect, false);
        }
    }

    void runEventLoop(ControlId) override
    {
        // An end requested while no loop ran makes this run return at once; clearing the flag
        // below lets a later run loop again.
        if (!endRequested_) {
            wxGUIEventLoop loop;
            // Points at the stack loop only while Run executes, so endEventLoop never reaches a
            // loop that is gone.
            mainLoop_ = &loop;
            loop.Run();
            mainLoop_ = nullptr;
        }
        endRequested_ = false;
    }

    void endEventLoop() override
    {
        endRequested_ = true;
        // With no loop running, the flag alone carries the request.
        if (mainLoop_)
            mainLoop_->ScheduleExit(0);
    }

    int messageBox(const std::string& text, const std::string& title, int style, ControlId owner) override
    {
        return desktop::messageBox(text, title, style, owner);
    }

    std::string openDialog(ControlId owner, const std::string& initialName, const std::vector<FileFilter>& filters) override
    {
        return desktop::openDialog(owner, initialName, filters);
    }

    std::optional<ColorValue> colourDialog(ControlId owner, ColorValue colour) override
    {
        return desktop::colourDialog(owner, colour);
    }

    PrintDialogResult printDialog() override { return desktop::printDialog(); }
    WarningChoice warning(const std::string& text) override { return warningBox(text, activeWindow()); }
    void fatalErrorBox(const std::string& text) override { desktop::messageBox(text, "Error", kMbIconError, activeWindow()); }
    void printDocument(const PrintJob& job) override { desktop::printDocument(job); }
    // Only the path is used; the first argument and the control are ignored.
    void shellExecute(const std::string&, const std::string& path, ControlId) override { openWithDesktop(path); }

    ScreenSize screenSize() override { return desktop::screenSize(); }
    int pixelsPerInch() override { return desktop::pixelsPerInch(); }

    [[noreturn]] void endProcess(int exitCode) override
    {
        // _exit skips the flushing that exit would do, so every stdio stream is flushed here
        // first.
        std::fflush(nullptr);
        // No static destructors: the toolkit's clean-up has run, and the
        // display's libraries are not made to be torn down mid-handler.
        _exit(exitCode);
    }

private:
    wxGUIEventLoop* mainLoop_ = nullptr;
    // Set by endEventLoop and cleared when runEventLoop returns.
    bool endRequested_ = false;
};

} // namespace

Backend& desktopBackend()
{
    static DesktopBackend backend;
    return backend;
}

} // namespace vextora::desktop
