#include "ui/main_window.h"

#include "cube/app_state.h"
#include "cube/template_model.h"
#include "toolkit/toolkit.h"
#include "ui/start_application.h"

#include <array>

namespace vextora {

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

namespace {

// The main window and the tab control are the only controls made with
// createEx; every later one goes through create.
ControlId make_top(ControlKind kind, const std::string& caption, ControlId parent, int x, int y, int width, int height)
{
    return createEx(kind, caption, parent, x, y, width, height, 0, 0);
}

ControlId make(ControlKind kind, const std::string& caption, ControlId parent, int x, int y, int width, int height)
{
    return create(kind, caption, parent, x, y, width, height, 0);
}

// One of the four per-face check-box sets: a box on each face tab, in face
// order, then the global box in the "global effects" group.
struct BoxSet {
    const char* face_caption;
    int face_x;
    int face_width;
    const char* global_caption;
    int global_y;
    int global_width;
};

void make_box_set(std::array<ControlId, 7>& boxes, const BoxSet& set, ControlId effects_group)
{
    for (int face = 0; face < 6; ++face)
        boxes[face] = make(ControlKind::CheckBox, set.face_caption, controls.tab_items[face + 1], set.face_x, 50, set.face_width, 22);
    boxes[6] = make(ControlKind::CheckBox, set.global_caption, effects_group, 5, set.global_y, set.global_width, 30);
}

void create_controls()
{
    MainWindowControls& c = controls;
    c.wndmain = make_top(ControlKind::Window, "Vextora 2 cube maker", kNoControl, kCenter, kCenter, 610, 605);
    const ControlId tabs = make_top(ControlKind::TabControl, "", c.wndmain, 5, 2, 590, 570);
    static constexpr const char* tab_captions[8] = {
        "Global Options", "front image", "rear image", "left image",
        "right image", "center image", "top image", "About Vextora",
    };
    for (int tab = 0; tab < 8; ++tab)
        c.tab_items[tab] = make_top(ControlKind::TabItem, tab_captions[tab], tabs, tab + 1, 0, 0, 0);
    const ControlId options = c.tab_items[0];
    const ControlId about = c.tab_items[7];

    const ControlId quality_group = make(ControlKind::Group, "Quality; Pixels per side ", options, 5, 220, 140, 160);
    for (int k = 0; k < 9; ++k)
        c.quality_radios[k] = make(ControlKind::Radio, quality_choices[k].caption, quality_group, 8, 16 * (k + 1), 110, 14);

    c.colors_group = make(ControlKind::Group, "Template Colors", options, 5, 100, 140, 105);
    static constexpr const char* color_captions[3] = { "background", "Octogon", "Guide lines" };
    for (int k = 0; k < 3; ++k)
        c.color_buttons[k] = make(ControlKind::Button, color_captions[k], c.colors_group, 5, 15 + 30 * k, 90, 22);

    const ControlId effects = make(ControlKind::Group, "global effects", options, 150, 100, 245, 320);
    c.print_info_box = make(ControlKind::CheckBox, "print info on template", effects, 5, 20, 120, 30);
    c.split_corners_box = make(ControlKind::CheckBox, "split corners", effects, 5, 45, 120, 30);
    c.draw_guides_box = make(ControlKind::CheckBox, "draw guides", effects, 5, 70, 120, 30);
    c.draw_octogon_box = make(ControlKind::CheckBox, "draw octogon", effects, 5, 100, 120, 30);

    make(ControlKind::LText, "Export Bitmap file:", options, 5, 435, 100, 22);
    const std::string export_path = app.start_dir + "/vextora.bmp";
    c.export_edit = make(ControlKind::EditText, export_path, options, 115, 435, 400, 20);
    c.preview_button = make(ControlKind::Button, "Preview/save", options, 115, 460, 95, 22);
    c.send_to_edit_button = make(ControlKind::Button, "send to edit", options, 225, 460, 95, 22);
    c.print_button = make(ControlKind::Button, "print", options, 350, 460, 95, 22);

    const std::string version_label = std::string("Vextora version/date:") + version_text;
    make(ControlKind::LText, version_label, about, 5, 25, 270, 20);
    make(ControlKind::LText, about_text, about, 5, 54, 320, 300);

    make_box_set(c.flip_vertical_boxes, { "Flip vertical", 5, 80, "Flip vertical", 130, 130 }, effects);
    make_box_set(c.flip_horizontal_boxes, { "Flip horizontal", 95, 90, "Flip horizontal", 160, 130 }, effects);
    make_box_set(c.colorize_background_boxes, { "colorize to background", 190, 130, "colorize to background", 190, 130 }, effects);
    make_box_set(c.colorize_scheme_boxes, { "vextora colorize", 325, 130, "vextora colorize scheme", 220, 150 }, effects);

    c.white_mask_box = make(ControlKind::CheckBox, "white mask", effects, 5, 250, 150, 28);
    c.crop_sides_box = make(ControlKind::CheckBox, "crop sides", effects, 5, 280, 150, 28);

    for (int face = 0; face < 6; ++face)
        c.select_buttons[face] = make(ControlKind::Button, "select image", c.tab_items[face + 1], 5, 27, 560, 22);
    for (int face = 0; face < 6; ++face)
        c.face_views[face] = make(ControlKind::Bitmap, "", c.tab_items[face + 1], 25, 72, 570, 490);

    const ControlId load_logic = make(ControlKind::Group, "Image load logic", options, 5, 30, 400, 60);
    c.lock_box = make(ControlKind::CheckBox, "all sides locked to front image  ", load_logic, 5, 15, 250, 30);
}

void clear_image_slots()
{
    for (DibImage** slot : {
             &app.front_image, &app.rear_image, &app.left_image, &app.right_image, &app.center_image, &app.top_image,
             &app.template_image,
             &app.front_piece, &app.center_piece, &app.top_left_corner, &app.top_right_corner,
             &app.left_side_piece, &app.right_side_piece, &app.bottom_left_corner, &app.bottom_right_corner,
             &app.rear_piece, &app.top_flap, &app.bottom_flap, &app.left_flap, &app.right_flap })
        *slot = nullptr;
}

} // namespace

void build_main_window()
{
    app.start_dir = readCurrentDirectory();
    app.bg_color = makeColorValue(140, 140, 140);
    app.octogon_color = makeColorValue(255, 255, 255);
    app.guide_color = makeColorValue(40, 40, 255);
    app.current_tab = -1;
    app.sample_bitmap = loadBitmapFromFile("sample.bmp");
    app.screen_size = measureControlSize(kScreen);
    app.changed = 1;

    create_controls();

    assignWindowIcon(controls.wndmain, loadSmallIconFromFile("vextora2.exe"));
    clear_image_slots();
    app.last_filename = chooseFileToOpen(controls.wndmain, "*.*", picture_filters);
    start_application();
}

} // namespace vextora
