#include "toolkit/desktop/caption_fitting.h"

#include "toolkit/desktop/screen.h"

#include <gtk/gtk.h>
#include <wx/control.h>

namespace vextora::desktop {

namespace {

// Smaller than this a caption is no easier to read than one cut short.
constexpr double kSmallestScale = 0.8;
constexpr int kStep = PANGO_SCALE / 4; // a quarter pixel

GtkLabel* labelOf(wxControl& control, ControlKind kind)
{
    GtkWidget* widget = control.GetHandle();
    GtkWidget* label = nullptr;
    switch (kind) {
    case ControlKind::Button:
    case ControlKind::CheckBox:
    case ControlKind::Radio:
        label = gtk_bin_get_child(GTK_BIN(widget));
        break;
    case ControlKind::Group:
        label = GTK_IS_FRAME(widget) ? gtk_frame_get_label_widget(GTK_FRAME(widget)) : nullptr;
        break;
    case ControlKind::LText:
        label = widget;
        break;
    default:
        break;
    }
    return label && GTK_IS_LABEL(label) ? GTK_LABEL(label) : nullptr;
}

// A wrapping label needs the height its text takes at the box's width; any
// other control its natural size, the check mark, frame or border included.
bool fits(GtkWidget* control, ControlKind kind, int width, int height)
{
    int neededHeight = 0;
    gtk_widget_get_preferred_height_for_width(control, width, nullptr, &neededHeight);
    if (kind == ControlKind::LText)
        return neededHeight <= height;
    int neededWidth = 0;
    gtk_widget_get_preferred_width(control, nullptr, &neededWidth);
    return neededWidth <= width && neededHeight <= height;
}

// Pango units; 0 drops the label's own size and leaves the theme's.
void setCaptionSize(GtkLabel* label, int size)
{
    if (size <= 0) {
        gtk_label_set_attributes(label, nullptr);
        return;
    }
    PangoAttrList* attributes = pango_attr_list_new();
    pango_attr_list_insert(attributes, pango_attr_size_new_absolute(size));
    gtk_label_set_attributes(label, attributes);
    pango_attr_list_unref(attributes);
}

} // namespace

void fitCaption(wxControl& control, ControlKind kind, int width, int height)
{
    GtkLabel* label = labelOf(control, kind);
    if (!label)
        return;
    // Past the floor a caption is cut short with an ellipsis rather than ask
    // for more room than its box has: a file name keeps its end.
    if (kind == ControlKind::Button)
        gtk_label_set_ellipsize(label, PANGO_ELLIPSIZE_START);
    else if (kind == ControlKind::CheckBox || kind == ControlKind::Radio)
        gtk_label_set_ellipsize(label, PANGO_ELLIPSIZE_END);
    GtkWidget* widget = control.GetHandle();
    setCaptionSize(label, 0);
    if (fits(widget, kind, width, height))
        return;
    const int themeSize = captionPixels(pixelsPerInch()) * PANGO_SCALE;
    const int smallest = static_cast<int>(themeSize * kSmallestScale);
    for (int size = themeSize - kStep; size >= smallest; size -= kStep) {
        setCaptionSize(label, size);
        if (fits(widget, kind, width, height))
            return;
    }
}

} // namespace vextora::desktop
