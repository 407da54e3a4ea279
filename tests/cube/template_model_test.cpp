/*
 * Checks the cube program's template model: how init_template sizes the template and the blank
 * pieces from the checked quality radio, how the drawing surface paints straight onto the
 * template's pixels, and how release_images empties the image slots. A second init_template is
 * preceded by release_images so the earlier images are freed first. liveDibImageCount shows that
 * images shared by several slots are freed once.
 */
#include "cube_fixture.h"

#include "imaging/dib_image_test_hooks.h"

#include <cstring>

namespace vextora::testing {
namespace {

using TemplateModel = CubeTest;

// Every byte counts, row padding included, so only a fully zeroed image passes.
bool all_black(const DibImage* image)
{
    for (size_t i = 0; i < image->bytesTotal; ++i) {
        if (image->bits[i] != 0)
            return false;
    }
    return true;
}

// radio is the quality radio checked; template_size and p are what init_template must set, with
// template_size = 4 * p in both cases.
struct QualityCase {
    int radio;
    int template_size;
    int p;
};

TEST_F(TemplateModel, MakesTheTemplateAndBlanksAtTheCheckedQuality)
{
    // 508 = 4 * 127 at radio 3, 1280 = 4 * 320 at radio 7.
    for (const QualityCase& c : { QualityCase { 3, 508, 127 }, QualityCase { 7, 1280, 320 } }) {
        SCOPED_TRACE(c.radio);
        choose_quality(c.radio);
        release_images();
        init_template();
        EXPECT_EQ(app.template_size, c.template_size);
        EXPECT_EQ(app.p, c.p);
        ASSERT_NE(app.template_image, nullptr);
        EXPECT_EQ(app.template_image->width, 8 * c.p + 1);
        EXPECT_EQ(app.template_image->height, 8 * c.p + 1);
        EXPECT_TRUE(all_black(app.template_image));
        // Eight blanks, each a black 2p square.
        for (DibImage* blank : { app.left_side_piece, app.top_left_corner, app.bottom_left_corner, app.right_side_piece,
                 app.top_right_corner, app.bottom_right_corner, app.center_piece, app.front_piece }) {
            ASSERT_NE(blank, nullptr);
            EXPECT_EQ(blank->width, 2 * c.p);
            EXPECT_EQ(blank->height, 2 * c.p);
            EXPECT_TRUE(all_black(blank));
        }
        // The rear piece and the four flaps stay empty after init_template.
        for (DibImage* later : { app.rear_piece, app.top_flap, app.bottom_flap, app.left_flap, app.right_flap })
            EXPECT_EQ(later, nullptr);
        // The main window shows the wait cursor once init_template has run.
        EXPECT_EQ(currentCursor(cube_controls.wndmain), kWaitCursor);
    }
}

TEST_F(TemplateModel, SurfaceDrawsOnTheTemplatesOwnPixels)
{
    choose_quality(1);
    init_template();
    ASSERT_NE(app.template_surface, kNoControl);
    // (10, 20, 30) given as red, green, blue is stored as blue 30, green 20, red 10.
    setBackColor(app.template_surface, makeColorValue(10, 20, 30));
    EXPECT_EQ(pixel_at(app.template_image, 0, 0), (BgrColor { 30, 20, 10 }));
    // A far pixel as well as the origin, so the fill reaches beyond one corner.
    EXPECT_EQ(pixel_at(app.template_image, 400, 400), (BgrColor { 30, 20, 10 }));
}

TEST_F(TemplateModel, EarlierRadioWinsAndNoRadioKeepsTheSize)
{
    // Radios 2 and 5 both checked: the earlier, radio 2, gives 320.
    setCheckedState(cube_controls.quality_radios[1], 1);
    setCheckedState(cube_controls.quality_radios[4], 1);
    init_template();
    EXPECT_EQ(app.template_size, 320);

    release_images();
    // No radio is number 0, so this only unchecks all nine.
    choose_quality(0);
    for (ControlId radio : cube_controls.quality_radios)
        ASSERT_EQ(isChecked(radio), 0);
    // With no radio checked the size from the earlier init stays across release_images: p = 80,
    // template 8 * 80 + 1 = 641, blanks 2 * 80 = 160.
    init_template();
    EXPECT_EQ(app.template_size, 320);
    EXPECT_EQ(app.p, 80);
    EXPECT_EQ(app.template_image->width, 641);
    EXPECT_EQ(app.front_piece->width, 160);
}

TEST_F(TemplateModel, ReleaseEmptiesEverySlotAndTheSurfaceAndFreesSharedImagesOnce)
{
    choose_quality(1);
    // Counted before init_template so the template and blanks must be freed too.
    const long images_before = liveDibImageCount();
    init_template();
    const ControlId surface = app.template_surface;
    // One image in several slots, as the lock leaves the faces: released once.
    app.front_image = allocDibImage(5, 4);
    app.rear_image = app.top_image = app.right_image = app.front_image;
    // Three flap slots share one 3 x 3 image the same way.
    app.top_flap = allocDibImage(3, 3);
    app.left_flap = app.right_flap = app.top_flap;

    release_images();
    // Back to the earlier count: each image freed once, none left live.
    EXPECT_EQ(liveDibImageCount(), images_before);
    EXPECT_EQ(app.template_surface, kNoControl);
    EXPECT_FALSE(controlView(surface).has_value());
    for (DibImage* slot : { app.front_image, app.rear_image, app.left_image, app.right_image, app.center_image,
             app.top_image, app.template_image, app.front_piece, app.center_piece, app.top_left_corner,
             app.top_right_corner, app.left_side_piece, app.right_side_piece, app.bottom_left_corner,
             app.bottom_right_corner, app.rear_piece, app.top_flap, app.bottom_flap, app.left_flap, app.right_flap })
        EXPECT_EQ(slot, nullptr);
    // release_images leaves template_size as quality 1 set it.
    EXPECT_EQ(app.template_size, 200);

    // A second release on empty slots leaves them empty.
    release_images();
    EXPECT_EQ(app.template_surface, kNoControl);
    EXPECT_EQ(app.template_image, nullptr);
}

} // namespace
} // namespace vextora::testing
