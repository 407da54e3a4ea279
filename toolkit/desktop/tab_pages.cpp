#include "toolkit/desktop/tab_pages.h"

#include "toolkit/desktop/main_loop.h"
#include "toolkit/desktop/native_events.h"
#include "toolkit/desktop/text_conversion.h"

#include <gtk/gtk.h>

namespace vextora::desktop {

namespace {

std::map<ControlId, wxPoint>& knownPageShifts() // by tab control
{
    static std::map<ControlId, wxPoint> shifts;
    return shifts;
}

// Every page of a tab control starts where the platform puts the first one
// it lays out: the controls of all its pages move there.
void placePages(ControlId tabItem)
{
    const Mirror* tab = findMirror(tabItem);
    HostPanel* laidOut = tab ? tab->as<HostPanel>() : nullptr;
    if (!laidOut || !laidOut->GetParent())
        return;
    // Both allocations are in the coordinates of the window that holds the
    // tab control (GTK's notebook has no window of its own for its pages).
    GtkAllocation pageArea;
    GtkAllocation notebookArea;
    gtk_widget_get_allocation(laidOut->GetHandle(), &pageArea);
    gtk_widget_get_allocation(laidOut->GetParent()->GetHandle(), &notebookArea);
    const wxPoint shift(pageArea.x - notebookArea.x, pageArea.y - notebookArea.y);
    if (shift == laidOut->pageShift)
        return;
    knownPageShifts()[tab->parent] = shift;
    CodeChange change;
    for (auto& [pageId, page] : allMirrors()) {
        HostPanel* host = page.as<HostPanel>();
        if (page.parent != tab->parent || !host)
            continue;
        host->pageShift = shift;
        for (auto& [id, mirror] : allMirrors()) {
            wxWindow* widget = mirror.widget();
            if (mirror.host != host || widget == host || !widget)
                continue;
            if (std::optional<ControlView> view = controlView(id))
                widget->SetSize(wxRect(host->toNative(mirror.origin), wxSize(view->width, view->height)));
        }
        host->Refresh();
    }
}

// The user chose another page: Click for its tab once the switch has
// finished (the new page is up), before any input that follows it.
void pageChosen(ControlId tabControl, wxWindow* page)
{
    ControlId tab = kNoControl;
    for (const auto& [id, mirror] : allMirrors()) {
        if (mirror.parent == tabControl && mirror.as<HostPanel>() == page && page)
            tab = id;
    }
    later(G_PRIORITY_HIGH, [tabControl, tab] {
        userClicked(tab);
        CodeChange change;
        showSelectedPage(tabControl);
    });
}

} // namespace

wxNotebook* createTabControl(ControlId id, HostPanel& host, wxPoint position, wxSize size)
{
    auto* notebook = new wxNotebook(&host, wxID_ANY, position, size);
    notebook->Bind(wxEVT_NOTEBOOK_PAGE_CHANGED, [id, notebook](wxBookCtrlEvent& event) {
        if (!CodeChange::active() && event.GetSelection() >= 0)
            pageChosen(id, notebook->GetPage(static_cast<size_t>(event.GetSelection())));
    });
    return notebook;
}

void forgetTabControl(ControlId tabControl) { knownPageShifts().erase(tabControl); }

HostPanel* createPage(ControlId tabItem, const ControlView& view)
{
    const Mirror* tabControl = findMirror(view.parent);
    wxNotebook* notebook = tabControl ? tabControl->as<wxNotebook>() : nullptr;
    if (!notebook)
        return nullptr;
    auto* page = new HostPanel(notebook, tabItem, false);
    page->pageShift = knownPageShifts()[view.parent];
    // Moving controls from inside the allocation would be lost: just after it.
    g_signal_connect_after(page->GetHandle(), "size-allocate", G_CALLBACK(+[](GtkWidget*, GdkRectangle*, gpointer tab) {
        later(G_PRIORITY_HIGH_IDLE, [tab = GPOINTER_TO_INT(tab)] { placePages(tab); });
    }),
        GINT_TO_POINTER(tabItem));
    notebook->AddPage(page, toWx(view.caption), selectedTab(view.parent) == tabItem);
    return page;
}

wxNotebook* notebookOf(const Mirror& tabItem)
{
    const Mirror* tabControl = findMirror(tabItem.parent);
    return tabControl ? tabControl->as<wxNotebook>() : nullptr;
}

void renamePage(const Mirror& tabItem, const std::string& caption)
{
    wxNotebook* notebook = notebookOf(tabItem);
    HostPanel* page = tabItem.as<HostPanel>();
    int index = notebook && page ? notebook->FindPage(page) : wxNOT_FOUND;
    if (index != wxNOT_FOUND)
        notebook->SetPageText(static_cast<size_t>(index), toWx(caption));
}

void removePage(const Mirror& tabItem)
{
    // The page goes with every native control on it.
    wxNotebook* notebook = notebookOf(tabItem);
    HostPanel* page = tabItem.as<HostPanel>();
    int index = notebook && page ? notebook->FindPage(page) : wxNOT_FOUND;
    if (index != wxNOT_FOUND)
        notebook->DeletePage(static_cast<size_t>(index));
}

void showSelectedPage(ControlId tabControl)
{
    const Mirror* mirror = findMirror(tabControl);
    const Mirror* tab = findMirror(selectedTab(tabControl));
    wxNotebook* notebook = mirror ? mirror->as<wxNotebook>() : nullptr;
    HostPanel* page = tab ? tab->as<HostPanel>() : nullptr;
    if (!notebook || !page)
        return;
    int index = notebook->FindPage(page);
    if (index != wxNOT_FOUND && notebook->GetSelection() != index)
        notebook->ChangeSelection(static_cast<size_t>(index));
}

} // namespace vextora::desktop
