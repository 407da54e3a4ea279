/*
 * Checks how compose_net lays the pieces onto the template and draws the guides, the white mask,
 * the octagon and the info texts over them. The fixture gives each face a 9x7 solid-colour picture
 * and chooses quality 1, so p is 50 and the net is 8p square. compose() unchecks the four drawing
 * boxes, checks the ones given, sets changed and composes. Setting changed makes compose_net start
 * over from the background, while calling compose_net alone draws over what is there.
 */
#include "cube_fixture.h"

#include "cube/net_composition.h"

namespace vextora::testing {
namespace {

// The colours are distinct, so a region's colour tells which face landed there.
constexpr BgrColor kFront { 10, 20, 230 }, kRear { 230, 20, 10 }, kLeft { 20, 200, 40 }, kRight { 200, 200, 30 },
    kCenter { 90, 30, 160 }, kTop { 160, 120, 60 };
// kGuide lists blue first, like every BgrColor here.
constexpr BgrColor kBackground { 140, 140, 140 }, kBlack { 0, 0, 0 }, kWhite { 255, 255, 255 }, kGuide { 255, 40, 40 };

class NetComposition : public CubeTest {
protected:
    void SetUp() override
    {
        CubeTest::SetUp();
        const BgrColor colours[6] = { kFront, kRear, kLeft, kRight, kCenter, kTop };
        for (int k = 0; k < 6; ++k)
            setText(cube_controls.select_buttons[k], write_picture("face" + std::to_string(k) + ".bmp", solid_image(9, 7, colours[k])));
        choose_quality(1);
    }

    BgrColor at(int x, int y) const { return pixel_at(app.template_image, x, y); }

    // Composes with exactly these boxes checked, after a rebuild.
    void compose(std::initializer_list<ControlId> boxes)
    {
        for (ControlId box : { cube_controls.draw_octogon_box, cube_controls.draw_guides_box, cube_controls.white_mask_box, cube_controls.print_info_box })
            setCheckedState(box, 0);
        for (ControlId box : boxes)
            setCheckedState(box, 1);
        // With changed set, compose_net rebuilds and starts from the background. It leaves changed
        // at 0.
        app.changed = 1;
        compose_net();
        p = app.p;
    }

    int p = 0;
};

TEST_F(NetComposition, PastesTheThirteenPiecesInPlace)
{
    compose({});
    ASSERT_EQ(p, 50);
    ASSERT_EQ(app.changed, 0);
    struct Region {
        const char* name;
        int x, y, width, height;
        BgrColor colour;
    };
    // The net is a cross in units of p. The flaps sit on the outer edges, and the right and bottom
    // flaps are one pixel wider for their black edge.
    const Region regions[] = {
        { "top flap", 3 * p, 0, 2 * p, p, kTop },
        { "front", 3 * p, p, 2 * p, 2 * p, kFront },
        { "top left corner", p, p, 2 * p, 2 * p, kLeft },
        { "top right corner", 5 * p, p, 2 * p, 2 * p, kRight },
        { "left flap", 0, 3 * p, p, 2 * p, kTop },
        { "left side", p, 3 * p, 2 * p, 2 * p, kLeft },
        { "center, its first column kept by the left side's empty extra column", 3 * p, 3 * p, 2 * p, 2 * p, kCenter },
        { "right side", 5 * p, 3 * p, 2 * p, 2 * p, kRight },
        { "right flap", 7 * p, 3 * p, p + 1, 2 * p, kTop },
        { "bottom left corner, (p, 5p) included", p, 5 * p, 2 * p, 2 * p, kLeft },
        { "rear", 3 * p, 5 * p, 2 * p, 2 * p, kRear },
        { "bottom right corner", 5 * p, 5 * p, 2 * p, 2 * p, kRight },
        { "bottom flap, its first row kept by the rear's empty extra row", 3 * p, 7 * p, 2 * p, p + 1, kTop },
        { "outside the net", 0, 0, p, p, kBackground },
        { "outside the net", 7 * p + 1, 7 * p + 1, p, p, kBackground },
    };
    // ASSERT stops a region at its first wrong pixel, so one misplaced piece reports once.
    for (const Region& r : regions) {
        SCOPED_TRACE(r.name);
        for (int y = r.y; y < r.y + r.height; ++y) {
            for (int x = r.x; x < r.x + r.width; ++x)
                ASSERT_EQ(at(x, y), r.colour) << "at " << x << ", " << y;
        }
    }
    // The flaps' black edges that no later paste covers.
    for (int i = 0; i < p; ++i) {
        // These are the top flap's black column at x = 5p and the left flap's black row at y = 5p.
        EXPECT_EQ(at(5 * p, i), kBlack);
        EXPECT_EQ(at(i, 5 * p), kBlack);
    }
    // These are the bottom flap's black column at x = 5p and the right flap's black row at y = 5p,
    // over the p + 1 pixels from 7p to 8p.
    for (int i = 7 * p; i <= 8 * p; ++i) {
        EXPECT_EQ(at(5 * p, i), kBlack);
        EXPECT_EQ(at(i, 5 * p), kBlack);
    }
}

TEST_F(NetComposition, GuideLinesStopOnePixelShort)
{
    compose({ cube_controls.draw_guides_box });
    // These are the guide square's low and high values from the point list: 14 and 385 at quality
    // 1.
    const int lo = app.guide_points[4], hi = app.guide_points[0];
    ASSERT_EQ(lo, 14);
    ASSERT_EQ(hi, 385);
    // Edges: three corners drawn, the bottom-right one untouched.
    EXPECT_EQ(at(0, 0), kGuide);
    EXPECT_EQ(at(8 * p, 0), kGuide);
    EXPECT_EQ(at(0, 8 * p), kGuide);
    EXPECT_EQ(at(8 * p - 1, 8 * p), kGuide);
    EXPECT_EQ(at(8 * p, 8 * p - 1), kGuide);
    EXPECT_EQ(at(8 * p, 8 * p), kBackground);
    // The second pass lies over the pieces, from lo up to hi - 1.
    EXPECT_EQ(at(4 * p, p), kGuide);
    EXPECT_EQ(at(3 * p, 4 * p), kGuide);
    EXPECT_EQ(at(hi - 1, 3 * p), kGuide);
    EXPECT_EQ(at(7 * p, hi - 1), kGuide);
    // The second pass starts at lo, so column lo - 1 is untouched.
    EXPECT_EQ(at(lo - 1, p), kBackground);
    EXPECT_EQ(at(lo + 1, p + 1), kBackground);
    // The first pass lies under the pieces: seen outside the net only.
    EXPECT_EQ(at(lo + 1, 6 * p), kGuide);
    EXPECT_EQ(at(2 * p, lo + 1), kGuide);
    EXPECT_EQ(at(2 * p, 6 * p), kLeft);
    EXPECT_EQ(at(6 * p, 2 * p), kRight);
    // The guide square's outline.
    EXPECT_EQ(at((lo + 3 * p) / 2, lo), kGuide);
    EXPECT_EQ(at(hi, (lo + 2 * p) / 2), kGuide);
}

TEST_F(NetComposition, WhiteMaskCoversTheHalvesNextToTheSidesAndTheSideStrips)
{
    compose({ cube_controls.white_mask_box });
    // Samples sit 5 pixels inside a corner's edges, well clear of its diagonal.
    const int d = 5;
    struct Sample {
        const char* name;
        int x, y;
        BgrColor colour;
    };
    const Sample samples[] = {
        { "top left, lower-left half", p + d, 3 * p - d, kWhite },
        { "top left, upper-right half", 3 * p - d, p + d, kLeft },
        { "bottom left, upper-left half", p + d, 5 * p + d, kWhite },
        { "bottom left, lower-right half", 3 * p - d, 7 * p - d, kLeft },
        { "top right, lower-right half", 7 * p - d, 3 * p - d, kWhite },
        { "top right, upper-left half", 5 * p + d, p + d, kRight },
        { "bottom right, upper-right half", 7 * p - d, 5 * p + d, kWhite },
        { "bottom right, lower-left half", 5 * p + d, 7 * p - d, kRight },
        { "left strip", p / 2, 4 * p, kWhite },
        { "left strip corner", 1, 3 * p + 1, kWhite },
        { "right strip", 7 * p + p / 2, 4 * p, kWhite },
        { "right strip corner", 8 * p - 1, 5 * p - 1, kWhite },
        { "front untouched", 4 * p, 2 * p, kFront },
        { "side untouched", 2 * p, 4 * p, kLeft },
    };
    for (const Sample& s : samples)
        EXPECT_EQ(at(s.x, s.y), s.colour) << s.name;

    // The side strips whole, their outline included, and nothing beside them.
    for (int y = 3 * p; y <= 5 * p; ++y) {
        for (int x = 0; x <= p; ++x) {
            ASSERT_EQ(at(x, y), kWhite) << "left strip " << x << ", " << y;
            ASSERT_EQ(at(7 * p + x, y), kWhite) << "right strip " << 7 * p + x << ", " << y;
        }
    }
    // One column inside the strips, the side pieces show, so the mask stops at x = p and at x =
    // 7p.
    for (int y = 3 * p + 1; y < 5 * p; ++y) {
        EXPECT_EQ(at(p + 1, y), kLeft) << y;
        EXPECT_EQ(at(7 * p - 1, y), kRight) << y;
    }
}

TEST_F(NetComposition, SecondGuidesLieOverTheWhiteMask)
{
    compose({ cube_controls.white_mask_box, cube_controls.draw_guides_box });
    // The lines x = p, x = 7p and y = 3p run along the mask's edges.
    EXPECT_EQ(at(p, 4 * p), kGuide);
    EXPECT_EQ(at(7 * p, 4 * p), kGuide);
    EXPECT_EQ(at(p / 2, 3 * p), kGuide);
    EXPECT_EQ(at(2 * p, 3 * p), kGuide);
    // A pixel inside the strip, off the guide lines, stays white.
    EXPECT_EQ(at(p / 2, 4 * p), kWhite);
}

TEST_F(NetComposition, OctagonShowsOnlyOutsideTheNet)
{
    // makeColorValue(0, 180, 90) read back blue first is {90, 180, 0}.
    app.octogon_color = makeColorValue(0, 180, 90);
    const BgrColor fill { 90, 180, 0 };
    compose({ cube_controls.draw_octogon_box });
    EXPECT_EQ(at(p / 2, 2 * p), fill);
    EXPECT_EQ(at(8 * p - p / 2, 6 * p), fill);
    EXPECT_EQ(at(4 * p, 4 * p), kCenter);
    // The octagon is filled before the pieces are pasted, so it shows only between them.
    EXPECT_EQ(at(4 * p, 2 * p), kFront);
    // The outline along the left edge, and the corners outside the octagon.
    EXPECT_EQ(at(0, 2 * p + p / 2), kBlack);
    EXPECT_EQ(at(2, 2), kBackground);
    EXPECT_EQ(at(8 * p - 2, 8 * p - 2), kBackground);
}

struct InfoCase {
    int radio;
    const char* face_size;
    int size_x, left_x, right_x, bottom_y;
};

TEST_F(NetComposition, InfoTextsAreTheToolkitsTextsDrawnLastAtTheirPlaces)
{
    // The face size text is 2p at the chosen quality: "100" at quality 1.
    const InfoCase cases[] = {
        { 1, "100", 360, 110, 260, 392 },
        { 3, "254", 914, 279, 660, 996 },
        { 8, "806", 2901, 886, 2095, 3163 },
    };
    for (const InfoCase& c : cases) {
        SCOPED_TRACE(c.face_size);
        choose_quality(c.radio);
        const std::initializer_list<ControlId> drawings { cube_controls.draw_octogon_box, cube_controls.draw_guides_box,
            cube_controls.white_mask_box };
        compose(drawings);
        // A copy with everything except the texts, to draw the expected texts onto.
        const Image without_texts(cloneDibImage(app.template_image));

        // The texts drawn by the toolkit over everything else, at their places.
        const Image expected(cloneDibImage(without_texts.get()));
        // A pixmap control over the copy's handle lets the toolkit draw onto the copy.
        const ControlId surface = subClassControl(ControlKind::Pixmap, 0, expected->handle);
        const std::pair<std::pair<int, int>, std::string> texts[] = {
            { { 5, 5 }, "Vextora! 2.10.04.13c" }, { { c.size_x, 5 }, c.face_size },
            { { c.left_x, 10 }, "*TL*" }, { { c.left_x, c.bottom_y }, "*BL*" },
            { { c.right_x, 10 }, "*TR*" }, { { c.right_x, c.bottom_y }, "*BR*" },
        };
        for (const auto& [at, text] : texts) {
            setPenPos(surface, at.first, at.second);
            drawTextAtPen(surface, text);
        }
        destroy(surface);
        // Guards against a vacuous pass if drawing the texts changed nothing.
        ASSERT_FALSE(same_image(expected.get(), without_texts.get())) << "no text drawn at all";

        compose({ cube_controls.draw_octogon_box, cube_controls.draw_guides_box, cube_controls.white_mask_box,
            cube_controls.print_info_box });
        EXPECT_TRUE(same_image(app.template_image, expected.get()));
    }
}

TEST_F(NetComposition, WithoutRebuildDrawsOverThePreviousComposition)
{
    compose({ cube_controls.draw_guides_box, cube_controls.draw_octogon_box });
    ASSERT_EQ(at(2, 0), kGuide);
    // No rebuild this time: the guides stay from the last compose, and the octagon is filled again
    // in the new colour.
    setCheckedState(cube_controls.draw_guides_box, 0);
    app.octogon_color = makeColorValue(255, 0, 0);
    compose_net();
    EXPECT_EQ(at(2, 0), kGuide);
    // (255, 0, 0) read back blue first.
    EXPECT_EQ(at(p / 2, 2 * p), (BgrColor { 0, 0, 255 }));
    // Only a rebuild starts from the background again.
    compose({});
    EXPECT_EQ(at(2, 0), kBackground);
    EXPECT_EQ(at(p / 2, 2 * p), kBackground);
}

TEST_F(NetComposition, AMissingPieceIsLeftOut)
{
    compose({});
    // The front and the top flap are emptied without a rebuild.
    fill_slot(app.front_piece, nullptr);
    fill_slot(app.top_flap, nullptr);
    setBackColor(app.template_surface, makeColorValue(1, 2, 3));
    compose_net();
    // Where the missing pieces would go, the surface's back colour shows, while the center is
    // still pasted.
    EXPECT_EQ(at(4 * p, 2 * p), (BgrColor { 3, 2, 1 }));
    EXPECT_EQ(at(4 * p, p / 2), (BgrColor { 3, 2, 1 }));
    EXPECT_EQ(at(4 * p, 4 * p), kCenter);
}

} // namespace
} // namespace vextora::testing
