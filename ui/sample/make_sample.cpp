// Makes the About tab's picture: six generated die faces go through the
// program itself (headless), which composes their cube net at the smallest
// quality and saves it; the saved template, scaled down, is the picture.
// Usage: vextora_make_sample <output.bmp>

#include "cube/main_window_controls.h"
#include "imaging/bmp_reader.h"
#include "imaging/bmp_writer.h"
#include "imaging/dib_kit.h"
#include "imaging/picture_loader.h"
#include "toolkit/headless/headless_backend.h"
#include "ui/main_window.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

using namespace vextora;

// Each generated face is 120 by 120 pixels; the finished picture is stretched to 180 by 180.
constexpr int kFaceSide = 120;
constexpr int kSampleSide = 180;

// Pip centres of a die face with `count` pips, in thirds of the face.
struct Pip {
    int column;
    int row;
};

const std::vector<Pip>& pips_of(int count)
{
    static const std::vector<Pip> layouts[6] = {
        { { 1, 1 } },
        { { 0, 0 }, { 2, 2 } },
        { { 0, 0 }, { 1, 1 }, { 2, 2 } },
        { { 0, 0 }, { 2, 0 }, { 0, 2 }, { 2, 2 } },
        { { 0, 0 }, { 2, 0 }, { 1, 1 }, { 0, 2 }, { 2, 2 } },
        { { 0, 0 }, { 2, 0 }, { 0, 1 }, { 2, 1 }, { 0, 2 }, { 2, 2 } },
    };
    // Valid only for counts 1 to 6; count 3 gives layouts[2], the diagonal of three pips.
    return layouts[count - 1];
}

// A die face: a diagonal shade of the face's colour with white pips.
DibImage* die_face(int count, BgrColor colour)
{
    DibImage* face = allocDibImage(kFaceSide, kFaceSide);
    if (!face)
        return nullptr;
    // With 120 pixels, step is 40 and radius 12, so pip (2, 0) is centred at (100, 20).
    const int step = kFaceSide / 3;
    const int radius = kFaceSide / 10;
    for (int y = 0; y < kFaceSide; ++y) {
        uint8_t* pixel = dibRow(*face, y);
        for (int x = 0; x < kFaceSide; ++x, pixel += 3) {
            // The shade falls from 255 at the top-left pixel to 160 at the bottom-right: at (0, 0)
            // it is 160 + 95 * 240 / 240.
            const int shade = 160 + 95 * (2 * kFaceSide - x - y) / (2 * kFaceSide);
            // Each channel is scaled by shade / 255, so it is kept whole where the shade is 255.
            BgrColor c { uint8_t(colour.b * shade / 255), uint8_t(colour.g * shade / 255), uint8_t(colour.r * shade / 255) };
            for (const Pip& pip : pips_of(count)) {
                const int dx = x - (pip.column * step + step / 2);
                const int dy = y - (pip.row * step + step / 2);
                // A pixel within the radius of any pip becomes white.
                if (dx * dx + dy * dy <= radius * radius)
                    c = { 255, 255, 255 };
            }
            // Three bytes per pixel in blue, green, red order.
            pixel[0] = c.b;
            pixel[1] = c.g;
            pixel[2] = c.r;
        }
    }
    return face;
}

bool write_faces(const std::filesystem::path& folder, std::string (&paths)[6])
{
    const BgrColor colours[6] = { { 40, 60, 220 }, { 60, 180, 40 }, { 220, 110, 30 }, { 30, 190, 230 }, { 180, 50, 160 }, { 200, 200, 40 } };
    for (int k = 0; k < 6; ++k) {
        DibImage* face = die_face(k + 1, colours[k]);
        if (!face)
            return false;
        paths[k] = (folder / ("face" + std::to_string(k + 1) + ".bmp")).string();
        // The last two arguments are the inclusive bottom-right corner, hence kFaceSide - 1.
        const int failed = writeDibBmp(face, paths[k], 0, 0, kFaceSide - 1, kFaceSide - 1);
        // Freed before the result is checked, so the image is released on success and on failure.
        freeDibImage(face);
        if (failed)
            return false;
    }
    return true;
}

// The user's part: a picture of its own for each face, the smallest
// quality, then "Preview/save" answered with Yes.
void compose_and_save(const std::string (&paths)[6])
{
    headless::click(cube_controls.lock_box);
    // Face 0 keeps the picture the first Open dialog received; faces 1 to 5 each get their own
    // file through their tab's select button.
    for (int face = 1; face < 6; ++face) {
        headless::click(window_controls.tab_items[face + 1]);
        // The answer is set before the click whose dialog it answers.
        headless::answerOpenDialog(paths[face]);
        headless::click(cube_controls.select_buttons[face]);
    }
    headless::click(window_controls.tab_items[0]);
    headless::click(cube_controls.quality_radios[0]);
    // Set before the preview click that raises the box.
    headless::answerMessageBox(kIdYes);
    headless::click(cube_controls.preview_button);
}

} // namespace

int main(int argc, char** argv)
{
    // Exit code 2 for wrong usage, 1 for any other failure.
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output.bmp>\n", argv[0]);
        return 2;
    }
    // Made absolute before the working directory changes, so a relative argument still names a
    // path under the caller's directory.
    const std::filesystem::path output = std::filesystem::absolute(argv[1]);
    std::string pattern = (std::filesystem::temp_directory_path() / "vextora-sample-XXXXXX").string();
    // mkdtemp replaces the trailing X characters in place, hence the writable string.
    if (!mkdtemp(pattern.data())) {
        std::perror("mkdtemp");
        return 1;
    }
    const std::filesystem::path folder = pattern;

    int result = 1;
    std::string paths[6];
    if (write_faces(folder, paths)) {
        // The saved template is read back from this folder, so it becomes the working directory
        // before the program runs.
        std::filesystem::current_path(folder);
        setBackend(&headlessBackend());
        registerPictureLoader();
        // Answers the Open dialog that build_main_window raises, giving all six faces the first
        // die face.
        headless::answerOpenDialog(paths[0]);
        headless::setUserSession([&] { compose_and_save(paths); });
        const std::optional<int> code = headless::runProgram(build_main_window);
        // An empty result or a nonzero exit code skips the read, and result stays 1.
        DibImage* net = code == 0 ? readBmpFile((folder / "vextora.bmp").string()) : nullptr;
        if (DibImage* sample = net ? stretchDibImage(net, kSampleSide, kSampleSide) : nullptr) {
            // writeDibBmp returns 0 on success, which becomes the exit code.
            result = writeDibBmp(sample, output.string(), 0, 0, kSampleSide - 1, kSampleSide - 1);
            freeDibImage(sample);
        }
    }
    std::error_code ignored;
    // The error_code overload reports a failed removal without throwing, and the outcome does not
    // change result.
    std::filesystem::remove_all(folder, ignored);
    if (result != 0)
        std::fprintf(stderr, "could not make %s\n", output.c_str());
    return result;
}
