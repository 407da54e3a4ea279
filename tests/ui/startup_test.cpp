/*
 * Checks what build_main_window leaves before any user input, and how a start ends when no picture
 * loads. One test copies every control while the start-up Open dialog is up. It compares each copy
 * row by row against a table of kinds, captions, parents and geometry, then maps the program's
 * stored control ids back to those rows. Other tests cover the About text, a cancelled or
 * non-picture first file, the Open dialog's filters, the export path at the filesystem root, and
 * the defaults and first paint of a normal start.
 */
#include "program_fixture.h"

#include "ui/handlers.h"

#include <algorithm>
#include <set>

namespace vextora::testing {
namespace {

using headless::recording;

// Every control under `parent`, depth first; sorted later into creation order.
void collect(ControlId parent, std::vector<ControlId>& out)
{
    // Each child goes in before its own children, so the raw order is depth first; creation order
    // comes only from the later sort.
    for (ControlId child : childControls(parent)) {
        out.push_back(child);
        collect(child, out);
    }
}

std::vector<ControlId> main_window_controls()
{
    // The window itself goes first, so it lines up with row 1 of the expected table.
    std::vector<ControlId> all { cube_controls.wndmain };
    collect(cube_controls.wndmain, all);
    // Sorting by id gives creation order only because ids grow as controls are made; the
    // row-by-row comparison depends on this.
    std::sort(all.begin(), all.end());
    return all;
}

// One expected control. parent_row indexes the same table from 1, so rows must be listed in
// creation order for those numbers to hold.
struct Row {
    ControlKind kind;
    std::string caption;
    int parent_row; // 0: none
    int x, y, width, height;
};

// The main window as the user must find it, in creation order; parents by row (1-based).
std::vector<Row> expected_rows(const std::string& export_path)
{
    using K = ControlKind;
    // The window is centred on the 1920 x 1080 screen: x = (1920 - 610) / 2 = 655 and y = (1080 -
    // 605) / 2 = 237, with integer division dropping the half.
    std::vector<Row> rows {
        { K::Window, "Vextora 2 cube maker", 0, (1920 - 610) / 2, (1080 - 605) / 2, 610, 605 },
        { K::TabControl, "", 1, 5, 2, 590, 570 },
    };
    const char* tabs[] = { "Global Options", "front image", "rear image", "left image", "right image", "center image", "top image", "About Vextora" };
    // The tab items are rows 3 to 10, all under the tab control (row 2). Their x field holds t + 1
    // and the other geometry is zero.
    for (int t = 0; t < 8; ++t)
        rows.push_back({ K::TabItem, tabs[t], 2, t + 1, 0, 0, 0 });
    // The quality group is row 11. Its radios are rows 12 to 20, stacked 16 pixels apart: y runs
    // from 16 for k = 1 to 144 for k = 9.
    rows.push_back({ K::Group, "Quality; Pixels per side ", 3, 5, 220, 140, 160 });
    const char* qualities[] = { "100 (480kb file)", "160 (1mb file)  ", "254 (2.2mb file)", "310 (4.4mb file)", "420 (8.0mb file)",
        "500 (11.4mb file)", "640 (18.7mb file)", "806 (29.6mb file)", "1250 (71.5mb file)" };
    for (int k = 1; k <= 9; ++k)
        rows.push_back({ K::Radio, qualities[k - 1], 11, 8, 16 * k, 110, 14 });
    // The colours group is row 21 with its three buttons at rows 22 to 24. The global effects
    // group is row 25 with its checkboxes at rows 26 to 29. The export label, edit and three
    // buttons are rows 30 to 34.
    rows.push_back({ K::Group, "Template Colors", 3, 5, 100, 140, 105 });
    rows.push_back({ K::Button, "background", 21, 5, 15, 90, 22 });
    rows.push_back({ K::Button, "Octogon", 21, 5, 45, 90, 22 });
    rows.push_back({ K::Button, "Guide lines", 21, 5, 75, 90, 22 });
    rows.push_back({ K::Group, "global effects", 3, 150, 100, 245, 320 });
    rows.push_back({ K::CheckBox, "print info on template", 25, 5, 20, 120, 30 });
    rows.push_back({ K::CheckBox, "split corners", 25, 5, 45, 120, 30 });
    rows.push_back({ K::CheckBox, "draw guides", 25, 5, 70, 120, 30 });
    rows.push_back({ K::CheckBox, "draw octogon", 25, 5, 100, 120, 30 });
    rows.push_back({ K::LText, "Export Bitmap file:", 3, 5, 435, 100, 22 });
    rows.push_back({ K::EditText, export_path, 3, 115, 435, 400, 20 });
    rows.push_back({ K::Button, "Preview/save", 3, 115, 460, 95, 22 });
    rows.push_back({ K::Button, "send to edit", 3, 225, 460, 95, 22 });
    rows.push_back({ K::Button, "print", 3, 350, 460, 95, 22 });
    // Rows 35 and 36 sit on the About tab, row 10.
    rows.push_back({ K::LText, "Vextora version/date:2.10.04.13c", 10, 5, 25, 270, 20 });
    rows.push_back({ K::LText, about_text, 10, 5, 54, 320, 300 });
    // One kind of effect: its caption and x position on each face tab, and its caption, y and
    // width in the global effects group.
    struct Set {
        const char* face;
        int x, width;
        const char* global;
        int y, global_width;
    };
    const Set sets[] = {
        { "Flip vertical", 5, 80, "Flip vertical", 130, 130 },
        { "Flip horizontal", 95, 90, "Flip horizontal", 160, 130 },
        { "colorize to background", 190, 130, "colorize to background", 190, 130 },
        { "vextora colorize", 325, 130, "vextora colorize scheme", 220, 150 },
    };
    // Each set adds seven rows: six face boxes on tabs rows 4 to 9, then one global box in row 25.
    // The sets fill rows 37 to 43, 44 to 50, 51 to 57 and 58 to 64.
    for (const Set& set : sets) {
        for (int face = 1; face <= 6; ++face)
            rows.push_back({ K::CheckBox, set.face, 3 + face, set.x, 50, set.width, 22 });
        rows.push_back({ K::CheckBox, set.global, 25, 5, set.y, set.global_width, 30 });
    }
    rows.push_back({ K::CheckBox, "white mask", 25, 5, 250, 150, 28 });
    rows.push_back({ K::CheckBox, "crop sides", 25, 5, 280, 150, 28 });
    // Select buttons are rows 67 to 72 and face views are rows 73 to 78. The load-logic group is
    // row 79, and its lock box, row 80, is the last row.
    for (int face = 1; face <= 6; ++face)
        rows.push_back({ K::Button, "select image", 3 + face, 5, 27, 560, 22 });
    for (int face = 1; face <= 6; ++face)
        rows.push_back({ K::Bitmap, "", 3 + face, 25, 72, 570, 490 });
    rows.push_back({ K::Group, "Image load logic", 3, 5, 30, 400, 60 });
    rows.push_back({ K::CheckBox, "all sides locked to front image  ", 79, 5, 15, 250, 30 });
    return rows;
}

TEST_F(ProgramTest, MainWindowHoldsTheEightyControlsInCreationOrder)
{
    // As build_main_window hands over: taken while the start-up dialog is up.
    std::vector<ControlId> ids;
    std::vector<ControlView> views;
    // This runs while the start-up Open dialog is shown, before any defaults are set. Views are
    // copied because later changes would alter them.
    during_start_dialog = [&] {
        ids = main_window_controls();
        for (ControlId id : ids)
            views.push_back(*controlView(id));
    };
    EXPECT_EQ(run_program(front), 0);

    const std::vector<Row> rows = expected_rows((folder / "vextora.bmp").string());
    ASSERT_EQ(views.size(), rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        const Row& row = rows[i];
        const ControlView& view = views[i];
        SCOPED_TRACE("row " + std::to_string(i + 1) + " \"" + row.caption + "\"");
        EXPECT_EQ(view.kind, row.kind);
        EXPECT_EQ(view.caption, row.caption);
        EXPECT_EQ(view.x, row.x);
        EXPECT_EQ(view.y, row.y);
        EXPECT_EQ(view.width, row.width);
        EXPECT_EQ(view.height, row.height);
        // At hand-over nothing is checked and everything is enabled, unlike the defaults checked
        // in the normal-start test.
        EXPECT_FALSE(view.checked);
        EXPECT_TRUE(view.enabled);
        EXPECT_FALSE(view.visible) << "the window is still hidden";
        if (row.parent_row == 0) {
            EXPECT_EQ(view.parent, kNoControl);
            continue;
        }
        // A control made on a tab item lies on that tab's page of the tab control.
        const ControlView& parent = views[size_t(row.parent_row - 1)];
        if (parent.kind == ControlKind::TabItem) {
            // ids[1] is the tab control, row 2.
            EXPECT_EQ(view.parent, ids[1]);
            EXPECT_EQ(view.page, parent.id);
        } else {
            EXPECT_EQ(view.parent, parent.id);
        }
    }

    // The names the program keeps, against the rows they were made from.
    auto id_of_row = [&](int row) { return ids[size_t(row - 1)]; };
    EXPECT_EQ(cube_controls.wndmain, id_of_row(1));
    for (int t = 0; t < 8; ++t)
        EXPECT_EQ(window_controls.tab_items[t], id_of_row(3 + t));
    for (int k = 0; k < 9; ++k)
        EXPECT_EQ(cube_controls.quality_radios[k], id_of_row(12 + k));
    EXPECT_EQ(window_controls.colors_group, id_of_row(21));
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(window_controls.color_buttons[k], id_of_row(22 + k));
    EXPECT_EQ(cube_controls.print_info_box, id_of_row(26));
    EXPECT_EQ(cube_controls.split_corners_box, id_of_row(27));
    EXPECT_EQ(cube_controls.draw_guides_box, id_of_row(28));
    EXPECT_EQ(cube_controls.draw_octogon_box, id_of_row(29));
    EXPECT_EQ(cube_controls.export_edit, id_of_row(31));
    EXPECT_EQ(cube_controls.preview_button, id_of_row(32));
    EXPECT_EQ(cube_controls.send_to_edit_button, id_of_row(33));
    EXPECT_EQ(cube_controls.print_button, id_of_row(34));
    // Index 6 of each array is the global box that follows the six face boxes in its set.
    for (int k = 0; k < 7; ++k) {
        EXPECT_EQ(cube_controls.flip_vertical_boxes[k], id_of_row(37 + k));
        EXPECT_EQ(cube_controls.flip_horizontal_boxes[k], id_of_row(44 + k));
        EXPECT_EQ(cube_controls.colorize_background_boxes[k], id_of_row(51 + k));
        EXPECT_EQ(cube_controls.colorize_scheme_boxes[k], id_of_row(58 + k));
    }
    EXPECT_EQ(cube_controls.white_mask_box, id_of_row(65));
    EXPECT_EQ(cube_controls.crop_sides_box, id_of_row(66));
    for (int k = 0; k < 6; ++k) {
        EXPECT_EQ(cube_controls.select_buttons[k], id_of_row(67 + k));
        EXPECT_EQ(window_controls.face_views[k], id_of_row(73 + k));
    }
    EXPECT_EQ(cube_controls.lock_box, id_of_row(80));
}

TEST_F(ProgramTest, AboutTextNamesTheToolsOnThreeLines)
{
    std::vector<std::string> lines;
    std::string text = about_text;
    // The loop goes on while start <= size, so a trailing newline gives a last empty line. For
    // example, "a\nb\n" splits into "a", "b" and "". A missing newline is clamped to the end, and
    // start = size + 1 stops the loop.
    for (size_t start = 0, end; start <= text.size(); start = end + 1) {
        end = std::min(text.find('\n', start), text.size());
        lines.push_back(text.substr(start, end - start));
    }
    std::vector<std::string> naming;
    for (const std::string& line : lines) {
        // A line naming two tools is pushed twice. Both counts being three therefore means three
        // different lines, each matched once.
        for (const char* tool : { "C++", "wxWidgets", "FreeImage" }) {
            if (line.find(tool) != std::string::npos)
                naming.push_back(line);
        }
    }
    EXPECT_EQ(naming.size(), 3u);
    EXPECT_EQ(std::set<std::string>(naming.begin(), naming.end()).size(), 3u) << "one tool per line";
    // These names are searched in the whole text, not per line.
    for (const char* other : { "Win32", "Windows API", "GDI", "Qt", "GTK" })
        EXPECT_EQ(text.find(other), std::string::npos) << other;
}

// A start that gets no picture ends before the window is ever shown.
void expect_ended_before_showing(const std::string& chosen)
{
    // Exactly one box may come up, the error. The main window must exist but never have been
    // shown.
    const headless::Recording& rec = recording();
    ASSERT_EQ(rec.messageBoxes.size(), 1u);
    EXPECT_EQ(rec.messageBoxes[0].text, "Can't load selected image");
    EXPECT_EQ(rec.messageBoxes[0].title, "Error");
    EXPECT_EQ(rec.messageBoxes[0].style, kMbIconError);
    ASSERT_FALSE(rec.windows.empty());
    EXPECT_EQ(rec.windows[0].caption, "Vextora 2 cube maker");
    EXPECT_FALSE(rec.windows[0].shown);
    // No handler ran: nothing was ever drawn on the swatches, a view or the About page.
    EXPECT_EQ(surfacePixels(window_controls.colors_group), nullptr);
    for (ControlId view : window_controls.face_views)
        EXPECT_EQ(surfacePixels(view), nullptr);
    EXPECT_EQ(surfacePixels(window_controls.tab_items[7]), nullptr);
    // current_tab keeps its starting -1 because no tab handler ran.
    EXPECT_EQ(app.current_tab, -1);
    // Every select button already holds the chosen path, even though loading it failed; after a
    // cancel that is the empty text.
    for (ControlId button : cube_controls.select_buttons)
        EXPECT_EQ(getCaptionOrContent(button), chosen);
}

TEST_F(ProgramTest, CancelledStartUpDialogEndsWithTheMessage)
{
    // The OK answer has to be queued before the run, since the box comes up during start-up.
    expect_cant_load_end();
    EXPECT_EQ(run_program(""), 0);
    expect_ended_before_showing("");
    // The images the failed start made are released before the program ends.
    EXPECT_TRUE(all_images_released());
}

TEST_F(ProgramTest, StartUpFileThatIsNoPictureEndsWithTheMessage)
{
    const std::string notes = write_text("notes.txt", "notes, not a picture\n");
    expect_cant_load_end();
    EXPECT_EQ(run_program(notes), 0);
    expect_ended_before_showing(notes);
    EXPECT_TRUE(all_images_released());
}

TEST_F(ProgramTest, StartUpOpenDialogOffersThePictureFilters)
{
    expect_cant_load_end();
    // Only the dialog is checked here, not the exit code.
    run_program("");
    const headless::Recording& rec = recording();
    ASSERT_EQ(rec.openDialogs.size(), 1u);
    EXPECT_EQ(rec.openDialogs[0].owner, cube_controls.wndmain);
    EXPECT_EQ(rec.openDialogs[0].initialName, "*.*");
    // Compared in order, entry for entry, as the dialog received them.
    const std::pair<const char*, const char*> filters[] = {
        { "Images (bmp,jpg,png,ico,tiff)", "*.bmp;*.jpg;*.png;*.TIFF;*.png;*.XPM;*.ico" },
        { "bitmap", "*.bmp" },
        { "Jpeg", "*.jpg" },
        { "png", "*.png" },
        { "ico", "*.ico" },
        { "xpm", "*.XPM" },
        { "XBM", "*.XPM" },
        { "TIFF", "*.TIFF" },
        { "ALL FILES", "*.*" },
    };
    ASSERT_EQ(rec.openDialogs[0].filters.size(), std::size(filters));
    for (size_t i = 0; i < std::size(filters); ++i) {
        EXPECT_EQ(rec.openDialogs[0].filters[i].description, filters[i].first);
        EXPECT_EQ(rec.openDialogs[0].filters[i].pattern, filters[i].second);
    }
}

// A drive root's own separator stays in front of ours.
TEST_F(ProgramTest, ExportPathAtTheRootHasTwoSeparators)
{
    // The root holds none of the fixture's pictures.
    std::filesystem::current_path("/");
    // Nothing to read at the root: a warning for the missing About picture,
    // then the end for the missing front picture.
    headless::answerWarning(WarningChoice::GoOn);
    headless::answerWarning(WarningChoice::GoOn);
    expect_cant_load_end();
    run_program("");
    // The export path is start_dir, a separator and the file name. "/" therefore gives
    // "//vextora.bmp", while the start folder gives folder + "/vextora.bmp", as in row 31 of the
    // table.
    EXPECT_EQ(app.start_dir, "/");
    EXPECT_EQ(getCaptionOrContent(cube_controls.export_edit), "//vextora.bmp");
}

TEST_F(ProgramTest, NormalStartSetsTheDefaultsAndFirstPaintDrawsOnlyTheSwatches)
{
    // Another tab selected before the defaults are set: they select "Global Options".
    during_start_dialog = [] { setFocus(window_controls.tab_items[3]); };
    EXPECT_EQ(run_program(front, [&] {
        const CubeControls& c = cube_controls;
        const WindowControls& w = window_controls;
        EXPECT_TRUE(recording().windows[0].shown);
        // The wait cursor went up once, so start-up rebuilt once.
        EXPECT_EQ(rebuilds(), 1);
        EXPECT_EQ(app.changed, 0);
        EXPECT_EQ(app.template_size, 508);
        EXPECT_EQ(app.current_tab, -1);
        EXPECT_EQ(app.start_dir, folder.string());
        EXPECT_EQ(app.screen_size.width, 1920);
        EXPECT_EQ(app.screen_size.height, 1080);
        EXPECT_EQ(std::filesystem::current_path(), folder);

        // Exactly these six are checked; every other checkbox and radio must be unchecked.
        const std::set<ControlId> checked { c.lock_box, c.print_info_box, c.draw_guides_box, c.draw_octogon_box,
            c.white_mask_box, c.quality_radios[2] };
        for (ControlId id : main_window_controls()) {
            const ControlView view = *controlView(id);
            if (view.kind == ControlKind::CheckBox || view.kind == ControlKind::Radio) {
                EXPECT_EQ(view.checked, checked.count(id) == 1) << view.caption;
            }
            // Send to edit is the only disabled control until a preview runs.
            EXPECT_EQ(view.enabled, id != c.send_to_edit_button) << view.caption;
        }
        for (ControlId button : c.select_buttons)
            EXPECT_EQ(getCaptionOrContent(button), front);
        // The tab control's selected tab is Global Options, even though focus went to another tab
        // during the dialog.
        EXPECT_EQ(selectedTab(controlView(w.tab_items[0])->parent), w.tab_items[0]);

        // The swatches in the default colours, right and bottom edges left out.
        const PixelSnapshot swatches = drawn(w.colors_group);
        ASSERT_FALSE(swatches.empty());
        // The mask marks painted pixels. The three zero checks show each swatch fills x 100 to 129
        // and y1 to y2 - 1. For example, the grey swatch covers rows 16 to 34, with column 130,
        // row 35 and column 99 left unpainted.
        const uint8_t* mask = surfaceDrawnMask(w.colors_group);
        struct Swatch {
            BgrColor colour;
            int y1, y2;
        };
        for (const Swatch& s : { Swatch { { 140, 140, 140 }, 16, 35 }, Swatch { { 255, 255, 255 }, 44, 65 }, Swatch { { 255, 40, 40 }, 76, 95 } }) {
            for (int y = s.y1; y < s.y2; ++y) {
                for (int x = 100; x < 130; ++x)
                    ASSERT_EQ(swatches.at(x, y), s.colour) << x << ", " << y;
            }
            EXPECT_EQ(mask[size_t(s.y1 * swatches.width + 130)], 0);
            EXPECT_EQ(mask[size_t(s.y2 * swatches.width + 100)], 0);
            EXPECT_EQ(mask[size_t(s.y1 * swatches.width + 99)], 0);
        }
        // The first paint leaves the face views and the About page untouched.
        for (ControlId view : w.face_views)
            EXPECT_EQ(surfacePixels(view), nullptr);
        EXPECT_EQ(surfacePixels(w.tab_items[7]), nullptr);

        // "Global Options" is already selected: clicking it raises nothing.
        headless::click(w.tab_items[0]);
        // current_tab stays -1 because re-clicking the selected tab raises no change.
        EXPECT_EQ(app.current_tab, -1);
    }), 0);
    EXPECT_EQ(recording().openDialogs.size(), 1u);
    EXPECT_TRUE(recording().messageBoxes.empty());
    // The swatch repaint handler installed by the start is set_template_colors.
    EXPECT_EQ(swatch_repaint_handler, &set_template_colors);
}

} // namespace
} // namespace vextora::testing
