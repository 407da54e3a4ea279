/*
 * Checks mapTexturedPolygon, which fills a destination polygon from a source polygon, and
 * ErrorStepper, which walks from a to b in m integer steps. mapOnto's source stores each pixel's
 * own coordinates and marks it with red 200. writesIn can therefore list, row by row and left to
 * right, which destination pixel received which source pixel. Worked cases fix flooring, span
 * stepping and clipping. The split-corner triangles, random runs with shortcuts on and off, and
 * shifted or vastly tall polygons check that the visible pixels depend neither on shortcuts nor on
 * how much of the polygon lies off the image.
 */
#include "imaging/polygon_map.h"
#include "imaging/polygon_map_internal.h"
#include "raster_pictures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

using namespace vextora;
using namespace raster_test;

namespace {

// Source pixel (u, v) is {u, v, 200}; the destination starts black, so a
// destination pixel with red 200 was written and tells from where.
constexpr uint8_t kWritten = 200;

// Coordinates are stored as bytes, so they are exact only below 256; every image in these tests is
// at most 100 wide or high.
DibImage* makeCoordinatePicture(int width, int height)
{
    DibImage* image = allocDibImage(width, height);
    for (int v = 0; v < height; ++v)
        for (int u = 0; u < width; ++u)
            setPixel(image, u, v, { uint8_t(u), uint8_t(v), kWritten });
    return image;
}

// Destination pixel (x, y) received source pixel (u, v).
struct Write {
    int x, y, u, v;
    // Equality and printing let EXPECT_EQ compare whole write lists and name the write that
    // differs.
    friend bool operator==(const Write&, const Write&) = default;
    friend std::ostream& operator<<(std::ostream& out, const Write& w)
    {
        return out << "(" << w.x << "," << w.y << ")<-(" << w.u << "," << w.v << ")";
    }
};

// Blue and green give back the source's u and v. Expected lists must follow this scan order: rows
// top to bottom, columns left to right.
std::vector<Write> writesIn(const DibImage* destination)
{
    std::vector<Write> writes;
    for (int y = 0; y < destination->height; ++y)
        for (int x = 0; x < destination->width; ++x) {
            BgrColor pixel = pixelAt(destination, x, y);
            if (pixel.r == kWritten)
                writes.push_back({ x, y, pixel.b, pixel.g });
        }
    return writes;
}

std::vector<Write> mapOnto(int destinationWidth, int destinationHeight, int sourceWidth, int sourceHeight,
    const PointPairs& destinationPoints, const PointPairs& sourcePoints)
{
    DibImage* destination = allocDibImage(destinationWidth, destinationHeight);
    DibImage* source = makeCoordinatePicture(sourceWidth, sourceHeight);
    mapTexturedPolygon(destination, source, destinationPoints, sourcePoints);
    std::vector<Write> writes = writesIn(destination);
    freeDibImage(source);
    freeDibImage(destination);
    return writes;
}

// The four triangles of the split corners, each a list used both ways.
PointPairs splitCornerList(int call, double q)
{
    switch (call) {
    case 1: return { { 0, 0 }, { 0, q }, { q, q }, { 0, 0 } };
    case 2: return { { 0, q }, { q, 0 }, { 0, 0 }, { 0, q } };
    case 3: return { { 0, 0 }, { q, q }, { q, 0 }, { 0, 0 } };
    default: return { { q, 0 }, { q, q }, { 0, q }, { q, 0 } };
    }
}

TEST(PolygonMap, WorkedExamples)
{
    struct Case {
        const char* name;
        int destinationWidth, destinationHeight, sourceWidth, sourceHeight;
        PointPairs destinationPoints, sourcePoints;
        std::vector<Write> writes;
    };
    // In the first case, u = 3, 4, 4, 5, 6 is 2 plus 4i/5 rounded half up for i = 1 to 5: five
    // steps over a distance of 4, the first taken before column 2 is written. The second case's 3,
    // 4, 4, 5 is 2 plus 3i/4 the same way. In the outside-source case, -1.5 floors to -2, the
    // steps give -1, 0, 0, 1, and column 0 stays black. In the 3 by 2 source case, no write
    // reaches destination column 3.
    const Case cases[] = {
        { "a span of five pixels steps once before its first pixel", 10, 10, 10, 10,
            { { 2, 3 }, { 6, 3 } }, { { 2, 3 }, { 6, 3 } },
            { { 2, 3, 3, 3 }, { 3, 3, 4, 3 }, { 4, 3, 4, 3 }, { 5, 3, 5, 3 }, { 6, 3, 6, 3 } } },
        { "a row crossed at 2, 9, 5 spans 2 to 5", 10, 1, 10, 1,
            { { 9, 0 }, { 5, 0 }, { 2, 0 } }, { { 9, 0 }, { 5, 0 }, { 2, 0 } },
            { { 2, 0, 3, 0 }, { 3, 0, 4, 0 }, { 4, 0, 4, 0 }, { 5, 0, 5, 0 } } },
        { "clipped on both sides, right first", 4, 1, 8, 1,
            { { -2, 0 }, { 5, 0 } }, { { 0, 0 }, { 7, 0 } },
            { { 0, 0, 2, 0 }, { 1, 0, 3, 0 }, { 2, 0, 4, 0 }, { 3, 0, 5, 0 } } },
        { "one vertex copies one pixel", 10, 10, 10, 10,
            { { 7.9, 2.2 } }, { { 4.5, 6.999 } },
            { { 7, 2, 4, 6 } } },
        { "coordinates are floored, negative ones too", 10, 10, 10, 10,
            { { 2.7, 3.1 }, { 6.99, 3.9 } }, { { 2.5, 3.0 }, { 6.2, 3.5 } },
            { { 2, 3, 3, 3 }, { 3, 3, 4, 3 }, { 4, 3, 4, 3 }, { 5, 3, 5, 3 }, { 6, 3, 6, 3 } } },
        { "a source position outside leaves its pixel and the next goes on", 4, 1, 4, 1,
            { { 0, 0 }, { 3, 0 } }, { { -1.5, 0 }, { 1, 0 } },
            { { 1, 0, 0, 0 }, { 2, 0, 0, 0 }, { 3, 0, 1, 0 } } },
        { "the source's width and height bound every row", 4, 3, 3, 2,
            { { 0, 0 }, { 3, 0 }, { 3, 2 }, { 0, 2 } }, { { 0, 0 }, { 3, 0 }, { 3, 2 }, { 0, 2 } },
            { { 0, 0, 1, 0 }, { 1, 0, 2, 1 }, { 2, 0, 2, 1 }, { 0, 1, 1, 1 }, { 1, 1, 2, 1 }, { 0, 2, 1, 1 } } },
        { "split corner call 1, q = 4", 4, 4, 4, 4, splitCornerList(1, 4), splitCornerList(1, 4),
            { { 0, 0, 0, 1 }, { 0, 1, 0, 0 }, { 0, 2, 1, 2 }, { 1, 2, 1, 1 }, { 0, 3, 1, 3 }, { 1, 3, 1, 3 }, { 2, 3, 2, 2 } } },
        { "split corner call 2, q = 4", 4, 4, 4, 4, splitCornerList(2, 4), splitCornerList(2, 4),
            { { 0, 0, 1, 1 }, { 1, 0, 2, 1 }, { 2, 0, 2, 1 }, { 3, 0, 3, 1 },
                { 0, 1, 1, 2 }, { 1, 1, 2, 1 }, { 2, 1, 2, 1 }, { 3, 1, 3, 1 },
                { 0, 2, 1, 2 }, { 1, 2, 2, 2 }, { 2, 2, 2, 1 }, { 3, 2, 3, 1 },
                { 0, 3, 1, 3 }, { 1, 3, 1, 3 }, { 2, 3, 2, 2 } } },
        { "split corner call 3, q = 4", 4, 4, 4, 4, splitCornerList(3, 4), splitCornerList(3, 4),
            { { 0, 0, 1, 0 }, { 1, 0, 2, 0 }, { 2, 0, 2, 0 }, { 3, 0, 3, 0 },
                { 2, 1, 3, 1 }, { 3, 1, 3, 1 }, { 3, 2, 3, 3 } } },
        { "split corner call 4, q = 4", 4, 4, 4, 4, splitCornerList(4, 4), splitCornerList(4, 4),
            { { 3, 2, 3, 1 }, { 2, 3, 3, 3 }, { 3, 3, 3, 3 } } },
    };
    for (const Case& c : cases)
        EXPECT_EQ(mapOnto(c.destinationWidth, c.destinationHeight, c.sourceWidth, c.sourceHeight, c.destinationPoints, c.sourcePoints), c.writes) << c.name;
}

TEST(PolygonMap, NothingChangesOutsideOrForListsItCannotUse)
{
    struct Case {
        const char* name;
        PointPairs destinationPoints, sourcePoints;
    };
    // Each case must leave the whole 10 by 10 destination black: a polygon wholly off one side,
    // empty or unequal lists, a NaN source coordinate, or an x of 1e300.
    const Case cases[] = {
        { "wholly below", { { 1, 10 }, { 8, 12 }, { 3, 15 } }, { { 0, 0 }, { 5, 0 }, { 0, 5 } } },
        { "wholly above", { { 1, -1 }, { 8, -7 }, { 3, -3 } }, { { 0, 0 }, { 5, 0 }, { 0, 5 } } },
        { "wholly left", { { -1, 1 }, { -8, 7 }, { -3, 3 } }, { { 0, 0 }, { 5, 0 }, { 0, 5 } } },
        { "wholly right", { { 10, 1 }, { 18, 7 }, { 13, 3 } }, { { 0, 0 }, { 5, 0 }, { 0, 5 } } },
        { "empty lists", {}, {} },
        { "lists of unequal length", { { 1, 1 }, { 8, 1 }, { 1, 8 } }, { { 1, 1 }, { 8, 1 } } },
        { "not a number", { { 1, 1 }, { 8, 1 }, { 1, 8 } }, { { 1, 1 }, { 8, 1 }, { 1, std::nan("") } } },
        { "beyond any image", { { 1, 1 }, { 8, 1 }, { 1e300, 8 } }, { { 1, 1 }, { 8, 1 }, { 1, 8 } } },
    };
    for (const Case& c : cases)
        EXPECT_EQ(mapOnto(10, 10, 10, 10, c.destinationPoints, c.sourcePoints), std::vector<Write> {}) << c.name;
}

// Which columns of row y a split-corner call draws, as [first, last].
std::pair<int, int> drawnColumns(int call, int q, int y)
{
    switch (call) {
    case 1: return y == 0 ? std::pair { 0, 0 } : std::pair { 0, y - 1 };
    case 2: return { 0, std::min(q - y + 1, q - 1) };
    case 3: return y == 0 ? std::pair { 0, q - 1 } : std::pair { y + 1, q - 1 };
    default: return y < 2 ? std::pair { 1, 0 } : std::pair { q + 1 - y, q - 1 };
    }
}

TEST(PolygonMap, SplitCornerCallsDrawTheirTriangles)
{
    for (int q = 3; q <= 60; ++q)
        for (int call = 1; call <= 4; ++call) {
            std::vector<Write> writes = mapOnto(q, q, q, q, splitCornerList(call, q), splitCornerList(call, q));
            for (const Write& w : writes) {
                // Each source pixel is the destination's own or one column to its right, and at
                // most one row away, as in (0,0)<-(0,1) in call 1.
                ASSERT_TRUE(w.u - w.x == 0 || w.u - w.x == 1) << "q " << q << " call " << call << " " << w;
                ASSERT_LE(std::abs(w.v - w.y), 1) << "q " << q << " call " << call << " " << w;
            }
            for (int y = 0; y < q; ++y) {
                auto [first, last] = drawnColumns(call, q, y);
                std::vector<int> written;
                for (const Write& w : writes)
                    if (w.y == y)
                        written.push_back(w.x);
                // Only the last row of calls 1 and 4 may keep pixels, whose
                // source row is q: a run at its start in call 1, at its end in call 4.
                if (y == q - 1 && call == 1 && !written.empty())
                    first = written.front();
                if (y == q - 1 && call == 4 && !written.empty())
                    last = written.back();
                std::vector<int> drawn;
                for (int x = first; x <= last; ++x)
                    drawn.push_back(x);
                ASSERT_EQ(written, drawn) << "q " << q << " call " << call << " row " << y;
            }
        }
}

TEST(PolygonMap, SmallestFaceKeepsRunsOnTheLastRow)
{
    struct Case {
        int call;
        int firstWritten, lastWritten;
    };
    // Row 99 draws columns 0 to 98 in call 1 and 2 to 99 in call 4.
    for (const Case c : { Case { 1, 24, 98 }, Case { 4, 2, 74 } }) {
        std::vector<int> written;
        for (const Write& w : mapOnto(100, 100, 100, 100, splitCornerList(c.call, 100), splitCornerList(c.call, 100)))
            if (w.y == 99)
                written.push_back(w.x);
        ASSERT_FALSE(written.empty());
        // Columns arrive in ascending order, each once, so front, back and a count of last − first
        // + 1 together prove one unbroken run. Call 1 leaves columns 0 to 23 of its 0..98 row
        // unwritten, and call 4 leaves 75 to 99 of its 2..99 row.
        EXPECT_EQ(written.front(), c.firstWritten) << "call " << c.call;
        EXPECT_EQ(written.back(), c.lastWritten) << "call " << c.call;
        EXPECT_EQ(int(written.size()), c.lastWritten - c.firstWritten + 1) << "call " << c.call;
    }
}

// Draws x then y for each point, with x in [low, highX) and y in [low, highY), so a fixed seed
// gives a fixed list.
PointPairs randomPoints(std::mt19937& random, int n, double low, double highX, double highY)
{
    std::uniform_real_distribution<double> x(low, highX), y(low, highY);
    PointPairs points(n);
    for (PointPair& point : points)
        point = { x(random), y(random) };
    return points;
}

TEST(PolygonMap, ShortcutsChangeNoPixel)
{
    std::mt19937 random(2024);
    DibImage* source = makeRandomPicture(19, 13, 5);
    for (int trial = 0; trial < 600; ++trial) {
        // Every other polygon lies within a pixel of both images' edges, so
        // often wholly inside, where the shortcuts apply, and often just over.
        const bool nearEdges = trial % 2 == 0;
        // The point count cycles through 1 to 6, covering single points and two-point spans as
        // well as polygons.
        const int n = 1 + trial % 6;
        // Near edges, destination points range over -1 to 24 by -1 to 18 around the 23 by 17
        // image, and source points over -1 to 20 by -1 to 14 around the 19 by 13 one.
        PointPairs destinationPoints = nearEdges ? randomPoints(random, n, -1, 24, 18) : randomPoints(random, n, -12, 40, 40);
        PointPairs sourcePoints = nearEdges ? randomPoints(random, n, -1, 20, 14) : randomPoints(random, n, -8, 25, 25);
        DibImage* fast = makeRandomPicture(23, 17, unsigned(trial));
        DibImage* plain = cloneDibImage(fast);
        // Some polygons read the image they write.
        const bool sameImage = trial % 5 == 1;
        // When sameImage holds, each run reads from the image it is writing, so reads may see
        // earlier writes; the two copies must still match byte for byte.
        mapTexturedPolygon(fast, sameImage ? fast : source, destinationPoints, sourcePoints, MapShortcuts::Used);
        mapTexturedPolygon(plain, sameImage ? plain : source, destinationPoints, sourcePoints, MapShortcuts::Ignored);
        ASSERT_EQ(bytesOf(fast), bytesOf(plain)) << "trial " << trial;
        freeDibImage(plain);
        freeDibImage(fast);
    }
    freeDibImage(source);
}

TEST(PolygonMap, ScanlinesAboveTheImageAreStepped)
{
    // The rows of a short destination, placed 20 rows down a tall one, must
    // come out as in the tall one, where nothing lies above the image.
    std::mt19937 random(7);
    DibImage* source = makeRandomPicture(30, 30, 9);
    for (int trial = 0; trial < 100; ++trial) {
        PointPairs sourcePoints = randomPoints(random, 4, -3, 33, 33);
        // x below 19.9 floors to at most 19, and y below 59.9 to at most 59, so every vertex lies
        // inside the tall image.
        PointPairs tallPoints = randomPoints(random, 4, 0, 19.9, 59.9);
        PointPairs shortPoints(tallPoints.size());
        // Every x inside, so no span is clipped.
        for (size_t j = 0; j < tallPoints.size(); ++j)
            shortPoints[j] = { tallPoints[j].x, tallPoints[j].y - 20 };
        DibImage* tall = allocDibImage(20, 60);
        DibImage* low = allocDibImage(20, 20);
        mapTexturedPolygon(tall, source, tallPoints, sourcePoints);
        mapTexturedPolygon(low, source, shortPoints, sourcePoints);
        // Sixty bytes is one row of 20 three-byte pixels. Row y of the short image must equal row
        // y + 20 of the tall one.
        for (int y = 0; y < 20; ++y)
            ASSERT_EQ(std::memcmp(dibRow(*low, y), dibRow(*tall, y + 20), 60), 0) << "trial " << trial << " row " << y;
        freeDibImage(low);
        freeDibImage(tall);
    }
    freeDibImage(source);
}

TEST(PolygonMap, APolygonFarTallerThanTheImageIsSteppedToItsVisibleRows)
{
    // Two vertical edges 2e8 rows long: the left one, walked upward, carries
    // source row y - 1 on row y, the right one y + 1. Across the ten pixels
    // u steps from 0 to 9 (1, 2, 3, 4, 5, 5, 6, 7, 8, 9) and v from y - 1 to y + 1.
    const double far = 1e8;
    PointPairs rectangle { { 0, -far }, { 9, -far }, { 9, far }, { 0, far } };
    std::vector<Write> expected;
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x) {
            // Pixels whose v would be -1 or 10 stay unwritten: columns 0 and 1 of row 0, and
            // columns 7 to 9 of row 9.
            int v = x < 2 ? y - 1 : x < 7 ? y : y + 1;
            if (v >= 0 && v < 10)
                expected.push_back({ x, y, x < 5 ? x + 1 : x, v });
        }
    EXPECT_EQ(mapOnto(10, 10, 10, 10, rectangle, rectangle), expected);
}

TEST(ErrorStepper, LandsOnTheNearestValueHalvesTowardTheEnd)
{
    for (int64_t a = -7; a <= 7; ++a)
        for (int64_t b = -7; b <= 7; ++b)
            for (int64_t m = 1; m <= 9; ++m) {
                // The last argument scales every value by 3. After i steps the value is a moved
                // toward b by i·|b − a|/m, with halves rounded toward b. From 0 to 1 in 2 steps,
                // step 1 gives (2 + 2)/4 = 1. From 1 to 0 it gives 1 − 1 = 0.
                ErrorStepper stepped(a, b, m, 3);
                const int64_t distance = std::abs(b - a), direction = a > b ? -1 : 1;
                for (int64_t i = 1; i <= m; ++i) {
                    stepped.step();
                    const int64_t expected = a + direction * ((2 * i * distance + m) / (2 * m));
                    ASSERT_EQ(stepped.value(), 3 * expected) << a << " to " << b << " in " << m << ", step " << i;
                    ErrorStepper skipped(a, b, m, 3);
                    // advance(i − 1) followed by one step must land where i single steps do.
                    skipped.advance(i - 1);
                    skipped.step();
                    ASSERT_EQ(skipped.value(), 3 * expected) << a << " to " << b << " in " << m << ", advanced " << i - 1;
                }
                // After all m steps, no rounding error remains: the value is exactly 3b.
                ASSERT_EQ(stepped.value(), 3 * b);
            }
}

} // namespace
