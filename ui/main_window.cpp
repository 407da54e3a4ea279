/*
 * Sets the shared app record's start-up values, builds the main window through
 * create_main_window_controls with three callbacks that add the colour group, the About labels and
 * the face views, asks for the first picture and hands over to start_application. window_controls
 * is reset before the build so the callbacks fill a fresh record. The callbacks take their tab ids
 * from the frame they are passed, because window_controls.tab_items is only copied from the
 * returned frame after the build.
 */
#include "ui/main_window.h"

#include "cube/app_state.h"
#include "cube/main_window_controls.h"
#include "cube/template_model.h"
#include "toolkit/toolkit.h"
#include "ui/start_application.h"

namespace vextora {

// Description and pattern alternate; one description may list several patterns separated by
// semicolons.
const std::vector<std::string> picture_filters = {
    "Images (bmp,jpg,png,ico,tiff)", "*.bmp;*.jpg;*.png;*.TIFF;*.png;*.XPM;*.ico",
    "bitmap", "*.bmp",
    "Jpeg", "*.jpg",
    "png", "*.png",
    "ico", "*.ico",
    "xpm", "*.XPM",
    "XBM", "*.XPM",
    "TIFF", "*.TIFF",
    "ALL FILES", "*.*",
};

const char* const about_text =
    "Vextora 2 cube maker turns up to six photographs into one printable template "
    "for a folding photo cube.\n"
    "Pick a picture for each face on its tab, or one for all six, set the options "
    "on \"Global Options\", then preview and save, print, or open the saved file "
    "in your editor.\n"
    "\n"
    "Written in C++.\n"
    "Windows and dialogs by wxWidgets.\n"
    "Pictures read by FreeImage.";

WindowControls window_controls;

namespace {

void make_colour_group(const WindowFrame& frame)
{
    WindowControls& w = window_controls;
    w.colors_group = create(ControlKind::Group, "Template Colors", frame.tab_items[0], 5, 100, 140, 105);
    static constexpr const char* color_captions[3] = { "background", "Octogon", "Guide lines" };
    for (int k = 0; k < 3; ++k)
        w.color_buttons[k] = create(ControlKind::Button, color_captions[k], w.colors_group, 5, 15 + 30 * k, 90, 22);
}

void make_about_labels(const WindowFrame& frame)
{
    const ControlId about = frame.tab_items[7];
    // The version text follows the colon with no space between.
    const std::string version_label = std::string("Vextora version/date:") + version_text;
    create(ControlKind::LText, version_label, about, 5, 25, 270, 20);
    create(ControlKind::LText, about_text, about, 5, 54, 320, 300);
}

void make_face_views(const WindowFrame& frame)
{
    for (int face = 0; face < 6; ++face)
        window_controls.face_views[face] = create(ControlKind::Bitmap, "", frame.tab_items[face + 1], 25, 72, 570, 490);
}

} // namespace

void build_main_window()
{
    app.start_dir = readCurrentDirectory();
    app.bg_color = makeColorValue(140, 140, 140);
    app.octogon_color = makeColorValue(255, 255, 255);
    app.guide_color = makeColorValue(40, 40, 255);
    // Matches no tab id, so a repaint before any tab click draws no piece.
    app.current_tab = -1;
    app.sample_bitmap = loadBitmapFromFile("sample.bmp");
    app.screen_size = measureControlSize(kScreen);
    // Marks the images stale so that the first repaint builds them.
    app.changed = 1;

    window_controls = WindowControls {};
    const WindowFrame frame = create_main_window_controls({ make_colour_group, make_about_labels, make_face_views });
    window_controls.tab_items = frame.tab_items;

    assignWindowIcon(frame.wndmain, loadSmallIconFromFile("vextora2.exe"));
    clear_image_slots();
    // The picture picked here is the one set_default_states writes on every face's select button.
    app.last_filename = chooseFileToOpen(frame.wndmain, "*.*", picture_filters);
    start_application();
}

} // namespace vextora
