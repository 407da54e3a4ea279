// Faces taken from the rebuild before: a rebuild whose pictures and face
// size haven't changed decodes nothing and gives what a fresh decode gives;
// a picture rewritten in place or a new face size is decoded again.
#include "cube_fixture.h"

#include "cube/face_cache.h"
#include "imaging/decoder_test_hooks.h"
#include "imaging/dib_image_test_hooks.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cstring>

namespace vextora::testing {
namespace {

Quadrants colours_of(int k, int shade = 0)
{
    Quadrants q;
    for (int i = 0; i < 4; ++i)
        q[i] = { uint8_t(30 + 45 * i), uint8_t(25 + 37 * k), uint8_t(200 - 40 * i - shade) };
    return q;
}

std::vector<Image> copies_of_the_pieces()
{
    std::vector<Image> pieces;
    for (DibImage* piece : { app.front_piece, app.rear_piece, app.left_side_piece, app.right_side_piece, app.center_piece,
             app.top_left_corner, app.bottom_right_corner, app.right_flap })
        pieces.push_back(Image(cloneDibImage(piece)));
    return pieces;
}

bool same_bytes(const std::vector<Image>& a, const std::vector<Image>& b)
{
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i]->bytesTotal != b[i]->bytesTotal || std::memcmp(a[i]->bits, b[i]->bits, a[i]->bytesTotal) != 0)
            return false;
    }
    return true;
}

class FaceCache : public CubeTest {
protected:
    void SetUp() override
    {
        CubeTest::SetUp();
        forget_kept_faces();
        for (int k = 0; k < 6; ++k) {
            paths[k] = write_picture("face" + std::to_string(k) + ".bmp", quadrant_image(61 + k, 47, colours_of(k)));
            setText(cube_controls.select_buttons[k], paths[k]);
        }
        choose_quality(1);
    }

    size_t decoders_for_a_rebuild()
    {
        const size_t before = decodersStarted();
        app.changed = 1;
        rebuild_images();
        return decodersStarted() - before;
    }

    // Two rebuilds that take every face from before, then one that decodes
    // them all again: the pieces come out the same.
    void expect_kept_faces_give_what_a_fresh_decode_gives()
    {
        EXPECT_EQ(decoders_for_a_rebuild(), 0u);
        EXPECT_EQ(decoders_for_a_rebuild(), 0u);
        const std::vector<Image> reused = copies_of_the_pieces();
        forget_kept_faces();
        EXPECT_EQ(decoders_for_a_rebuild(), 6u);
        EXPECT_TRUE(same_bytes(reused, copies_of_the_pieces()));
    }

    std::array<std::string, 6> paths;
};

TEST_F(FaceCache, AnUnchangedRebuildDecodesNothingAndGivesWhatAFreshDecodeGives)
{
    EXPECT_EQ(decoders_for_a_rebuild(), 6u);
    // Options that change the faces in place, so a kept face shared with its slot would show it.
    for (int k = 0; k < 6; ++k) {
        setCheckedState(cube_controls.flip_vertical_boxes[k], 1);
        setCheckedState(cube_controls.colorize_scheme_boxes[k], 1);
    }
    expect_kept_faces_give_what_a_fresh_decode_gives();
}

// A face that no option changes is lent to its slot without a copy and comes
// back at the end of the rebuild; one that an option changes is copied. Each
// option alone: a face lent by mistake would come back changed, and the next
// rebuild would change it once more.
TEST_F(FaceCache, EachOptionThatChangesAFaceKeepsItsKeptFaceAsDecoded)
{
    for (auto boxes : { &CubeControls::flip_vertical_boxes, &CubeControls::flip_horizontal_boxes,
             &CubeControls::colorize_background_boxes, &CubeControls::colorize_scheme_boxes }) {
        forget_kept_faces();
        for (auto set : { &CubeControls::flip_vertical_boxes, &CubeControls::flip_horizontal_boxes,
                 &CubeControls::colorize_background_boxes, &CubeControls::colorize_scheme_boxes })
            setCheckedState((cube_controls.*set)[2], set == boxes ? 1 : 0);
        EXPECT_EQ(decoders_for_a_rebuild(), 6u);
        expect_kept_faces_give_what_a_fresh_decode_gives();
    }
}

TEST_F(FaceCache, BetweenRebuildsSixFacesAreKeptBesideTheTemplateAndItsPieces)
{
    const long before = liveDibImageCount();
    EXPECT_EQ(decoders_for_a_rebuild(), 6u);
    EXPECT_EQ(liveDibImageCount() - before, 1 + 13 + 6);
    setCheckedState(cube_controls.flip_horizontal_boxes[4], 1);
    EXPECT_EQ(decoders_for_a_rebuild(), 0u);
    EXPECT_EQ(liveDibImageCount() - before, 1 + 13 + 6);
    setCheckedState(cube_controls.lock_box, 1);
    EXPECT_EQ(decoders_for_a_rebuild(), 0u);
    EXPECT_EQ(liveDibImageCount() - before, 1 + 13 + 6);
}

TEST_F(FaceCache, APictureRewrittenInPlaceWithItsOldTimeIsDecodedAgain)
{
    EXPECT_EQ(decoders_for_a_rebuild(), 6u);
    struct stat before {};
    ASSERT_EQ(stat(paths[0].c_str(), &before), 0);
    // Same size, same file, new pixels, the old modification time put back.
    write_picture("face0.bmp", quadrant_image(61, 47, colours_of(0, 100)));
    const timespec times[2] = { before.st_atim, before.st_mtim };
    ASSERT_EQ(utimensat(AT_FDCWD, paths[0].c_str(), times, 0), 0);
    struct stat after {};
    ASSERT_EQ(stat(paths[0].c_str(), &after), 0);
    ASSERT_EQ(after.st_ino, before.st_ino);
    ASSERT_EQ(after.st_size, before.st_size);

    EXPECT_EQ(decoders_for_a_rebuild(), 1u);
    EXPECT_EQ(quadrants_of(app.front_piece, 2 * app.p), colours_of(0, 100));
}

TEST_F(FaceCache, ANewFaceSizeOrPictureIsDecodedAgain)
{
    EXPECT_EQ(decoders_for_a_rebuild(), 6u);
    choose_quality(2);
    EXPECT_EQ(decoders_for_a_rebuild(), 6u);
    EXPECT_EQ(app.front_piece->width, 160);
    choose_quality(1);
    EXPECT_EQ(decoders_for_a_rebuild(), 6u) << "only the last size is kept";

    setText(cube_controls.select_buttons[3], paths[1]);
    EXPECT_EQ(decoders_for_a_rebuild(), 1u);
    EXPECT_EQ(quadrants_of(app.top_right_corner, 2 * app.p), colours_of(1));
}

TEST_F(FaceCache, OnlyFacesThatDecodedAreKept)
{
    const std::string broken = write_bytes("broken.bmp", "BM not a picture");
    setText(cube_controls.select_buttons[2], broken);
    EXPECT_EQ(decoders_for_a_rebuild(), 6u);
    EXPECT_EQ(decoders_for_a_rebuild(), 1u);
}

} // namespace
} // namespace vextora::testing
