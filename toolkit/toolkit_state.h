// The toolkit's own state, shared by the files of the toolkit (not by the
// program, nor by a backend): one entry per live control, the printer, the
// loaded bitmaps and icons. Each drawable control's pixels are ours: a Pixmap
// draws on the caller's bitmap, every other control on an image the entry
// owns, made at its first drawing, with a drawn mask beside it.
#pragma once

#include "toolkit/backend.h"
#include "toolkit/painter.h"

#include <array>
#include <map>
#include <string>
#include <vector>

namespace vextora {

struct Surface {
    DibBitmap* external = nullptr; // a Pixmap's bitmap, never ours
    ImagePtr owned;
    std::vector<uint8_t> drawn;
    ColorValue pen = 0; // black until set
    int textX = 0;
    int textY = 0;
};

struct Control {
    ControlId id = kNoControl;
    ControlKind kind = ControlKind::Window;
    std::string caption;
    ControlId parent = kNoControl;
    ControlId page = kNoControl;
    ControlId owner = kNoControl; // a Pixmap's owner control
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool checked = false;
    bool enabled = true;
    bool shown = false; // windows
    bool fullScreen = false;
    int modalDepth = 0; // dialogs owned by this window that are up
    ControlId selectedTab = kNoControl; // tab controls
    int icon = 0;
    std::vector<int> pointerStack;
    std::array<std::vector<EventHandler>, 2> handlers; // by EventId
    Surface surface;
};

struct PrinterState {
    bool chosen = false;
    std::string name;
    int pageWidth = 0;
    int pageHeight = 0;
    bool documentOpen = false;
    PrintJob job;
    bool pageOpen = false;
    Surface page;
};

struct ToolkitState {
    std::map<ControlId, Control> controls;
    ControlId nextId = 1;
    ControlId mainWindow = kNoControl;
    bool loopRunning = false;
    std::vector<ControlId> windowOrder; // shown windows, the active one last
    PrinterState printer;
    std::vector<ImagePtr> loadedBitmaps;
    std::vector<IconImage> icons; // icon id k is icons[k - 1]
    bool warningsSilenced = false;
    std::vector<void (*)()> cleanupRoutines;
};

ToolkitState& toolkitState();
Control* findControl(ControlId id);
// The window a control lies in (itself for a window); nullptr when none.
Control* topWindowOf(Control* control);
// Its window is shown and, on a tab page, its tab is selected.
bool isVisible(const Control* control);

// Set from code: tells the backend, raises nothing.
void setChecked(Control& control, bool checked);
// The control and everything in it, children first, so that a backend can
// take apart its mirror bottom-up.
void destroyTree(ControlId id);
// destroyTree, and the end of the event loop when it was the main window.
void destroyControl(ControlId id);
// Shown, and the active window (the last of windowOrder).
void showWindow(Control& window);

// The surface that drawing on `id` reaches (the printer's open page for
// kPrinter), its pixels made on first use; nullptr when there is none.
Surface* drawingSurface(ControlId id);
Canvas canvasOf(Surface& surface);
// Tells the backend, for controls whose pixels it mirrors.
void surfaceChanged(ControlId id, RectBounds area);

// The platform repainted `area` of the control (its own coordinates): what
// was drawn there is gone and its background shows.
void forgetDrawing(ControlId id, RectBounds area);
// A BITMAP frame keeps nothing of what was drawn on it when the platform
// repaints it. The frames of a tab's page, whole, when the page is shown;
// the frames of a window under `area` (its client coordinates) when the
// window is repainted there.
void repaintPageFrames(ControlId tab);
void repaintWindowFrames(ControlId window, RectBounds area);

// A toolkit warning box with its three choices; Quit ends the program with 1.
void toolkitWarning(const std::string& text);
// Makes the toolkit's error box the program's fatal error handler: the box,
// the clean-up routines, then the end with exit code 1.
void installFatalErrorBox();

// Frees the drawing resources the toolkit holds (fonts) and runs the
// registered clean-up routines once.
void runCleanup();

} // namespace vextora
