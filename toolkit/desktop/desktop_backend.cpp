#include "toolkit/desktop/desktop_backend.h"
#include "toolkit/desktop/desktop_parts.h"

#include <wx/evtloop.h>
#include <wx/notebook.h>
#include <wx/weakref.h>
#include <wx/wx.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <set>
#include <unistd.h>

namespace vextora::desktop {

namespace {

wxString toWx(const std::string& text)
{
    if (g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr))
        return wxString::FromUTF8(text.data(), text.size());
    // A file name in another encoding: show what can be shown.
    gchar* valid = g_utf8_make_valid(text.data(), static_cast<gssize>(text.size()));
    wxString shown = wxString::FromUTF8(valid);
    g_free(valid);
    return shown;
}

// A window's client area or a tab page: the native parent of the controls on
// it, and the painter of their drawn pixels (under the native controls).
class HostPanel : public wxPanel {
public:
    HostPanel(wxWindow* parent, ControlId owner, bool clientArea)
        : wxPanel(parent, wxID_ANY)
        , owner(owner)
        , clientArea(clientArea)
    {
    }

    ControlId owner; // the window, or the tab item whose page this is
    bool clientArea;
    bool watchesExposures = false;
    bool painted = false;
    wxPoint shift; // a page's top-left corner within its tab control
};

// A BITMAP control: a frame that shows only what was drawn on it.
class SurfaceView : public wxWindow {
public:
    SurfaceView(wxWindow* parent, ControlId id, const wxPoint& position, const wxSize& size)
        : wxWindow(parent, wxID_ANY, position, size, wxBORDER_NONE)
    {
        SetBackgroundStyle(wxBG_STYLE_PAINT);
        Bind(wxEVT_PAINT, [this, id](wxPaintEvent&) {
            wxPaintDC dc(this);
            paintSurface(dc, id, 0, 0, GetUpdateRegion().GetBox());
        });
    }
};

struct Mirror {
    ControlKind kind = ControlKind::Window;
    ControlId parent = kNoControl;
    ControlId window = kNoControl; // the top-level window it lies in
    wxWeakRef<wxWindow> widget; // a window's frame, a tab item's page
    wxWeakRef<HostPanel> host; // where it lies and where its drawn pixels are painted
    wxPoint origin; // its top-left corner in the host's measure, before the host's shift
    std::string caption;
};

class DesktopBackend final : public Backend {
public:
    // --- mirroring ---

    void controlCreated(ControlId id) override
    {
        std::optional<ControlView> view = controlView(id);
        if (!view)
            return;
        CodeChange change(*this);
        Mirror mirror;
        mirror.kind = view->kind;
        mirror.parent = view->parent;
        if (view->kind == ControlKind::Window) {
            createWindow(id, *view, mirror);
        } else if (view->kind == ControlKind::TabItem) {
            if (!createPage(id, *view, mirror))
                return;
        } else {
            if (!placeOnHost(*view, mirror))
                return;
            mirror.widget = createControl(id, *view, *mirror.host, mirror.origin);
            if (!mirror.widget)
                return;
        }
        Mirror& stored = mirrors_.insert_or_assign(id, std::move(mirror)).first->second;
        applyState(stored, *view);
    }

    void controlChanged(ControlId id) override
    {
        Mirror* mirror = find(id);
        std::optional<ControlView> view = controlView(id);
        if (mirror && view) {
            CodeChange change(*this);
            applyState(*mirror, *view);
        }
    }

    void controlDestroyed(ControlId id) override
    {
        auto found = mirrors_.find(id);
        if (found == mirrors_.end())
            return;
        Mirror mirror = std::move(found->second);
        mirrors_.erase(found);
        pendingPaints_.erase(id);
        radioGroups_.erase(id);
        knownPageShift_.erase(id);
        CodeChange change(*this);
        wxWindow* widget = mirror.widget;
        if (!widget)
            return;
        if (mirror.kind == ControlKind::TabItem) {
            // The page goes with every native control on it.
            if (auto* notebook = dynamic_cast<wxNotebook*>(widget->GetParent())) {
                int index = notebook->FindPage(widget);
                if (index != wxNOT_FOUND)
                    notebook->DeletePage(static_cast<size_t>(index));
            }
            return;
        }
        widget->Destroy(); // a frame hides at once and goes when the loop is idle
    }

    void windowShown(ControlId id) override
    {
        Mirror* mirror = find(id);
        if (!mirror || !mirror->widget || mirror->kind != ControlKind::Window)
            return;
        mirror->widget->Show();
    }

    void windowMadeFullScreen(ControlId id) override
    {
        Mirror* mirror = find(id);
        std::optional<ControlView> view = controlView(id);
        if (!mirror || !mirror->widget || !view)
            return;
        auto* frame = static_cast<wxFrame*>(mirror->widget.get());
        GtkWindow* window = GTK_WINDOW(frame->GetHandle());
        gtk_window_set_decorated(window, FALSE);
        frame->SetSize(view->x, view->y, view->width, view->height);
        frame->Show();
        gtk_window_fullscreen(window); // a window manager keeps it above the panels
        frame->Refresh();
    }

    void selectedTabChanged(ControlId tabControl) override
    {
        CodeChange change(*this);
        syncSelectedPage(tabControl);
    }

    void focusChanged(ControlId id) override
    {
        Mirror* mirror = find(id);
        if (!mirror || !mirror->widget)
            return;
        wxWindow* target = mirror->widget;
        if (mirror->kind == ControlKind::TabItem)
            target = target->GetParent();
        CodeChange change(*this);
        target->SetFocus();
    }

    void windowIconChanged(ControlId window) override
    {
        Mirror* mirror = find(window);
        if (!mirror || !mirror->widget || mirror->kind != ControlKind::Window)
            return;
        auto* frame = static_cast<wxFrame*>(mirror->widget.get());
        const IconImage* icon = windowIcon(window);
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

    void cursorChanged(ControlId window) override
    {
        Mirror* mirror = find(window);
        GdkWindow* native = mirror && mirror->widget ? gtk_widget_get_window(mirror->widget->GetHandle()) : nullptr;
        if (!native)
            return;
        // On the window itself: every part of it without a pointer of its own follows.
        GdkDisplay* display = gdk_window_get_display(native);
        GdkCursor* cursor = currentCursor(window) == kWaitCursor ? gdk_cursor_new_for_display(display, GDK_WATCH) : nullptr;
        gdk_window_set_cursor(native, cursor);
        if (cursor)
            g_object_unref(cursor);
        // A rebuild follows at once and keeps the loop away: show it now.
        gdk_display_flush(display);
    }

    void surfaceDrawn(ControlId id, RectBounds area) override
    {
        Mirror* mirror = find(id);
        if (!mirror)
            return;
        wxRect rect(area.left, area.top, area.right - area.left, area.bottom - area.top);
        wxWindow* target = nullptr;
        if (mirror->kind == ControlKind::Bitmap) {
            target = mirror->widget;
        } else if (mirror->host) {
            target = mirror->host;
            rect.Offset(mirror->origin - mirror->host->shift);
        }
        if (!target)
            return;
        target->RefreshRect(rect, false);
    }

    // --- the loop ---

    void runEventLoop(ControlId) override
    {
        if (!endRequested_) {
            wxGUIEventLoop loop;
            mainLoop_ = &loop;
            loop.Run();
            mainLoop_ = nullptr;
        }
        endRequested_ = false;
    }

    void endEventLoop() override
    {
        endRequested_ = true;
        if (mainLoop_)
            mainLoop_->ScheduleExit(0);
    }

    // --- asking ---

    int messageBox(const std::string& text, const std::string& title, int style, ControlId owner) override
    {
        return desktop::messageBox(text, title, style, owner);
    }

    std::string openDialog(ControlId owner, const std::string&, const std::vector<FileFilter>& filters) override
    {
        return desktop::openDialog(owner, filters);
    }

    std::optional<ColorValue> colourDialog(ControlId owner, ColorValue colour, std::array<ColorValue, 16>&) override
    {
        return desktop::colourDialog(owner, colour);
    }

    PrintDialogResult printDialog() override { return desktop::printDialog(); }
    WarningChoice warning(const std::string& text) override { return warningBox(text, activeWindow()); }
    void fatalErrorBox(const std::string& text) override { desktop::messageBox(text, "Error", kMbIconError, activeWindow()); }
    void printDocument(const PrintJob& job) override { desktop::printDocument(job); }
    void shellExecute(const std::string&, const std::string& path, ControlId) override { openWithDesktop(path); }

    ScreenSize screenSize() override
    {
        GdkDisplay* display = gdk_display_get_default();
        GdkMonitor* monitor = display ? gdk_display_get_primary_monitor(display) : nullptr;
        if (!monitor && display)
            monitor = gdk_display_get_monitor(display, 0);
        if (!monitor)
            return { 0, 0 };
        GdkRectangle geometry;
        gdk_monitor_get_geometry(monitor, &geometry);
        return { geometry.width, geometry.height };
    }

    int pixelsPerInch() override
    {
        double resolution = gdk_screen_get_resolution(gdk_screen_get_default());
        return resolution > 0 ? static_cast<int>(std::lround(resolution)) : 96;
    }

    [[noreturn]] void endProcess(int exitCode) override
    {
        std::fflush(nullptr);
        // No static destructors: the toolkit's clean-up has run, and the
        // display's libraries are not made to be torn down mid-handler.
        _exit(exitCode);
    }

    // --- from the platform's callbacks ---

    void nativeClicked(ControlId id, GtkWidget* widget)
    {
        // A radio button that a click elsewhere in its group unchecked says
        // "clicked" too; the user's click always leaves one checked.
        if (codeChanges_ > 0 || (GTK_IS_RADIO_BUTTON(widget) && !gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(widget))))
            return;
        userClicked(id);
        // A click the core refused (a dialog holds the window) leaves no mark.
        CodeChange change(*this);
        syncCheckMarks(id);
    }

    void paintHost(HostPanel& panel)
    {
        wxPaintDC dc(&panel);
        const wxRegion& update = panel.GetUpdateRegion();
        wxRect box = update.GetBox();
        for (const auto& [id, mirror] : mirrors_) {
            if (mirror.host == &panel && mirror.kind != ControlKind::Bitmap)
                paintSurface(dc, id, mirror.origin.x - panel.shift.x, mirror.origin.y - panel.shift.y, box);
        }
        // Without X's exposures to go by, the first painting stands for the platform's.
        if (panel.clientArea && !panel.watchesExposures && !panel.painted)
            requestPaint(panel.owner, box);
        panel.painted = true;
    }

    static DesktopBackend& instance()
    {
        static DesktopBackend backend;
        return backend;
    }

    GtkWidget* nativeWidgetOf(ControlId id)
    {
        Mirror* mirror = find(id);
        return mirror && mirror->widget ? mirror->widget->GetHandle() : nullptr;
    }

    GtkWindow* nativeWindowOf(ControlId window)
    {
        Mirror* mirror = find(window);
        if (!mirror || mirror->kind != ControlKind::Window || !mirror->widget)
            return nullptr;
        return GTK_WINDOW(mirror->widget->GetHandle());
    }

    // Every page of a tab control starts where the platform puts the first one
    // it lays out; the controls on them are measured from the tab control's corner.
    void placePages(ControlId tabItem)
    {
        Mirror* tab = find(tabItem);
        if (!tab || !tab->host)
            return;
        HostPanel& allocated = *tab->host;
        // Both allocations are in the coordinates of the window that holds the
        // tab control (GTK's notebook has no window of its own for its pages).
        GtkAllocation pageArea;
        GtkAllocation notebookArea;
        gtk_widget_get_allocation(allocated.GetHandle(), &pageArea);
        gtk_widget_get_allocation(allocated.GetParent()->GetHandle(), &notebookArea);
        wxPoint shift(pageArea.x - notebookArea.x, pageArea.y - notebookArea.y);
        if (shift == allocated.shift)
            return;
        knownPageShift_[tab->parent] = shift;
        CodeChange change(*this);
        for (auto& [pageId, page] : mirrors_) {
            if (page.kind != ControlKind::TabItem || page.parent != tab->parent || !page.host)
                continue;
            page.host->shift = shift;
            for (auto& [id, mirror] : mirrors_) {
                if (mirror.host != page.host || mirror.kind == ControlKind::TabItem || !mirror.widget)
                    continue;
                if (std::optional<ControlView> view = controlView(id))
                    mirror.widget->SetSize(mirror.origin.x - shift.x, mirror.origin.y - shift.y, view->width, view->height);
            }
            page.host->Refresh();
        }
    }

    // The window's Paint handlers run once the platform's painting is done,
    // never inside it: a handler may open a dialog.
    void requestPaint(ControlId window, const wxRect& area)
    {
        auto [pending, added] = pendingPaints_.try_emplace(window, area);
        if (!added) {
            pending->second.Union(area);
            return;
        }
        later(G_PRIORITY_DEFAULT_IDLE, [this, window] {
            auto found = pendingPaints_.find(window);
            if (found == pendingPaints_.end())
                return;
            wxRect area = found->second;
            pendingPaints_.erase(found);
            paintRequested(window, { area.GetLeft(), area.GetTop(), area.GetRight() + 1, area.GetBottom() + 1 });
        });
    }

private:
    // Native changes made from code raise no event of ours.
    class CodeChange {
    public:
        explicit CodeChange(DesktopBackend& backend)
            : backend_(backend)
        {
            ++backend_.codeChanges_;
        }
        ~CodeChange() { --backend_.codeChanges_; }
        CodeChange(const CodeChange&) = delete;
        CodeChange& operator=(const CodeChange&) = delete;

    private:
        DesktopBackend& backend_;
    };

    Mirror* find(ControlId id)
    {
        auto found = mirrors_.find(id);
        return found == mirrors_.end() ? nullptr : &found->second;
    }

    void createWindow(ControlId id, const ControlView& view, Mirror& mirror)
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
        client->Bind(wxEVT_PAINT, [this, client](wxPaintEvent&) { paintHost(*client); });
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
        mirror.widget = frame;
        mirror.host = client;
        mirror.window = id;
        mirror.caption = view.caption;
    }

    bool createPage(ControlId id, const ControlView& view, Mirror& mirror)
    {
        Mirror* tabControl = find(view.parent);
        auto* notebook = tabControl ? dynamic_cast<wxNotebook*>(tabControl->widget.get()) : nullptr;
        if (!notebook)
            return false;
        auto* page = new HostPanel(notebook, id, false);
        page->shift = knownPageShift_[view.parent];
        page->Bind(wxEVT_PAINT, [this, page](wxPaintEvent&) { paintHost(*page); });
        // Moving controls from inside the allocation would be lost: just after it.
        g_signal_connect_after(page->GetHandle(), "size-allocate", G_CALLBACK(+[](GtkWidget*, GdkRectangle*, gpointer tab) {
            later(G_PRIORITY_HIGH_IDLE, [tab = GPOINTER_TO_INT(tab)] { instance().placePages(tab); });
        }),
            GINT_TO_POINTER(id));
        notebook->AddPage(page, toWx(view.caption), selectedTab(view.parent) == id);
        mirror.widget = page;
        mirror.host = page;
        mirror.window = tabControl->window;
        mirror.caption = view.caption;
        return true;
    }

    // Where a control lies: on its window's client area, on its tab page, or
    // beside its group box (a group's controls are measured from its corner).
    bool placeOnHost(const ControlView& view, Mirror& mirror)
    {
        Mirror* parent = find(view.parent);
        if (!parent || !parent->host)
            return false;
        mirror.window = parent->window;
        wxPoint at(view.x, view.y);
        switch (parent->kind) {
        case ControlKind::Window:
            mirror.host = parent->host;
            mirror.origin = at;
            return true;
        case ControlKind::TabControl:
            if (Mirror* page = find(view.page); page && page->host) {
                mirror.host = page->host;
                mirror.origin = at;
                return true;
            }
            break;
        default:
            break;
        }
        mirror.host = parent->host;
        mirror.origin = parent->origin + at;
        return true;
    }

    wxWindow* createControl(ControlId id, const ControlView& view, HostPanel& host, wxPoint origin)
    {
        wxPoint position = origin - host.shift;
        wxSize size(view.width, view.height);
        switch (view.kind) {
        case ControlKind::TabControl: {
            auto* notebook = new wxNotebook(&host, wxID_ANY, position, size);
            notebook->Bind(wxEVT_NOTEBOOK_PAGE_CHANGED, [this, id](wxBookCtrlEvent& event) { nativePageChanged(id, event.GetSelection()); });
            return notebook;
        }
        case ControlKind::Group:
            return new wxStaticBox(&host, wxID_ANY, wxString(), position, size);
        case ControlKind::Radio: {
            // The first radio button of each parent starts a group of its own.
            bool first = radioGroups_.insert(view.parent).second;
            auto* radio = new wxRadioButton(&host, wxID_ANY, wxString(), position, size, first ? wxRB_GROUP : 0);
            connectClicked(radio, id);
            return radio;
        }
        case ControlKind::CheckBox: {
            auto* box = new wxCheckBox(&host, wxID_ANY, wxString(), position, size);
            connectClicked(box, id);
            return box;
        }
        case ControlKind::Button: {
            auto* button = new wxButton(&host, wxID_ANY, wxString(), position, size);
            connectClicked(button, id);
            return button;
        }
        case ControlKind::LText: {
            auto* text = new wxStaticText(&host, wxID_ANY, wxString(), position, size, wxST_NO_AUTORESIZE);
            GtkLabel* label = GTK_LABEL(text->GetHandle());
            gtk_label_set_line_wrap(label, TRUE);
            gtk_label_set_line_wrap_mode(label, PANGO_WRAP_WORD_CHAR);
            gtk_label_set_xalign(label, 0);
            gtk_label_set_yalign(label, 0);
            return text;
        }
        case ControlKind::EditText: {
            auto* edit = new wxTextCtrl(&host, wxID_ANY, wxString(), position, size);
            edit->Bind(wxEVT_TEXT, [this, id, edit](wxCommandEvent&) {
                if (codeChanges_ == 0)
                    userEditedText(id, edit->GetValue().utf8_string());
            });
            return edit;
        }
        case ControlKind::Bitmap:
            return new SurfaceView(&host, id, position, size);
        default:
            return nullptr;
        }
    }

    // "clicked" comes for every user click and key press, after a check box
    // or radio button has changed, and also on a radio button already checked.
    void connectClicked(wxWindow* widget, ControlId id)
    {
        g_signal_connect(widget->GetHandle(), "clicked", G_CALLBACK(+[](GtkButton* button, gpointer data) {
            instance().nativeClicked(GPOINTER_TO_INT(data), GTK_WIDGET(button));
        }),
            GINT_TO_POINTER(id));
    }

    void applyState(Mirror& mirror, const ControlView& view)
    {
        wxWindow* widget = mirror.widget;
        if (!widget)
            return;
        bool captionChanged = mirror.caption != view.caption;
        mirror.caption = view.caption;
        switch (view.kind) {
        case ControlKind::Window:
            if (captionChanged)
                static_cast<wxFrame*>(widget)->SetTitle(toWx(view.caption));
            return;
        case ControlKind::TabItem:
            if (auto* notebook = dynamic_cast<wxNotebook*>(widget->GetParent()); notebook && captionChanged) {
                int index = notebook->FindPage(widget);
                if (index != wxNOT_FOUND)
                    notebook->SetPageText(static_cast<size_t>(index), toWx(view.caption));
            }
            return;
        case ControlKind::EditText:
            if (auto* edit = static_cast<wxTextCtrl*>(widget); edit->GetValue().utf8_string() != view.caption)
                edit->ChangeValue(toWx(view.caption));
            break;
        case ControlKind::Group:
        case ControlKind::Button:
        case ControlKind::LText:
        case ControlKind::CheckBox:
        case ControlKind::Radio:
            if (captionChanged) {
                static_cast<wxControl*>(widget)->SetLabelText(toWx(view.caption));
                fitLabel(widget, view.kind);
            }
            setNativeCheck(mirror, view.checked);
            break;
        default:
            break;
        }
        widget->Enable(view.enabled);
    }

    // A caption wider than the control is cut short with an ellipsis instead of
    // asking for more room than the control has: a file name keeps its end.
    static void fitLabel(wxWindow* widget, ControlKind kind)
    {
        if (kind != ControlKind::Button && kind != ControlKind::CheckBox && kind != ControlKind::Radio)
            return;
        GtkWidget* child = gtk_bin_get_child(GTK_BIN(widget->GetHandle()));
        if (child && GTK_IS_LABEL(child))
            gtk_label_set_ellipsize(GTK_LABEL(child), kind == ControlKind::Button ? PANGO_ELLIPSIZE_START : PANGO_ELLIPSIZE_END);
    }

    static void setNativeCheck(Mirror& mirror, bool checked)
    {
        if (mirror.kind == ControlKind::CheckBox) {
            auto* box = static_cast<wxCheckBox*>(mirror.widget.get());
            if (box->GetValue() != checked)
                box->SetValue(checked);
        } else if (mirror.kind == ControlKind::Radio && checked) {
            // A native radio button is unchecked by checking another of its group.
            auto* radio = static_cast<wxRadioButton*>(mirror.widget.get());
            if (!radio->GetValue())
                radio->SetValue(true);
        }
    }

    void syncCheckMarks(ControlId id)
    {
        Mirror* clicked = find(id);
        if (!clicked)
            return;
        ControlKind kind = clicked->kind;
        ControlId parent = clicked->parent;
        for (auto& [otherId, mirror] : mirrors_) {
            bool same = otherId == id || (kind == ControlKind::Radio && mirror.kind == ControlKind::Radio && mirror.parent == parent);
            if (!same || !mirror.widget)
                continue;
            if (std::optional<ControlView> view = controlView(otherId))
                setNativeCheck(mirror, view->checked);
        }
    }

    void nativePageChanged(ControlId tabControl, int index)
    {
        if (codeChanges_ > 0)
            return;
        Mirror* mirror = find(tabControl);
        auto* notebook = mirror ? dynamic_cast<wxNotebook*>(mirror->widget.get()) : nullptr;
        if (!notebook || index < 0)
            return;
        wxWindow* page = notebook->GetPage(static_cast<size_t>(index));
        ControlId tab = page ? static_cast<HostPanel*>(page)->owner : kNoControl;
        // After the switch has finished, so the new page is up; before any
        // input that follows it.
        later(G_PRIORITY_HIGH, [this, tabControl, tab] {
            userClicked(tab);
            CodeChange change(*this);
            syncSelectedPage(tabControl);
        });
    }

    void syncSelectedPage(ControlId tabControl)
    {
        Mirror* mirror = find(tabControl);
        Mirror* tab = find(selectedTab(tabControl));
        auto* notebook = mirror ? dynamic_cast<wxNotebook*>(mirror->widget.get()) : nullptr;
        if (!notebook || !tab || !tab->widget)
            return;
        int index = notebook->FindPage(tab->widget);
        if (index != wxNOT_FOUND && notebook->GetSelection() != index)
            notebook->ChangeSelection(static_cast<size_t>(index));
    }

private:
    std::map<ControlId, Mirror> mirrors_;
    std::map<ControlId, wxPoint> knownPageShift_; // by tab control
    std::map<ControlId, wxRect> pendingPaints_; // by window
    std::set<ControlId> radioGroups_; // parents whose first radio button exists
    int codeChanges_ = 0;
    wxGUIEventLoop* mainLoop_ = nullptr;
    bool endRequested_ = false;
};

} // namespace

void windowExposed(ControlId window, RectBounds area)
{
    DesktopBackend::instance().requestPaint(window, wxRect(area.left, area.top, area.right - area.left, area.bottom - area.top));
}

GtkWindow* nativeWindow(ControlId window) { return DesktopBackend::instance().nativeWindowOf(window); }
GtkWidget* nativeWidget(ControlId id) { return DesktopBackend::instance().nativeWidgetOf(id); }

void later(int priority, std::function<void()> action)
{
    using Action = std::function<void()>;
    g_idle_add_full(
        priority,
        [](gpointer data) -> gboolean {
            (*static_cast<Action*>(data))();
            return G_SOURCE_REMOVE;
        },
        new Action(std::move(action)), [](gpointer data) { delete static_cast<Action*>(data); });
}

NestedLoop::NestedLoop()
    : loop_(g_main_loop_new(nullptr, FALSE))
{
}

NestedLoop::~NestedLoop() { g_main_loop_unref(loop_); }
void NestedLoop::run() { g_main_loop_run(loop_); }
void NestedLoop::quit() { g_main_loop_quit(loop_); }

Backend& desktopBackend() { return DesktopBackend::instance(); }

} // namespace vextora::desktop
