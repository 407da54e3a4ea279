/*
 * Tests that drive the program headlessly through run_program, clicking tabs, boxes, radios and
 * buttons, then checking handler effects: how many rebuilds ran, which boxes are checked, button
 * captions, the app state and the pixels each control drew. Dialog answers (open, colour, warning)
 * are queued before the click that opens the dialog, and each queued answer is used by the next
 * dialog of that kind. Small helpers build expected pictures (mirror, flip, corner crop), paint a
 * marker colour over a control so that a later redraw shows, and check the default colour
 * swatches. The parameterised suite at the end drives a rebuild that can't load the front picture
 * by three different routes.
 */
#include "program_fixture.h"

#include "ui/handlers.h"

namespace vextora::testing {
namespace {

using headless::click;
using headless::paint;
using headless::recording;

// Stops at the first box whose isChecked value differs from state, so the result is true only when
// all seven agree, e.g. state 1 with one box at 0 gives false.
bool all_checked(const std::array<ControlId, 7>& boxes, int state)
{
    for (ControlId box : boxes) {
        if (isChecked(box) != state)
            return false;
    }
    return true;
}

// Starts from a copy so width, height and pixel count carry over, then fills each row-major slot
// from the other end of the same row; with width 4, x 0 takes source x 3 and x 3 takes source x 0.
PixelSnapshot mirrored(const PixelSnapshot& picture)
{
    PixelSnapshot out = picture;
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x)
            out.pixels[size_t(y * picture.width + x)] = picture.at(picture.width - 1 - x, y);
    return out;
}

// Same scheme as mirrored but across rows: row y takes source row height-1-y, so with height 3
// rows 0 and 2 swap and row 1 stays.
PixelSnapshot flipped(const PixelSnapshot& picture)
{
    PixelSnapshot out = picture;
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x)
            out.pixels[size_t(y * picture.width + x)] = picture.at(x, picture.height - 1 - y);
    return out;
}

// The top-left side x side pixels of a snapshot.
PixelSnapshot corner(const PixelSnapshot& picture, int side)
{
    // Built empty and filled by push_back, so pixels end up in row-major order matching width and
    // height; side must fit inside the picture for at() to read valid pixels.
    PixelSnapshot out;
    out.width = out.height = side;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            out.pixels.push_back(picture.at(x, y));
    return out;
}

// One colour over the whole control, so that what is drawn next shows.
void cover(ControlId id, ColorValue colour)
{
    // The view is dereferenced without a check, so the control must already have one; the
    // rectangle spans the view's full width and height from the origin.
    const ControlView view = *controlView(id);
    storePenColor(id, colour);
    plotRectangle(id, 1, 0, 0, view.width, view.height);
}

::testing::AssertionResult default_swatches(const PixelSnapshot& group)
{
    // An empty snapshot fails first so that at() is never read from a control that drew nothing.
    if (group.empty())
        return ::testing::AssertionFailure() << "nothing drawn";
    // Each swatch is sampled at its left and right edges, columns 100 and 129, on one row; the
    // failure names the row so the wrong swatch is known.
    const std::pair<int, BgrColor> swatches[] = { { 16, { 140, 140, 140 } }, { 44, { 255, 255, 255 } }, { 76, { 255, 40, 40 } } };
    for (const auto& [y, colour] : swatches) {
        if (!(group.at(100, y) == colour) || !(group.at(129, y) == colour))
            return ::testing::AssertionFailure() << "the swatch at y " << y;
    }
    return ::testing::AssertionSuccess();
}

// kMarker packs 1, 2 and 3 into its low, middle and high bytes (1 + 512 + 196608); read back from
// a pixel in blue-green-red order it is {3, 2, 1}, so a pixel equal to kMarkerPixel is one no
// redraw touched.
constexpr ColorValue kMarker = 1 + 256 * 2 + 65536 * 3;
constexpr BgrColor kMarkerPixel { 3, 2, 1 };

// The marker goes over the swatch group and the front view while tab 1 is shown; switching to tab
// 0 must repaint the swatches without a rebuild, leave column 99 (just left of the swatches)
// marked, and leave the five face views that were never shown with no surface at all.
TEST_F(ProgramTest, GlobalOptionsClickRedrawsTheSwatchesAndTheHiddenViewAndShowsNothing)
{
    EXPECT_EQ(run_program(front, [&] {
        const WindowControls& w = window_controls;
        ASSERT_TRUE(click(w.tab_items[1]));
        cover(w.colors_group, kMarker);
        cover(w.face_views[0], kMarker);
        const int before = rebuilds();

        ASSERT_TRUE(click(w.tab_items[0]));
        EXPECT_EQ(app.current_tab, w.tab_items[0]);
        EXPECT_EQ(rebuilds(), before);
        EXPECT_TRUE(default_swatches(drawn(w.colors_group)));
        EXPECT_EQ(drawn(w.colors_group).at(99, 16), kMarkerPixel);
        // The front's view, behind its page that is hidden now, drawn again.
        const PixelSnapshot view = drawn(w.face_views[0]);
        EXPECT_TRUE(shows(view, app.front_piece, 0, 0, 501, 501));
        EXPECT_EQ(view.at(300, 300), kMarkerPixel);
        for (int face = 1; face < 6; ++face)
            EXPECT_EQ(surfacePixels(w.face_views[face]), nullptr);
    }), 0);
}

// Called straight with control id 0: no colour dialog opens, `changed` stays 0 and no rebuild
// runs, yet the swatches are painted back over the marker.
TEST_F(ProgramTest, ColourHandlerCalledWithIdZeroOnlyRedrawsTheSwatches)
{
    EXPECT_EQ(run_program(front, [&] {
        const WindowControls& w = window_controls;
        cover(w.colors_group, kMarker);
        const int before = rebuilds();
        set_template_colors({ 0, EventId::Click, {} });
        EXPECT_TRUE(recording().colourDialogs.empty());
        EXPECT_TRUE(default_swatches(drawn(w.colors_group)));
        EXPECT_EQ(app.changed, 0);
        EXPECT_EQ(rebuilds(), before);
    }), 0);
}

TEST_F(ProgramTest, SelectImageRebuildsBeforeAndAfterTheDialog)
{
    EXPECT_EQ(run_program(front, [&] {
        const CubeControls& c = cube_controls;
        const WindowControls& w = window_controls;
        ASSERT_TRUE(click(w.tab_items[1]));
        EXPECT_EQ(app.current_tab, w.tab_items[1]);
        EXPECT_EQ(quadrants_of(drawn(w.face_views[0]), 254), (Quadrants { kRed, kGreen, kBlue, kYellow }));

        const int before = rebuilds();
        int during = -1;
        // The callback runs while the open dialog is up, so `during` catches the count between the
        // two rebuilds; -1 stays if the dialog never opened.
        answer_open(rear, [&] { during = rebuilds(); });
        ASSERT_TRUE(click(c.select_buttons[0]));
        // change_made's rebuild from the old captions, then the dialog, then the second one.
        EXPECT_EQ(during, before + 1);
        EXPECT_EQ(rebuilds(), before + 2);
        EXPECT_EQ(app.changed, 0);

        const headless::OpenDialogRecord& dialog = recording().openDialogs.back();
        // The dialog is owned by the main window, has no initial name and offers nine filters;
        // after it the working folder must be the one the fixture started in.
        EXPECT_EQ(dialog.owner, c.wndmain);
        EXPECT_EQ(dialog.initialName, "");
        EXPECT_EQ(dialog.filters.size(), 9u);
        EXPECT_EQ(app.last_filename, rear);
        // The lock is on and the front was chosen: every face takes the picture.
        for (ControlId button : c.select_buttons)
            EXPECT_EQ(getCaptionOrContent(button), rear);
        EXPECT_EQ(isChecked(c.lock_box), 1);
        EXPECT_EQ(app.current_tab, w.tab_items[1]);
        EXPECT_EQ(quadrants_of(drawn(w.face_views[0]), 254), (Quadrants { kCyan, kMagenta, kWhite, kRed }));
        EXPECT_TRUE(shows(drawn(w.face_views[0]), app.front_piece, 0, 0, 501, 501));
        EXPECT_EQ(std::filesystem::current_path(), folder);
    }), 0);
}

// Picking a picture for the rear face while the lock is on unchecks the lock and changes only that
// face's caption; the other five keep the front picture.
TEST_F(ProgramTest, OwnPictureForAnotherFaceBreaksTheLock)
{
    EXPECT_EQ(run_program(front, [&] {
        const CubeControls& c = cube_controls;
        const WindowControls& w = window_controls;
        ASSERT_TRUE(click(w.tab_items[2]));
        answer_open(rear);
        ASSERT_TRUE(click(c.select_buttons[1]));
        EXPECT_EQ(isChecked(c.lock_box), 0);
        EXPECT_EQ(getCaptionOrContent(c.select_buttons[0]), front);
        EXPECT_EQ(getCaptionOrContent(c.select_buttons[1]), rear);
        for (int face = 2; face < 6; ++face)
            EXPECT_EQ(getCaptionOrContent(c.select_buttons[face]), front);
        // The rear piece is the rear picture turned a half turn, drawn on its own tab.
        EXPECT_EQ(app.current_tab, w.tab_items[2]);
        EXPECT_EQ(quadrants_of(drawn(w.face_views[1]), 254), (Quadrants { kRed, kWhite, kMagenta, kCyan }));
        // The front view has no surface because tab 1 was never shown in this test.
        EXPECT_EQ(surfacePixels(w.face_views[0]), nullptr);

        // With the lock on again, a cancelled dialog on the front copies its caption to the other five.
        ASSERT_TRUE(click(w.tab_items[0]));
        // The lock is switched back on from the global tab before moving to the front tab.
        ASSERT_TRUE(click(c.lock_box));
        ASSERT_TRUE(click(w.tab_items[1]));
        const int before = rebuilds();
        answer_open("");
        ASSERT_TRUE(click(c.select_buttons[0]));
        // Cancelling still costs the two rebuilds of a real choice, one before and one after the
        // dialog.
        EXPECT_EQ(rebuilds(), before + 2);
        EXPECT_EQ(app.last_filename, front);
        for (ControlId button : c.select_buttons)
            EXPECT_EQ(getCaptionOrContent(button), front);
        EXPECT_EQ(isChecked(c.lock_box), 1);

        // A cancelled dialog on another face keeps its caption but still breaks the lock.
        ASSERT_TRUE(click(w.tab_items[4]));
        answer_open("");
        ASSERT_TRUE(click(c.select_buttons[3]));
        EXPECT_EQ(getCaptionOrContent(c.select_buttons[3]), front);
        EXPECT_EQ(isChecked(c.lock_box), 0);
        // Two more rebuilds from the second cancelled dialog bring the total to before + 4.
        EXPECT_EQ(rebuilds(), before + 4);
        EXPECT_EQ(std::filesystem::current_path(), folder);
    }), 0);
}

// Checking the global scheme box (index 6) checks all seven and unchecks the lock; checking the
// lock unchecks all seven and brings back the plain quadrant colours.
TEST_F(ProgramTest, LockAndColourSchemeExcludeEachOther)
{
    EXPECT_EQ(run_program(front, [&] {
        const CubeControls& c = cube_controls;
        const WindowControls& w = window_controls;
        const auto& scheme = c.colorize_scheme_boxes;
        const int before = rebuilds();
        ASSERT_TRUE(click(scheme[6]));
        EXPECT_TRUE(all_checked(scheme, 1));
        EXPECT_EQ(isChecked(c.lock_box), 0);
        EXPECT_EQ(rebuilds(), before + 1);
        // The rebuild already saw the boxes: the faces carry their fixed colours.
        EXPECT_NE(quadrants_of(PixelSnapshot::of(app.front_piece), 254), (Quadrants { kRed, kGreen, kBlue, kYellow }));

        ASSERT_TRUE(click(c.lock_box));
        EXPECT_EQ(isChecked(c.lock_box), 1);
        EXPECT_TRUE(all_checked(scheme, 0));
        EXPECT_EQ(quadrants_of(PixelSnapshot::of(app.front_piece), 254), (Quadrants { kRed, kGreen, kBlue, kYellow }));

        // Unchecking the lock unchecks the seven too.
        ASSERT_TRUE(click(scheme[6]));
        ASSERT_TRUE(click(c.lock_box));
        EXPECT_EQ(isChecked(c.lock_box), 1);
        ASSERT_TRUE(click(c.lock_box));
        EXPECT_EQ(isChecked(c.lock_box), 0);
        EXPECT_TRUE(all_checked(scheme, 0));
        // Each of the five clicks rebuilds once: scheme on (+1), lock on (+2), scheme on (+3),
        // lock on (+4), lock off (+5).
        EXPECT_EQ(rebuilds(), before + 5);

        // A per-face box leaves the global box and the lock alone.
        ASSERT_TRUE(click(w.tab_items[1]));
        // Index 0 is the front face's own box, clicked on its tab.
        ASSERT_TRUE(click(scheme[0]));
        EXPECT_EQ(isChecked(scheme[0]), 1);
        EXPECT_EQ(isChecked(scheme[6]), 0);
        EXPECT_EQ(isChecked(c.lock_box), 0);
    }), 0);
}

TEST_F(ProgramTest, GlobalBoxSetsItsSeven)
{
    // Holds a reference to a set of seven boxes, index 6 being the global one, and the function
    // that turns the plain front piece into the expected one.
    struct Case {
        const char* name;
        const std::array<ControlId, 7>& boxes;
        PixelSnapshot (*effect)(const PixelSnapshot&);
    };
    EXPECT_EQ(run_program(front, [&] {
        const CubeControls& c = cube_controls;
        const WindowControls& w = window_controls;
        const Case cases[] = {
            { "Flip vertical", c.flip_vertical_boxes, flipped },
            { "Flip horizontal", c.flip_horizontal_boxes, mirrored },
        };
        for (const Case& set : cases) {
            SCOPED_TRACE(set.name);
            // Taken before the click so that the expected picture is the effect applied to the
            // unchanged piece.
            const PixelSnapshot plain = PixelSnapshot::of(app.front_piece);
            const int before = rebuilds();
            ASSERT_TRUE(click(set.boxes[6]));
            EXPECT_TRUE(all_checked(set.boxes, 1));
            EXPECT_EQ(rebuilds(), before + 1);
            EXPECT_TRUE(same(PixelSnapshot::of(app.front_piece), set.effect(plain)));

            // A face box unchecked leaves the global box as it is.
            ASSERT_TRUE(click(w.tab_items[5]));
            // Index 4 is a face box clicked on tab 5; only that box goes off.
            ASSERT_TRUE(click(set.boxes[4]));
            EXPECT_EQ(isChecked(set.boxes[4]), 0);
            EXPECT_EQ(isChecked(set.boxes[6]), 1);
            ASSERT_TRUE(click(w.tab_items[0]));
            // Back on the global tab, one more click of the still-checked global box turns all
            // seven off and gives the plain piece back.
            ASSERT_TRUE(click(set.boxes[6]));
            EXPECT_TRUE(all_checked(set.boxes, 0));
            EXPECT_TRUE(same(PixelSnapshot::of(app.front_piece), plain));
        }

        const auto& tint = c.colorize_background_boxes;
        // The background tint boxes follow the same rule, checked here only by their states.
        ASSERT_TRUE(click(tint[6]));
        EXPECT_TRUE(all_checked(tint, 1));
        ASSERT_TRUE(click(tint[6]));
        EXPECT_TRUE(all_checked(tint, 0));
    }), 0);
}

TEST_F(ProgramTest, FaceBoxRedrawsOnlyItsOwnTab)
{
    EXPECT_EQ(run_program(front, [&] {
        const CubeControls& c = cube_controls;
        const WindowControls& w = window_controls;
        ASSERT_TRUE(click(w.tab_items[2]));
        // The rear view is drawn once by showing tab 2, then the front tab is shown and its view
        // kept as the reference.
        const PixelSnapshot rear_view = drawn(w.face_views[1]);
        ASSERT_TRUE(click(w.tab_items[1]));
        const PixelSnapshot front_view = drawn(w.face_views[0]);

        const int before = rebuilds();
        ASSERT_TRUE(click(c.flip_horizontal_boxes[0]));
        EXPECT_EQ(rebuilds(), before + 1);
        EXPECT_EQ(app.current_tab, w.tab_items[1]);
        // Only the top-left 254 by 254 corners are compared, the new one against the old one
        // mirrored.
        EXPECT_TRUE(same(corner(drawn(w.face_views[0]), 254), mirrored(corner(front_view, 254))));
        // Under the lock the rear piece changed as well, but its hidden view was not redrawn.
        EXPECT_TRUE(same(drawn(w.face_views[1]), rear_view));
        EXPECT_FALSE(same(corner(PixelSnapshot::of(app.rear_piece), 254), corner(rear_view, 254)));
        for (int face = 2; face < 6; ++face)
            EXPECT_EQ(surfacePixels(w.face_views[face]), nullptr);
    }), 0);
}

TEST_F(ProgramTest, QualityClickRebuildsAtTheNewSizeAtOnce)
{
    EXPECT_EQ(run_program(front, [&] {
        const CubeControls& c = cube_controls;
        const WindowControls& w = window_controls;
        struct Case {
            int radio;
            int p;
        };
        // Radio 0 comes twice to show that clicking the radio already chosen still rebuilds;
        // radios 0, 2, 5 and 6 give p 50, 127, 250 and 320.
        for (const Case& q : { Case { 0, 50 }, Case { 0, 50 }, Case { 6, 320 }, Case { 2, 127 } }) {
            SCOPED_TRACE(q.radio);
            const int before = rebuilds();
            ASSERT_TRUE(click(c.quality_radios[size_t(q.radio)]));
            EXPECT_EQ(rebuilds(), before + 1);
            EXPECT_EQ(app.p, q.p);
            ASSERT_NE(app.template_image, nullptr);
            // The template is 8p+1 wide and the front piece 2p, e.g. p 50 gives 401 and 100.
            EXPECT_EQ(app.template_image->width, 8 * q.p + 1);
            EXPECT_EQ(app.front_piece->width, 2 * q.p);
        }
        // No tab was clicked, so current_tab is still -1 and no face view has a surface.
        EXPECT_EQ(app.current_tab, -1);
        for (ControlId view : w.face_views)
            EXPECT_EQ(surfacePixels(view), nullptr);
    }), 0);
}

// A background colour click sets bg_color and `changed` and repaints its swatch, but the template
// keeps its old pixel until the next Paint, option click or tab click rebuilds; even a cancelled
// dialog sets `changed`.
TEST_F(ProgramTest, NewBackgroundColourWaitsForTheNextRepaint)
{
    const ColorValue chosen = makeColorValue(30, 160, 90);
    const BgrColor grey { 140, 140, 140 };
    EXPECT_EQ(run_program(front, [&] {
        const CubeControls& c = cube_controls;
        const WindowControls& w = window_controls;
        struct Case {
            const char* name;
            std::optional<ColorValue> answer;
            BgrColor after;
            std::function<void()> next;
        };
        const Case cases[] = {
            { "cancelled, then a Paint", std::nullopt, grey, [&] { paint(c.wndmain); } },
            { "chosen, then an option click", chosen, toBgr(chosen), [&] { click(c.split_corners_box); } },
            { "cancelled, then a tab click", std::nullopt, toBgr(chosen), [&] { click(w.tab_items[7]); } },
        };
        for (const Case& step : cases) {
            SCOPED_TRACE(step.name);
            // The template pixel at (2, 2) is read as the background colour the last rebuild used.
            const BgrColor before_colour = *dibPixelAt(app.template_image, 2, 2);
            const int before = rebuilds();
            headless::answerColourDialog(step.answer);
            ASSERT_TRUE(click(w.color_buttons[0]));
            EXPECT_EQ(recording().colourDialogs.back().owner, c.wndmain);
            EXPECT_EQ(app.changed, 1);
            EXPECT_EQ(rebuilds(), before);
            EXPECT_EQ(toBgr(app.bg_color), step.after);
            EXPECT_EQ(drawn(w.colors_group).at(110, 20), step.after);
            EXPECT_EQ(*dibPixelAt(app.template_image, 2, 2), before_colour);

            // Whichever event comes next does the one rebuild and clears `changed`.
            step.next();
            EXPECT_EQ(rebuilds(), before + 1);
            EXPECT_EQ(app.changed, 0);
            EXPECT_EQ(*dibPixelAt(app.template_image, 2, 2), step.after);
        }

        // The octagon and guide colours need no rebuild.
        const int before = rebuilds();
        // The two answers are used in order, first by the octagon button, then by the guide
        // button.
        headless::answerColourDialog(makeColorValue(1, 2, 3));
        headless::answerColourDialog(makeColorValue(4, 5, 6));
        ASSERT_TRUE(click(w.tab_items[0]));
        ASSERT_TRUE(click(w.color_buttons[1]));
        ASSERT_TRUE(click(w.color_buttons[2]));
        EXPECT_EQ(app.octogon_color, makeColorValue(1, 2, 3));
        EXPECT_EQ(app.guide_color, makeColorValue(4, 5, 6));
        EXPECT_EQ(app.changed, 0);
        // The octagon colour shows at (129, 64) and the guide colour at (100, 76), each in
        // blue-green-red order, with no rebuild.
        EXPECT_EQ(drawn(w.colors_group).at(129, 64), (BgrColor { 3, 2, 1 }));
        EXPECT_EQ(drawn(w.colors_group).at(100, 76), (BgrColor { 6, 5, 4 }));
        EXPECT_EQ(rebuilds(), before);
    }), 0);
}

TEST_F(ProgramTest, TopTabShowsBothHalvesAtQuality500)
{
    EXPECT_EQ(run_program(front, [&] {
        const CubeControls& c = cube_controls;
        const WindowControls& w = window_controls;
        // Radio 5 sets p to 250, so the front piece is 500 wide.
        ASSERT_TRUE(click(c.quality_radios[5]));
        ASSERT_EQ(app.p, 250);
        ASSERT_TRUE(click(w.tab_items[6]));
        const PixelSnapshot view = drawn(w.face_views[5]);
        // The view is 570 by 490; the bottom flap fills rows 0 to 250 and the top flap starts at
        // row 250, so the two share row 250.
        ASSERT_EQ(view.width, 570);
        ASSERT_EQ(view.height, 490);
        EXPECT_TRUE(shows(view, app.bottom_flap, 0, 0, 501, 251));
        EXPECT_TRUE(shows(view, app.top_flap, 0, 250, 501, 251));
        // Under the lock the top face is the front: the halves make it whole again, cut below row 489.
        EXPECT_TRUE(shows(view, app.front_piece, 0, 0, 500, 500));
        EXPECT_EQ(view.at(500, 10), kBlack);
        const uint8_t* mask = surfaceDrawnMask(w.face_views[5]);
        // The mask is row-major with 570 columns: row 489 column 500 was drawn, column 501 was
        // not, so the last drawn column is 500.
        EXPECT_EQ(mask[489 * 570 + 500], 1);
        EXPECT_EQ(mask[0 * 570 + 501], 0);
        EXPECT_EQ(quadrants_of(view, 500), (Quadrants { kRed, kGreen, kBlue, kYellow }));
    }), 0);
}

TEST_F(ProgramTest, AboutTabShowsTheSamplePicture)
{
    // A 7 by 5 quadrant picture is written as sample.bmp before the program starts.
    const Image sample = quadrant_image(7, 5, { kRed, kGreen, kBlue, kYellow });
    write_picture("sample.bmp", sample);
    EXPECT_EQ(run_program(front, [&] {
        const WindowControls& w = window_controls;
        ASSERT_TRUE(click(w.tab_items[7]));
        EXPECT_EQ(app.current_tab, w.tab_items[7]);
        const PixelSnapshot page = drawn(w.tab_items[7]);
        ASSERT_FALSE(page.empty());
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 7; ++x)
                EXPECT_EQ(page.at(400 + x, 100 + y), pixel_at(sample.get(), x, y)) << x << ", " << y;
        // Unmarked pixels just left of the picture (399, 100) and just below it (400, 105) show it
        // was drawn no larger than 7 by 5 from (400, 100).
        const uint8_t* mask = surfaceDrawnMask(w.tab_items[7]);
        EXPECT_EQ(mask[size_t(100 * page.width + 399)], 0);
        EXPECT_EQ(mask[size_t(105 * page.width + 400)], 0);
    }), 0);
    EXPECT_TRUE(recording().warnings.empty());
}

TEST_F(ProgramTest, AboutTabWithoutSamplePictureWarnsAndGoesOn)
{
    std::filesystem::remove(folder / "sample.bmp");
    // Four GoOn answers are queued, one for each warning the run raises: two at startup and two
    // later.
    for (int warning = 0; warning < 4; ++warning)
        headless::answerWarning(WarningChoice::GoOn);
    EXPECT_EQ(run_program(front, [&] {
        const CubeControls& c = cube_controls;
        const WindowControls& w = window_controls;
        ASSERT_EQ(recording().warnings.size(), 2u);
        EXPECT_EQ(recording().warnings[0], "Unable to open 'sample.bmp', in ReadDIB");
        ASSERT_TRUE(click(w.tab_items[7]));
        paint(c.wndmain);
        ASSERT_TRUE(click(w.tab_items[1]));
        // After the warnings the program still draws the front view.
        EXPECT_TRUE(shows(drawn(w.face_views[0]), app.front_piece, 0, 0, 501, 501));
    }), 0);
    const std::vector<std::string>& warnings = recording().warnings;
    ASSERT_EQ(warnings.size(), 4u);
    EXPECT_EQ(warnings[2], "drawBitmap:GetObject failed.");
    EXPECT_EQ(warnings[3], "drawBitmap:GetObject failed.");
}

TEST_F(ProgramTest, ClosingReleasesEveryImageAndEndsWithZero)
{
    EXPECT_EQ(run_program(front, [&] {
        // Split corners, tab 3 and a vertical flip on face 2 bring the left side piece into being,
        // so closing has more images to release.
        ASSERT_TRUE(click(cube_controls.split_corners_box));
        ASSERT_TRUE(click(window_controls.tab_items[3]));
        ASSERT_TRUE(click(cube_controls.flip_vertical_boxes[2]));
        ASSERT_NE(app.left_side_piece, nullptr);
        headless::closeWindow(cube_controls.wndmain);
    }), 0);
    // The window is destroyed, every image is released and exactly one exit code, 0, is recorded.
    EXPECT_TRUE(recording().windows[0].destroyed);
    EXPECT_TRUE(all_images_released());
    EXPECT_EQ(recording().exitCodes, std::vector<int> { 0 });
}

TEST_F(ProgramTest, FrontThatIsNoPictureEndsTheProgram)
{
    const std::string notes = write_text("notes.txt", "plain text\n");
    expect_cant_load_end();
    EXPECT_EQ(run_program(front, [&] {
        ASSERT_TRUE(click(window_controls.tab_items[1]));
        answer_open(notes);
        // Not asserted because the program ends inside this click.
        click(cube_controls.select_buttons[0]);
    }), 0);
    const headless::Recording& rec = recording();
    // The last filter of the open dialog is the one that lets a text file be picked.
    EXPECT_EQ(rec.openDialogs.back().filters.back().description, "ALL FILES");
    ASSERT_EQ(rec.messageBoxes.size(), 1u);
    EXPECT_EQ(rec.messageBoxes[0].text, "Can't load selected image");
    EXPECT_EQ(rec.messageBoxes[0].style, kMbIconError);
    EXPECT_EQ(rec.exitCodes, std::vector<int> { 0 });
    // The program ends with 0 while its window was never destroyed.
    EXPECT_FALSE(rec.windows[0].destroyed) << "ended without the window's close";
    EXPECT_TRUE(all_images_released());
}

// Roads to a rebuild that can't load the front picture.
enum class FailingRebuild { SelectImageOnItsTab, PreviewAfterANewBackground, PrintAfterANewBackground };

// ProgramTest fixture run once for each route in FailingRebuild.
class CantLoadBox : public ProgramTest, public ::testing::WithParamInterface<FailingRebuild> { };

// The box keeps the main window's Paint coming while it waits for OK, and
// that Paint finds `changed` still set. Whichever handler's rebuild put the
// box up, the Paint starts no second rebuild (a second box) and draws no
// half-made piece.
TEST_P(CantLoadBox, APaintWhileItIsUpStartsNoSecondRebuild)
{
    // Start values that fail the checks if the callback never runs: -1 is not 0, false fails the
    // swatch check and true fails EXPECT_FALSE.
    int rebuilds_in_paint = -1;
    bool swatches_redrawn = false;
    bool view_drawn = true;
    expect_cant_load_end([&] {
        const int before = rebuilds();
        paint(cube_controls.wndmain);
        rebuilds_in_paint = rebuilds() - before;
        swatches_redrawn = default_swatches(drawn(window_controls.colors_group));
        const PixelSnapshot view = drawn(window_controls.face_views[0]);
        const uint8_t* mask = surfaceDrawnMask(window_controls.face_views[0]);
        // A missing mask counts as nothing drawn; otherwise any marked pixel counts as drawn.
        view_drawn = mask && std::any_of(mask, mask + view.pixels.size(), [](uint8_t marked) { return marked != 0; });
    });
    const std::string notes = write_text("notes.txt", "plain text\n");
    EXPECT_EQ(run_program(front, [&] {
        const CubeControls& c = cube_controls;
        const WindowControls& w = window_controls;
        // The first route fails inside the open dialog's rebuild; its click is not asserted
        // because the program ends in it.
        if (GetParam() == FailingRebuild::SelectImageOnItsTab) {
            ASSERT_TRUE(click(w.tab_items[1]));
            cover(w.colors_group, kMarker);
            answer_open(notes);
            click(c.select_buttons[0]);
            return;
        }
        // A colour answer sets `changed` without a rebuild, so the rebuild waits for the next
        // handler; the front file is then overwritten with text so that rebuild can't load it.
        headless::answerColourDialog(makeColorValue(140, 140, 140));
        ASSERT_TRUE(click(w.color_buttons[0])); // a rebuild to come
        cover(w.colors_group, kMarker);
        write_text("front.bmp", "no longer a picture\n");
        click(GetParam() == FailingRebuild::PreviewAfterANewBackground ? c.preview_button : c.print_button);
    }), 0);
    const headless::Recording& rec = recording();
    ASSERT_EQ(rec.messageBoxes.size(), 1u);
    EXPECT_EQ(rec.messageBoxes[0].text, "Can't load selected image");
    EXPECT_EQ(rebuilds_in_paint, 0);
    EXPECT_TRUE(swatches_redrawn) << "the Paint did not run inside the box";
    EXPECT_FALSE(view_drawn);
    // Even on the print route no print dialog opens.
    EXPECT_TRUE(rec.printDialogs.empty());
    EXPECT_TRUE(all_images_released());
}

// Names are indexed by the enum's value, so their order must follow the enum's; each becomes the
// suffix of a test name.
std::string road_name(const ::testing::TestParamInfo<FailingRebuild>& road)
{
    const char* const names[] = { "SelectImageOnItsTab", "PreviewAfterANewBackground", "PrintAfterANewBackground" };
    return names[int(road.param)];
}

INSTANTIATE_TEST_SUITE_P(Roads, CantLoadBox,
    ::testing::Values(FailingRebuild::SelectImageOnItsTab, FailingRebuild::PreviewAfterANewBackground, FailingRebuild::PrintAfterANewBackground),
    road_name);

} // namespace
} // namespace vextora::testing
