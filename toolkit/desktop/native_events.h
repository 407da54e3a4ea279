// The user's actions and the platform's repaints, handed to the toolkit's
// entry points; the native changes we make ourselves raise nothing.
#pragma once

#include "toolkit/toolkit.h"

class wxRect;
class wxWindow;

namespace vextora::desktop {

// While one is alive, native changes come from code: no event of ours.
class CodeChange {
public:
    CodeChange();
    ~CodeChange();
    CodeChange(const CodeChange&) = delete;
    CodeChange& operator=(const CodeChange&) = delete;

    static bool active();
};

// Click for every user click and key press on a button, check box or radio button.
void connectClicked(wxWindow* widget, ControlId id);

// The window's Paint handlers run once the platform's painting is done,
// never inside it (a handler may open a dialog); areas asked for meanwhile
// are joined into one Paint.
void requestPaint(ControlId window, const wxRect& area);
void windowExposed(ControlId window, RectBounds area);
void forgetPendingPaint(ControlId window);

} // namespace vextora::desktop
