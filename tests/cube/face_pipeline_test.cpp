/*
 * Checks that rebuild_images turns the six face pictures into nine square pieces and four flaps,
 * each cut, turned, flipped or tinted as its boxes say. The fixture writes six BMP pictures of odd
 * sizes, each with four coloured quarters, and puts their paths in the select buttons. Each test
 * sets the lock, flip, tint and split boxes, calls rebuild_at to choose a quality and rebuild, and
 * then reads the pieces from app. Pieces are compared by the colours of their quarters, or pixel
 * for pixel with a reference built from the imaging kit's own operations. Other tests check the
 * template's point lists, what happens when a face or the front can't be decoded, and that
 * repeated rebuilds release every image.
 */
#include "cube_fixture.h"

#include "cube/face_cache.h"
#include "imaging/dib_image_test_hooks.h"
#include "imaging/dib_kit.h"
#include "imaging/picture_loader.h"
#include "imaging/polygon_map.h"
#include "imaging/tint.h"

namespace vextora::testing {
namespace {

// Face k's quarters: blue grows with the quarter, green with the face, red
// falls with the quarter, so every piece of every face differs.
Quadrants face_colours(int k)
{
    // Worked example: face 1 gives quarter 0 = {30, 55, 220} and quarter 3 = {150, 55, 100}. Face
    // 5 reaches green 195, so every value stays within a byte.
    Quadrants q;
    for (int i = 0; i < 4; ++i)
        q[i] = { uint8_t(30 + 40 * i), uint8_t(20 + 35 * k), uint8_t(220 - 40 * i) };
    return q;
}

// Odd and unequal sizes: every face is stretched, each axis by itself.
constexpr int face_sizes[6][2] = { { 600, 300 }, { 47, 33 }, { 33, 47 }, { 64, 20 }, { 20, 64 }, { 101, 99 } };

// Faces are numbered 0 front, 1 rear, 2 left, 3 right, 4 center, 5 top. The tests below rely on
// this order.
class FacePipeline : public CubeTest {
protected:
    // Face k gets its own size and its own colours. The path goes into button k's caption, which
    // the rebuild reads.
    void SetUp() override
    {
        CubeTest::SetUp();
        for (int k = 0; k < 6; ++k) {
            face_paths[k] = write_picture("face" + std::to_string(k) + ".bmp",
                quadrant_image(face_sizes[k][0], face_sizes[k][1], face_colours(k)));
            setText(cube_controls.select_buttons[k], face_paths[k]);
        }
    }

    // radio is the quality choice, 1 to 9, matching the rows of quality_choices as used in the
    // PointLists test. The rebuild that follows replaces every piece.
    void rebuild_at(int radio)
    {
        choose_quality(radio);
        rebuild_images();
    }

    // Kept so that a test which points the front at a broken file can restore it before its next
    // case.
    std::array<std::string, 6> face_paths;
};

TEST_F(FacePipeline, PiecesAreTheFacesCopiedAndTurned)
{
    rebuild_at(1);
    // f is the side of each square piece. At quality 1, p is 50, so f is 100.
    const int f = 2 * app.p;
    const Quadrants front = face_colours(0), rear = face_colours(1), left = face_colours(2), right = face_colours(3),
                    center = face_colours(4);
    EXPECT_EQ(quadrants_of(app.front_piece, f), front);
    EXPECT_EQ(quadrants_of(app.center_piece, f), center);
    // The rear is given a half turn, the left side a quarter turn counter-clockwise and the right
    // side a quarter turn clockwise. The top corners are plain copies of their faces, and the
    // bottom corners are those faces given a half turn.
    EXPECT_EQ(quadrants_of(app.rear_piece, f), turned_half(rear));
    EXPECT_EQ(quadrants_of(app.left_side_piece, f), turned_counter_clockwise(left));
    EXPECT_EQ(quadrants_of(app.right_side_piece, f), turned_clockwise(right));
    EXPECT_EQ(quadrants_of(app.top_left_corner, f), left);
    EXPECT_EQ(quadrants_of(app.bottom_left_corner, f), turned_half(left));
    EXPECT_EQ(quadrants_of(app.top_right_corner, f), right);
    EXPECT_EQ(quadrants_of(app.bottom_right_corner, f), turned_half(right));
    // Every piece comes out f by f whatever its source's size, from 600x300 down to 20x64. So each
    // face is stretched on each axis independently.
    for (DibImage* piece : { app.front_piece, app.center_piece, app.rear_piece, app.left_side_piece, app.right_side_piece,
             app.top_left_corner, app.bottom_left_corner, app.top_right_corner, app.bottom_right_corner }) {
        EXPECT_EQ(piece->width, f);
        EXPECT_EQ(piece->height, f);
    }
}

TEST_F(FacePipeline, FlapsAreCutFromTheTopFaceWithABlackEdge)
{
    // Quality 3 gives p = 127, so the top face is 254 square. Each flap has one extra column, and
    // some have one extra row, for its black edge: 255 = 2p + 1 and 128 = p + 1.
    rebuild_at(3);
    const int p = app.p;
    ASSERT_EQ(p, 127);
    const Quadrants top = face_colours(5);
    const BgrColor black { 0, 0, 0 };
    struct FlapCase {
        const char* name;
        const DibImage* flap;
        int width, height;
        BgrColor top_left_sample, bottom_right_sample;
        bool black_last_row;
    };
    // Quarters are indexed 0 top-left, 1 top-right, 2 bottom-left, 3 bottom-right. For example,
    // the left flap is the right half, so its samples are top[1] and top[3].
    const FlapCase cases[] = {
        { "bottom_flap: upper half and the row below", app.bottom_flap, 255, 128, top[0], top[1], false },
        { "top_flap: lower half", app.top_flap, 255, 128, top[2], top[3], true },
        { "right_flap: whole face", app.right_flap, 255, 255, top[0], top[3], true },
        { "left_flap: right half", app.left_flap, 128, 255, top[1], top[3], true },
    };
    for (const FlapCase& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(c.flap, nullptr);
        ASSERT_EQ(c.flap->width, c.width);
        ASSERT_EQ(c.flap->height, c.height);
        // The samples sit p/4 = 31 pixels inside the flap's top-left corner. The second sample is
        // another 2 pixels in from the bottom-right, so it misses the black edge: for the bottom
        // flap it is at (222, 95).
        EXPECT_EQ(pixel_at(c.flap, p / 4, p / 4), c.top_left_sample);
        EXPECT_EQ(pixel_at(c.flap, c.width - 2 - p / 4, c.height - 2 - p / 4), c.bottom_right_sample);
        // The extra last column is black on every row of every flap.
        for (int y = 0; y < c.height; ++y)
            ASSERT_EQ(pixel_at(c.flap, c.width - 1, y), black) << "y " << y;
        // The last pixel of the row is left out because it belongs to the black column already
        // checked. The bottom flap's last row is the face's row p, so it is not black.
        for (int x = 0; x + 1 < c.width; ++x) {
            const BgrColor last = pixel_at(c.flap, x, c.height - 1);
            ASSERT_EQ(last == black, c.black_last_row) << "x " << x;
        }
    }
    // The bottom flap's last row is the top face's row p, from its lower half.
    EXPECT_EQ(pixel_at(app.bottom_flap, p / 2, p), top[2]);
}

TEST_F(FacePipeline, LockTakesEveryPieceFromTheFront)
{
    // Under the lock only the front is read. Faces 1 to 5 point at a file that doesn't exist, to
    // show that a missing file there makes no difference.
    setCheckedState(cube_controls.lock_box, 1);
    for (int k = 1; k < 6; ++k)
        setText(cube_controls.select_buttons[k], (folder / "missing.bmp").string());
    setCheckedState(std::vector<ControlId>(cube_controls.colorize_scheme_boxes.begin(), cube_controls.colorize_scheme_boxes.end()), 1);
    // Only the front's own boxes count under the lock.
    setCheckedState(cube_controls.flip_horizontal_boxes[1], 1);

    rebuild_at(1);
    // The lock clears every scheme box during the rebuild.
    for (ControlId box : cube_controls.colorize_scheme_boxes)
        EXPECT_EQ(isChecked(box), 0);
    // Every piece, corners and flaps included, comes from the front with the same turns as in the
    // unlocked case. The top-left corner is a plain copy, and the right flap's first f by f pixels
    // are the front itself.
    const int f = 2 * app.p;
    const Quadrants front = face_colours(0);
    EXPECT_EQ(quadrants_of(app.front_piece, f), front);
    EXPECT_EQ(quadrants_of(app.center_piece, f), front);
    EXPECT_EQ(quadrants_of(app.rear_piece, f), turned_half(front));
    EXPECT_EQ(quadrants_of(app.left_side_piece, f), turned_counter_clockwise(front));
    EXPECT_EQ(quadrants_of(app.right_side_piece, f), turned_clockwise(front));
    EXPECT_EQ(quadrants_of(app.bottom_right_corner, f), turned_half(front));
    EXPECT_EQ(quadrants_of(app.right_flap, f), front);
    // No source picture is kept once the pieces exist.
    for (DibImage* source : { app.front_image, app.rear_image, app.left_image, app.right_image, app.center_image, app.top_image })
        EXPECT_EQ(source, nullptr);
    EXPECT_EQ(app.changed, 0);

    // Only the front's own flip reaches the pieces. changed is set again because the first rebuild
    // left it at 0.
    setCheckedState(cube_controls.flip_vertical_boxes[0], 1);
    app.changed = 1;
    rebuild_at(1);
    // The rear is the flipped front given a half turn, and the top-left corner is the flipped
    // front copied.
    EXPECT_EQ(quadrants_of(app.rear_piece, f), turned_half(flipped(front)));
    EXPECT_EQ(quadrants_of(app.top_left_corner, f), flipped(front));
}

TEST_F(FacePipeline, FlipAndMirrorApplyToTheirOwnFaceOnly)
{
    // The rear (face 1) is flipped vertically and the left face (face 2) is mirrored.
    setCheckedState(cube_controls.flip_vertical_boxes[1], 1);
    setCheckedState(cube_controls.flip_horizontal_boxes[2], 1);
    rebuild_at(1);
    const int f = 2 * app.p;
    // The flipped rear turned a half turn is the rear mirrored.
    EXPECT_EQ(quadrants_of(app.rear_piece, f), mirrored(face_colours(1)));
    // The top-left corner is a plain copy of the left face, so it shows that face's mirror image
    // unturned.
    EXPECT_EQ(quadrants_of(app.top_left_corner, f), mirrored(face_colours(2)));
    // The faces without checked boxes come out unchanged.
    EXPECT_EQ(quadrants_of(app.front_piece, f), face_colours(0));
    EXPECT_EQ(quadrants_of(app.top_right_corner, f), face_colours(3));
}

// Takes an owning copy, so the pixels survive the next rebuild, which replaces the pieces in app.
Image copy_of(const DibImage* image) { return Image(cloneDibImage(image)); }

TEST_F(FacePipeline, ColorizeToBackgroundTintsWithTheCurrentBackground)
{
    rebuild_at(1);
    const int f = 2 * app.p;
    // Untinted copies are taken first, to tint by hand for comparison.
    const Image plain_front = copy_of(app.front_piece);
    const Image plain_right = copy_of(app.right_side_piece);
    const Image plain_center = copy_of(app.center_piece);

    // Only faces 0 (front) and 3 (right) are tinted with the background.
    setCheckedState(cube_controls.colorize_background_boxes[0], 1);
    setCheckedState(cube_controls.colorize_background_boxes[3], 1);
    rebuild_at(1);
    Image expected = copy_of(plain_front.get());
    // The default background tints with grey 140. This is the same grey the template is filled
    // with.
    tintDibImage(expected.get(), { 140, 140, 140 });
    EXPECT_TRUE(same_pixels(app.front_piece, expected.get(), f, f));

    // makeColorValue takes red, green, blue, while BgrColor lists blue first. So (200, 30, 10)
    // becomes {10, 30, 200}.
    app.bg_color = makeColorValue(200, 30, 10);
    rebuild_at(1);
    expected = copy_of(plain_front.get());
    tintDibImage(expected.get(), { 10, 30, 200 });
    EXPECT_TRUE(same_pixels(app.front_piece, expected.get(), f, f));
    // The right face is tinted before it is turned into the right side piece. The result still
    // equals the turned piece tinted afterwards.
    expected = copy_of(plain_right.get());
    tintDibImage(expected.get(), { 10, 30, 200 });
    EXPECT_TRUE(same_pixels(app.right_side_piece, expected.get(), f, f));
    // The center's box is off, so it stays as it was.
    EXPECT_TRUE(same_pixels(app.center_piece, plain_center.get(), f, f));
}

TEST_F(FacePipeline, VextoraColorizeUsesEachFacesOwnColour)
{
    rebuild_at(1);
    const int f = 2 * app.p;
    struct TintCase {
        int face;
        // A pointer to member lets one loop read a different app slot for each face.
        DibImage* AppState::*piece;
        BgrColor colour;
    };
    // The fixed colours match the table in pieces_step_by_step. The top face is checked through
    // the right flap, whose first f by f pixels are the whole top face; same_pixels leaves out the
    // flap's black column.
    const TintCase cases[] = {
        { 0, &AppState::front_piece, { 57, 203, 223 } },
        { 1, &AppState::rear_piece, { 57, 246, 35 } },
        { 2, &AppState::left_side_piece, { 200, 0, 0 } },
        { 3, &AppState::right_side_piece, { 0, 0, 200 } },
        { 4, &AppState::center_piece, { 57, 120, 220 } },
        { 5, &AppState::right_flap, { 126, 46, 234 } },
    };
    // The copies are taken before the boxes change, because the next rebuild replaces these
    // pieces.
    std::vector<Image> plain;
    for (const TintCase& c : cases)
        plain.push_back(copy_of(app.*c.piece));

    setCheckedState(std::vector<ControlId>(cube_controls.colorize_scheme_boxes.begin(), cube_controls.colorize_scheme_boxes.end()), 1);
    rebuild_at(1);
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].face);
        // Each plain copy is tinted in place and then compared with the piece the rebuild made.
        tintDibImage(plain[i].get(), cases[i].colour);
        EXPECT_TRUE(same_pixels(app.*cases[i].piece, plain[i].get(), f, f));
    }
}

TEST_F(FacePipeline, SplitCornersFillTheHalvesNextToTheSides)
{
    // With split corners on, the half of each corner next to a side is overdrawn with that side
    // piece.
    setCheckedState(cube_controls.split_corners_box, 1);
    rebuild_at(1);
    const int f = 2 * app.p;
    const Quadrants left = face_colours(2), right = face_colours(3);
    const Quadrants left_side = turned_counter_clockwise(left), right_side = turned_clockwise(right);
    struct CornerCase {
        const char* name;
        Quadrants got, expected;
    };
    // Quarters 0 and 3 of the top-left corner straddle its diagonal, and so do 1 and 2 of the
    // bottom-left corner. Only the quarters that lie wholly in one half are checked.
    const Quadrants tl = quadrants_of(app.top_left_corner, f), bl = quadrants_of(app.bottom_left_corner, f),
                    br = quadrants_of(app.bottom_right_corner, f), tr = quadrants_of(app.top_right_corner, f);
    // Quarters wholly on one side of the diagonal: the mapped half shows the
    // side piece, the other half the corner's own face.
    EXPECT_EQ(tl[2], left_side[2]);
    EXPECT_EQ(tl[1], left[1]);
    // The bottom-left triangle (0,d), (d,0), (0,0) is the upper-left half, so quarter 0 shows the
    // left side and quarter 3 shows the half-turned left face.
    EXPECT_EQ(bl[0], left_side[0]);
    EXPECT_EQ(bl[3], turned_half(left)[3]);
    // On the right the halves are mirrored. The lower-left triangle of the bottom-right corner and
    // the upper-right one of the top-right corner take the right side piece.
    EXPECT_EQ(br[1], right_side[1]);
    EXPECT_EQ(br[2], turned_half(right)[2]);
    EXPECT_EQ(tr[3], right_side[3]);
    EXPECT_EQ(tr[0], right[0]);
}

// A face-sized picture in which every pixel differs from its neighbours, so
// that a piece one pixel off, or tinted in another order, shows.
Image noise_image(int side, uint32_t seed)
{
    // Each byte of a row, three per pixel, is the top byte of a 32-bit linear congruential step
    // that wraps modulo 2^32. Different seeds give different faces.
    Image image(allocDibImage(side, side));
    uint32_t state = seed;
    for (int y = 0; y < side; ++y) {
        uint8_t* pixel = dibRow(*image, y);
        for (int x = 0; x < side * 3; ++x) {
            state = state * 1664525u + 1013904223u;
            pixel[x] = uint8_t(state >> 24);
        }
    }
    return image;
}

// The four per-face boxes. Aggregate initialisation follows this order, so { false, true } means
// mirror only.
struct FaceOptions {
    bool flip_vertical = false;
    bool flip_horizontal = false;
    bool to_background = false;
    bool scheme = false;
};

struct StepCase {
    const char* name;
    bool locked;
    bool split_corners;
    std::array<FaceOptions, 6> faces;
};

// The thirteen pieces made from the face pictures by the imaging kit's
// operations, one step at a time.
struct Pieces {
    Image front, center, rear, left_side, right_side, top_left, bottom_left, top_right, bottom_right;
    Image bottom_flap, top_flap, right_flap, left_flap;
};

// Builds the pieces the way the rebuild is expected to. Each face is stretched to q by q, then
// flipped, mirrored and tinted with the background, and then with the scheme colour. Under the
// lock only the front is loaded and used for every piece. The pieces are then copied, turned and
// cropped, and if split is set the corners are overdrawn.
Pieces pieces_step_by_step(const StepCase& c, const std::array<std::string, 6>& paths, int p, BgrColor background)
{
    const int q = 2 * p;
    const BgrColor fixed[6] = { { 57, 203, 223 }, { 57, 246, 35 }, { 200, 0, 0 }, { 0, 0, 200 }, { 57, 120, 220 }, { 126, 46, 234 } };
    std::array<Image, 6> faces;
    for (int k = 0; k < (c.locked ? 1 : 6); ++k) {
        // The faces are written at 100 by 100, which is q at quality 1, so this stretch keeps
        // their size.
        faces[k].reset(stretchDibImage(loadImageFile(paths[k]), q, q, 1));
        DibImage* face = faces[k].get();
        const FaceOptions& o = c.faces[k];
        if (o.flip_vertical)
            flipDibRows(face);
        if (o.flip_horizontal)
            mirrorDibImage(face);
        if (o.to_background)
            tintDibImage(face, background);
        // The scheme tint is skipped under the lock, matching the rebuild clearing those boxes.
        if (o.scheme && !c.locked)
            tintDibImage(face, fixed[k]);
    }
    // Under the lock every k maps to the front.
    auto face = [&](int k) { return faces[c.locked ? 0 : k].get(); };
    Pieces made;
    made.front.reset(cloneDibImage(face(0)));
    made.center.reset(cloneDibImage(face(4)));
    made.rear.reset(rotateDibQuarter(face(1), 180));
    made.left_side.reset(rotateDibQuarter(face(2), 270));
    made.right_side.reset(rotateDibQuarter(face(3), 90));
    made.top_left.reset(cloneDibImage(face(2)));
    made.bottom_left.reset(rotateDibQuarter(face(2), 180));
    made.top_right.reset(cloneDibImage(face(3)));
    made.bottom_right.reset(rotateDibQuarter(face(3), 180));
    // The arguments are two corners, not a size. (0, p, q, q) is the lower half and (p, 0, q, q)
    // is the right half.
    made.bottom_flap.reset(cropDibImage(face(5), 0, 0, q, p));
    made.top_flap.reset(cropDibImage(face(5), 0, p, q, q));
    made.right_flap.reset(cropDibImage(face(5), 0, 0, q, q));
    made.left_flap.reset(cropDibImage(face(5), p, 0, q, q));
    if (c.split_corners) {
        const double d = q;
        // Each polygon repeats its first point to close. The same points serve as source and
        // destination, so the side's triangle lands where it lies in the side piece.
        const PointPairs top_left { { 0, 0 }, { 0, d }, { d, d }, { 0, 0 } };
        const PointPairs bottom_left { { 0, d }, { d, 0 }, { 0, 0 }, { 0, d } };
        const PointPairs bottom_right { { 0, 0 }, { d, d }, { d, 0 }, { 0, 0 } };
        const PointPairs top_right { { d, 0 }, { d, d }, { 0, d }, { d, 0 } };
        mapTexturedPolygon(made.top_left.get(), made.left_side.get(), top_left, top_left);
        mapTexturedPolygon(made.bottom_left.get(), made.left_side.get(), bottom_left, bottom_left);
        mapTexturedPolygon(made.bottom_right.get(), made.right_side.get(), bottom_right, bottom_right);
        mapTexturedPolygon(made.top_right.get(), made.right_side.get(), top_right, top_right);
    }
    return made;
}

TEST_F(FacePipeline, PiecesEqualTheKitsOperationsStepByStep)
{
    const FaceOptions none, mirror { false, true }, both_flips { true, true }, both_tints { false, false, true, true },
        all { true, true, true, true };
    // The second case gives the front a scheme tint, which the reference drops under the lock. The
    // third case checks every box except the front's, and none of them may show.
    const StepCase cases[] = {
        { "each face its own options, both tints on two", false, true,
            { { { true, false, true, true }, mirror, { true, true, true, false }, { true, false, false, true }, both_tints, both_flips } } },
        { "locked: the front's options reach all thirteen pieces", true, false,
            { { { false, true, true, true }, all, all, all, all, all } } },
        { "locked: the other faces' boxes are ignored", true, true, { { none, all, all, all, all, all } } },
    };
    std::array<std::string, 6> paths;
    // Noise makes a piece that is one pixel off, or turned the wrong way, differ from the
    // reference.
    for (int k = 0; k < 6; ++k)
        paths[k] = write_picture("face" + std::to_string(k) + ".bmp", noise_image(100, 7 + 31 * uint32_t(k)));
    const BgrColor background { 30, 90, 200 };

    for (const StepCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Set each time, so every case starts from the same background colour in the order
        // makeColorValue takes.
        app.bg_color = makeColorValue(background.r, background.g, background.b);
        setCheckedState(cube_controls.lock_box, c.locked);
        setCheckedState(cube_controls.split_corners_box, c.split_corners);
        for (int k = 0; k < 6; ++k) {
            setText(cube_controls.select_buttons[k], paths[k]);
            setCheckedState(cube_controls.flip_vertical_boxes[k], c.faces[k].flip_vertical);
            setCheckedState(cube_controls.flip_horizontal_boxes[k], c.faces[k].flip_horizontal);
            setCheckedState(cube_controls.colorize_background_boxes[k], c.faces[k].to_background);
            setCheckedState(cube_controls.colorize_scheme_boxes[k], c.faces[k].scheme);
        }
        choose_quality(1);
        rebuild_images();
        // At quality 1, q = 2p = 100 matches the noise pictures' side.
        ASSERT_EQ(app.p, 50);

        const Pieces expected = pieces_step_by_step(c, paths, app.p, background);
        // The pairs hold references to the owning Images, so nothing is copied.
        const std::pair<const DibImage*, const Image&> pieces[] = {
            { app.front_piece, expected.front }, { app.center_piece, expected.center }, { app.rear_piece, expected.rear },
            { app.left_side_piece, expected.left_side }, { app.right_side_piece, expected.right_side },
            { app.top_left_corner, expected.top_left }, { app.bottom_left_corner, expected.bottom_left },
            { app.top_right_corner, expected.top_right }, { app.bottom_right_corner, expected.bottom_right },
            { app.bottom_flap, expected.bottom_flap }, { app.top_flap, expected.top_flap },
            { app.right_flap, expected.right_flap }, { app.left_flap, expected.left_flap },
        };
        for (size_t i = 0; i < std::size(pieces); ++i)
            EXPECT_TRUE(same_image(pieces[i].first, pieces[i].second.get())) << "piece " << i;
    }
}

struct PointCase {
    int radio;
    int octagon_low, octagon_high, guide_low, guide_high;
};

TEST(PointLists, FollowThePatternAtEveryQuality)
{
    const PointCase cases[] = {
        { 1, 100, 299, 14, 385 }, { 2, 160, 479, 22, 617 }, { 3, 255, 760, 35, 980 },
        { 4, 311, 928, 43, 1196 }, { 5, 422, 1257, 59, 1620 }, { 6, 502, 1497, 70, 1929 },
        { 7, 643, 1916, 90, 2469 }, { 8, 810, 2413, 114, 3109 }, { 9, 1256, 3743, 177, 4822 },
    };
    for (const PointCase& c : cases) {
        // e is twice the template size and equals 8p, the side of the net. At quality 3 it is
        // 1016.
        const int size = quality_choices[c.radio - 1].template_size;
        const int e = 2 * size;
        const int L = c.octagon_low, H = c.octagon_high;
        SCOPED_TRACE(size);
        // Eight corners given as x, y pairs. Each low value plus its high value is e - 1, so the
        // octagon is symmetric about the template's middle. At quality 1, 100 + 299 = 399.
        EXPECT_EQ(octagon_points_for(size), (PointList { e, H, H, e, L, e, 0, H, 0, L, L, 0, H, 0, e, L }));
        const int l = c.guide_low, h = c.guide_high;
        // A square with corners l and h, also symmetric: 14 + 385 = 399 at quality 1.
        EXPECT_EQ(guide_points_for(size), (PointList { h, h, l, h, l, l, h, l }));
    }
}

TEST_F(FacePipeline, LeavesPointListsAndNoSourcesAfterARebuild)
{
    // Stale values are put in first, to show the rebuild replaces the list rather than appending
    // to it.
    app.octogon_points = { 1, 2, 3 };
    rebuild_at(3);
    EXPECT_EQ(app.octogon_points, (PointList { 1016, 760, 760, 1016, 255, 1016, 0, 760, 0, 255, 255, 0, 760, 0, 1016, 255 }));
    EXPECT_EQ(app.guide_points, (PointList { 980, 980, 35, 980, 35, 35, 980, 35 }));
    for (DibImage* source : { app.front_image, app.rear_image, app.left_image, app.right_image, app.center_image, app.top_image })
        EXPECT_EQ(source, nullptr);
    EXPECT_EQ(app.changed, 0);
    EXPECT_EQ(currentCursor(cube_controls.wndmain), 0);
    // The fill reached the whole template before the pieces were made.
    EXPECT_EQ(pixel_at(app.template_image, 0, 0), (BgrColor { 140, 140, 140 }));
    // (1016, 1016) is the far corner, so the template is 8p + 1 pixels square.
    EXPECT_EQ(pixel_at(app.template_image, 1016, 1016), (BgrColor { 140, 140, 140 }));
}

TEST_F(FacePipeline, AFaceThatCantBeDecodedIsLeftInTheBackgroundColour)
{
    // The rear gets bytes that are not a picture, and the top face gets a file that doesn't exist.
    setText(cube_controls.select_buttons[1], write_bytes("rear.bmp", "BM not a picture"));
    setText(cube_controls.select_buttons[5], (folder / "no such file.png").string());
    app.bg_color = makeColorValue(12, 34, 56);
    // nullopt means the program did not end, unlike a failing front. No message is shown either.
    EXPECT_EQ(headless::runProgram([this] { rebuild_at(1); }), std::nullopt);
    EXPECT_TRUE(headless::recording().messageBoxes.empty());
    // makeColorValue(12, 34, 56) read back in blue-first order.
    const BgrColor background { 56, 34, 12 };
    const int f = 2 * app.p;
    EXPECT_EQ(quadrants_of(app.rear_piece, f), (Quadrants { background, background, background, background }));
    EXPECT_EQ(quadrants_of(app.right_flap, f), (Quadrants { background, background, background, background }));
    // The flap's extra column at x = f stays black even with no top face to fill it.
    EXPECT_EQ(pixel_at(app.right_flap, f, 0), (BgrColor { 0, 0, 0 }));
    EXPECT_EQ(quadrants_of(app.front_piece, f), face_colours(0));
    EXPECT_EQ(app.changed, 0);
}

TEST_F(FacePipeline, AFrontThatCantBeDecodedEndsTheProgramAfterTheMessage)
{
    struct FrontCase {
        const char* name;
        std::string caption;
    };
    const FrontCase cases[] = {
        { "not a picture", write_bytes("front.jpg", std::string("\xFF\xD8\xFF\xE0 broken", 12)) },
        { "a cancelled dialog's empty caption", "" },
    };
    for (const FrontCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A rebuild first, so the failing one has images to release.
        rebuild_at(1);
        setText(cube_controls.select_buttons[0], c.caption);
        const size_t boxes_before = headless::recording().messageBoxes.size();
        // The callback runs while the message box is up, before it is answered.
        headless::answerMessageBox(1, [] {
            // The images go only once the message is closed.
            EXPECT_NE(app.template_image, nullptr);
            // A rebuild asked for meanwhile (by a Paint that the box lets
            // through) starts none: no second message.
            EXPECT_TRUE(rebuild_running());
            rebuild_images();
            EXPECT_NE(app.template_image, nullptr);
        });
        // 0 is the exit code of a program that ended after the message.
        EXPECT_EQ(headless::runProgram([] { rebuild_images(); }), std::optional<int>(0));
        EXPECT_FALSE(rebuild_running());
        ASSERT_EQ(headless::recording().messageBoxes.size(), boxes_before + 1);
        const headless::MessageBoxRecord& box = headless::recording().messageBoxes.back();
        EXPECT_EQ(box.text, "Can't load selected image");
        EXPECT_EQ(box.title, "Error");
        EXPECT_EQ(box.style, 16);
        // Both the template surface and the image slots are emptied once the message closes.
        EXPECT_EQ(app.template_surface, kNoControl);
        for (DibImage* slot : { app.front_image, app.template_image, app.front_piece, app.center_piece, app.left_side_piece,
                 app.top_left_corner, app.bottom_right_corner })
            EXPECT_EQ(slot, nullptr);
        // The front is restored so the next case starts from a working rebuild.
        setText(cube_controls.select_buttons[0], face_paths[0]);
    }
}

TEST_F(FacePipeline, HundredRebuildsReleaseEveryImageOnce)
{
    // Called before counting so the baseline leaves out whatever it holds. It is called again
    // before the final count.
    forget_kept_faces();
    const long images_before = liveDibImageCount();
    for (int i = 0; i < 100; ++i) {
        // The lock is on every third pass, split on every other pass, one face's vertical flip is
        // toggled, and the quality cycles through 1 to 4.
        setCheckedState(cube_controls.lock_box, i % 3 == 0);
        setCheckedState(cube_controls.split_corners_box, i % 2);
        setCheckedState(cube_controls.flip_vertical_boxes[i % 6], i % 4 < 2);
        rebuild_at(1 + i % 4);
    }
    // The last pass is i = 99, which chose radio 4, so index 3.
    EXPECT_EQ(app.template_size, quality_choices[(99 % 4)].template_size);
    // A leak counts above, a second release of an image below.
    release_images();
    forget_kept_faces();
    EXPECT_EQ(liveDibImageCount(), images_before);
}

} // namespace
} // namespace vextora::testing
