#include "toolkit/desktop/frames.h"

#include "toolkit/desktop/text_conversion.h"
#include "toolkit/desktop/top_level_windows.h"
#include "toolkit/desktop/x11_exposures.h"

#include <gtk/gtk.h>
#include <wx/icon.h>
#include <wx/image.h>

namespace vextora::desktop {

void createFrame(ControlId id, const ControlView& view, Mirror& mirror)
{
    auto* frame = new wxFrame(nullptr, wxID_ANY, toWx(view.caption), wxPoint(view.x, view.y), wxSize(view.width, view.height));
    gtk_style_context_add_class(gtk_widget_get_style_context(frame->GetHandle()), kCompactStyleClass);
    // A group of its own: a dialog it owns holds its input and no other window's.
    GtkWindowGroup* group = gtk_window_group_new();
    gtk_window_group_add_window(group, GTK_WINDOW(frame->GetHandle()));
    g_object_unref(group);
    presentWhenMapped(frame->GetHandle());
    auto* client = new HostPanel(frame, id, true);
    client->watchesExposures = watchExposures(frame->GetHandle(), id);
    frame->Bind(wxEVT_CLOSE_WINDOW, [id](wxCloseEvent& event) {
        if (event.CanVeto())
            event.Veto(); // the core decides what goes, and tells us
        windowClosed(id);
    });
    frame->Bind(wxEVT_ACTIVATE, [id](wxActivateEvent& event) {
        if (event.GetActive())
            windowActivated(id);
        event.Skip();
    });
    mirror.native = wxWeakRef<wxFrame>(frame);
    mirror.host = client;
    mirror.window = id;
    mirror.caption = view.caption;
}

void showFrame(const Mirror& window)
{
    if (wxFrame* frame = window.as<wxFrame>())
        frame->Show();
}

void makeFullScreen(const Mirror& window, const ControlView& view)
{
    wxFrame* frame = window.as<wxFrame>();
    if (!frame)
        return;
    GtkWindow* native = GTK_WINDOW(frame->GetHandle());
    gtk_window_set_decorated(native, FALSE);
    frame->SetSize(view.x, view.y, view.width, view.height);
    frame->Show();
    gtk_window_fullscreen(native); // a window manager keeps it above the panels
    frame->Refresh();
}

void showIcon(const Mirror& window, const IconImage* icon)
{
    wxFrame* frame = window.as<wxFrame>();
    if (!frame)
        return;
    if (!icon || icon->width <= 0 || icon->height <= 0) {
        frame->SetIcons(wxIconBundle());
        return;
    }
    wxImage image(icon->width, icon->height);
    image.InitAlpha();
    for (int y = 0; y < icon->height; ++y) {
        for (int x = 0; x < icon->width; ++x) {
            const uint8_t* bgra = &icon->bgra[(size_t(y) * size_t(icon->width) + size_t(x)) * 4];
            image.SetRGB(x, y, bgra[2], bgra[1], bgra[0]);
            image.SetAlpha(x, y, bgra[3]);
        }
    }
    wxIcon native;
    native.CopyFromBitmap(wxBitmap(image));
    frame->SetIcon(native);
}

void showCursor(const Mirror& window, int cursor)
{
    wxFrame* frame = window.as<wxFrame>();
    GdkWindow* native = frame ? gtk_widget_get_window(frame->GetHandle()) : nullptr;
    if (!native)
        return;
    // On the window itself: every part of it without a pointer of its own follows.
    GdkDisplay* display = gdk_window_get_display(native);
    GdkCursor* shape = cursor == kWaitCursor ? gdk_cursor_new_for_display(display, GDK_WATCH) : nullptr;
    gdk_window_set_cursor(native, shape);
    if (shape)
        g_object_unref(shape);
    // A rebuild follows at once and keeps the loop away: show it now.
    gdk_display_flush(display);
}

} // namespace vextora::desktop
