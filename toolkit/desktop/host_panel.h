// Where native controls lie: a window's client area or a tab page. Each is
// the native parent of the controls on it and paints their drawn pixels under
// them; a BITMAP control is a view of its own that shows only what was drawn.
#pragma once

#include "toolkit/toolkit.h"

#include <wx/panel.h>

namespace vextora::desktop {

class HostPanel : public wxPanel {
public:
    HostPanel(wxWindow* parent, ControlId owner, bool clientArea);

    const ControlId owner; // the window, or the tab item whose page this is
    const bool clientArea;
    bool watchesExposures = false; // X tells us when the platform repaints it

    // The toolkit measures a page's controls from its tab control's corner,
    // the platform from the page's own corner, which lies `pageShift` inside
    // the tab control (nothing for a client area).
    wxPoint pageShift;
    wxPoint toNative(wxPoint origin) const { return origin - pageShift; }

private:
    void paint();
    bool painted_ = false;
};

class SurfaceView : public wxWindow {
public:
    SurfaceView(wxWindow* parent, ControlId id, const wxPoint& position, const wxSize& size);
};

} // namespace vextora::desktop
