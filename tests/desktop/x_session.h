// Driving the desktop backend in a real X server from inside the test
// process: pumping the main loop until something is so, the user's mouse and
// keys through XTest, pixels read back from the screen, and actions that run
// while a dialog's own loop is up.
#pragma once

#include "imaging/dib_image.h"
#include "toolkit/toolkit.h"

#include <functional>
#include <gtk/gtk.h>
#include <string>
#include <vector>

namespace vextora::xtest {

// Counts the criticals GLib, GTK and wxWidgets log (each still printed): a
// test that made one used the platform wrongly.
void watchCriticals();
int criticalsLogged();

// Runs the main loop until `done` holds; false after `timeoutMs`.
bool pumpUntil(const std::function<bool()>& done, int timeoutMs = 10000);
void pumpFor(int milliseconds);

// Runs `step` from the main loop every few milliseconds (so also inside a
// dialog's nested loop) until it returns true; after `timeoutMs` the test
// program ends at once, since the dialog would otherwise stay up for good.
void whileModal(std::function<bool()> step, int timeoutMs = 30000);

// Screen coordinates of a toolkit window's client area corner.
struct Point {
    int x;
    int y;
};
Point clientOrigin(ControlId window);

// The top-left corner of a widget on the screen, and its size.
struct ScreenRect {
    int x;
    int y;
    int width;
    int height;
};
ScreenRect screenRectOf(GtkWidget* widget);

// The user's mouse and keys (xdotool's key names: "Return", "ctrl+l").
void clickAt(int x, int y);
void pressKey(const std::string& keys);
void typeText(const std::string& text);

// What the screen shows, read back from the X server.
class ScreenShot {
public:
    ScreenShot(int x, int y, int width, int height);
    BgrColor at(int screenX, int screenY) const; // inside the shot
    bool empty() const { return rgb_.empty(); }

private:
    int x_;
    int y_;
    int width_;
    int height_;
    std::vector<uint8_t> rgb_;
};
BgrColor screenPixel(int x, int y);

// The mapped top-level GTK windows with this title, newest last.
std::vector<GtkWindow*> windowsTitled(const std::string& title);
// The button of a dialog that gives this answer, or nullptr.
GtkWidget* dialogButton(GtkWindow* dialog, int response);
std::string buttonLabel(GtkWidget* button);

} // namespace vextora::xtest
