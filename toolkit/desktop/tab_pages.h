// Tab controls and their pages. The toolkit measures the controls on a page
// from the tab control's corner, the row of tabs included; the platform puts
// a page where its layout of the tab control says, which is known only once a
// page has been laid out. Every page of a tab control starts at the same
// place, kept here and on each page (HostPanel::pageShift).
#pragma once

#include "toolkit/desktop/mirror.h"

#include "toolkit/backend.h"

namespace vextora::desktop {

wxNotebook* createTabControl(ControlId id, HostPanel& host, wxPoint position, wxSize size);
void forgetTabControl(ControlId tabControl);

// A tab item's page, added to its tab control's notebook; nullptr when that is missing.
HostPanel* createPage(ControlId tabItem, const ControlView& view);
void renamePage(const Mirror& tabItem, const std::string& caption);
void removePage(const Mirror& tabItem);

// Brings the notebook's page in line with the toolkit's selected tab.
void showSelectedPage(ControlId tabControl);

// The tab control that shows the page of a tab item.
wxNotebook* notebookOf(const Mirror& tabItem);

} // namespace vextora::desktop
