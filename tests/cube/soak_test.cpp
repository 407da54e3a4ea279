// A hundred rebuilds, compositions and exports at mixed qualities and
// options, with pictures that fail now and then: missing, damaged, not a
// picture, and one that holds its decoder until the time limit. The
// sanitizers see any leak or second release of an image; every round checks
// that no decoder is left and that a failed face is its blank face.
#include "cube_fixture.h"

#include "cube/net_composition.h"
#include "imaging/bmp_writer.h"
#include "imaging/decoder_test_hooks.h"

#include <sys/stat.h>
#include <sys/wait.h>

#include <cerrno>
#include <fstream>
#include <iterator>

namespace vextora::testing {
namespace {

class Soak : public CubeTest {
protected:
    void SetUp() override
    {
        CubeTest::SetUp();
        // A held decoder costs this long; the real limit is for real pictures,
        // this one still far above what these small ones take on a busy machine.
        setDecoderLimits({ std::chrono::seconds(3), 3, uint64_t { 1 } << 30 });
    }

    void TearDown() override
    {
        setDecoderLimits(std::nullopt);
        CubeTest::TearDown();
    }
};

Quadrants picture_colours(int k)
{
    Quadrants q;
    for (int i = 0; i < 4; ++i)
        q[i] = { uint8_t(25 + 50 * i), uint8_t(240 - 30 * k), uint8_t(200 - 45 * i) };
    return q;
}

bool no_decoder_left()
{
    return waitpid(-1, nullptr, WNOHANG) == -1 && errno == ECHILD;
}

TEST_F(Soak, HundredRebuildsWithPicturesFailingNowAndThen)
{
    const int sizes[6][2] = { { 61, 47 }, { 47, 33 }, { 6, 5 }, { 90, 31 }, { 33, 47 }, { 128, 96 } };
    std::array<std::string, 6> good;
    for (int k = 0; k < 6; ++k)
        good[k] = write_picture("face" + std::to_string(k) + ".bmp", quadrant_image(sizes[k][0], sizes[k][1], picture_colours(k)));
    std::ifstream whole(write_picture("whole.bmp", quadrant_image(40, 30, picture_colours(0))), std::ios::binary);
    const std::string whole_bytes((std::istreambuf_iterator<char>(whole)), std::istreambuf_iterator<char>());
    const std::string failing[] = {
        (folder / "missing.png").string(),
        write_bytes("garbage.jpg", "not a picture at all\n"),
        write_bytes("cut.bmp", whole_bytes.substr(0, 20)), // inside the header,
        write_bytes("nothing", ""),
        (folder / "fifo.png").string(), // opened by the decoder, never written: it waits until killed
    };
    ASSERT_EQ(mkfifo(failing[4].c_str(), 0600), 0);
    const int qualities[] = { 1, 2, 3, 1, 4, 2, 5, 1, 3, 2 };
    const std::string exported = (folder / "export.bmp").string();

    for (int round = 0; round < 100; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const bool locked = round % 7 == 3;
        setCheckedState(cube_controls.lock_box, locked);
        setCheckedState(cube_controls.split_corners_box, round % 2);
        for (ControlId box : { cube_controls.print_info_box, cube_controls.draw_guides_box, cube_controls.draw_octogon_box, cube_controls.white_mask_box })
            setCheckedState(box, (round / 2) % 2);
        for (int k = 0; k < 6; ++k) {
            setCheckedState(cube_controls.flip_vertical_boxes[k], (round + k) % 5 == 0);
            setCheckedState(cube_controls.flip_horizontal_boxes[k], (round + k) % 3 == 0);
            setCheckedState(cube_controls.colorize_background_boxes[k], (round + k) % 11 == 0);
            setCheckedState(cube_controls.colorize_scheme_boxes[k], (round + 2 * k) % 13 == 0);
        }
        // Now and then one face other than the front fails, the held kind rarely.
        const int failing_face = round % 3 == 1 ? 1 + round % 5 : -1;
        const std::string& failure = failing[round % 50 == 1 ? 4 : round % 4];
        for (int k = 0; k < 6; ++k)
            setText(cube_controls.select_buttons[k], k == failing_face ? failure : good[k]);
        choose_quality(round == 50 || round == 99 ? 9 : qualities[round % 10]);

        rebuild_images();
        ASSERT_TRUE(no_decoder_left());
        ASSERT_NE(app.front_piece, nullptr);

        // A face that failed is its blank face in the background colour, unless tinted.
        const int f = 2 * app.p;
        const BgrColor bg { 140, 140, 140 };
        for (auto [face, piece] : { std::pair { 1, app.rear_piece }, std::pair { 4, app.center_piece } }) {
            if (failing_face == face && !locked && !isChecked(cube_controls.colorize_background_boxes[face])
                && !isChecked(cube_controls.colorize_scheme_boxes[face])) {
                EXPECT_EQ(quadrants_of(piece, f), (Quadrants { bg, bg, bg, bg })) << "face " << face;
            }
        }

        compose_net();
        if (round % 10 == 0) {
            EXPECT_EQ(writeDibBmp(app.template_image, exported, 0, 0, 8 * app.p + 1, 8 * app.p + 1), 0);
        }
    }
}

} // namespace
} // namespace vextora::testing

namespace vextora::testing {
namespace {

// Pictures that crash, hold or bloat a decoder end the program quietly as
// the front, and leave their blank face as another face.
TEST_F(Soak, HostilePicturesAsFrontEndTheProgramAndAsOtherFacesGoBlank)
{
    std::ifstream small(write_picture("small.bmp", quadrant_image(7, 5, picture_colours(2))), std::ios::binary);
    std::string huge((std::istreambuf_iterator<char>(small)), std::istreambuf_iterator<char>());
    for (int at : { 18, 22 }) // biWidth, biHeight: 100000 each
        huge.replace(size_t(at), 4, std::string("\xA0\x86\x01\x00", 4));
    const std::string held = (folder / "held.jpg").string();
    ASSERT_EQ(mkfifo(held.c_str(), 0600), 0);
    const std::string hostile[] = { write_bytes("huge.bmp", huge), held, write_bytes("noise.png", "\x89PNG\r\n\x1a\n\x00\x00\x00\x0dIHDR") };
    const std::string good = write_picture("good.bmp", quadrant_image(47, 33, picture_colours(3)));
    choose_quality(1);

    for (const std::string& picture : hostile) {
        SCOPED_TRACE(picture);
        for (int k = 0; k < 6; ++k)
            setText(cube_controls.select_buttons[k], k == 5 ? picture : good);
        rebuild_images();
        const BgrColor bg { 140, 140, 140 };
        EXPECT_EQ(quadrants_of(app.right_flap, 2 * app.p), (Quadrants { bg, bg, bg, bg })) << "the top face is blank";

        setText(cube_controls.select_buttons[0], picture);
        const size_t boxes = headless::recording().messageBoxes.size();
        headless::answerMessageBox(1); // OK
        EXPECT_EQ(headless::runProgram([] { rebuild_images(); }), std::optional<int>(0));
        ASSERT_EQ(headless::recording().messageBoxes.size(), boxes + 1);
        EXPECT_EQ(headless::recording().messageBoxes.back().text, "Can't load selected image");
        EXPECT_TRUE(no_decoder_left());
    }
}

} // namespace
} // namespace vextora::testing
