#include "toolkit/painter.h"

#include "imaging/dib_kit.h"

#include <algorithm>
#include <cstring>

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

// [x0, x1) of row y, already inside the bitmap.
void writeSpan(const Canvas& canvas, int y, int x0, int x1, BgrColor colour)
{
    uint8_t* pixel = dibRow(*canvas.bitmap, y) + 3 * static_cast<size_t>(x0);
    for (int x = x0; x < x1; ++x, pixel += 3) {
        pixel[0] = colour.b;
        pixel[1] = colour.g;
        pixel[2] = colour.r;
    }
    if (canvas.drawn)
        std::memset(canvas.drawn + static_cast<size_t>(y) * canvas.bitmap->width + x0, 1, static_cast<size_t>(x1 - x0));
}

// The block [x0, x1) x [y0, y1) clipped to the bitmap and filled.
RectBounds fillBlock(const Canvas& canvas, Wide x0, Wide y0, Wide x1, Wide y1, BgrColor colour)
{
    int left = static_cast<int>(std::max<Wide>(x0, 0));
    int top = static_cast<int>(std::max<Wide>(y0, 0));
    int right = static_cast<int>(std::min<Wide>(x1, canvas.bitmap->width));
    int bottom = static_cast<int>(std::min<Wide>(y1, canvas.bitmap->height));
    if (left >= right || top >= bottom)
        return kNothing;
    for (int y = top; y < bottom; ++y)
        writeSpan(canvas, y, left, right, colour);
    return { left, top, right, bottom };
}

// The first i in [lo, hi) with holds(i), or hi; holds must be monotone.
Wide firstWhere(Wide lo, Wide hi, auto holds)
{
    while (lo < hi) {
        Wide mid = lo + (hi - lo) / 2;
        if (holds(mid))
            hi = mid;
        else
            lo = mid + 1;
    }
    return lo;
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

void plotPixel(Canvas canvas, int x, int y, BgrColor colour)
{
    if (x >= 0 && y >= 0 && x < canvas.bitmap->width && y < canvas.bitmap->height)
        writeSpan(canvas, y, x, x + 1, colour);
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

    // Minor offset at step i: i * minorDelta / steps rounded, halves away from the start.
    auto minorOffset = [&](Wide i) { return Wide(floorDiv(Huge(2) * i * minorDelta + steps, Huge(2) * steps)); };

    Wide lo = 0, hi = steps;
    stepsInside(majorStart, majorDir, majorLimit, lo, hi);
    if (minorDir == 0) {
        stepsInside(minorStart, 0, minorLimit, lo, hi);
    } else {
        // The offsets allowed on the canvas form [offLo, offHi); the offset grows with i.
        Wide offLo = minorDir > 0 ? -minorStart : minorStart - minorLimit + 1;
        Wide offHi = minorDir > 0 ? minorLimit - minorStart : minorStart + 1;
        Wide first = firstWhere(lo, hi, [&](Wide i) { return minorOffset(i) >= offLo; });
        Wide last = firstWhere(first, hi, [&](Wide i) { return minorOffset(i) >= offHi; });
        lo = first;
        hi = last;
    }
    if (lo >= hi)
        return kNothing;

    // Error-term stepping from the first visible step.
    Huge start = Huge(2) * lo * minorDelta + steps;
    Wide offset = Wide(floorDiv(start, Huge(2) * steps));
    Wide remainder = Wide(start - Huge(offset) * 2 * steps);
    RectBounds area = kNothing;
    for (Wide i = lo; i < hi; ++i) {
        int major = int(majorStart + majorDir * i), minor = int(minorStart + minorDir * offset);
        int x = xMajor ? major : minor, y = xMajor ? minor : major;
        writeSpan(canvas, y, x, x + 1, colour);
        area = unite(area, { x, y, x + 1, y + 1 });
        remainder += 2 * minorDelta;
        if (remainder >= 2 * steps) {
            remainder -= 2 * steps;
            ++offset;
        }
    }
    return area;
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
        const Wide width = canvas.bitmap->width;
        std::vector<Wide> crossings;
        for (Wide y = std::max<Wide>(minY, 0); y < std::min<Wide>(maxY, canvas.bitmap->height); ++y) {
            // Pixel centres (x + 0.5, y + 0.5) between pairs of edge crossings are inside.
            crossings.clear();
            for (size_t k = 0; k < count; ++k) {
                Wide ax = px(k), ay = py(k), bx = px(k + 1), by = py(k + 1);
                if (ay == by)
                    continue;
                if (ay > by) {
                    std::swap(ax, bx);
                    std::swap(ay, by);
                }
                if (y < ay || y >= by)
                    continue;
                // First column whose centre lies at or right of the crossing at row centre y + 0.5.
                Huge rise = by - ay;
                Huge run = Huge(2 * (y - ay) + 1) * (bx - ax);
                Huge column = ceilDiv(Huge(2 * ax - 1) * rise + run, 2 * rise);
                crossings.push_back(Wide(std::clamp<Huge>(column, 0, width)));
            }
            std::sort(crossings.begin(), crossings.end());
            for (size_t k = 0; k + 1 < crossings.size(); k += 2)
                area = unite(area, fillBlock(canvas, crossings[k], y, crossings[k + 1], y + 1, colour));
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
    for (Wide j = j0; j < j1; ++j) {
        const uint8_t* from = dibRow(source, int(sy + j)) + 3 * static_cast<size_t>(sx + i0);
        uint8_t* to = dibRow(*canvas.bitmap, int(y + j)) + 3 * static_cast<size_t>(left);
        std::memmove(to, from, bytes); // source and canvas may be one bitmap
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
