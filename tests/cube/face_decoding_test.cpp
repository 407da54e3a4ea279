// The faces' decoders: all six start together and the front is taken
// first; a front that fails stops and reaps the others before its message;
// with the lock on only the front is decoded.
#include "cube_fixture.h"

#include "imaging/decoder_test_hooks.h"

#include <sys/wait.h>

#include <cerrno>

namespace vextora::testing {
namespace {

bool no_decoder_left()
{
    return waitpid(-1, nullptr, WNOHANG) == -1 && errno == ECHILD;
}

class FaceDecoding : public CubeTest {
protected:
    void SetUp() override
    {
        CubeTest::SetUp();
        // Photos large enough that their decoders are still at work when a broken front has failed.
        for (int k = 0; k < 6; ++k) {
            const std::string path = (folder / ("face" + std::to_string(k) + ".jpg")).string();
            ASSERT_TRUE(fixtures::saveFixture(path, fixtures::FileFormat::Jpeg, fixtures::PixelLayout::Rgb24, 3000, 2000,
                [k](int x, int y) { return fixtures::Rgba { uint8_t(x ^ y), uint8_t(40 * k), uint8_t(x * y) }; }));
            setText(cube_controls.select_buttons[k], path);
        }
        choose_quality(1);
    }
};

TEST_F(FaceDecoding, AFailingFrontStopsTheOthersBeforeItsMessage)
{
    setText(cube_controls.select_buttons[0], write_bytes("front.jpg", std::string("\xFF\xD8\xFF\xE0 broken", 12)));
    const size_t started = decodersStarted();
    bool decoders_at_message = true;
    headless::answerMessageBox(1, [&] { decoders_at_message = !no_decoder_left(); });

    EXPECT_EQ(headless::runProgram([] { rebuild_images(); }), std::optional<int>(0));

    ASSERT_EQ(headless::recording().messageBoxes.size(), 1u);
    EXPECT_EQ(headless::recording().messageBoxes[0].text, "Can't load selected image");
    EXPECT_EQ(decodersStarted() - started, 6u) << "the five others started beside the front";
    EXPECT_FALSE(decoders_at_message) << "a decoder was still there when the message showed";
    EXPECT_TRUE(no_decoder_left());
}

TEST_F(FaceDecoding, WithTheLockOnlyTheFrontIsDecoded)
{
    setCheckedState(cube_controls.lock_box, 1);
    const size_t started = decodersStarted();
    rebuild_images();
    EXPECT_EQ(decodersStarted() - started, 1u);
    ASSERT_NE(app.rear_piece, nullptr);
    EXPECT_EQ(app.changed, 0);
}

} // namespace
} // namespace vextora::testing
