#include "toolkit/desktop/native_events.h"

#include "toolkit/desktop/main_loop.h"
#include "toolkit/desktop/native_controls.h"

#include "toolkit/backend.h"

#include <gtk/gtk.h>
#include <wx/gdicmn.h>
#include <wx/window.h>

#include <map>

namespace vextora::desktop {

namespace {

int codeChanges = 0;

std::map<ControlId, wxRect>& pendingPaints() // by window
{
    static std::map<ControlId, wxRect> paints;
    return paints;
}

void nativeClicked(ControlId id, GtkWidget* widget)
{
    // A radio button that a click elsewhere in its group unchecked says
    // "clicked" too; the user's click always leaves one checked.
    if (CodeChange::active() || (GTK_IS_RADIO_BUTTON(widget) && !gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(widget))))
        return;
    userClicked(id);
    // A click the core refused (a dialog holds the window) leaves no mark.
    CodeChange change;
    syncCheckMarks(id);
}

} // namespace

CodeChange::CodeChange() { ++codeChanges; }
CodeChange::~CodeChange() { --codeChanges; }
bool CodeChange::active() { return codeChanges > 0; }

// "clicked" comes for every user click and key press, after a check box
// or radio button has changed, and also on a radio button already checked.
void connectClicked(wxWindow* widget, ControlId id)
{
    g_signal_connect(widget->GetHandle(), "clicked", G_CALLBACK(+[](GtkButton* button, gpointer data) {
        nativeClicked(GPOINTER_TO_INT(data), GTK_WIDGET(button));
    }),
        GINT_TO_POINTER(id));
}

void requestPaint(ControlId window, const wxRect& area)
{
    auto [pending, added] = pendingPaints().try_emplace(window, area);
    if (!added) {
        pending->second.Union(area);
        return;
    }
    later(G_PRIORITY_DEFAULT_IDLE, [window] {
        auto found = pendingPaints().find(window);
        if (found == pendingPaints().end())
            return;
        const wxRect area = found->second;
        pendingPaints().erase(found);
        paintRequested(window, { area.GetLeft(), area.GetTop(), area.GetRight() + 1, area.GetBottom() + 1 });
    });
}

void windowExposed(ControlId window, RectBounds area)
{
    requestPaint(window, wxRect(area.left, area.top, area.right - area.left, area.bottom - area.top));
}

void forgetPendingPaint(ControlId window) { pendingPaints().erase(window); }

} // namespace vextora::desktop
