/*
 * Creates the native wxWidgets twin of each toolkit control from the core's ControlView, places it
 * on a client area, tab page or beside its group box, and keeps its caption, check mark and
 * enabled state in line. Each native change made here runs under a CodeChange, so the events it
 * fires are not passed back to the core as user actions. Controls are found again through the
 * Mirror table, where mirrorCreated stores them and mirrorDestroyed drops them.
 */
#include "toolkit/desktop/native_controls.h"

#include "toolkit/desktop/caption_fitting.h"
#include "toolkit/desktop/frames.h"
#include "toolkit/desktop/native_events.h"
#include "toolkit/desktop/tab_pages.h"
#include "toolkit/desktop/text_conversion.h"

#include "toolkit/backend.h"

#include <gtk/gtk.h>

#include <set>

namespace vextora::desktop {

namespace {

// A destroyed parent's entry is erased, so a later first radio button under that id starts a new
// group.
std::set<ControlId>& radioGroups() // parents whose first radio button exists
{
    static std::set<ControlId> parents;
    return parents;
}

// Where a control lies: on its window's client area, on its tab page, or
// beside its group box (a group's controls are measured from its corner).
bool placeOnHost(const ControlView& view, Mirror& mirror)
{
    // Fails when the parent has no mirror or its host is gone; the control then gets no mirror.
    const Mirror* parent = findMirror(view.parent);
    if (!parent || !parent->host)
        return false;
    mirror.window = parent->window;
    const wxPoint at(view.x, view.y);
    if (parent->kind == ControlKind::Window) {
        mirror.host = parent->host;
        mirror.origin = at;
        return true;
    }
    if (parent->kind == ControlKind::TabControl) {
        // A tab control's child goes on the page named by view.page; without that page it falls
        // through to the tab control's own host.
        if (const Mirror* page = findMirror(view.page); page && page->host) {
            mirror.host = page->host;
            mirror.origin = at;
            return true;
        }
    }
    // Any other parent, such as a group box, lends its host and its origin: a group at (10,20)
    // with a child at (5,5) puts the child at (15,25).
    mirror.host = parent->host;
    mirror.origin = parent->origin + at;
    return true;
}

template <typename T>
NativeControl clicking(T* control, ControlId id)
{
    connectClicked(control, id);
    return wxWeakRef<T>(control);
}

NativeControl createControl(ControlId id, const ControlView& view, HostPanel& host, wxPoint origin)
{
    // Native positions are relative to the host, so a tab page's pageShift is taken off.
    const wxPoint position = host.toNative(origin);
    const wxSize size(view.width, view.height);
    switch (view.kind) {
    case ControlKind::TabControl:
        return wxWeakRef<wxNotebook>(createTabControl(id, host, position, size));
    case ControlKind::Group:
        return wxWeakRef<wxStaticBox>(new wxStaticBox(&host, wxID_ANY, wxString(), position, size));
    case ControlKind::Radio: {
        // The first radio button of each parent starts a group of its own.
        const bool first = radioGroups().insert(view.parent).second;
        return clicking(new wxRadioButton(&host, wxID_ANY, wxString(), position, size, first ? wxRB_GROUP : 0), id);
    }
    case ControlKind::CheckBox:
        return clicking(new wxCheckBox(&host, wxID_ANY, wxString(), position, size), id);
    case ControlKind::Button:
        return clicking(new wxButton(&host, wxID_ANY, wxString(), position, size), id);
    case ControlKind::LText: {
        auto* text = new wxStaticText(&host, wxID_ANY, wxString(), position, size, wxST_NO_AUTORESIZE);
        GtkLabel* label = GTK_LABEL(text->GetHandle());
        gtk_label_set_line_wrap(label, TRUE);
        gtk_label_set_line_wrap_mode(label, PANGO_WRAP_WORD_CHAR);
        gtk_label_set_xalign(label, 0);
        gtk_label_set_yalign(label, 0);
        return wxWeakRef<wxStaticText>(text);
    }
    case ControlKind::EditText: {
        auto* edit = new wxTextCtrl(&host, wxID_ANY, wxString(), position, size);
        edit->Bind(wxEVT_TEXT, [id, edit](wxCommandEvent&) {
            // Text set by code fires wxEVT_TEXT too; only edits made outside a CodeChange reach
            // the core.
            if (!CodeChange::active())
                userEditedText(id, edit->GetValue().utf8_string());
        });
        return wxWeakRef<wxTextCtrl>(edit);
    }
    case ControlKind::Bitmap:
        return wxWeakRef<SurfaceView>(new SurfaceView(&host, id, position, size));
    default:
        return std::monostate {};
    }
}

void setNativeCheck(const Mirror& mirror, bool checked)
{
    if (wxCheckBox* box = mirror.as<wxCheckBox>()) {
        if (box->GetValue() != checked)
            box->SetValue(checked);
    } else if (wxRadioButton* radio = mirror.as<wxRadioButton>(); radio && checked) {
        // A native radio button is unchecked by checking another of its group.
        if (!radio->GetValue())
            radio->SetValue(true);
    }
}

void applyState(Mirror& mirror, const ControlView& view)
{
    wxWindow* widget = mirror.widget();
    if (!widget)
        return;
    // Compared before overwriting, so title, label and fitting are redone only when the caption
    // changes.
    const bool captionChanged = mirror.caption != view.caption;
    mirror.caption = view.caption;
    if (wxFrame* frame = mirror.as<wxFrame>()) {
        if (captionChanged)
            frame->SetTitle(toWx(view.caption));
        return;
    }
    if (view.kind == ControlKind::TabItem) {
        if (captionChanged)
            renamePage(mirror, view.caption);
        return;
    }
    // An edit field compares its live text rather than the stored caption, so typed text differing
    // from the core's caption is replaced; ChangeValue sends no text event.
    if (wxTextCtrl* edit = mirror.as<wxTextCtrl>(); edit && edit->GetValue().utf8_string() != view.caption)
        edit->ChangeValue(toWx(view.caption));
    if (wxControl* captioned = mirror.captioned()) {
        if (captionChanged) {
            captioned->SetLabelText(toWx(view.caption));
            fitCaption(*captioned, view.kind, view.width, view.height);
        }
        setNativeCheck(mirror, view.checked);
    }
    widget->Enable(view.enabled);
}

} // namespace

void mirrorCreated(ControlId id)
{
    std::optional<ControlView> view = controlView(id);
    if (!view)
        return;
    // Held for the whole creation so that setting captions and checks raises no user events.
    CodeChange change;
    Mirror mirror;
    mirror.kind = view->kind;
    mirror.parent = view->parent;
    if (view->kind == ControlKind::Window) {
        createFrame(id, *view, mirror);
    } else if (view->kind == ControlKind::TabItem) {
        HostPanel* page = createPage(id, *view);
        if (!page)
            return;
        mirror.native = wxWeakRef<HostPanel>(page);
        mirror.host = page;
        // The tab control must be mirrored before its items; the item's window is copied from
        // there.
        mirror.window = findMirror(view->parent)->window;
        mirror.caption = view->caption;
    } else {
        if (!placeOnHost(*view, mirror))
            return;
        mirror.native = createControl(id, *view, *mirror.host, mirror.origin);
        // An unsupported kind or a failed creation leaves no mirror behind.
        if (!mirror.widget())
            return;
    }
    applyState(keepMirror(id, std::move(mirror)), *view);
}

void mirrorChanged(ControlId id)
{
    Mirror* mirror = findMirror(id);
    std::optional<ControlView> view = controlView(id);
    if (mirror && view) {
        CodeChange change;
        applyState(*mirror, *view);
    }
}

void mirrorDestroyed(ControlId id)
{
    std::optional<Mirror> mirror = dropMirror(id);
    if (!mirror)
        return;
    // Clears queued paints, radio group and tab-control state keyed by this id, whatever its kind.
    forgetPendingPaint(id);
    radioGroups().erase(id);
    forgetTabControl(id);
    CodeChange change;
    // A tab item's page is handed to removePage instead of being destroyed here.
    if (mirror->kind == ControlKind::TabItem) {
        removePage(*mirror);
        return;
    }
    if (wxWindow* widget = mirror->widget())
        widget->Destroy(); // a frame hides at once and goes when the loop is idle
}

void syncCheckMarks(ControlId id)
{
    const Mirror* clicked = findMirror(id);
    if (!clicked)
        return;
    const ControlKind kind = clicked->kind;
    const ControlId parent = clicked->parent;
    for (const auto& [otherId, mirror] : allMirrors()) {
        // Matches the clicked control and, for a radio button, every radio with the same parent,
        // so each shows the core's check state.
        const bool same = otherId == id || (kind == ControlKind::Radio && mirror.kind == ControlKind::Radio && mirror.parent == parent);
        if (!same || !mirror.widget())
            continue;
        if (std::optional<ControlView> view = controlView(otherId))
            setNativeCheck(mirror, view->checked);
    }
}

} // namespace vextora::desktop
