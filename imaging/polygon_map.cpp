#include "imaging/polygon_map.h"

#include "imaging/polygon_map_internal.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace vextora {

namespace {

// Floored coordinates beyond this are refused: it keeps every product of the
// stepping and the clipping inside 64 bits.
constexpr double kCoordinateLimit = 1 << 29;

struct Vertex {
    int64_t x, y, u, v;
};

// A destination column with the source column and row that belong to it.
struct EdgePoint {
    int64_t x, u, v;
};

struct Scanline {
    bool filled = false;
    EdgePoint left {};
    EdgePoint right {};
};

// The first point fills both slots; a later one replaces the right point
// unless it lies left of the left point. A scanline crossed three times
// keeps whatever its slots hold last, not its outermost points.
void recordPoint(Scanline& line, EdgePoint point)
{
    if (!line.filled) {
        line.left = line.right = point;
        line.filled = true;
    } else if (line.left.x <= point.x) {
        line.right = point;
    } else {
        line.left = point;
    }
}

// Floor of the exact quotient, toward minus infinity; divisor > 0.
int64_t floorDiv(int64_t dividend, int64_t divisor)
{
    int64_t quotient = dividend / divisor;
    return dividend % divisor < 0 ? quotient - 1 : quotient;
}

bool floorAll(const PointPairs& destinationPoints, const PointPairs& sourcePoints, std::vector<Vertex>& vertices)
{
    auto floored = [](double coordinate, int64_t& out) {
        double value = std::floor(coordinate);
        if (!(value >= -kCoordinateLimit && value <= kCoordinateLimit))
            return false; // also NaN
        out = static_cast<int64_t>(value);
        return true;
    };
    vertices.resize(destinationPoints.size());
    for (size_t j = 0; j < vertices.size(); ++j) {
        Vertex& vertex = vertices[j];
        if (!floored(destinationPoints[j].x, vertex.x) || !floored(destinationPoints[j].y, vertex.y)
            || !floored(sourcePoints[j].x, vertex.u) || !floored(sourcePoints[j].y, vertex.v))
            return false;
    }
    return true;
}

// The table holds the scanlines firstRow to lastRow, the ones that can be
// drawn; points that edges leave on other scanlines are never looked at.
void walkEdges(const std::vector<Vertex>& vertices, int64_t firstRow, int64_t lastRow, std::vector<Scanline>& table)
{
    const size_t n = vertices.size();
    for (size_t j = 0; j < n; ++j) {
        // The closing edge, from the last vertex to the first, comes first.
        const Vertex& start = vertices[j == 0 ? n - 1 : j - 1];
        const Vertex& end = vertices[j];
        if (start.y == end.y) {
            if (start.y >= firstRow && start.y <= lastRow)
                recordPoint(table[start.y - firstRow], { start.x, start.u, start.v });
            continue;
        }
        // Step t (1 to dy) records on scanline start.y + direction * (t - 1):
        // each scanline gets the point one step along, the end's gets none.
        const int64_t direction = end.y > start.y ? 1 : -1;
        const int64_t dy = (end.y - start.y) * direction;
        int64_t firstStep = direction > 0 ? firstRow - start.y + 1 : start.y - lastRow + 1;
        int64_t lastStep = direction > 0 ? lastRow - start.y + 1 : start.y - firstRow + 1;
        firstStep = std::max<int64_t>(firstStep, 1);
        lastStep = std::min(lastStep, dy);
        if (firstStep > lastStep)
            continue;
        ErrorStepper x(start.x, end.x, dy), u(start.u, end.u, dy), v(start.v, end.v, dy);
        x.advance(firstStep - 1);
        u.advance(firstStep - 1);
        v.advance(firstStep - 1);
        int64_t y = start.y + direction * (firstStep - 1);
        for (int64_t t = firstStep; t <= lastStep; ++t, y += direction) {
            x.step();
            u.step();
            v.step();
            recordPoint(table[y - firstRow], { x.value(), u.value(), v.value() });
        }
    }
}

struct Flags {
    bool inside;
    bool sourceInside;
};

void drawSpan(uint8_t* targetRow, int targetWidth, const DibImage& source, Scanline line, Flags flags)
{
    int64_t xL = line.left.x, uL = line.left.u, vL = line.left.v;
    int64_t xR = line.right.x, uR = line.right.u, vR = line.right.v;
    const int64_t d = xR - xL;
    int64_t count = d + 1;
    int64_t firstPixel = 1;
    if (xL >= targetWidth || xR < 0)
        return;
    if (!flags.inside) {
        // Right before left: the left clip interpolates toward the clipped
        // right end, over the unclipped width d.
        if (xR >= targetWidth) {
            int64_t k = xR - targetWidth + 1;
            uR -= floorDiv(k * (uR - uL), d);
            vR -= floorDiv(k * (vR - vL), d);
            count -= k;
        }
        if (xL < 0) {
            uL += floorDiv(xL * (uL - uR), d);
            vL += floorDiv(xL * (vL - vR), d);
            firstPixel = 1 - xL;
            xL = 0;
        }
    }
    const int64_t m = count - firstPixel + 1;

    // The source position is carried as a column offset (3 bytes a pixel)
    // and a row offset (a row's bytes a line) from the source's first byte.
    ErrorStepper column(uL, uR, m, 3);
    ErrorStepper row(vL, vR, m, source.bytesPerLine);
    const uint8_t* const sourceBits = source.bits;
    uint8_t* target = targetRow + 3 * xL;
    uint8_t* const end = target + 3 * m;
    if (flags.sourceInside) {
        for (; target != end; target += 3) {
            column.step();
            row.step();
            const uint8_t* pixel = sourceBits + column.value() + row.value();
            target[0] = pixel[0], target[1] = pixel[1], target[2] = pixel[2];
        }
        return;
    }
    // Unsigned, a negative offset compares as too large.
    const uint64_t columnLimit = 3 * static_cast<uint64_t>(source.width);
    const uint64_t rowLimit = static_cast<uint64_t>(source.height) * static_cast<uint64_t>(source.bytesPerLine);
    for (; target != end; target += 3) {
        column.step();
        row.step();
        if (static_cast<uint64_t>(column.value()) >= columnLimit || static_cast<uint64_t>(row.value()) >= rowLimit)
            continue;
        const uint8_t* pixel = sourceBits + column.value() + row.value();
        target[0] = pixel[0], target[1] = pixel[1], target[2] = pixel[2];
    }
}

} // namespace

void mapTexturedPolygon(DibImage* destination, const DibImage* source,
    const PointPairs& destinationPoints, const PointPairs& sourcePoints, MapShortcuts shortcuts)
{
    if (destinationPoints.empty() || destinationPoints.size() != sourcePoints.size())
        return;
    std::vector<Vertex> vertices;
    if (!floorAll(destinationPoints, sourcePoints, vertices))
        return;

    int64_t minY = vertices[0].y, maxY = vertices[0].y;
    for (const Vertex& vertex : vertices) {
        minY = std::min(minY, vertex.y);
        maxY = std::max(maxY, vertex.y);
    }
    if (minY >= destination->height || maxY < 0)
        return;

    Flags flags { minY >= 0 && maxY < destination->height, true };
    for (const Vertex& vertex : vertices) {
        if (vertex.x < 0 || vertex.x >= destination->width)
            flags.inside = false;
        if (vertex.u < 0 || vertex.u >= source->width || vertex.v < 0 || vertex.v >= source->height)
            flags.sourceInside = false;
    }
    if (shortcuts == MapShortcuts::Ignored)
        flags = { false, false };

    const int64_t firstRow = std::max<int64_t>(minY, 0);
    const int64_t lastRow = std::min<int64_t>(maxY, destination->height - 1);
    std::vector<Scanline> table(static_cast<size_t>(lastRow - firstRow + 1));
    walkEdges(vertices, firstRow, lastRow, table);

    uint8_t* targetRow = dibRow(*destination, static_cast<int>(firstRow));
    for (const Scanline& line : table) {
        if (line.filled)
            drawSpan(targetRow, destination->width, *source, line, flags);
        targetRow += destination->bytesPerLine;
    }
}

void mapTexturedPolygon(DibImage* destination, const DibImage* source,
    const PointPairs& destinationPoints, const PointPairs& sourcePoints)
{
    mapTexturedPolygon(destination, source, destinationPoints, sourcePoints, MapShortcuts::Used);
}

} // namespace vextora
