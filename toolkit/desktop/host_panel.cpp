/*
 * Paints the drawn pixels of the controls on a client area or tab page beneath the native widgets.
 * Each paint walks the whole mirror table and draws each control hosted here, clipped to the
 * damaged box, while a Bitmap control gets a SurfaceView that paints only its own surface.
 */
#include "toolkit/desktop/host_panel.h"

#include "toolkit/desktop/mirror.h"
#include "toolkit/desktop/native_events.h"
#include "toolkit/desktop/surface_painting.h"

#include <wx/dcclient.h>

namespace vextora::desktop {

HostPanel::HostPanel(wxWindow* parent, ControlId owner, bool clientArea)
    : wxPanel(parent, wxID_ANY)
    , owner(owner)
    , clientArea(clientArea)
{
    Bind(wxEVT_PAINT, [this](wxPaintEvent&) { paint(); });
}

void HostPanel::paint()
{
    wxPaintDC dc(this);
    const wxRect box = GetUpdateRegion().GetBox();
    for (const auto& [id, mirror] : allMirrors()) {
        // Bitmap controls are skipped: their SurfaceView paints them from its own corner.
        if (mirror.host == this && mirror.kind != ControlKind::Bitmap) {
            const wxPoint at = toNative(mirror.origin);
            paintSurface(dc, id, at.x, at.y, box);
        }
    }
    // Without X's exposures to go by, the first painting stands for the platform's.
    if (clientArea && !watchesExposures && !painted_)
        requestPaint(owner, box);
    // Set after the check, so only the first paint sends a Paint request.
    painted_ = true;
}

SurfaceView::SurfaceView(wxWindow* parent, ControlId id, const wxPoint& position, const wxSize& size)
    : wxWindow(parent, wxID_ANY, position, size, wxBORDER_NONE)
{
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, [this, id](wxPaintEvent&) {
        wxPaintDC dc(this);
        paintSurface(dc, id, 0, 0, GetUpdateRegion().GetBox());
    });
}

} // namespace vextora::desktop
