/*
 * Drives the three output buttons of the Global Options page through the whole program in the
 * headless toolkit. Each test starts with the front picture, clicks as the user inside
 * run_program's session, and then checks the recording that the run left behind: message boxes,
 * windows, print dialogs and jobs, and shell requests. Preview with Yes writes the export file.
 * Print asks nothing and writes no file. Send to edit passes the export box's text to the shell.
 */
#include "program_fixture.h"

#include "imaging/bmp_reader.h"

namespace vextora::testing {
namespace {

using headless::click;
using headless::recording;

// The preview window of one run of "Preview/save" or "print".
const headless::WindowRecord* preview_record()
{
    // Windows are scanned in recording order and the first whose caption matches is returned. The
    // result is null when no preview window was ever made.
    for (const headless::WindowRecord& window : recording().windows) {
        if (window.caption == "Vextora!")
            return &window;
    }
    return nullptr;
}

TEST_F(ProgramTest, PreviewSavesOnYesOnly)
{
    const std::string exported = (folder / "vextora.bmp").string();
    EXPECT_EQ(run_program(front, [&] {
        const CubeControls& c = cube_controls;
        EXPECT_FALSE(click(c.send_to_edit_button)) << "disabled at start";

        // Answers are queued before the click because the box comes up during the click, and an
        // unanswered box fails the test.
        headless::answerMessageBox(kIdNo);
        ASSERT_TRUE(click(c.preview_button));
        EXPECT_FALSE(std::filesystem::exists(exported));
        EXPECT_TRUE(controlView(c.send_to_edit_button)->enabled);

        // The question finds the start directory again, wherever the working directory was.
        std::filesystem::current_path(elsewhere);
        // The check runs while the question is up, so it sees the working directory the program
        // set before asking, not the one it leaves afterwards.
        headless::answerMessageBox(kIdYes, [&] { EXPECT_EQ(std::filesystem::current_path(), folder); });
        ASSERT_TRUE(click(c.preview_button));
        ASSERT_TRUE(std::filesystem::exists(exported));
        Image written(readBmpFile(exported));
        ASSERT_NE(written, nullptr);
        EXPECT_EQ(written->width, 1017);
        EXPECT_EQ(written->height, 1017);
        EXPECT_TRUE(same(PixelSnapshot::of(written.get()), PixelSnapshot::of(app.template_image)));
    }), 0);

    const headless::Recording& rec = recording();
    // One question per click, whatever the answer was.
    ASSERT_EQ(rec.messageBoxes.size(), 2u);
    for (const headless::MessageBoxRecord& question : rec.messageBoxes) {
        EXPECT_EQ(question.text, "save this image?");
        EXPECT_EQ(question.title, "Vextora!");
        EXPECT_EQ(question.style, kMbYesNo);
    }
    // Only the first preview window found is checked; by the end it must have been full screen and
    // destroyed.
    const headless::WindowRecord* preview = preview_record();
    ASSERT_NE(preview, nullptr);
    EXPECT_TRUE(preview->fullScreen);
    EXPECT_TRUE(preview->destroyed);
    EXPECT_TRUE(rec.printDialogs.empty());
}

TEST_F(ProgramTest, PrintAsksNoQuestionAndPrintsOnePage)
{
    EXPECT_EQ(run_program(front, [&] {
        const CubeControls& c = cube_controls;
        const WindowControls& w = window_controls;
        // Something else over the swatches, which the run must draw again
        // once its preview has gone.
        storePenColor(w.colors_group, makeColorValue(1, 2, 3));
        plotRectangle(w.colors_group, 1, 0, 0, 140, 105);
        // While the print dialog is up, the paint over the swatches is still there; the redraw
        // comes only after the print.
        headless::answerPrintDialog(headless::choosePrinter("office", 800, 1100), [&] {
            EXPECT_EQ(drawn(w.colors_group).at(100, 16), (BgrColor { 3, 2, 1 }));
        });
        ASSERT_TRUE(click(c.print_button));
        EXPECT_TRUE(controlView(c.send_to_edit_button)->enabled);
        const PixelSnapshot swatches = drawn(w.colors_group);
        // After printing, the default swatch colours are back at the swatch columns. Column 99
        // keeps the paint, so the redraw touches only the swatch rectangles.
        EXPECT_EQ(swatches.at(100, 16), (BgrColor { 140, 140, 140 }));
        EXPECT_EQ(swatches.at(129, 64), (BgrColor { 255, 255, 255 }));
        EXPECT_EQ(swatches.at(100, 76), (BgrColor { 255, 40, 40 }));
        EXPECT_EQ(swatches.at(99, 16), (BgrColor { 3, 2, 1 }));
    }), 0);
    const headless::Recording& rec = recording();
    EXPECT_TRUE(rec.messageBoxes.empty());
    ASSERT_EQ(rec.printJobs.size(), 1u);
    EXPECT_EQ(rec.printJobs[0].documentName, "PrintVextora");
    EXPECT_EQ(rec.printJobs[0].pages.size(), 1u);
    // Printing never writes the export file.
    EXPECT_FALSE(std::filesystem::exists(folder / "vextora.bmp"));
}

TEST_F(ProgramTest, SendToEditHandsTheExportBoxToTheShell)
{
    EXPECT_EQ(run_program(front, [&] {
        const CubeControls& c = cube_controls;
        headless::answerMessageBox(kIdNo);
        ASSERT_TRUE(click(c.preview_button));
        // The first click sends the default export path, the start folder's vextora.bmp. The
        // second sends the edited text as it stands, relative and with its space.
        ASSERT_TRUE(click(c.send_to_edit_button));
        headless::editText(c.export_edit, "other name.bmp");
        ASSERT_TRUE(click(c.send_to_edit_button));
    }), 0);
    const std::vector<headless::ShellRecord>& requests = recording().shellRequests;
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].verb, "edit");
    EXPECT_EQ(requests[0].path, (folder / "vextora.bmp").string());
    // Only the first request's verb is checked.
    EXPECT_EQ(requests[1].path, "other name.bmp");
}

} // namespace
} // namespace vextora::testing
