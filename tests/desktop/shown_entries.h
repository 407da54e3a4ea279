// The text fields of a window that are on the screen (an Open dialog's
// file-name field, when it is open): their texts, and the part of each that
// is selected, which what the user types replaces.
#pragma once

#include <gtk/gtk.h>

#include <ostream>
#include <string>
#include <vector>

namespace vextora::xtest {

struct ShownEntry {
    std::string text;
    std::string selected;
    friend bool operator==(const ShownEntry&, const ShownEntry&) = default;
    friend std::ostream& operator<<(std::ostream& out, const ShownEntry& entry)
    {
        return out << '"' << entry.text << "\" selected \"" << entry.selected << '"';
    }
};

inline std::vector<ShownEntry> shownEntries(GtkWidget* widget)
{
    std::vector<ShownEntry> entries;
    if (GTK_IS_ENTRY(widget) && gtk_widget_get_mapped(widget)) {
        int start = 0, end = 0;
        gtk_editable_get_selection_bounds(GTK_EDITABLE(widget), &start, &end);
        gchar* selected = gtk_editable_get_chars(GTK_EDITABLE(widget), start, end);
        entries.push_back({ gtk_entry_get_text(GTK_ENTRY(widget)), selected });
        g_free(selected);
    }
    if (GTK_IS_CONTAINER(widget)) {
        GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
        for (GList* child = children; child; child = child->next) {
            std::vector<ShownEntry> inner = shownEntries(GTK_WIDGET(child->data));
            entries.insert(entries.end(), inner.begin(), inner.end());
        }
        g_list_free(children);
    }
    return entries;
}

} // namespace vextora::xtest
