/*
 * Exercises the toolkit's drawing surfaces and outputs against the headless backend. The Surfaces
 * fixture lays a Pixmap control over a white 24-bit DIB, so pen, line, rectangle, background and
 * text calls can be checked pixel by pixel with pixelOf, pixelsNot and shifted. Other tests draw
 * on group boxes, tab pages and bitmap views and read back surfacePixels and the drawn masks. The
 * remaining tests load BMP files and answer queued warnings, message boxes, print and colour
 * dialogs and shell requests through hl. They then compare what the backend recorded; most start
 * from hl::reset so that nothing carries over.
 */
#include "toolkit/headless/headless_backend.h"
#include "toolkit/painter.h"
#include "toolkit/text.h"
#include "toolkit/toolkit_test_hooks.h"

#include "support/freeimage_fixtures.h"

#include "imaging/fatal_error.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <set>

using namespace vextora;
namespace hl = vextora::headless;

namespace {

using Pixel = std::pair<int, int>;
using PixelSet = std::set<Pixel>;

constexpr BgrColor kWhite { 255, 255, 255 };
constexpr BgrColor kBlack { 0, 0, 0 };

// Reads the blue, green and red bytes of pixel (x, y), three bytes per pixel, from the row dibRow
// returns. dibRow(image, 0) is the top row, as the BMP test shows.
BgrColor pixelOf(const DibImage& image, int x, int y)
{
    const uint8_t* p = dibRow(image, y) + 3 * x;
    return { p[0], p[1], p[2] };
}

// Collects every pixel that differs from colour; on a white canvas that is everything drawn.
PixelSet pixelsNot(const DibImage& image, BgrColor colour)
{
    PixelSet result;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            if (!(pixelOf(image, x, y) == colour))
                result.insert({ x, y });
    return result;
}

// Moves each coordinate by (dx, dy), so drawings made at different pen positions can be compared
// as sets.
PixelSet shifted(const PixelSet& pixels, int dx, int dy)
{
    PixelSet result;
    for (const Pixel& p : pixels)
        result.insert({ p.first + dx, p.second + dy });
    return result;
}

// A white picture under a Pixmap surface, as the program lays one over its template.
class Surfaces : public ::testing::Test {
protected:
    // Filling with 0xff whitens every pixel and the padding too. The Pixmap control is then made
    // to draw straight into this image's bits.
    void SetUp() override
    {
        hl::reset();
        // 201 pixels take 603 bytes, so each row carries one padding byte to reach a four-byte
        // boundary.
        image.reset(allocDibImage(201, 47));
        std::memset(image->bits, 0xff, image->bytesTotal);
        surface = subClassControl(ControlKind::Pixmap, 0, image->handle);
    }

    // The test owns the image, and it keeps its pixels after the surface control is destroyed.
    ImagePtr image;
    // Holds kNoControl until SetUp creates the surface.
    ControlId surface = kNoControl;
};

TEST_F(Surfaces, ThePenIsBlackUntilSetAndLastsUntilSetAgain)
{
    // No pen colour has been stored yet, so this line comes out black.
    plotLine(surface, 0, 0, 5, 0);
    // makeColorValue takes red, green, blue, but the DIB stores blue, green, red, so (40, 40, 255)
    // reads back as { 255, 40, 40 }.
    storePenColor(surface, makeColorValue(40, 40, 255));
    plotLine(surface, 0, 1, 5, 1);
    // Pixel (4, 3) falls within this rectangle's area, so it takes the stored pen colour as well.
    plotRectangle(surface, 1, 0, 2, 5, 4);
    EXPECT_EQ(pixelOf(*image, 4, 0), kBlack);
    EXPECT_EQ(pixelOf(*image, 4, 1), (BgrColor { 255, 40, 40 }));
    EXPECT_EQ(pixelOf(*image, 4, 3), (BgrColor { 255, 40, 40 }));
    // Although the line was given x = 5, column 5 of row 1 stays white: lines stop short of their
    // end point.
    EXPECT_EQ(pixelOf(*image, 5, 1), kWhite); // the end of the line
}

TEST_F(Surfaces, APixmapDrawsOnTheImageItselfAndLeavesItWhenReleased)
{
    // The back colour fills the whole surface at once: corners (0, 0) and (200, 46) both change,
    // stored as blue 160, green 150, red 140.
    setBackColor(surface, makeColorValue(140, 150, 160));
    EXPECT_EQ(pixelOf(*image, 0, 0), (BgrColor { 160, 150, 140 }));
    EXPECT_EQ(pixelOf(*image, 200, 46), (BgrColor { 160, 150, 140 }));
    // Byte 3 * 201 = 603 is the first row's padding, which must keep its 0xff.
    EXPECT_EQ(image->bits[3 * 201], 0xff); // padding untouched
    destroy(surface);
    // After destroy the id names no surface, so this call changes nothing and the image keeps its
    // back colour.
    plotLine(surface, 0, 0, 5, 0); // no surface any more
    EXPECT_EQ(pixelOf(*image, 0, 0), (BgrColor { 160, 150, 140 }));
}

TEST_F(Surfaces, TextIsBlackWhateverThePenAndChangesOnlyGlyphPixels)
{
    // Text needs a font file; without one there would be no glyphs to check.
    ASSERT_FALSE(textFontFile().empty());
    storePenColor(surface, makeColorValue(255, 0, 0));
    setPenPos(surface, 5, 5);
    // The pen is red, yet every glyph pixel below must come out black.
    drawTextAtPen(surface, "Vextora! 2.10.04.13c");
    PixelSet glyphs = pixelsNot(*image, kWhite);
    ASSERT_FALSE(glyphs.empty());
    // The ink's bounding box, which the checks below place relative to the pen at (5, 5).
    int top = INT_MAX, bottom = 0, left = INT_MAX, right = 0;
    for (const Pixel& p : glyphs) {
        EXPECT_EQ(pixelOf(*image, p.first, p.second), kBlack);
        left = std::min(left, p.first);
        right = std::max(right, p.first);
        top = std::min(top, p.second);
        bottom = std::max(bottom, p.second);
    }
    // "V" stands at the cell's left edge, its top below the cell's top by the internal leading.
    EXPECT_GE(left, 5);
    EXPECT_LE(left, 6);
    EXPECT_GE(top, 5);
    EXPECT_LE(top, 8);
    EXPECT_LE(bottom, 5 + 12); // a 10-pixel font's cell, descenders included
    EXPECT_GE(bottom - top, 6);
    EXPECT_GT(right - left, 60); // twenty characters
}

TEST_F(Surfaces, TextIsTheSameWhereverItIsDrawnAndThePositionDoesNotMove)
{
    setPenPos(surface, 5.9, 5.2); // truncated to (5, 5)
    drawTextAtPen(surface, "*TL* 254");
    PixelSet first = pixelsNot(*image, kWhite);
    drawTextAtPen(surface, "*TL* 254"); // at the same place: nothing new
    EXPECT_EQ(pixelsNot(*image, kWhite), first);

    std::memset(image->bits, 0xff, image->bytesTotal);
    // The prefix "*TL* " goes at (117, 20), which is (112, 15) away from the first drawing at (5,
    // 5).
    setPenPos(surface, 117, 20);
    drawTextAtPen(surface, "*TL* ");
    setPenPos(surface, 117 + 0, 20);
    // The prefix's pixels are collected before the canvas is cleared for the whole text.
    PixelSet second = pixelsNot(*image, kWhite);
    std::memset(image->bits, 0xff, image->bytesTotal);
    setPenPos(surface, 117, 20);
    drawTextAtPen(surface, "*TL* 254");
    // The whole text at (117, 20) must equal the first drawing moved by (112, 15), so glyph shapes
    // do not depend on position. The prefix's pixels must all lie within that set.
    EXPECT_EQ(pixelsNot(*image, kWhite), shifted(first, 112, 15));
    EXPECT_TRUE(std::includes(shifted(first, 112, 15).begin(), shifted(first, 112, 15).end(), second.begin(), second.end()));
}

TEST_F(Surfaces, ANumberIsDrawnAsItsDecimalDigits)
{
    setPenPos(surface, 3, 4);
    // The number is drawn at the pen position that drawTextAtPen then reuses, since drawing does
    // not move the pen, so the two ink sets must match.
    drawValueAtPen(surface, -254);
    PixelSet number = pixelsNot(*image, kWhite);
    std::memset(image->bits, 0xff, image->bytesTotal);
    drawTextAtPen(surface, "-254");
    EXPECT_EQ(pixelsNot(*image, kWhite), number);
    EXPECT_FALSE(number.empty());
}

TEST_F(Surfaces, TextHeightFollowsThePixelsPerInch)
{
    // Each call sets a pixel density, clears the canvas and returns the height of "H" in pixels:
    // bottom row minus top row plus one.
    auto heightAt = [&](int ppi) {
        hl::setScreen({ 1920, 1080 }, ppi);
        std::memset(image->bits, 0xff, image->bytesTotal);
        setPenPos(surface, 2, 2);
        drawTextAtPen(surface, "H");
        int top = INT_MAX, bottom = 0;
        for (const Pixel& p : pixelsNot(*image, kWhite)) {
            top = std::min(top, p.second);
            bottom = std::max(bottom, p.second);
        }
        return bottom - top + 1;
    };
    int normal = heightAt(96), doubled = heightAt(192);
    EXPECT_GE(normal, 6);
    EXPECT_LE(normal, 9);
    // At 192 pixels per inch the height must be double the 96 result within two pixels either way,
    // to allow for rounding.
    EXPECT_GE(doubled, 2 * normal - 2);
    EXPECT_LE(doubled, 2 * normal + 2);
    EXPECT_EQ(heightAt(96), normal); // glyphs kept from both sizes stay apart
}

TEST_F(Surfaces, TextReachingBeyondTheSurfaceIsClipped)
{
    // The pen at (-4, -3) puts part of the text off the top and left edges.
    setPenPos(surface, -4, -3);
    drawTextAtPen(surface, "WWW");
    PixelSet clipped = pixelsNot(*image, kWhite);
    std::memset(image->bits, 0xff, image->bytesTotal);
    setPenPos(surface, 10, 10);
    drawTextAtPen(surface, "WWW");
    PixelSet expected;
    // The reference is drawn 14 right and 13 down of the clipped text. Shifting it by (-14, -13)
    // and dropping negative coordinates gives exactly what should remain on the canvas.
    for (const Pixel& p : shifted(pixelsNot(*image, kWhite), -14, -13))
        if (p.first >= 0 && p.second >= 0)
            expected.insert(p);
    EXPECT_EQ(clipped, expected);
    setPenPos(surface, 1e300, -1e300); // far away: nothing, and no overflow
    drawTextAtPen(surface, "x");
}

// Whatever part of a text falls on a canvas is drawn exactly as that part of
// the same text drawn whole on a larger canvas; the drawn mask marks exactly
// the text's pixels, and the area returned holds them all, on the canvas.
TEST(Text, AtAnyPlacementTheCanvasShowsItsPartOfTheWholeText)
{
    // Besides letters and digits, the text holds descenders, a two-byte UTF-8 sequence and
    // punctuation, so its ink reaches above and below the baseline.
    const std::string text = "Vextora! 2.10.04.13c jg\xc3\x85_|";
    constexpr int kLeft = 100, kTop = 20;
    ImagePtr whole(allocDibImage(400, 60));
    std::memset(whole->bits, 0xff, whole->bytesTotal);
    // Drawn whole on the 400 x 60 canvas at (100, 20) and 96 pixels per inch, this is the
    // reference every partial drawing is compared with.
    drawText(Canvas { whole->handle }, kLeft, kTop, text, 96);
    const PixelSet ink = pixelsNot(*whole, kWhite);
    ASSERT_FALSE(ink.empty());
    for (const Pixel& p : ink) // the whole text, clear of the large canvas's edges
        ASSERT_TRUE(p.first > 0 && p.second > 0 && p.first < whole->width - 1 && p.second < whole->height - 1);

    // The small canvas is 37 x 13, with one mask byte per pixel that is zeroed before each
    // placement.
    ImagePtr part(allocDibImage(37, 13));
    std::vector<uint8_t> drawn(size_t(part->width) * size_t(part->height));
    // A fixed seed makes the 400 placements the same in every run. The ranges put the text at many
    // offsets, often cut off at the canvas edges.
    std::mt19937 random(13);
    std::uniform_int_distribution<int> xs(-260, 45), ys(-22, 20);
    for (int placement = 0; placement < 400; ++placement) {
        const int x = xs(random), y = ys(random);
        std::memset(part->bits, 0xff, part->bytesTotal);
        std::fill(drawn.begin(), drawn.end(), 0);
        // An area that is not empty must lie within the canvas.
        const RectBounds area = drawText(Canvas { part->handle, drawn.data() }, x, y, text, 96);
        if (!isEmpty(area)) {
            EXPECT_TRUE(area.left >= 0 && area.top >= 0 && area.right <= part->width && area.bottom <= part->height);
        }
        for (int py = 0; py < part->height; ++py) {
            for (int px = 0; px < part->width; ++px) {
                // Canvas pixel (px, py) corresponds to (px - x + 100, py - y + 20) in the whole
                // drawing. With the text at (3, 4), canvas pixel (0, 0) checks whole-drawing pixel
                // (97, 16).
                const bool black = ink.count({ px - x + kLeft, py - y + kTop }) > 0;
                ASSERT_EQ(pixelOf(*part, px, py), black ? kBlack : kWhite) << "text at (" << x << ", " << y << "), pixel (" << px << ", " << py << ")";
                // The mask must hold 1 exactly where ink fell and 0 everywhere else.
                ASSERT_EQ(drawn[size_t(py) * size_t(part->width) + size_t(px)], black ? 1 : 0);
                if (black) {
                    // The area is half-open: left and top inclusive, right and bottom exclusive.
                    ASSERT_TRUE(px >= area.left && px < area.right && py >= area.top && py < area.bottom);
                }
            }
        }
        for (int py = 0; py < part->height; ++py) { // row padding untouched
            // A row's pixels take 37 * 3 = 111 bytes; the bytes from there up to bytesPerLine are
            // padding.
            for (int i = 3 * part->width; i < part->bytesPerLine; ++i)
                ASSERT_EQ(dibRow(*part, py)[i], 0xff);
        }
    }
}

// Drawn pixels of a group box are marked, so a native box shows them over its own look.
TEST_F(Surfaces, DrawableControlsMarkWhatWasDrawn)
{
    ControlId window = create(ControlKind::Window, "w", 0, 0, 0, 300, 300);
    ControlId group = create(ControlKind::Group, "Template Colors", window, 5, 100, 140, 105);
    // A group box has no surface pixels until something is drawn on it.
    EXPECT_EQ(surfacePixels(group), nullptr);
    storePenColor(group, makeColorValue(140, 140, 140));
    // The test expects exactly x 100 to 129 and y 16 to 34 marked, so the rectangle's right and
    // bottom edges are exclusive.
    plotRectangle(group, 1, 100, 16, 130, 35);
    const DibImage* pixels = surfacePixels(group);
    ASSERT_NE(pixels, nullptr);
    // The surface is created at the control's own size, 140 x 105.
    EXPECT_EQ(pixels->width, 140);
    EXPECT_EQ(pixels->height, 105);
    // One byte per pixel, rows of 140. A nonzero byte marks a drawn pixel, which must hold the pen
    // colour.
    const uint8_t* drawn = surfaceDrawnMask(group);
    PixelSet marked;
    for (int y = 0; y < 105; ++y)
        for (int x = 0; x < 140; ++x)
            if (drawn[y * 140 + x]) {
                marked.insert({ x, y });
                EXPECT_EQ(pixelOf(*pixels, x, y), (BgrColor { 140, 140, 140 }));
            }
    PixelSet swatch;
    for (int y = 16; y < 35; ++y)
        for (int x = 100; x < 130; ++x)
            swatch.insert({ x, y });
    EXPECT_EQ(marked, swatch);
}

TEST_F(Surfaces, ATabItemDrawsOnItsPageMeasuredFromTheTabControl)
{
    ControlId window = create(ControlKind::Window, "w", 0, 0, 0, 610, 605);
    ControlId tabs = create(ControlKind::TabControl, "", window, 5, 2, 590, 570);
    create(ControlKind::TabItem, "one", tabs, 1, 0, 0, 0);
    ControlId about = create(ControlKind::TabItem, "About", tabs, 2, 0, 0, 0);
    ImagePtr sample(allocDibImage(3, 2));
    std::memset(sample->bits, 0x33, sample->bytesTotal);
    // The 3 x 2 sample lands on the About page at (400, 100), covering x 400 to 402 and y 100 to
    // 101. The page takes the tab control's size, 590 x 570.
    drawBitmap(about, sample->handle, 400, 100);
    const DibImage* page = surfacePixels(about);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->width, 590);
    EXPECT_EQ(page->height, 570);
    EXPECT_EQ(pixelOf(*page, 402, 101), (BgrColor { 0x33, 0x33, 0x33 }));
    EXPECT_NE(pixelOf(*page, 403, 101), (BgrColor { 0x33, 0x33, 0x33 }));
    EXPECT_NE(pixelOf(*page, 402, 102), (BgrColor { 0x33, 0x33, 0x33 }));
    // Drawing on a tab item must not raise any warning.
    EXPECT_TRUE(hl::recording().warnings.empty());
}

TEST_F(Surfaces, FaceViewsTakeThePasteAndDropWhatFallsOutside)
{
    ControlId window = create(ControlKind::Window, "w", 0, 0, 0, 610, 605);
    // A 570 x 490 view receives a 1250 x 1250 piece filled with 0x44.
    ControlId view = create(ControlKind::Bitmap, "", window, 25, 72, 570, 490);
    ImagePtr piece(allocDibImage(1250, 1250));
    std::memset(piece->bits, 0x44, piece->bytesTotal);
    blitDibToControl(view, piece.get(), 0, 0, 0, 0, 500, 500);
    const DibImage* pixels = surfacePixels(view);
    ASSERT_NE(pixels, nullptr);
    // Pixel (500, 489), on the view's last row, takes the paste while (501, 0) does not. The paste
    // stops at column 500 and is cut at the view's height.
    EXPECT_EQ(pixelOf(*pixels, 500, 489), (BgrColor { 0x44, 0x44, 0x44 }));
    EXPECT_NE(pixelOf(*pixels, 501, 0), (BgrColor { 0x44, 0x44, 0x44 }));
}

// A little 24-bit BMP file, 3 x 2, bottom-up: red, green, blue over white, black, grey.
std::vector<uint8_t> smallBmp()
{
    // The file header gives size 78 = 54 + 2 * 12 and pixel data at offset 54. The info header
    // gives width 3, height 2, one plane, 24 bits, no compression and 24 bytes of data; each
    // 9-byte row is padded to 12.
    std::vector<uint8_t> file = {
        'B', 'M', 78, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, // file header, 54 + 2 rows of 12 bytes
        40, 0, 0, 0, 3, 0, 0, 0, 2, 0, 0, 0, 1, 0, 24, 0, 0, 0, 0, 0, 24, 0, 0, 0,
        0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
        255, 255, 255, 0, 0, 0, 128, 128, 128, 0, 0, 0, // bottom row
        0, 0, 255, 0, 255, 0, 255, 0, 0, 0, 0, 0, // top row
    };
    return file;
}

TEST(LoadBitmap, ReadsAFileAndKeepsItUntilTheCleanUp)
{
    hl::reset();
    fixtures::ScratchDirectory directory;
    std::string path = directory.path() + "/sample.bmp";
    ASSERT_TRUE(fixtures::writeFileBytes(path, smallBmp()));
    // The loaded bitmap stays owned by the toolkit until hl::reset frees it.
    const DibBitmap* bitmap = loadBitmapFromFile(path);
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(bitmap->width, 3);
    EXPECT_EQ(bitmap->height, 2);
    const uint8_t* top = dibRow(*bitmap, 0);
    // dibRow(..., 0) is the top row, which is the file's last row; its first pixel is red, bytes
    // 0, 0, 255.
    EXPECT_EQ((BgrColor { top[0], top[1], top[2] }), (BgrColor { 0, 0, 255 }));
    EXPECT_TRUE(hl::recording().warnings.empty());
    hl::reset(); // the toolkit frees it (the leak checker watches)
}

TEST(LoadBitmap, AMissingFileWarnsTwiceAndGivesNothing)
{
    hl::reset();
    // A missing file gives nullptr and two warnings, one from reading the DIB and one from the
    // loader, without ending the program.
    EXPECT_EQ(loadBitmapFromFile("no-such-sample.bmp"), nullptr);
    EXPECT_EQ(hl::recording().warnings,
        (std::vector<std::string> { "Unable to open 'no-such-sample.bmp', in ReadDIB", "LoadImage in loadBitmapFrom File failed." }));
    EXPECT_TRUE(hl::recording().exitCodes.empty());
}

TEST(LoadBitmap, GoingOnWithoutWarningsSilencesTheRestOfTheRun)
{
    hl::reset();
    // Answering the first warning with GoOnWithoutWarnings suppresses every later warning: the
    // loader's second one and the one from drawing a null bitmap.
    hl::answerWarning(WarningChoice::GoOnWithoutWarnings);
    EXPECT_EQ(loadBitmapFromFile("no-such-sample.bmp"), nullptr);
    ControlId window = create(ControlKind::Window, "w", 0, 0, 0, 100, 100);
    drawBitmap(window, nullptr, 400, 100);
    EXPECT_EQ(hl::recording().warnings, (std::vector<std::string> { "Unable to open 'no-such-sample.bmp', in ReadDIB" }));
}

TEST(LoadBitmap, QuittingEndsTheProgramWithExitCodeOne)
{
    hl::reset();
    // Answers are used in order: GoOn for the first warning, then Quit for the second. Both
    // warnings are recorded before the program ends with code 1.
    hl::answerWarning(WarningChoice::GoOn);
    hl::answerWarning(WarningChoice::Quit);
    std::optional<int> code = hl::runProgram([] { loadBitmapFromFile("no-such-sample.bmp"); });
    EXPECT_EQ(code, 1);
    EXPECT_EQ(hl::recording().warnings.size(), 2u);

    hl::reset();
    // Quitting on the first warning ends the run before the second warning is shown.
    hl::answerWarning(WarningChoice::Quit);
    code = hl::runProgram([] { loadBitmapFromFile("no-such-sample.bmp"); });
    EXPECT_EQ(code, 1);
    EXPECT_EQ(hl::recording().warnings, (std::vector<std::string> { "Unable to open 'no-such-sample.bmp', in ReadDIB" }));
}

TEST(LoadBitmap, DrawingNoBitmapWarnsAndDrawsNothing)
{
    hl::reset();
    ControlId window = create(ControlKind::Window, "w", 0, 0, 0, 610, 605);
    ControlId tabs = create(ControlKind::TabControl, "", window, 5, 2, 590, 570);
    ControlId about = create(ControlKind::TabItem, "About", tabs, 1, 0, 0, 0);
    // Each call with nullptr warns again and leaves the page without a drawn mask.
    drawBitmap(about, nullptr, 400, 100);
    drawBitmap(about, nullptr, 400, 100);
    EXPECT_EQ(hl::recording().warnings, (std::vector<std::string> { "drawBitmap:GetObject failed.", "drawBitmap:GetObject failed." }));
    EXPECT_EQ(surfaceDrawnMask(about), nullptr);
}

// --- windows, printing and the rest of what a backend is asked for ---

TEST(Outputs, ThePreviewIsInspectableWhileTheQuestionIsUp)
{
    hl::reset();
    hl::setScreen({ 800, 600 });
    ImagePtr templateImage(allocDibImage(41, 41));
    // The 41 x 41 template is filled with 0x5a.
    std::memset(templateImage->bits, 0x5a, templateImage->bytesTotal);
    ControlId preview = create(ControlKind::Window, "Vextora!", 0, 10, 10, 780, 580);
    // Full screen makes the window cover the 800 x 600 screen set above, which the owner pixels
    // recorded with the box reflect.
    applyWindowShowState(preview, "fullscreen");
    // A 40 x 40 source stretched to 600 x 600 at (5, 5) gives 15 screen pixels per source pixel,
    // covering x 5 to 604. Rows stop at 599, the screen's bottom edge.
    stretchCopyRect(preview, 5, 5, 600, 600, templateImage->handle, 0, 0, 40, 40);
    // The queued answer is what showMessageBox returns.
    hl::answerMessageBox(kIdNo);
    EXPECT_EQ(showMessageBox("save this image?", "Vextora!", kMbYesNo), kIdNo);
    destroy(preview);

    // The box record keeps a copy of the owner's pixels as they were when the question was asked,
    // so they can be inspected after the preview is destroyed.
    const auto& box = hl::recording().messageBoxes.at(0);
    EXPECT_EQ(box.owner, preview);
    ASSERT_EQ(box.ownerPixels.width, 800);
    ASSERT_EQ(box.ownerPixels.height, 600);
    EXPECT_EQ(box.ownerPixels.at(5, 5), (BgrColor { 0x5a, 0x5a, 0x5a }));
    EXPECT_EQ(box.ownerPixels.at(604, 599), (BgrColor { 0x5a, 0x5a, 0x5a }));
    EXPECT_NE(box.ownerPixels.at(4, 5), (BgrColor { 0x5a, 0x5a, 0x5a }));
    EXPECT_NE(box.ownerPixels.at(605, 5), (BgrColor { 0x5a, 0x5a, 0x5a }));
    // The window record keeps its caption, full-screen state and last pixels after destroy.
    const auto& window = hl::recording().windows.at(0);
    EXPECT_EQ(window.caption, "Vextora!");
    EXPECT_TRUE(window.fullScreen);
    EXPECT_TRUE(window.destroyed);
    EXPECT_EQ(window.lastPixels.at(300, 300), (BgrColor { 0x5a, 0x5a, 0x5a }));
}

TEST(Outputs, APrintJobHoldsEveryPageAsDrawn)
{
    hl::reset();
    ImagePtr templateImage(allocDibImage(9, 9));
    std::memset(templateImage->bits, 0x10, templateImage->bytesTotal);
    // The queued printer has a 120 x 170 page, and the dialog returns its name.
    hl::answerPrintDialog(hl::choosePrinter("Office", 120, 170));
    EXPECT_EQ(runPrintDialog(1, 0, 0), "Office");
    RectBounds page = getRect(kPrinter);
    EXPECT_EQ(std::tie(page.left, page.top, page.right, page.bottom), std::make_tuple(0, 0, 120, 170));
    beginPrintDocument("PrintVextora");
    beginPrintPage();
    // 13 source pixels, of which only 9 exist: the rest of the square stays paper.
    stretchCopyRect(kPrinter, 5, 30, 115, 115, templateImage->handle, 0, 0, 13, 13);
    finishPrintPage();
    finishPrintDocument();
    releasePrinter();
    // After releasePrinter the printer's rect is empty again.
    EXPECT_EQ(getRect(kPrinter).right, 0);

    ASSERT_EQ(hl::recording().printJobs.size(), 1u);
    const auto& job = hl::recording().printJobs[0];
    EXPECT_EQ(job.printerName, "Office");
    EXPECT_EQ(job.documentName, "PrintVextora");
    ASSERT_EQ(job.pages.size(), 1u);
    const auto& sheet = job.pages[0];
    EXPECT_EQ(sheet.width, 120);
    EXPECT_EQ(sheet.height, 170);
    EXPECT_EQ(sheet.at(5, 30), (BgrColor { 0x10, 0x10, 0x10 }));
    EXPECT_EQ(sheet.at(4, 30), kWhite);
    EXPECT_EQ(sheet.at(5, 29), kWhite);
    EXPECT_EQ(sheet.at(119, 144), kWhite); // beyond the template's 9 pixels
}

TEST(Outputs, ACancelledPrintDialogPrintsNothing)
{
    hl::reset();
    // With no answer queued the dialog counts as cancelled and returns an empty name. The later
    // document calls then record no job.
    EXPECT_EQ(runPrintDialog(1, 0, 0), ""); // nothing queued: cancelled
    beginPrintDocument("PrintVextora");
    beginPrintPage();
    plotLine(kPrinter, 0, 0, 10, 0);
    finishPrintPage();
    finishPrintDocument();
    EXPECT_TRUE(hl::recording().printJobs.empty());
}

TEST(Outputs, AFailedPrintDialogIsFatal)
{
    hl::reset();
    // static so that the capture-free lambda can count the calls; it is set to 0 again before
    // registering.
    static int cleanups = 0;
    cleanups = 0;
    // The routine registered here must run exactly once when the failed dialog ends the program.
    registerCleanupRoutine([] { ++cleanups; });
    PrintDialogResult failure;
    failure.outcome = PrintDialogResult::Outcome::Failed;
    failure.failureCode = 4107;
    failure.failure = "No printer is installed";
    hl::answerPrintDialog(failure);
    EXPECT_EQ(hl::runProgram([] { runPrintDialog(1, 0, 0); }), 1);
    // The fatal box text is "Error code", the code, a newline and the failure message.
    EXPECT_EQ(hl::recording().fatalErrors, (std::vector<std::string> { "Error code 4107\nNo printer is installed" }));
    EXPECT_EQ(cleanups, 1);
}

TEST(Outputs, TheImagingLayersFatalErrorsShowTheToolkitsBox)
{
    hl::reset();
    // A fatal error raised by the imaging layer shows the same box text format and exits with code
    // 1.
    EXPECT_EQ(hl::runProgram([] { raiseFatalError(465, "Couldn't find DLL 'libfreeimage.so.3'"); }), 1);
    EXPECT_EQ(hl::recording().fatalErrors, (std::vector<std::string> { "Error code 465\nCouldn't find DLL 'libfreeimage.so.3'" }));
    EXPECT_EQ(hl::recording().exitCodes, (std::vector { 1 }));
}

TEST(Outputs, TheWaitCursorIsAStackPerWindow)
{
    hl::reset();
    ControlId window = create(ControlKind::Window, "w", 0, 0, 0, 100, 100);
    // Each setPointer pushes the wait cursor onto this window's stack, and each revertPointer pops
    // one.
    setPointer(window, kWaitCursor);
    setPointer(window, kWaitCursor);
    revertPointer(window);
    EXPECT_EQ(currentCursor(window), kWaitCursor);
    revertPointer(window);
    revertPointer(window); // nothing left to take down
    EXPECT_EQ(currentCursor(window), 0);
    std::vector<size_t> depths;
    for (const auto& change : hl::recording().cursorChanges)
        depths.push_back(change.depth);
    // The third revert finds the stack empty and records nothing, so five calls leave four
    // recorded depths.
    EXPECT_EQ(depths, (std::vector<size_t> { 1, 2, 1, 0 }));
}

TEST(Outputs, TheShellGetsTheVerbAndThePathAsGiven)
{
    hl::reset();
    ControlId window = create(ControlKind::Window, "w", 0, 0, 0, 100, 100);
    // The request runs inside WinMain's user session. The verb and path must reach the shell
    // record unchanged, spaces and semicolon included.
    hl::setUserSession([] { shellExecute("edit", "/tmp/a b; rm -rf x/vextora.bmp", 1); });
    WinMain(window);
    ASSERT_EQ(hl::recording().shellRequests.size(), 1u);
    EXPECT_EQ(hl::recording().shellRequests[0].verb, "edit");
    EXPECT_EQ(hl::recording().shellRequests[0].path, "/tmp/a b; rm -rf x/vextora.bmp");
    EXPECT_EQ(hl::recording().shellRequests[0].owner, window);
}

TEST(Outputs, TheColourDialogAnswersOrKeepsTheColour)
{
    hl::reset();
    ControlId window = create(ControlKind::Window, "w", 0, 0, 0, 100, 100);
    // Two answers are queued: a picked colour, then nullopt for a cancelled dialog, which must
    // return the colour passed in.
    hl::answerColourDialog(makeColorValue(1, 2, 3));
    hl::answerColourDialog(std::nullopt);
    EXPECT_EQ(pickColorWithDialog(window, makeColorValue(140, 140, 140)), makeColorValue(1, 2, 3));
    EXPECT_EQ(pickColorWithDialog(window, makeColorValue(140, 140, 140)), makeColorValue(140, 140, 140));
    // The second dialog's record holds the colour it was opened with and its owner window.
    EXPECT_EQ(hl::recording().colourDialogs.at(1).colour, makeColorValue(140, 140, 140));
    EXPECT_EQ(hl::recording().colourDialogs.at(1).owner, window);
}

TEST(Outputs, TheWorkingDirectoryIsReadAndSet)
{
    std::string start = readCurrentDirectory();
    ASSERT_FALSE(start.empty());
    fixtures::ScratchDirectory directory;
    // changeDirectory returns 1 on success and 0 for a directory that does not exist. The start
    // directory is restored before the failing call.
    EXPECT_EQ(changeDirectory(directory.path()), 1);
    EXPECT_NE(readCurrentDirectory(), start);
    EXPECT_EQ(changeDirectory(start), 1);
    EXPECT_EQ(readCurrentDirectory(), start);
    EXPECT_EQ(changeDirectory(directory.path() + "/missing"), 0);
}

} // namespace
