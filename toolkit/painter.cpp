#include "toolkit/painter.h"

#include "imaging/dib_kit.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace vextora {

namespace {

using Wide = long long;
using Huge = __int128; // products of two coordinate differences need 66 bits

constexpr RectBounds kNothing { 0, 0, 0, 0 };

Huge floorDiv(Huge num, Huge den) // den > 0
{
    Huge q = num / den;
    return (num % den != 0 && num < 0) ? q - 1 : q;
}

Huge ceilDiv(Huge num, Huge den) { return -floorDiv(-num, den); }

// One colour written into spans that are already inside the bitmap. Long
// spans are written 48 bytes (16 pixels) at a time from a pattern of the
// colour, which the compiler turns into a few wide stores.
class Brush {
public:
    Brush(const Canvas& canvas, BgrColor colour)
        : canvas_(canvas)
        , grey_(colour.b == colour.g && colour.g == colour.r)
    {
        for (size_t k = 0; k < sizeof pattern_; k += 3) {
            pattern_[k] = colour.b;
            pattern_[k + 1] = colour.g;
            pattern_[k + 2] = colour.r;
        }
    }

    // [x0, x1) of row y.
    void span(int y, int x0, int x1)
    {
        uint8_t* pixel = dibRow(*canvas_.bitmap, y) + 3 * static_cast<size_t>(x0);
        const size_t bytes = 3 * static_cast<size_t>(x1 - x0);
        if (grey_) {
            std::memset(pixel, pattern_[0], bytes);
        } else {
            size_t done = 0;
            for (; done + sizeof pattern_ <= bytes; done += sizeof pattern_)
                std::memcpy(pixel + done, pattern_, sizeof pattern_);
            for (; done < bytes; done += 3)
                std::memcpy(pixel + done, pattern_, 3);
        }
        if (canvas_.drawn)
            std::memset(canvas_.drawn + static_cast<size_t>(y) * canvas_.bitmap->width + x0, 1, static_cast<size_t>(x1 - x0));
    }

    void pixel(int x, int y)
    {
        std::memcpy(dibRow(*canvas_.bitmap, y) + 3 * static_cast<size_t>(x), pattern_, 3);
        if (canvas_.drawn)
            canvas_.drawn[static_cast<size_t>(y) * canvas_.bitmap->width + x] = 1;
    }

private:
    Canvas canvas_;
    bool grey_; // white, black and greys are one byte repeated: memset's speed
    uint8_t pattern_[48];
};

// The block [x0, x1) x [y0, y1) clipped to the bitmap and filled.
RectBounds fillBlock(const Canvas& canvas, Wide x0, Wide y0, Wide x1, Wide y1, BgrColor colour)
{
    int left = static_cast<int>(std::max<Wide>(x0, 0));
    int top = static_cast<int>(std::max<Wide>(y0, 0));
    int right = static_cast<int>(std::min<Wide>(x1, canvas.bitmap->width));
    int bottom = static_cast<int>(std::min<Wide>(y1, canvas.bitmap->height));
    if (left >= right || top >= bottom)
        return kNothing;
    Brush brush(canvas, colour);
    for (int y = top; y < bottom; ++y)
        brush.span(y, left, right);
    return { left, top, right, bottom };
}

// Steps i with 0 <= start + direction * i < limit, as [lo, hi).
void stepsInside(Wide start, int direction, Wide limit, Wide& lo, Wide& hi)
{
    if (direction > 0) {
        lo = std::max(lo, -start);
        hi = std::min(hi, limit - start);
    } else if (direction < 0) {
        lo = std::max(lo, start - limit + 1);
        hi = std::min(hi, start + 1);
    } else if (start < 0 || start >= limit) {
        hi = lo;
    }
}

// A polygon edge crossing rows [row, end): the first column whose centre lies
// at or right of its crossing at the current row's centre, stepped row by row
// with an error term. With d = 2 * rise the column is ceil(n / d), where n
// grows by 2 * run per row; slack = column * d - n stays in [0, d).
struct Edge {
    Wide row, end;
    Wide column, slack;
    Wide stepColumns, stepSlack; // 2 * run = stepColumns * d + stepSlack, 0 <= stepSlack < d
    Wide d;

    void step()
    {
        column += stepColumns;
        slack -= stepSlack;
        if (slack < 0) {
            slack += d;
            ++column;
        }
    }
};

} // namespace

RectBounds unite(const RectBounds& a, const RectBounds& b)
{
    if (isEmpty(a))
        return b;
    if (isEmpty(b))
        return a;
    return { std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right), std::max(a.bottom, b.bottom) };
}

RectBounds fillCanvas(Canvas canvas, BgrColor colour)
{
    return fillBlock(canvas, 0, 0, canvas.bitmap->width, canvas.bitmap->height, colour);
}

RectBounds drawLine(Canvas canvas, int x1, int y1, int x2, int y2, BgrColor colour)
{
    const Wide dx = Wide(x2) - x1, dy = Wide(y2) - y1;
    const Wide adx = dx < 0 ? -dx : dx, ady = dy < 0 ? -dy : dy;
    const bool xMajor = adx >= ady;
    const Wide steps = xMajor ? adx : ady; // the end point is step `steps`, not drawn
    if (steps == 0)
        return kNothing;
    const Wide minorDelta = xMajor ? ady : adx;
    const Wide majorStart = xMajor ? x1 : y1, minorStart = xMajor ? y1 : x1;
    const int majorDir = (xMajor ? dx : dy) < 0 ? -1 : 1;
    const int minorDir = minorDelta == 0 ? 0 : ((xMajor ? dy : dx) < 0 ? -1 : 1);
    const Wide majorLimit = xMajor ? canvas.bitmap->width : canvas.bitmap->height;
    const Wide minorLimit = xMajor ? canvas.bitmap->height : canvas.bitmap->width;

    Wide lo = 0, hi = steps;
    stepsInside(majorStart, majorDir, majorLimit, lo, hi);
    if (minorDir == 0) {
        stepsInside(minorStart, 0, minorLimit, lo, hi);
        if (lo >= hi)
            return kNothing;
        const Wide first = majorStart + majorDir * lo, last = majorStart + majorDir * (hi - 1);
        const Wide majorLow = std::min(first, last), majorHigh = std::max(first, last) + 1;
        return xMajor ? fillBlock(canvas, majorLow, minorStart, majorHigh, minorStart + 1, colour)
                      : fillBlock(canvas, minorStart, majorLow, minorStart + 1, majorHigh, colour);
    }

    // The minor offset at step i is i * minorDelta / steps rounded, halves away
    // from the start: floor((2 * i * minorDelta + steps) / (2 * steps)). It
    // reaches `offset` from step ceil((2 * steps * offset - steps) / (2 * minorDelta)).
    auto firstStepAt = [&](Wide offset, Wide low, Wide high) {
        return Wide(std::clamp<Huge>(ceilDiv(Huge(2) * steps * offset - steps, Huge(2) * minorDelta), low, high));
    };
    if (lo >= hi)
        return kNothing;
    // The offsets allowed on the canvas form [offLo, offHi); the offset grows with i.
    const Wide offLo = minorDir > 0 ? -minorStart : minorStart - minorLimit + 1;
    const Wide offHi = minorDir > 0 ? minorLimit - minorStart : minorStart + 1;
    lo = firstStepAt(offLo, lo, hi);
    hi = firstStepAt(offHi, lo, hi);
    if (lo >= hi)
        return kNothing;

    // Error-term stepping from the first visible step.
    const Huge start = Huge(2) * lo * minorDelta + steps;
    const Wide offset = Wide(floorDiv(start, Huge(2) * steps));
    Wide remainder = Wide(start - Huge(offset) * 2 * steps);
    int major = int(majorStart + majorDir * lo), minor = int(minorStart + minorDir * offset);
    const int firstX = xMajor ? major : minor, firstY = xMajor ? minor : major;
    int lastX = firstX, lastY = firstY;
    Brush brush(canvas, colour);
    for (Wide i = lo; i < hi; ++i) {
        lastX = xMajor ? major : minor;
        lastY = xMajor ? minor : major;
        brush.pixel(lastX, lastY);
        major += majorDir;
        remainder += 2 * minorDelta;
        if (remainder >= 2 * steps) {
            remainder -= 2 * steps;
            minor += minorDir;
        }
    }
    // The pixels run monotonically in both directions.
    return { std::min(firstX, lastX), std::min(firstY, lastY), std::max(firstX, lastX) + 1, std::max(firstY, lastY) + 1 };
}

RectBounds drawPolygon(Canvas canvas, const PointList& points, bool filled, BgrColor colour)
{
    const size_t count = points.size() / 2;
    if (count == 0)
        return kNothing;
    auto px = [&](size_t k) { return Wide(points[2 * (k % count)]); };
    auto py = [&](size_t k) { return Wide(points[2 * (k % count) + 1]); };
    RectBounds area = kNothing;

    if (filled && count >= 3) {
        Wide minY = py(0), maxY = py(0);
        for (size_t k = 1; k < count; ++k) {
            minY = std::min(minY, py(k));
            maxY = std::max(maxY, py(k));
        }
        const Wide top = std::max<Wide>(minY, 0), bottom = std::min<Wide>(maxY, canvas.bitmap->height);
        // Each edge that crosses a visible row, set at its first visible row.
        std::vector<Edge> edges;
        for (size_t k = 0; k < count; ++k) {
            Wide ax = px(k), ay = py(k), bx = px(k + 1), by = py(k + 1);
            if (ay == by)
                continue;
            if (ay > by) {
                std::swap(ax, bx);
                std::swap(ay, by);
            }
            const Wide row = std::max(ay, top), end = std::min(by, bottom);
            if (row >= end)
                continue;
            // Pixel centres (x + 0.5, y + 0.5) between pairs of edge crossings are inside.
            const Wide rise = by - ay, run = bx - ax, d = 2 * rise;
            const Huge n = Huge(2 * ax - 1) * rise + Huge(2 * (row - ay) + 1) * run;
            const Wide column = Wide(ceilDiv(n, d));
            const Wide stepColumns = Wide(floorDiv(2 * run, d));
            edges.push_back({ row, end, column, Wide(Huge(column) * d - n), stepColumns, 2 * run - stepColumns * d, d });
        }
        std::sort(edges.begin(), edges.end(), [](const Edge& a, const Edge& b) { return a.row < b.row; });

        const Wide width = canvas.bitmap->width;
        Brush brush(canvas, colour);
        auto fill = [&](Wide y, Wide from, Wide to) {
            if (from < to) {
                brush.span(int(y), int(from), int(to));
                area = unite(area, { int(from), int(y), int(to), int(y + 1) });
            }
        };
        std::vector<Edge> active;
        std::vector<Wide> crossings;
        size_t next = 0;
        for (Wide y = top; y < bottom && (next < edges.size() || !active.empty()); ++y) {
            while (next < edges.size() && edges[next].row == y)
                active.push_back(edges[next++]);
            if (active.size() == 2) { // one span: the common case, kept off the sort
                const Wide a = std::clamp<Wide>(active[0].column, 0, width), b = std::clamp<Wide>(active[1].column, 0, width);
                fill(y, std::min(a, b), std::max(a, b));
            } else {
                crossings.clear();
                for (const Edge& edge : active)
                    crossings.push_back(std::clamp<Wide>(edge.column, 0, width));
                std::sort(crossings.begin(), crossings.end());
                for (size_t k = 0; k + 1 < crossings.size(); k += 2)
                    fill(y, crossings[k], crossings[k + 1]);
            }
            std::erase_if(active, [&](const Edge& edge) { return edge.end == y + 1; });
            for (Edge& edge : active)
                edge.step();
        }
    }
    for (size_t k = 0; k < count; ++k)
        area = unite(area, drawLine(canvas, int(px(k)), int(py(k)), int(px(k + 1)), int(py(k + 1)), colour));
    return area;
}

RectBounds drawRectangle(Canvas canvas, int x1, int y1, int x2, int y2, bool filled, BgrColor colour)
{
    Wide left = std::min(x1, x2), right = std::max(x1, x2), top = std::min(y1, y2), bottom = std::max(y1, y2);
    if (left == right || top == bottom)
        return kNothing;
    if (filled)
        return fillBlock(canvas, left, top, right, bottom, colour);
    RectBounds area = fillBlock(canvas, left, top, right, top + 1, colour);
    area = unite(area, fillBlock(canvas, left, bottom - 1, right, bottom, colour));
    area = unite(area, fillBlock(canvas, left, top, left + 1, bottom, colour));
    return unite(area, fillBlock(canvas, right - 1, top, right, bottom, colour));
}

RectBounds copyPixels(Canvas canvas, int x, int y, const DibBitmap& source, int sx, int sy, int width, int height)
{
    // Offsets i, j of the rectangle that lie both in the source and on the canvas.
    Wide i0 = std::max({ Wide(0), -Wide(sx), -Wide(x) });
    Wide i1 = std::min({ Wide(width), Wide(source.width) - sx, Wide(canvas.bitmap->width) - x });
    Wide j0 = std::max({ Wide(0), -Wide(sy), -Wide(y) });
    Wide j1 = std::min({ Wide(height), Wide(source.height) - sy, Wide(canvas.bitmap->height) - y });
    if (i0 >= i1 || j0 >= j1)
        return kNothing;
    const int left = int(x + i0), right = int(x + i1);
    const size_t bytes = 3 * static_cast<size_t>(i1 - i0);
    // Source and canvas may be one bitmap: a block moved down is copied from
    // its bottom row up, so that no row is read after it has been written;
    // within a row memmove takes care of a move sideways.
    const bool upwards = canvas.bitmap->bits == source.bits && y > sy;
    for (Wide k = 0; k < j1 - j0; ++k) {
        const Wide j = upwards ? j1 - 1 - k : j0 + k;
        const uint8_t* from = dibRow(source, int(sy + j)) + 3 * static_cast<size_t>(sx + i0);
        uint8_t* to = dibRow(*canvas.bitmap, int(y + j)) + 3 * static_cast<size_t>(left);
        std::memmove(to, from, bytes);
        if (canvas.drawn)
            std::memset(canvas.drawn + static_cast<size_t>(y + j) * canvas.bitmap->width + left, 1, static_cast<size_t>(right - left));
    }
    return { left, int(y + j0), right, int(y + j1) };
}

RectBounds stretchPixels(Canvas canvas, int x, int y, int width, int height,
    const DibBitmap& source, int sx, int sy, int sourceWidth, int sourceHeight)
{
    if (width <= 0 || height <= 0 || sourceWidth <= 0 || sourceHeight <= 0)
        return kNothing;
    Wide left = std::max<Wide>(x, 0), top = std::max<Wide>(y, 0);
    Wide right = std::min<Wide>(Wide(x) + width, canvas.bitmap->width);
    Wide bottom = std::min<Wide>(Wide(y) + height, canvas.bitmap->height);
    if (left >= right || top >= bottom)
        return kNothing;
    stretchBitmapRect(canvas.bitmap, x, y, width, height, &source, sx, sy, sourceWidth, sourceHeight);
    if (canvas.drawn) {
        for (Wide row = top; row < bottom; ++row)
            std::memset(canvas.drawn + static_cast<size_t>(row) * canvas.bitmap->width + left, 1, static_cast<size_t>(right - left));
    }
    return { int(left), int(top), int(right), int(bottom) };
}

} // namespace vextora
