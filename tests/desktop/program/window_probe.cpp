// Starts the program on the desktop backend and, while its first Open dialog
// is up (every control of the main window made, as the program made it),
// prints what each caption needs against the box it was given, one line per
// control: kind, width, height, needed width, needed height, caption (with
// "\n" for a line break). With "--name-field" it prints instead the dialog's
// text fields on the screen, one line each: the text, a tab, its selected part.
// Then it ends with 0.
#include "toolkit/backend.h"
#include "toolkit/desktop/desktop_backend.h"
#include "toolkit/desktop/native_widgets.h"
#include "ui/main_window.h"

#include "../shown_entries.h"

#include <cstdio>
#include <string>
#include <unistd.h>

namespace {

using namespace vextora;

struct Need {
    int width = 0;
    int height = 0;
};

// A wrapping label needs the height its text takes at the box's width; any
// other control the natural size of the whole native control: the caption
// with the check mark, the button's frame or the group's border around it.
Need needOf(const ControlView& view, GtkWidget* widget)
{
    Need need;
    if (view.kind == ControlKind::LText) {
        need.width = view.width;
        gtk_widget_get_preferred_height_for_width(widget, view.width, nullptr, &need.height);
    } else {
        gtk_widget_get_preferred_width(widget, nullptr, &need.width);
        gtk_widget_get_preferred_height_for_width(widget, view.width, nullptr, &need.height);
    }
    return need;
}

std::string oneLine(const std::string& caption)
{
    std::string line;
    for (char c : caption)
        line += c == '\n' ? std::string("\\n") : std::string(1, c);
    return line;
}

gboolean measureOnceTheDialogIsUp(gpointer nameField)
{
    GtkWidget* dialog = nullptr;
    GList* windows = gtk_window_list_toplevels();
    for (GList* item = windows; item; item = item->next) {
        const char* title = gtk_window_get_title(GTK_WINDOW(item->data));
        if (title && std::string(title) == "Open" && gtk_widget_get_mapped(GTK_WIDGET(item->data)))
            dialog = GTK_WIDGET(item->data);
    }
    g_list_free(windows);
    if (!dialog)
        return G_SOURCE_CONTINUE;
    if (nameField) {
        for (const xtest::ShownEntry& entry : xtest::shownEntries(dialog))
            std::printf("%s\t%s\n", entry.text.c_str(), entry.selected.c_str());
        std::fflush(stdout);
        _exit(0);
    }
    for (ControlId id = 1; std::optional<ControlView> view = controlView(id); ++id) {
        GtkWidget* widget = desktop::nativeWidget(id);
        Need need = widget ? needOf(*view, widget) : Need {};
        std::printf("%d %d %d %d %d %s\n", int(view->kind), view->width, view->height, need.width, need.height, oneLine(view->caption).c_str());
    }
    std::fflush(stdout);
    _exit(0);
}

} // namespace

int main(int argc, char** argv)
{
    const bool nameField = argc > 1 && std::string(argv[1]) == "--name-field";
    if (!startDesktopBackend(argc, argv))
        return 2;
    g_timeout_add(20, measureOnceTheDialogIsUp, GINT_TO_POINTER(nameField));
    build_main_window();
}
