// The window toolkit as the program sees it: controls by kind with captions,
// checked and enabled states; handler lists per control and event; drawing
// surfaces whose pixels are 24-bit DibBitmaps; dialogs; printing; the shell.
// All of it runs on the program's one thread. The rules the program relies on
// live in the toolkit's core; a backend (headless for tests, wxWidgets for the
// desktop) only shows, asks and forwards.
#pragma once

#include "imaging/dib_image.h"

#include <climits>
#include <cstdint>
#include <string>
#include <vector>

namespace vextora {

using ControlId = int;
using ColorValue = uint32_t; // r + 256 * g + 65536 * b
using PointList = std::vector<int>; // x1, y1, x2, y2, ...

// The colour as a pixel's bytes.
constexpr BgrColor toBgr(ColorValue colour)
{
    return BgrColor { uint8_t(colour >> 16), uint8_t(colour >> 8), uint8_t(colour) };
}

enum class ControlKind {
    Window,
    TabControl,
    TabItem,
    Group,
    Radio,
    CheckBox,
    Button,
    LText,
    EditText,
    Bitmap,
    Pixmap,
};

enum class EventId {
    Paint,
    Click,
};

struct RectBounds {
    int left;
    int top;
    int right;
    int bottom;
};

struct ScreenSize {
    int width;
    int height;
};

struct EventHandlerArgs {
    ControlId id;
    EventId event;
    std::vector<int> parameters; // {0} for a click on a button, box or radio; empty for a tab; the rectangle for Paint
};

using EventHandler = void (*)(const EventHandlerArgs&);

// Pseudo ids for what is no control of ours.
inline constexpr ControlId kNoControl = 0;
inline constexpr ControlId kScreen = -2;
inline constexpr ControlId kPrinter = -3;

// x and y of a window created centred on the screen.
inline constexpr int kCenter = INT_MIN;

// Cursor of setPointer.
inline constexpr int kWaitCursor = 32514;

// Message box styles and answers.
inline constexpr int kMbYesNo = 4;
inline constexpr int kMbIconError = 16;
inline constexpr int kIdYes = 6;
inline constexpr int kIdNo = 7;

// --- controls ---
ControlId create(ControlKind kind, const std::string& caption, ControlId parent, int x, int y, int width, int height, int style = 0);
ControlId createEx(ControlKind kind, const std::string& caption, ControlId parent, int x, int y, int width, int height, int style, int exStyle);
// A drawing surface of kind Pixmap over an image's bitmap; it draws on those very bytes and never owns them.
ControlId subClassControl(ControlKind kind, ControlId owner, DibBitmap* bitmap);
// Closes a window or releases a surface; a surface leaves its bitmap alone.
void destroy(ControlId id);

int isChecked(ControlId id);
void setCheckedState(ControlId id, int checked);
void setCheckedState(const std::vector<ControlId>& ids, int checked);
void setEnabledState(ControlId id, int enabled);
void setEnabledState(const std::vector<ControlId>& ids, int enabled);
void setText(ControlId id, const std::string& text);
std::string getCaptionOrContent(ControlId id);
void setFocus(ControlId id);

// --- events ---
void attachEventHandlers(ControlId id, EventId event, EventHandler handler);
void attachEventHandlers(const std::vector<ControlId>& ids, EventId event, EventHandler handler);
// Shows the window, runs the event loop until it is closed, runs the clean-up; then returns.
void WinMain(ControlId mainWindow);

// --- the pointer ---
void setPointer(ControlId window, int cursor);
void revertPointer(ControlId window);

// --- drawing on a surface or a drawable control ---
void setBackColor(ControlId id, ColorValue colour);
void storePenColor(ControlId id, ColorValue colour);
void plotLine(ControlId id, int x1, int y1, int x2, int y2);
void plotPolygon(ControlId id, int filled, const PointList& points);
void plotRectangle(ControlId id, int filled, int x1, int y1, int x2, int y2);
void setPenPos(ControlId id, double x, double y);
void drawTextAtPen(ControlId id, const std::string& text);
void drawValueAtPen(ControlId id, int value);
void blitDibToControl(ControlId target, const DibImage* image, int x, int y, int sourceX, int sourceY, int x2, int y2);
void drawBitmap(ControlId target, const DibBitmap* bitmap, int x, int y);
void stretchCopyRect(ControlId target, int x, int y, int width, int height,
    const DibBitmap* source, int sourceX, int sourceY, int sourceWidth, int sourceHeight);

// --- windows, dialogs, printing, shell ---
void applyWindowShowState(ControlId window, const std::string& state); // "fullscreen"
int showMessageBox(const std::string& text, const std::string& title, int style);
std::string chooseFileToOpen(ControlId owner, const std::string& initialName, const std::vector<std::string>& filters);
ColorValue pickColorWithDialog(ControlId owner, ColorValue colour);
// The chosen printer's name; empty on Cancel. The copies and the page range
// to start with are the platform dialog's own: one copy, every page.
std::string runPrintDialog(int copies, int fromPage, int toPage);
RectBounds getRect(ControlId id);
void beginPrintDocument(const std::string& documentName);
void beginPrintPage();
void finishPrintPage();
void finishPrintDocument();
void releasePrinter();
void shellExecute(const std::string& verb, const std::string& path, int showState);

// --- environment ---
std::string readCurrentDirectory();
int changeDirectory(const std::string& path);
ColorValue makeColorValue(int red, int green, int blue);
const DibBitmap* loadBitmapFromFile(const std::string& fileName); // nullptr when it can't be read, after the warnings
ScreenSize measureControlSize(ControlId id); // kScreen
int loadSmallIconFromFile(const std::string& fileName); // an icon id, 0 when there is none
void assignWindowIcon(ControlId window, int icon);

// A routine run once by the toolkit's clean-up (the end of WinMain, or a fatal error).
void registerCleanupRoutine(void (*routine)());

// --- ending ---
// Ends the program with the exit code. In the headless backend this is
// observable by the test (it unwinds to the test's driver).
[[noreturn]] void endProgram(int exitCode);

} // namespace vextora
