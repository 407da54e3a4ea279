// The whole program run through the headless toolkit: a scratch start folder
// holding the test's pictures, dialog answers queued, the user's session set,
// then build_main_window run until the program ends. A dialog the test did
// not answer, or an end the test did not expect, fails the test.
#pragma once

#include "cube/app_state.h"
#include "cube/main_window_controls.h"
#include "cube/outputs.h"
#include "cube/pictures.h"
#include "cube/template_model.h"
#include "imaging/bmp_writer.h"
#include "imaging/picture_loader.h"
#include "toolkit/backend.h"
#include "toolkit/headless/headless_backend.h"
#include "ui/main_window.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <ostream>
#include <string>

namespace vextora {

inline void PrintTo(const BgrColor& c, std::ostream* out)
{
    *out << "{B " << int(c.b) << ", G " << int(c.g) << ", R " << int(c.r) << "}";
}

} // namespace vextora

namespace vextora::testing {

using headless::PixelSnapshot;

inline constexpr BgrColor kRed { 0, 0, 230 };
inline constexpr BgrColor kGreen { 0, 200, 0 };
inline constexpr BgrColor kBlue { 240, 0, 0 };
inline constexpr BgrColor kYellow { 0, 220, 220 };
inline constexpr BgrColor kCyan { 210, 210, 0 };
inline constexpr BgrColor kMagenta { 200, 0, 200 };
inline constexpr BgrColor kWhite { 255, 255, 255 };
inline constexpr BgrColor kBlack { 0, 0, 0 };

// The colours at the centres of the four quarters of the side x side square at the origin.
inline Quadrants quadrants_of(const PixelSnapshot& picture, int side)
{
    const int a = side / 4;
    const int b = side - 1 - side / 4;
    return { picture.at(a, a), picture.at(b, a), picture.at(a, b), picture.at(b, b) };
}

// The drawn pixels of a control, empty while nothing was drawn on it.
inline PixelSnapshot drawn(ControlId id) { return PixelSnapshot::of(surfacePixels(id)); }

inline bool same(const PixelSnapshot& a, const PixelSnapshot& b)
{
    return a.width == b.width && a.height == b.height && a.pixels == b.pixels;
}

// Whether `view` shows the piece's top-left w x h pixels at (x, y), as far
// as they fall inside the view.
inline ::testing::AssertionResult shows(const PixelSnapshot& view, const DibImage* piece, int x, int y, int w, int h)
{
    if (view.empty() || !piece)
        return ::testing::AssertionFailure() << "nothing drawn or no piece";
    for (int j = 0; j < h && j < piece->height && y + j < view.height; ++j) {
        for (int i = 0; i < w && i < piece->width && x + i < view.width; ++i) {
            if (!(view.at(x + i, y + j) == pixel_at(piece, i, j)))
                return ::testing::AssertionFailure() << "differs at piece pixel (" << i << ", " << j << ")";
        }
    }
    return ::testing::AssertionSuccess();
}

// The answer of the "Can't load selected image" box: its one button, OK.
inline constexpr int kIdOk = 1;

class ProgramTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        headless::reset();
        app = AppState {};
        cube_controls = CubeControls {};
        window_controls = WindowControls {};
        swatch_repaint_handler = nullptr;
        registerPictureLoader();
        home = std::filesystem::current_path();
        std::string pattern = (std::filesystem::temp_directory_path() / "vextora-ui-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder = pattern;
        std::filesystem::current_path(folder);
        folder = std::filesystem::current_path(); // as the program reads it
        elsewhere = folder / "elsewhere";
        std::filesystem::create_directory(elsewhere);
        // The About picture the program is shipped with, so that no start warns.
        write_picture("sample.bmp", quadrant_image(7, 5, { kRed, kGreen, kBlue, kYellow }));
        front = write_picture("front.bmp", quadrant_image(47, 33, { kRed, kGreen, kBlue, kYellow }));
        rear = write_picture("rear.bmp", quadrant_image(33, 47, { kCyan, kMagenta, kWhite, kRed }));
    }

    void TearDown() override
    {
        release_images(); // what a failed test may have left
        std::filesystem::current_path(home);
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    std::string write_picture(const std::string& name, const Image& image)
    {
        const std::string path = (folder / name).string();
        EXPECT_EQ(writeDibBmp(image.get(), path, 0, 0, image->width - 1, image->height - 1), 0);
        return path;
    }

    std::string write_text(const std::string& name, const std::string& text)
    {
        const std::string path = (folder / name).string();
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }

    // The test expects the program to show "Can't load selected image" and
    // end there, before or during its session; the box is answered with OK
    // (after `while_shown` has run).
    void expect_cant_load_end(headless::WhileShown while_shown = {})
    {
        headless::answerMessageBox(kIdOk, std::move(while_shown));
        ends_early = true;
    }

    // Queues the answer of an Open dialog (the empty text: cancelled) that,
    // as the platform's may, leaves the working directory elsewhere.
    void answer_open(const std::string& path, headless::WhileShown while_shown = {})
    {
        headless::answerOpenDialog({ path, elsewhere.string(), std::move(while_shown) });
    }

    // Starts the program with `first` answered in the start-up Open dialog
    // (answer_open; `during_start_dialog` runs while it is up), runs `session`
    // as the user once the window shows, and returns the exit code. Every
    // dialog and box must have been answered by the test, and the program
    // must live through the whole session and end by the window's close,
    // unless expect_cant_load_end said otherwise.
    int run_program(const std::string& first, std::function<void()> session = {})
    {
        answer_open(first, during_start_dialog);
        headless::setUserSession(session ? std::move(session) : [] { });
        const std::optional<int> code = headless::runProgram(build_main_window);
        EXPECT_TRUE(code.has_value()) << "build_main_window returned";

        const headless::Recording& rec = headless::recording();
        std::string shown;
        for (const headless::MessageBoxRecord& box : rec.messageBoxes)
            shown += " \"" + box.text + "\"";
        for (const std::string& dialog : rec.unexpectedDialogs)
            ADD_FAILURE() << "not expected by the test: " << dialog;
        if (ends_early) {
            EXPECT_FALSE(rec.sessionFinished) << "the program went on";
            EXPECT_TRUE(!rec.messageBoxes.empty() && rec.messageBoxes.back().text == "Can't load selected image")
                << "message boxes:" << shown;
        } else {
            EXPECT_TRUE(rec.sessionFinished) << "the program ended before the session was over; message boxes:" << shown;
        }
        return code.value_or(-1);
    }

    // Every rebuild puts up the wait cursor once.
    static int rebuilds()
    {
        int count = 0;
        for (const headless::CursorRecord& change : headless::recording().cursorChanges)
            count += change.cursor == kWaitCursor ? 1 : 0;
        return count;
    }

    static bool all_images_released()
    {
        for (ImageSlot slot : image_slots) {
            if (app.*slot)
                return false;
        }
        return app.template_surface == kNoControl;
    }

    std::filesystem::path home;
    std::filesystem::path folder;
    std::filesystem::path elsewhere; // where the Open dialogs leave the working directory
    std::function<void()> during_start_dialog;
    std::string front;
    std::string rear;
    bool ends_early = false;
};

} // namespace vextora::testing
