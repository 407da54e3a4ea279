// The toolkit's own state, shared by its core, drawing and file code (not by
// the program): one entry per live control, the printer, the loaded bitmaps
// and icons. Each drawable control's pixels are ours: a Pixmap draws on the
// caller's bitmap, every other control on an image the entry owns, made at
// its first drawing, with a drawn mask beside it.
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

// The surface that drawing on `id` reaches (the printer's open page for
// kPrinter), its pixels made on first use; nullptr when there is none.
Surface* drawingSurface(ControlId id);
Canvas canvasOf(Surface& surface);
// Tells the backend, for controls whose pixels it mirrors.
void surfaceChanged(ControlId id, RectBounds area);

// The platform repainted `area` of the control (its own coordinates): what
// was drawn there is gone and its background shows.
void forgetDrawing(ControlId id, RectBounds area);

// A toolkit warning box with its three choices; Quit ends the program with 1.
void toolkitWarning(const std::string& text);

// Frees the drawing resources the toolkit holds (fonts) and runs the
// registered clean-up routines once.
void runCleanup();

} // namespace vextora
