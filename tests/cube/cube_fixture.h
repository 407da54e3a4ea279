// A fresh toolkit with the main window's controls as the program makes them
// (without those only the window's handlers use), an empty application state
// starting in a scratch folder for picture files, for every test; whatever
// images a test leaves are released at its end. A dialog or box the test did
// not answer fails it.
#pragma once

#include "cube/app_state.h"
#include "cube/face_pipeline.h"
#include "cube/template_model.h"
#include "pictures.h"
#include "option_setters.h"
#include "support/freeimage_fixtures.h"
#include "toolkit/headless/headless_backend.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>

namespace vextora {

inline void PrintTo(const BgrColor& c, std::ostream* out)
{
    *out << "{B " << int(c.b) << ", G " << int(c.g) << ", R " << int(c.r) << "}";
}

} // namespace vextora

namespace vextora::testing {

// Equal size and equal pixels (padding aside).
inline ::testing::AssertionResult same_image(const DibImage* got, const DibImage* expected)
{
    if (!got || !expected)
        return ::testing::AssertionFailure() << "no image";
    if (got->width != expected->width || got->height != expected->height)
        return ::testing::AssertionFailure() << got->width << " x " << got->height << ", not " << expected->width << " x "
                                             << expected->height;
    for (int y = 0; y < got->height; ++y) {
        for (int x = 0; x < got->width; ++x) {
            if (!(pixel_at(got, x, y) == pixel_at(expected, x, y)))
                return ::testing::AssertionFailure() << "differs first at (" << x << ", " << y << ")";
        }
    }
    return ::testing::AssertionSuccess();
}

class CubeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        headless::reset();
        app = AppState {};
        std::string pattern = (std::filesystem::temp_directory_path() / "cube-test-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder = pattern;
        app.start_dir = folder.string();
        create_main_window_controls();
    }

    void TearDown() override
    {
        for (const std::string& dialog : headless::recording().unexpectedDialogs)
            ADD_FAILURE() << "not answered by the test: " << dialog;
        release_images();
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    // The image as a 24-bit BMP file in the scratch folder; its full path.
    std::string write_picture(const std::string& name, const Image& image)
    {
        const std::string path = (folder / name).string();
        const DibImage* picture = image.get();
        EXPECT_TRUE(fixtures::saveFixture(path, fixtures::FileFormat::Bmp, fixtures::PixelLayout::Rgb24, picture->width,
            picture->height, [picture](int x, int y) {
                const BgrColor c = pixel_at(picture, x, y);
                return fixtures::Rgba { c.r, c.g, c.b, 255 };
            }));
        return path;
    }

    std::string write_bytes(const std::string& name, const std::string& bytes)
    {
        const std::string path = (folder / name).string();
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

    std::filesystem::path folder;
};

} // namespace vextora::testing
