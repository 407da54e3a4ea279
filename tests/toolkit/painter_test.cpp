/*
 * Tests of the painter's line, polygon, rectangle, fill, copy and stretch routines, each drawing
 * onto a TestCanvas. Every test compares the pixels that changed colour, and the pixels marked in
 * the drawn mask, with an expected set. It also checks that no write reached the row padding.
 * Expected sets come from a hand-written list, from the painter's own lines on a larger canvas, or
 * from reference functions that use 128-bit arithmetic, so that coordinates from anywhere in the
 * int range can be tested. The bounds returned by a drawing call are checked against the box
 * around the expected pixels.
 */
#include "toolkit/backend.h"
#include "toolkit/painter.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <tuple>
#include <cmath>
#include <memory>
#include <random>
#include <sstream>
#include <algorithm>
#include <set>
#include <utility>

using namespace vextora;

namespace {

using Pixel = std::pair<int, int>;
using PixelSet = std::set<Pixel>;

// Paper colour, distinct from red and the greys drawn here, so changed() can treat any other
// colour as drawn.
constexpr BgrColor kPaper { 0xc8, 0xd8, 0xe8 };
constexpr BgrColor kRed { 0, 0, 255 };
// Written into each row's padding bytes. paddingIntact checks that every one of them survives.
constexpr uint8_t kPaddingByte = 0xab;

// A canvas of `kPaper` whose row padding holds kPaddingByte, so a write past a row shows.
struct TestCanvas {
    // drawn holds one byte per pixel in row-major order. The painter marks the pixels it writes
    // there, and marked() reads them back.
    ImagePtr image;
    std::vector<uint8_t> drawn;

    TestCanvas(int width, int height)
        : image(allocDibImage(width, height))
        , drawn(size_t(width) * size_t(height), 0)
    {
        for (int y = 0; y < height; ++y) {
            uint8_t* row = dibRow(*image, y);
            for (int x = 0; x < width; ++x)
                std::memcpy(row + 3 * x, &kPaper, 3);
            // The padding starts right after the last pixel's three bytes, at 3 * width.
            std::memset(row + 3 * width, kPaddingByte, size_t(image->padding));
        }
    }

    // The Canvas points into this object's mask, so it is valid only while this TestCanvas lives.
    Canvas canvas() { return Canvas { image->handle, drawn.data() }; }

    BgrColor at(int x, int y) const
    {
        // Pixels are stored as blue, green, red, three bytes each.
        const uint8_t* p = dibRow(*image, y) + 3 * x;
        return { p[0], p[1], p[2] };
    }

    // Pixels that differ from the paper. A pixel drawn in the paper colour itself would not show
    // here, which is why marked() is checked alongside.
    PixelSet changed() const
    {
        PixelSet result;
        for (int y = 0; y < image->height; ++y)
            for (int x = 0; x < image->width; ++x)
                if (!(at(x, y) == kPaper))
                    result.insert({ x, y });
        return result;
    }

    PixelSet marked() const
    {
        PixelSet result;
        for (int y = 0; y < image->height; ++y)
            for (int x = 0; x < image->width; ++x)
                if (drawn[size_t(y) * size_t(image->width) + size_t(x)])
                    result.insert({ x, y });
        return result;
    }

    bool paddingIntact() const
    {
        for (int y = 0; y < image->height; ++y)
            for (int k = 0; k < image->padding; ++k)
                if (dibRow(*image, y)[3 * image->width + k] != kPaddingByte)
                    return false;
        return true;
    }
};

// The half-open block: x0 <= x < x1 and y0 <= y < y1.
PixelSet block(int x0, int y0, int x1, int y1)
{
    PixelSet result;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            result.insert({ x, y });
    return result;
}

TEST(Painter, LinesDrawTheStartAndNotTheEnd)
{
    struct Case {
        const char* what;
        int x1, y1, x2, y2;
        PixelSet pixels;
    };
    // Each line draws its start and stops one pixel short of its end, and a zero-length line draws
    // nothing. For the shallow slant (0, 0) to (5, 2), the minor offsets over steps 0 to 4 are 0,
    // 0, 1, 1, 2.
    const Case cases[] = {
        { "right", 2, 3, 6, 3, { { 2, 3 }, { 3, 3 }, { 4, 3 }, { 5, 3 } } },
        { "left", 6, 3, 2, 3, { { 6, 3 }, { 5, 3 }, { 4, 3 }, { 3, 3 } } },
        { "down", 1, 0, 1, 3, { { 1, 0 }, { 1, 1 }, { 1, 2 } } },
        { "up", 1, 3, 1, 0, { { 1, 3 }, { 1, 2 }, { 1, 1 } } },
        { "a single step", 4, 4, 5, 4, { { 4, 4 } } },
        { "zero length", 4, 4, 4, 4, {} },
        { "shallow slant", 0, 0, 5, 2, { { 0, 0 }, { 1, 0 }, { 2, 1 }, { 3, 1 }, { 4, 2 } } },
        { "shallow slant reversed", 5, 2, 0, 0, { { 5, 2 }, { 4, 2 }, { 3, 1 }, { 2, 1 }, { 1, 0 } } },
        { "steep slant", 1, 0, 3, 5, { { 1, 0 }, { 1, 1 }, { 2, 2 }, { 2, 3 }, { 3, 4 } } },
        { "diagonal up-left", 4, 4, 1, 1, { { 4, 4 }, { 3, 3 }, { 2, 2 } } },
    };
    for (const Case& c : cases) {
        TestCanvas canvas(8, 6);
        RectBounds area = drawLine(canvas.canvas(), c.x1, c.y1, c.x2, c.y2, kRed);
        EXPECT_EQ(canvas.changed(), c.pixels) << c.what;
        EXPECT_EQ(canvas.marked(), c.pixels) << c.what;
        for (const Pixel& p : c.pixels)
            EXPECT_EQ(canvas.at(p.first, p.second), kRed) << c.what;
        // The expected bounds start as an empty box and grow around each listed pixel.
        RectBounds box { 0, 0, 0, 0 };
        for (const Pixel& p : c.pixels)
            box = unite(box, { p.first, p.second, p.first + 1, p.second + 1 });
        EXPECT_EQ(std::tie(area.left, area.top, area.right, area.bottom), std::tie(box.left, box.top, box.right, box.bottom)) << c.what;
    }
}

// A line clipped by the canvas draws exactly the part of the unclipped line that falls on it.
TEST(Painter, ClippedLinesKeepTheirPixels)
{
    // Each line is drawn on a 47 x 33 canvas, and again shifted by (400, 300) on a 900 x 700
    // canvas. On the larger canvas every line lies wholly inside: the x range -300 to 300 becomes
    // 100 to 700, and the y range -100 to 200 becomes 200 to 500. That copy's pixels, moved back
    // and cut to the small canvas, are the reference.
    const int lines[][4] = {
        { -40, -13, 90, 50 }, { 90, 50, -40, -13 }, { 20, -100, 23, 200 }, { -300, 17, 300, 16 },
        { 46, 32, -1, -1 }, { -5, 40, 60, -9 }, { 0, 0, 47, 0 }, { 10, 33, 10, 0 },
    };
    const int offsetX = 400, offsetY = 300;
    for (const auto& l : lines) {
        TestCanvas small(47, 33), large(900, 700);
        drawLine(small.canvas(), l[0], l[1], l[2], l[3], kRed);
        drawLine(large.canvas(), l[0] + offsetX, l[1] + offsetY, l[2] + offsetX, l[3] + offsetY, kRed);
        PixelSet expected;
        for (const Pixel& p : large.changed()) {
            int x = p.first - offsetX, y = p.second - offsetY;
            if (x >= 0 && y >= 0 && x < 47 && y < 33)
                expected.insert({ x, y });
        }
        EXPECT_EQ(small.changed(), expected) << l[0] << "," << l[1] << " -> " << l[2] << "," << l[3];
        EXPECT_TRUE(small.paddingIntact());
    }
}

TEST(Painter, LinesFromTheEndsOfTheIntegerRangeStayOnTheCanvas)
{
    TestCanvas canvas(47, 33);
    // The corner-to-corner line has slope 1, so on the canvas it covers exactly (k, k) for k up to
    // 32, the last row.
    drawLine(canvas.canvas(), INT_MIN, INT_MIN, INT_MAX, INT_MAX, kRed);
    PixelSet diagonal;
    for (int k = 0; k < 33; ++k)
        diagonal.insert({ k, k });
    EXPECT_EQ(canvas.changed(), diagonal);

    TestCanvas untouched(6, 5);
    drawLine(untouched.canvas(), INT_MIN, 2, INT_MIN + 10, 2, kRed);
    drawLine(untouched.canvas(), INT_MAX, INT_MIN, INT_MAX - 7, INT_MAX, kRed);
    drawLine(untouched.canvas(), 3, INT_MAX, 3, INT_MAX - 4, kRed);
    // x runs from INT_MIN to -1, so the canvas's columns 0 and above are never reached.
    drawLine(untouched.canvas(), INT_MIN, INT_MIN, -1, INT_MAX, kRed);
    EXPECT_TRUE(untouched.changed().empty());
    EXPECT_TRUE(untouched.paddingIntact());
}

using Huge = __int128; // products of coordinate differences from the whole int range

// Pixel centres inside under the even-odd rule, by counting exact crossings.
PixelSet evenOddInterior(const PointList& points, int width, int height)
{
    // Coordinates are doubled, making pixel centres odd and vertices even, so a centre row never
    // equals an edge's end row. This keeps the half-open test cy in [ay, by) free of ties. Flat
    // edges are skipped. Each edge is turned to point downward, and the cross-multiplied test
    // compares the centre with the edge's x at row cy without any division. An odd count of
    // crossings at or left of the centre means inside. A trailing odd value in the list is ignored
    // through size / 2.
    PixelSet inside;
    size_t n = points.size() / 2;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Doubled coordinates: the centre is (2x + 1, 2y + 1), vertices are even.
            Huge cx = 2 * Huge(x) + 1, cy = 2 * Huge(y) + 1;
            int crossings = 0;
            for (size_t k = 0; k < n; ++k) {
                Huge ax = 2 * Huge(points[2 * k]), ay = 2 * Huge(points[2 * k + 1]);
                Huge bx = 2 * Huge(points[2 * ((k + 1) % n)]), by = 2 * Huge(points[2 * ((k + 1) % n) + 1]);
                if (ay == by)
                    continue;
                if (ay > by) {
                    std::swap(ax, bx);
                    std::swap(ay, by);
                }
                if (cy < ay || cy >= by)
                    continue;
                // The crossing at row cy lies at or left of the centre.
                if ((cx - ax) * (by - ay) >= (cy - ay) * (bx - ax))
                    ++crossings;
            }
            if (crossings % 2)
                inside.insert({ x, y });
        }
    }
    return inside;
}

// Rounds toward minus infinity where / truncates: floorDivision(-7, 2) gives -3 - 1 = -4.
Huge floorDivision(Huge num, Huge den) // den > 0
{
    return num / den - (num % den != 0 && num < 0);
}

// The line's pixels on a width x height canvas, each from its own step: at
// step i along the major axis the minor offset is i * minor / steps rounded,
// halves away from the start; steps 0 to steps - 1 are drawn.
PixelSet lineOf(int x1, int y1, int x2, int y2, int width, int height)
{
    // x is the major axis when |dx| >= |dy|, so an exact diagonal steps along x.
    const Huge dx = Huge(x2) - x1, dy = Huge(y2) - y1;
    const bool xMajor = (dx < 0 ? -dx : dx) >= (dy < 0 ? -dy : dy);
    const Huge major = xMajor ? dx : dy, minor = xMajor ? dy : dx;
    const Huge steps = major < 0 ? -major : major, minorSize = minor < 0 ? -minor : minor;
    PixelSet pixels;
    // Walks only the canvas's columns (or rows) and turns each into the step index i from the
    // start. Steps outside 0 to steps - 1 are skipped, which drops the end point, and drops
    // everything when steps is 0.
    for (int along = 0; along < (xMajor ? width : height); ++along) {
        const Huge i = major < 0 ? (xMajor ? x1 : y1) - Huge(along) : Huge(along) - (xMajor ? x1 : y1);
        if (i < 0 || i >= steps)
            continue;
        // floor((2 * i * m + s) / (2 * s)) is i * m / s with halves rounded up in size. For (0, 0)
        // to (5, 2), with m = 2 and s = 5, step i = 2 gives floor(13 / 10) = 1 and step i = 4
        // gives floor(21 / 10) = 2.
        const Huge offset = floorDivision(2 * i * minorSize + steps, 2 * steps);
        const Huge across = (xMajor ? y1 : x1) + (minor < 0 ? -offset : offset);
        if (across >= 0 && across < (xMajor ? height : width))
            pixels.insert(xMajor ? Pixel { along, int(across) } : Pixel { int(across), along });
    }
    return pixels;
}

// The outline comes from drawLine itself, one edge per corner, with the last corner joined back to
// the first. The fill test thus checks the fill against the painter's own edges.
PixelSet outlineOf(const PointList& points, int width, int height)
{
    TestCanvas canvas(width, height);
    size_t n = points.size() / 2;
    for (size_t k = 0; k < n; ++k)
        drawLine(canvas.canvas(), points[2 * k], points[2 * k + 1], points[2 * ((k + 1) % n)], points[2 * ((k + 1) % n) + 1], kRed);
    return canvas.changed();
}

TEST(Painter, FilledPolygonsFollowTheEvenOddRuleAndKeepTheirOutline)
{
    struct Case {
        const char* what;
        PointList points;
    };
    // The mask triangle repeats its first point, giving a zero-length closing edge. The bow tie
    // crosses itself. The octagon is clipped on every side.
    const Case cases[] = {
        { "pentagram", { 25, 5, 37, 41, 6, 19, 44, 19, 13, 41 } },
        { "mask triangle", { 10, 10, 30, 30, 10, 30, 10, 10 } },
        { "bow tie", { 2, 2, 20, 14, 20, 2, 2, 14 } },
        { "octagon reaching outside", { -5, 10, 10, -5, 30, -5, 52, 10, 52, 25, 30, 40, 10, 40, -5, 25 } },
    };
    for (const Case& c : cases) {
        TestCanvas canvas(47, 33);
        drawPolygon(canvas.canvas(), c.points, true, kRed);
        PixelSet expected = evenOddInterior(c.points, 47, 33);
        PixelSet outline = outlineOf(c.points, 47, 33);
        expected.insert(outline.begin(), outline.end());
        EXPECT_EQ(canvas.changed(), expected) << c.what;
        EXPECT_EQ(canvas.marked(), expected) << c.what;
        EXPECT_TRUE(canvas.paddingIntact()) << c.what;
    }
    // The pentagram's centre lies in its inner pentagon, crossed twice: outside under even-odd.
    TestCanvas star(47, 33);
    drawPolygon(star.canvas(), cases[0].points, true, kRed);
    EXPECT_EQ(star.at(25, 25), kPaper);
    EXPECT_EQ(star.at(25, 12), kRed);
}

TEST(Painter, HollowPolygonsDrawTheOutlineThroughEveryCorner)
{
    const PointList square { 2, 2, 9, 2, 9, 7, 2, 7 };
    TestCanvas canvas(12, 10);
    drawPolygon(canvas.canvas(), square, false, kRed);
    // The outline of the square with corners (2, 2) and (9, 7) inclusive: the block minus its
    // interior. Every edge stops short of its end, but the next edge starts there, so all four
    // corners are still drawn.
    PixelSet expected = block(2, 2, 10, 8);
    for (const Pixel& p : block(3, 3, 9, 7))
        expected.erase(p);
    EXPECT_EQ(canvas.changed(), expected);
    for (const Pixel& corner : { Pixel { 2, 2 }, Pixel { 9, 2 }, Pixel { 9, 7 }, Pixel { 2, 7 } })
        EXPECT_EQ(canvas.at(corner.first, corner.second), kRed);

    TestCanvas odd(12, 10);
    drawPolygon(odd.canvas(), { 1, 1, 5, 1, 7 }, false, kRed); // the odd value is no point
    // Two points, (1, 1) and (5, 1). The edge there draws x from 1 to 4, the edge back draws x
    // from 5 down to 2, so x runs from 1 to 5.
    EXPECT_EQ(odd.changed(), block(1, 1, 6, 2));
}

RectBounds boxOf(const PixelSet& pixels)
{
    RectBounds box { 0, 0, 0, 0 };
    for (const Pixel& p : pixels)
        box = unite(box, { p.first, p.second, p.first + 1, p.second + 1 });
    return box;
}

// Coordinates from near the canvas to the ends of the int range, so that
// clipping, long edges and 66-bit products all get their turn.
int randomCoordinate(std::mt19937& random, int size)
{
    switch (random() % 5) {
    case 0:
        return int(random() % unsigned(size + 8)) - 4;
    case 1:
        return int(random() % unsigned(6 * size)) - 3 * size;
    case 2:
        return int(random() % 200001) - 100000;
    case 3:
        return int(random()); // the whole range
    default:
        return random() % 2 ? INT_MIN + int(random() % 4) : INT_MAX - int(random() % 4);
    }
}

TEST(Painter, RandomLinesAndPolygonsMatchTheReferences)
{
    // A fixed seed makes any failure repeatable. ASSERT stops the test at the first mismatch and
    // prints its points.
    std::mt19937 random(1017);
    const int width = 47, height = 33;
    for (int round = 0; round < 1200; ++round) {
        TestCanvas canvas(width, height);
        PointList points;
        // Every third round is a single line; the other rounds are polygons of 3 to 8 corners.
        const size_t corners = round % 3 == 0 ? 2 : 3 + random() % 6;
        for (size_t k = 0; k < corners; ++k) {
            points.push_back(randomCoordinate(random, width));
            points.push_back(randomCoordinate(random, height));
        }
        if (round % 7 == 0) // an axis-parallel edge
            points[2] = points[0];
        const BgrColor colour = round % 2 ? kRed : BgrColor { 255, 255, 255 }; // both ways of writing
        PixelSet expected;
        RectBounds area;
        if (corners == 2) {
            area = drawLine(canvas.canvas(), points[0], points[1], points[2], points[3], colour);
            expected = lineOf(points[0], points[1], points[2], points[3], width, height);
        } else {
            // Every fifth polygon round is hollow, so its expected set is only the edges.
            const bool filled = round % 5 != 0;
            area = drawPolygon(canvas.canvas(), points, filled, colour);
            if (filled)
                expected = evenOddInterior(points, width, height);
            // Each edge's reference is added, wrapping from the last corner back to the first.
            // This matches the fill rule of interior plus outline.
            for (size_t k = 0; k < corners; ++k) {
                const size_t n = (k + 1) % corners;
                PixelSet edge = lineOf(points[2 * k], points[2 * k + 1], points[2 * n], points[2 * n + 1], width, height);
                expected.insert(edge.begin(), edge.end());
            }
        }
        std::ostringstream what;
        for (int value : points)
            what << value << ' ';
        ASSERT_EQ(canvas.changed(), expected) << what.str();
        ASSERT_EQ(canvas.marked(), expected) << what.str();
        const RectBounds box = boxOf(expected);
        ASSERT_EQ(std::tie(area.left, area.top, area.right, area.bottom), std::tie(box.left, box.top, box.right, box.bottom)) << what.str();
        ASSERT_TRUE(canvas.paddingIntact()) << what.str();
    }
}

// White, black and greys are written by a shortcut; they cover exactly the
// pixels a colour does, and nothing of the row padding.
TEST(Painter, GreyFillsCoverWhatColouredFillsCover)
{
    // One drawing of a clipped polygon, a hollow rectangle and a vertical line at x = 46. It is
    // drawn first in red, to find the covered pixels, and then once in each grey.
    auto paint = [](BgrColor colour) {
        auto canvas = std::make_unique<TestCanvas>(47, 33);
        drawPolygon(canvas->canvas(), { -5, 10, 10, -5, 30, -5, 52, 10, 52, 25, 30, 40, 10, 40, -5, 25 }, true, colour);
        drawRectangle(canvas->canvas(), 2, 3, 45, 30, false, colour);
        drawLine(canvas->canvas(), 46, 0, 46, 33, colour);
        return canvas;
    };
    const PixelSet covered = paint(kRed)->changed();
    ASSERT_FALSE(covered.empty());
    for (BgrColor grey : { BgrColor { 255, 255, 255 }, BgrColor { 0, 0, 0 }, BgrColor { 0x7f, 0x7f, 0x7f } }) {
        auto canvas = paint(grey);
        EXPECT_EQ(canvas->marked(), covered);
        for (int y = 0; y < 33; ++y)
            for (int x = 0; x < 47; ++x)
                ASSERT_EQ(canvas->at(x, y), covered.count({ x, y }) ? grey : kPaper) << x << "," << y;
        EXPECT_TRUE(canvas->paddingIntact());
    }
}

TEST(Painter, RectanglesCoverUpToButNotIncludingTheSecondCorner)
{
    struct Case {
        const char* what;
        int x1, y1, x2, y2;
        bool filled;
        PixelSet pixels;
    };
    // The border of the 5 x 3 block at (1, 1): every pixel except the middle row, which runs from
    // x = 2 to 4.
    PixelSet border = block(1, 1, 6, 4);
    for (const Pixel& p : block(2, 2, 5, 3))
        border.erase(p);
    // Corners are ordered before use, and the block is half-open at the second corner. For the
    // hollow case at (-1, 2) to (3, 9), only the top row at y = 2 and the right column at x = 2
    // fall on the 8 x 5 canvas.
    const Case cases[] = {
        { "filled", 1, 1, 6, 4, true, block(1, 1, 6, 4) },
        { "corners swapped", 6, 4, 1, 1, true, block(1, 1, 6, 4) },
        { "hollow", 1, 1, 6, 4, false, border },
        { "empty", 3, 1, 3, 4, true, {} },
        { "partly outside", -3, -2, 2, 3, true, block(0, 0, 2, 3) },
        { "wholly outside", 10, 1, 20, 4, true, {} },
        { "hollow partly outside", -1, 2, 3, 9, false, { { 0, 2 }, { 1, 2 }, { 2, 2 }, { 2, 3 }, { 2, 4 } } },
    };
    for (const Case& c : cases) {
        TestCanvas canvas(8, 5);
        drawRectangle(canvas.canvas(), c.x1, c.y1, c.x2, c.y2, c.filled, kRed);
        EXPECT_EQ(canvas.changed(), c.pixels) << c.what;
        EXPECT_TRUE(canvas.paddingIntact()) << c.what;
    }
}

TEST(Painter, AFilledRectangleEqualsAStackOfLines)
{
    TestCanvas rectangle(47, 33), lines(47, 33);
    // The corners run from x = 100 back to 3 and cover rows 16 to 29, matching one line per row
    // from x = 3. Each line stops short of x = 100, which lies off the 47-wide canvas anyway.
    drawRectangle(rectangle.canvas(), 100, 16, 3, 30, true, kRed);
    for (int y = 16; y < 30; ++y)
        drawLine(lines.canvas(), 3, y, 100, y, kRed);
    EXPECT_EQ(rectangle.changed(), lines.changed());
}

TEST(Painter, FillCanvasColoursEveryPixelAndNoPadding)
{
    TestCanvas canvas(5, 3);
    RectBounds area = fillCanvas(canvas.canvas(), kRed);
    EXPECT_EQ(canvas.changed(), block(0, 0, 5, 3));
    EXPECT_TRUE(canvas.paddingIntact());
    EXPECT_EQ(area.right, 5);
    EXPECT_EQ(area.bottom, 3);
}

// A 6 x 5 picture with a distinct colour per pixel.
ImagePtr sixByFive()
{
    ImagePtr image(allocDibImage(6, 5));
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 6; ++x) {
            uint8_t* p = dibRow(*image, y) + 3 * x;
            p[0] = uint8_t(10 * x); // blue grows to the right
            p[1] = uint8_t(100 + y);
            p[2] = uint8_t(200 + x + 6 * y);
        }
    return image;
}

BgrColor pixelOf(const DibImage& image, int x, int y)
{
    const uint8_t* p = dibRow(image, y) + 3 * x;
    return { p[0], p[1], p[2] };
}

TEST(Painter, CopiesCopyOnlyWhatLiesInBothTheImageAndTheCanvas)
{
    auto image = sixByFive();
    struct Case {
        const char* what;
        int x, y, sx, sy, width, height;
    };
    const Case cases[] = {
        { "inside", 1, 1, 0, 0, 3, 2 },
        { "rectangle beyond the image", 2, 1, 0, 0, 11, 11 },
        { "beyond the canvas's right and bottom", 5, 4, 0, 0, 6, 5 },
        { "beyond its left and top", -2, -3, 0, 0, 6, 5 },
        { "from a source origin", 0, 0, 4, 3, 5, 5 },
        { "source origin before the image", 1, 1, -2, -1, 4, 4 },
        { "wholly outside", 9, 0, 0, 0, 6, 5 },
        { "nothing", 0, 0, 0, 0, 0, 3 },
        { "extreme", INT_MIN, INT_MIN, INT_MAX, INT_MAX, INT_MAX, INT_MAX },
    };
    for (const Case& c : cases) {
        TestCanvas canvas(8, 7);
        copyPixels(canvas.canvas(), c.x, c.y, *image->handle, c.sx, c.sy, c.width, c.height);
        for (int y = 0; y < 7; ++y)
            for (int x = 0; x < 8; ++x) {
                // Computed in long long so the extreme case cannot overflow. A canvas pixel is
                // copied when its offset (i, j) lies in the width x height rectangle and its
                // source lies inside the 6 x 5 image. With source origin (-2, -1) at canvas (1,
                // 1), for example, the first pixel copied is canvas (3, 2), taken from source (0,
                // 0).
                long long i = (long long)x - c.x, j = (long long)y - c.y;
                long long sx = c.sx + i, sy = c.sy + j;
                bool copied = i >= 0 && j >= 0 && i < c.width && j < c.height && sx >= 0 && sy >= 0 && sx < 6 && sy < 5;
                BgrColor expected = copied ? pixelOf(*image, int(sx), int(sy)) : kPaper;
                ASSERT_EQ(canvas.at(x, y), expected) << c.what << " at " << x << "," << y;
                ASSERT_EQ(canvas.drawn[size_t(y) * 8 + size_t(x)], copied ? 1 : 0) << c.what;
            }
        EXPECT_TRUE(canvas.paddingIntact()) << c.what;
    }
}

TEST(Painter, ABlockMovedWithinItsOwnBitmapArrivesWhole)
{
    // A 4 x 3 block at (1, 1) of an 8 x 7 bitmap moved by one or two pixels
    // in every direction: the result is what a copy from a second bitmap
    // holding the same pixels gives.
    const std::pair<int, int> moves[] = { { 0, 1 }, { 0, -1 }, { 1, 0 }, { -1, 0 }, { 1, 1 }, { -1, -1 }, { 1, -1 }, { -1, 1 },
        { 0, 2 }, { 2, 0 }, { -2, 2 }, { 3, 3 } };
    // Clears the mask after filling, so only the move's own writes are marked.
    auto fillFromSixByFive = [](TestCanvas& canvas) {
        auto image = sixByFive();
        copyPixels(canvas.canvas(), 0, 0, *image->handle, 0, 0, 6, 5);
        std::fill(canvas.drawn.begin(), canvas.drawn.end(), 0);
    };
    for (auto [dx, dy] : moves) {
        SCOPED_TRACE(testing::Message() << "moved by " << dx << ", " << dy);
        TestCanvas moved(8, 7), expected(8, 7), original(8, 7);
        fillFromSixByFive(moved);
        fillFromSixByFive(expected);
        fillFromSixByFive(original);
        // Source and destination overlap within one bitmap. The result must match a copy taken
        // from the untouched second bitmap, as if every source pixel had been read before any was
        // written.
        copyPixels(moved.canvas(), 1 + dx, 1 + dy, *moved.image->handle, 1, 1, 4, 3);
        copyPixels(expected.canvas(), 1 + dx, 1 + dy, *original.image->handle, 1, 1, 4, 3);
        for (int y = 0; y < 7; ++y)
            for (int x = 0; x < 8; ++x)
                ASSERT_EQ(moved.at(x, y), expected.at(x, y)) << x << "," << y;
        // The marked area is the 4 x 3 destination at (1 + dx, 1 + dy), cut at the canvas's top
        // and left edges.
        EXPECT_EQ(moved.marked(), block(std::max(0, 1 + dx), std::max(0, 1 + dy), 5 + dx, 4 + dy));
        EXPECT_TRUE(moved.paddingIntact());
    }
}

TEST(Painter, AStretchToTheSameSizeEqualsACopy)
{
    auto image = sixByFive();
    TestCanvas stretched(8, 7), copied(8, 7);
    // The same-size stretch is clipped at y = -1 and past x = 7, exactly as the copy is.
    stretchPixels(stretched.canvas(), 3, -1, 6, 5, *image->handle, 0, 0, 6, 5);
    copyPixels(copied.canvas(), 3, -1, *image->handle, 0, 0, 6, 5);
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 8; ++x)
            ASSERT_EQ(stretched.at(x, y), copied.at(x, y)) << x << "," << y;
    EXPECT_EQ(stretched.marked(), copied.marked());
    EXPECT_TRUE(stretched.paddingIntact());
}

} // namespace
