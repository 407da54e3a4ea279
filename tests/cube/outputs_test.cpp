/*
 * Drives the cube program's Preview/save, Print and Send-to-edit buttons against the headless
 * toolkit, then checks what each run left in the recording. That covers the saved BMP bytes, the
 * preview and the printed page compared pixel by pixel, the message boxes, print jobs and shell
 * requests. The Outputs fixture puts one 47 x 33 quadrant picture on all six faces at quality 3,
 * fixes the screen at 1000 x 700 and hooks swatch repaints, so most tests can end with
 * expect_run_closed. Answers to boxes and dialogs are queued with the headless backend before the
 * click that raises them. Parameterised suites repeat the save, preview and print checks with and
 * without cropped sides.
 */
#include "cube_fixture.h"

#include "cube/outputs.h"
#include "imaging/dib_kit.h"
#include "toolkit/headless/headless_backend.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <unistd.h>

namespace vextora::testing {
namespace {

namespace hl = vextora::headless;

// Reads the whole file in binary mode; a file that can't be opened gives an empty string, which
// then fails the size check instead of being read.
std::string file_bytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return { std::istreambuf_iterator<char>(in), {} };
}

// Spells bytes as upper-case hex pairs separated by single spaces, the form the SaveCase headers
// are written in; the bytes 0x42 0x4D, for example, give "42 4D".
std::string hex_bytes(std::string_view bytes)
{
    std::string text;
    // Two hex digits, a space and the terminating NUL fill the four bytes exactly.
    char buffer[4];
    for (unsigned char c : bytes) {
        std::snprintf(buffer, sizeof buffer, "%02X ", c);
        text += buffer;
    }
    // Drops the space after the last pair; empty input stays an empty string.
    if (!text.empty())
        text.pop_back();
    return text;
}

// The windows made after the main window: the previews.
std::vector<hl::WindowRecord> previews()
{
    // Every recorded window except the main one, in recording order; destroyed windows stay in the
    // list, which is what expect_run_closed relies on.
    std::vector<hl::WindowRecord> windows;
    for (const hl::WindowRecord& window : hl::recording().windows) {
        if (window.id != cube_controls.wndmain)
            windows.push_back(window);
    }
    return windows;
}

// Each call the swatch repaint handler gets during a test; SetUp clears it and installs
// record_swatch_call, and TearDown unhooks it so later tests append nothing here.
std::vector<EventHandlerArgs> swatch_calls;
void record_swatch_call(const EventHandlerArgs& args) { swatch_calls.push_back(args); }

class Outputs : public CubeTest {
protected:
    void SetUp() override
    {
        CubeTest::SetUp();
        // getcwd with a null buffer allocates the string, hence the free; TearDown changes back to
        // this folder because RelativeExportPathLandsInTheStartFolder moves away from it.
        char* cwd = getcwd(nullptr, 0);
        original_dir = cwd;
        std::free(cwd);
        // Both the headless screen and the program's own record of it get 1000 x 700, the size the
        // preview tests measure the full-screen window against.
        hl::setScreen({ 1000, 700 });
        app.screen_size = { 1000, 700 };
        set_all_faces(write_picture("face.bmp", quadrant_image(47, 33, { BgrColor { 0, 0, 250 }, { 0, 250, 0 }, { 250, 0, 0 }, { 250, 250, 250 } })));
        // Guides, info text and the white mask are switched on so the template holds more than a
        // plain fill.
        for (ControlId box : { cube_controls.draw_guides_box, cube_controls.print_info_box, cube_controls.white_mask_box })
            setCheckedState(box, 1);
        choose_quality(3);
        swatch_calls.clear();
        swatch_repaint_handler = record_swatch_call;
    }

    void TearDown() override
    {
        // Unhooked before the base TearDown so nothing that happens after the test body reaches
        // swatch_calls.
        swatch_repaint_handler = nullptr;
        ASSERT_EQ(chdir(original_dir.c_str()), 0);
        CubeTest::TearDown();
    }

    // Both buttons go to draw_points, which decides from the clicked control whether the run saves
    // or prints.
    void click_preview() { draw_points({ cube_controls.preview_button, EventId::Click, { 0 } }); }
    void click_print() { draw_points({ cube_controls.print_button, EventId::Click, { 0 } }); }

    // Every run ends alike: its preview gone, the swatches redrawn, "send to edit" on.
    void expect_run_closed(size_t runs = 1)
    {
        // runs is the number of Preview/save or Print runs the test made: each must leave one
        // preview window titled "Vextora!", full-screen and already destroyed, and one swatch
        // repaint, the last with id 0.
        const auto windows = previews();
        ASSERT_EQ(windows.size(), runs);
        for (const hl::WindowRecord& window : windows) {
            EXPECT_EQ(window.caption, "Vextora!");
            EXPECT_TRUE(window.fullScreen);
            EXPECT_TRUE(window.destroyed);
        }
        ASSERT_EQ(swatch_calls.size(), runs);
        EXPECT_EQ(swatch_calls.back().id, 0);
        // Enabled at the end even where the test disabled it first, as NoWritesNothing does.
        EXPECT_TRUE(controlView(cube_controls.send_to_edit_button)->enabled);
    }

    std::string original_dir;
};

// One save case: crop sets crop_sides_box, width is the saved image's width in pixels, file_size
// the expected file size and header the expected first 54 bytes in hex_bytes form.
struct SaveCase {
    const char* name;
    bool crop;
    int width;
    size_t file_size;
    const char* header;
};

// Gives gtest the case name in failure output instead of a dump of the struct's bytes.
void PrintTo(const SaveCase& c, std::ostream* out) { *out << c.name; }

class OutputsSave : public Outputs, public ::testing::WithParamInterface<SaveCase> { };

TEST_P(OutputsSave, YesSavesTheTemplateAsABmpFile)
{
    const SaveCase& c = GetParam();
    setCheckedState(cube_controls.crop_sides_box, c.crop);
    const std::string path = (folder / "saved.bmp").string();
    setText(cube_controls.export_edit, path);
    // Queued before the click; the save question takes this answer when it is shown.
    hl::answerMessageBox(kIdYes);

    click_preview();
    const auto& boxes = hl::recording().messageBoxes;
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "save this image?");
    EXPECT_EQ(boxes[0].title, "Vextora!");
    EXPECT_EQ(boxes[0].style, 4);
    // The question belongs to the preview window, not to the main window.
    EXPECT_EQ(boxes[0].owner, previews().at(0).id);

    const std::string bytes = file_bytes(path);
    // Size is 54 header bytes plus 1017 padded rows: whole, 3 * 1017 = 3051 bytes a row padded to
    // 3052, so 54 + 3052 * 1017 = 3103938; cropped, 3 * 764 = 2292 needs no padding, so 54 + 2292
    // * 1017 = 2331018.
    ASSERT_EQ(bytes.size(), c.file_size);
    EXPECT_EQ(hex_bytes(std::string_view(bytes).substr(0, 54)), c.header);
    // Cropping skips the first 127 columns, p at quality 3, and keeps 764 of the 1017.
    const int first = c.crop ? 127 : 0;
    const size_t row = dibBytesPerLine(c.width);
    for (int y = 0; y <= 1016; ++y) {
        // Rows are stored bottom-up after the 54-byte header, so template row y sits at stored row
        // 1016 - y.
        const char* stored = bytes.data() + 54 + (1016 - y) * row;
        ASSERT_EQ(std::memcmp(stored, dibRow(*app.template_image, y) + 3 * first, 3 * c.width), 0) << "row " << y;
    }
    expect_run_closed();
}

INSTANTIATE_TEST_SUITE_P(Crop, OutputsSave,
    ::testing::Values(
        SaveCase { "WholeTemplate", false, 1017, 3103938,
            "42 4D C2 5C 2F 00 00 00 00 00 36 00 00 00 28 00 00 00 F9 03 00 00 F9 03 00 00 01 00 18 00 00 00 00 00 00 00 00 00 40 0B 00 00 40 0B 00 00 00 00 00 00 00 00 00 00" },
        SaveCase { "CropSides", true, 764, 2331018,
            "42 4D 8A 91 23 00 00 00 00 00 36 00 00 00 28 00 00 00 FC 02 00 00 F9 03 00 00 01 00 18 00 00 00 00 00 00 00 00 00 40 0B 00 00 40 0B 00 00 00 00 00 00 00 00 00 00" }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Outputs, NoWritesNothing)
{
    const std::string path = (folder / "never.bmp").string();
    setText(cube_controls.export_edit, path);
    // Disabled beforehand so expect_run_closed shows the runs turn it back on.
    setEnabledState(cube_controls.send_to_edit_button, 0);
    // The first run is answered No, the second below gets 0.
    hl::answerMessageBox(kIdNo);
    click_preview();
    // A box that can't be shown counts as No.
    hl::answerMessageBox(0);
    click_preview();
    // Neither answer writes the file or opens a print dialog, and both runs close their previews.
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_TRUE(hl::recording().printDialogs.empty());
    expect_run_closed(2);
}

TEST_F(Outputs, RelativeExportPathLandsInTheStartFolder)
{
    const std::filesystem::path elsewhere = folder / "elsewhere";
    std::filesystem::create_directory(elsewhere);
    // The working folder moves to a subfolder before the click, yet the relative export name must
    // resolve against folder, not the folder current at save time.
    ASSERT_EQ(chdir(elsewhere.c_str()), 0);
    setText(cube_controls.export_edit, "relative name.bmp");
    hl::answerMessageBox(kIdYes);
    click_preview();
    EXPECT_TRUE(std::filesystem::exists(folder / "relative name.bmp"));
    EXPECT_FALSE(std::filesystem::exists(elsewhere / "relative name.bmp"));
}

TEST_F(Outputs, AFailedSaveIsReportedOverThePreview)
{
    const std::string path = (folder / "no such folder" / "t.bmp").string();
    setText(cube_controls.export_edit, path);
    hl::answerMessageBox(kIdYes);
    // Two answers queued in order: Yes for the save question, then 1 for the error box the failed
    // write raises.
    hl::answerMessageBox(1); // OK
    click_preview();
    const auto& boxes = hl::recording().messageBoxes;
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_NE(boxes[1].text.find(path), std::string::npos) << boxes[1].text;
    EXPECT_NE(boxes[1].text.find("not saved"), std::string::npos) << boxes[1].text;
    // The failure box names the path and, like the question, belongs to the preview.
    EXPECT_EQ(boxes[1].owner, previews().at(0).id);
    EXPECT_FALSE(std::filesystem::exists(path));
    expect_run_closed();
}

// The preview as the stretch of the template's rectangle into S x S at (5, 5),
// over the window's own background.
Image expected_preview(const hl::PixelSnapshot& shown, int source_x, int source_width, int source_height)
{
    // Fills an image the size of the snapshot with the window's background, then stretches the
    // given template rectangle into it with stretchBitmapRect.
    Image expected(allocDibImage(shown.width, shown.height));
    // The top-right pixel, x 999, lies right of the square, whose last column is 704, so it shows
    // the background.
    const BgrColor background = shown.at(shown.width - 1, 0);
    for (int y = 0; y < shown.height; ++y) {
        for (int x = 0; x < shown.width; ++x) {
            uint8_t* pixel = dibRow(*expected, y) + 3 * x;
            pixel[0] = background.b;
            pixel[1] = background.g;
            pixel[2] = background.r;
        }
    }
    stretchBitmapRect(expected->handle, 5, 5, 700, 700, app.template_image->handle, source_x, 0, source_width, source_height);
    return expected;
}

class OutputsPreview : public Outputs, public ::testing::WithParamInterface<bool> { };

TEST_P(OutputsPreview, ShowsTheTemplateStretchedToTheScreenHeight)
{
    const bool crop = GetParam();
    setCheckedState(cube_controls.crop_sides_box, crop);
    hl::answerMessageBox(kIdNo);
    click_preview();
    // The preview's pixels as captured while the save question was up, which is why the run is
    // answered No and read from the box's record.
    const hl::PixelSnapshot& shown = hl::recording().messageBoxes.at(0).ownerPixels;
    ASSERT_EQ(shown.width, 1000);
    ASSERT_EQ(shown.height, 700);
    // Cropped, the source starts at x = 127 and is 762 wide; whole, it starts at 0 and is 1016
    // wide; both are 1016 high.
    const Image expected = crop ? expected_preview(shown, 127, 762, 1016) : expected_preview(shown, 0, 1016, 1016);
    int differing = 0;
    for (int y = 0; y < 700; ++y) {
        for (int x = 0; x < 1000; ++x)
            differing += !(shown.at(x, y) == pixel_at(expected.get(), x, y));
    }
    EXPECT_EQ(differing, 0);
    // The strip right of the square is the window's background, not the template.
    EXPECT_EQ(shown.at(705, 350), shown.at(999, 350));
    // Column 704 is the square's last, 5 + 700 - 1, so it differs from the background at 705.
    EXPECT_FALSE(shown.at(704, 350) == shown.at(705, 350));
    expect_run_closed();
}

INSTANTIATE_TEST_SUITE_P(Crop, OutputsPreview, ::testing::Bool(),
    [](const auto& info) { return std::string(info.param ? "CropSides" : "WholeTemplate"); });

// Makes one Preview/save run answered No and returns what it wrote to stdout.
std::string debug_output()
{
    ::testing::internal::CaptureStdout();
    hl::answerMessageBox(kIdNo);
    draw_points({ cube_controls.preview_button, EventId::Click, { 0 } });
    return ::testing::internal::GetCapturedStdout();
}

TEST_F(Outputs, VexdebugWritesTheSurfaceTheTemplateRecordAndP)
{
    // An empty value: the variable being set at all turns the dump on.
    ASSERT_EQ(setenv("vexdebug", "", 1), 0);
    const std::string written = debug_output();
    unsetenv("vexdebug");
    const DibImage* t = app.template_image;
    // Expected dump: the surface id, then the template record as handle, bits, 1017, 1017, 3052
    // bytes a row, 3103884 bytes in all and 1, then p = 127.
    const std::string expected = "{\n  " + std::to_string(app.template_surface) + ",\n  {"
        + std::to_string(reinterpret_cast<uintptr_t>(t->handle)) + "," + std::to_string(reinterpret_cast<uintptr_t>(t->bits))
        + ",1017,1017,3052,3103884,1},\n  127\n}\n";
    EXPECT_EQ(written, expected);
    // With the variable unset the same run prints nothing.
    EXPECT_EQ(debug_output(), "");
}

// One print case: the destination rectangle on the page and the template rectangle, from source_x
// and row 0, stretched into it.
struct PrintCase {
    const char* name;
    bool crop;
    int x, y, width, height;
    int source_x, source_width, source_height;
};

void PrintTo(const PrintCase& c, std::ostream* out) { *out << c.name; }

class OutputsPrint : public Outputs, public ::testing::WithParamInterface<PrintCase> { };

TEST_P(OutputsPrint, StretchesTheTemplateOntoOnePage)
{
    const PrintCase& c = GetParam();
    setCheckedState(cube_controls.crop_sides_box, c.crop);
    // The print dialog answers with a printer named Office and an 800 x 1100 page.
    hl::answerPrintDialog(hl::choosePrinter("Office", 800, 1100));
    click_print();
    // A print run asks nothing.
    EXPECT_TRUE(hl::recording().messageBoxes.empty());
    const auto& jobs = hl::recording().printJobs;
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0].documentName, "PrintVextora");
    EXPECT_EQ(jobs[0].printerName, "Office");
    ASSERT_EQ(jobs[0].pages.size(), 1u);
    const hl::PixelSnapshot& page = jobs[0].pages[0];
    ASSERT_EQ(page.width, 800);
    ASSERT_EQ(page.height, 1100);

    Image expected(allocDibImage(800, 1100));
    // The page starts white: 0xFF in every byte.
    std::memset(expected->bits, 0xFF, expected->bytesTotal);
    stretchBitmapRect(expected->handle, c.x, c.y, c.width, c.height, app.template_image->handle, c.source_x, 0,
        c.source_width, c.source_height);
    int differing = 0;
    for (int y = 0; y < 1100; ++y) {
        for (int x = 0; x < 800; ++x)
            differing += !(page.at(x, y) == pixel_at(expected.get(), x, y));
    }
    EXPECT_EQ(differing, 0);
    expect_run_closed();
}

INSTANTIATE_TEST_SUITE_P(Crop, OutputsPrint,
    ::testing::Values(PrintCase { "WholeTemplate", false, 5, 30, 795, 795, 0, 1021, 1021 },
        PrintCase { "CropSides", true, 5, 10, 795, 1095, 127, 763, 1016 }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Outputs, CancelledPrintPrintsNothing)
{
    // An empty answer cancels the print dialog.
    hl::answerPrintDialog({});
    click_print();
    EXPECT_EQ(hl::recording().printDialogs.size(), 1u);
    EXPECT_TRUE(hl::recording().printJobs.empty());
    EXPECT_TRUE(hl::recording().messageBoxes.empty());
    expect_run_closed();
}

TEST_F(Outputs, EachRunClosesThePreviewItOpened)
{
    // A second "Preview/save" clicked while the first one's question is up.
    hl::answerMessageBox(kIdNo, [] {
        // Runs while the first question is showing: queues No for the nested run, then clicks
        // Preview/save again.
        hl::answerMessageBox(kIdNo);
        draw_points({ cube_controls.preview_button, EventId::Click, { 0 } });
    });
    click_preview();
    expect_run_closed(2);
    // Two distinct previews, each destroyed by the run that made it.
    EXPECT_NE(previews().at(0).id, previews().at(1).id);
}

TEST_F(Outputs, SendToEditHandsTheExactPathToTheDesktop)
{
    // Spaces, quotes, a semicolon and $( ) must reach the desktop request unchanged.
    const std::string path = "/tmp/odd dir/it's \"quoted\"; rm -rf x $(y).bmp";
    setText(cube_controls.export_edit, path);
    // The send-to-edit handler is called directly, with no run before it.
    shell_edit({ cube_controls.send_to_edit_button, EventId::Click, { 0 } });
    const auto& requests = hl::recording().shellRequests;
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].verb, "edit");
    EXPECT_EQ(requests[0].path, path);
}

} // namespace
} // namespace vextora::testing
