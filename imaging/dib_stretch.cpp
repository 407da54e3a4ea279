// Stretching by area averaging. Along each axis, target pixel i of D covers
// the source pixels floor(i * S / D) up to, not including, floor((i + 1) * S / D),
// at least one; a target pixel is the rounded mean of its block of both axes.
// On an enlarged axis each block is a single pixel, so pixels repeat.
//
// The work is separable: the source rows of a block are summed into one row
// of per-channel sums (a pass that walks the source once, in order, and
// vectorises), then each target pixel adds up its columns of that row.
#include "imaging/dib_kit.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace vextora {

namespace {

// The source's rows, top row first, wherever they lie: an image's rows go
// down in memory, a bottom-up bitmap's go up.
struct SourceRows {
    const uint8_t* top;
    ptrdiff_t step;
    const uint8_t* row(int y) const { return top + y * step; }
};

// Source pixels [begin, end) covered by one target pixel.
struct Cover {
    int begin;
    int end;
    friend bool operator==(const Cover&, const Cover&) = default;
};

// The covers of the target pixels first, first + 1, ... along one axis,
// cut to the source pixels that exist; pixels whose whole block lies
// outside the source are left out at either end.
struct AxisCovers {
    long long first = 0;
    std::vector<Cover> covers;
};

AxisCovers coverAxis(long long targetBegin, long long targetEnd, long long targetLength,
    long long sourceStart, long long sourceLength, long long sourceLimit)
{
    AxisCovers axis;
    axis.first = targetBegin;
    for (long long i = targetBegin; i < targetEnd; ++i) {
        long long begin = i * sourceLength / targetLength;
        long long end = std::max((i + 1) * sourceLength / targetLength, begin + 1);
        begin = std::clamp(sourceStart + begin, 0LL, sourceLimit);
        end = std::clamp(sourceStart + end, 0LL, sourceLimit);
        if (begin < end)
            axis.covers.push_back({ static_cast<int>(begin), static_cast<int>(end) });
        else if (axis.covers.empty())
            axis.first = i + 1;
        else
            break; // the blocks only move right, so every later one is outside too
    }
    return axis;
}

// The mean sum / n rounded to nearest, halves up: floor((sum + n/2) / n),
// computed as (sum + n/2 + 1/4) times a rounded reciprocal of n. The exact
// quotient moves in steps of 1/(2n), so the added 1/(4n) never changes its
// floor, and it keeps a whole-number quotient from falling just below itself
// through the rounding of the double (under 2^-43 while n < 2^41, far more
// pixels than any image has).
inline uint8_t roundedMean(uint64_t sum, double offset, double inverse)
{
    return static_cast<uint8_t>((static_cast<double>(sum) + offset) * inverse);
}

// Sums each byte of the rows [rows.begin, rows.end), from byte `offset` on,
// into sums[0 .. length). The sum type is the narrowest that can't overflow.
template<typename Sum>
void sumRows(const SourceRows& source, Cover rows, size_t offset, size_t length, Sum* sums)
{
    const uint8_t* row = source.row(rows.begin) + offset;
    for (size_t k = 0; k < length; ++k)
        sums[k] = row[k];
    for (int y = rows.begin + 1; y < rows.end; ++y) {
        row = source.row(y) + offset;
        for (size_t k = 0; k < length; ++k)
            sums[k] = static_cast<Sum>(sums[k] + row[k]);
    }
}

// Writes one target row: each pixel the rounded mean of its columns of
// `sums`, a row of per-channel sums over `rowCount` source rows that starts
// at source column `firstColumn`.
template<typename Sum>
void averageColumns(const Sum* sums, int firstColumn, int rowCount, const std::vector<Cover>& columns,
    const std::vector<double>& columnInverses, uint8_t* target)
{
    const double rowInverse = 1.0 / rowCount;
    for (size_t c = 0; c < columns.size(); ++c, target += 3) {
        const Sum* pixel = sums + 3 * (columns[c].begin - firstColumn);
        const Sum* const end = sums + 3 * (columns[c].end - firstColumn);
        uint64_t blue = 0, green = 0, red = 0;
        for (; pixel != end; pixel += 3) {
            blue += pixel[0];
            green += pixel[1];
            red += pixel[2];
        }
        double count = static_cast<double>(columns[c].end - columns[c].begin) * rowCount;
        double offset = 0.5 * count + 0.25;
        double inverse = columnInverses[c] * rowInverse;
        target[0] = roundedMean(blue, offset, inverse);
        target[1] = roundedMean(green, offset, inverse);
        target[2] = roundedMean(red, offset, inverse);
    }
}

// `target` addresses the target pixel of the first cover of both axes.
void stretchCovered(uint8_t* target, ptrdiff_t targetLine, const SourceRows& source,
    const std::vector<Cover>& columns, const std::vector<Cover>& rows)
{
    const int firstColumn = columns.front().begin;
    const size_t offset = 3 * static_cast<size_t>(firstColumn);
    const size_t length = 3 * static_cast<size_t>(columns.back().end - firstColumn);
    const size_t targetBytes = 3 * columns.size();

    std::vector<double> columnInverses(columns.size());
    for (size_t c = 0; c < columns.size(); ++c)
        columnInverses[c] = 1.0 / (columns[c].end - columns[c].begin);

    int longestBlock = 0;
    for (const Cover& rowCover : rows)
        longestBlock = std::max(longestBlock, rowCover.end - rowCover.begin);
    // 16 bits hold the sum of 257 rows of bytes, 32 bits of 16,843,009.
    std::vector<uint16_t> sums16(longestBlock > 1 && longestBlock <= 257 ? length : 0);
    std::vector<uint32_t> sums32(longestBlock > 257 && longestBlock <= 16843009 ? length : 0);
    std::vector<uint64_t> sums64(longestBlock > 16843009 ? length : 0);

    for (size_t r = 0; r < rows.size(); ++r, target += targetLine) {
        const Cover block = rows[r];
        const int rowCount = block.end - block.begin;
        if (r > 0 && block == rows[r - 1]) {
            std::memcpy(target, target - targetLine, targetBytes);
        } else if (rowCount == 1) {
            averageColumns(source.row(block.begin) + offset, firstColumn, 1, columns, columnInverses, target);
        } else if (!sums16.empty()) {
            sumRows(source, block, offset, length, sums16.data());
            averageColumns(sums16.data(), firstColumn, rowCount, columns, columnInverses, target);
        } else if (!sums32.empty()) {
            sumRows(source, block, offset, length, sums32.data());
            averageColumns(sums32.data(), firstColumn, rowCount, columns, columnInverses, target);
        } else {
            sumRows(source, block, offset, length, sums64.data());
            averageColumns(sums64.data(), firstColumn, rowCount, columns, columnInverses, target);
        }
    }
}

} // namespace

void stretchBitmapRect(DibBitmap* target, int x, int y, int width, int height,
    const DibBitmap* source, int sx, int sy, int sourceWidth, int sourceHeight)
{
    if (width < 1 || height < 1 || sourceWidth < 1 || sourceHeight < 1)
        return;
    // The target pixels i of the rectangle that land inside the target bitmap.
    long long firstI = std::max(0LL, -static_cast<long long>(x));
    long long endI = std::min<long long>(width, static_cast<long long>(target->width) - x);
    long long firstJ = std::max(0LL, -static_cast<long long>(y));
    long long endJ = std::min<long long>(height, static_cast<long long>(target->height) - y);
    if (firstI >= endI || firstJ >= endJ)
        return;

    AxisCovers columns = coverAxis(firstI, endI, width, sx, sourceWidth, source->width);
    AxisCovers rows = coverAxis(firstJ, endJ, height, sy, sourceHeight, source->height);
    if (columns.covers.empty() || rows.covers.empty())
        return;
    uint8_t* first = dibRow(*target, static_cast<int>(y + rows.first)) + 3 * (x + columns.first);
    if (target->bits != source->bits) {
        stretchCovered(first, target->bytesPerLine, { source->bits, source->bytesPerLine }, columns.covers, rows.covers);
        return;
    }
    // A bitmap stretched onto itself is read from a copy, so no pixel is
    // read after it has been written.
    const size_t bytes = static_cast<size_t>(source->height) * static_cast<size_t>(source->bytesPerLine);
    std::vector<uint8_t> copy(source->bits, source->bits + bytes);
    stretchCovered(first, target->bytesPerLine, { copy.data(), source->bytesPerLine }, columns.covers, rows.covers);
}

void stretchRowsOntoImage(DibImage* target, const uint8_t* topRow, ptrdiff_t rowStep, int sourceWidth, int sourceHeight)
{
    if (sourceWidth < 1 || sourceHeight < 1)
        return;
    AxisCovers columns = coverAxis(0, target->width, target->width, 0, sourceWidth, sourceWidth);
    AxisCovers rows = coverAxis(0, target->height, target->height, 0, sourceHeight, sourceHeight);
    stretchCovered(target->bits, target->bytesPerLine, { topRow, rowStep }, columns.covers, rows.covers);
}

DibImage* stretchDibImage(DibImage* image, int width, int height, int)
{
    DibImage* stretched = allocDibImage(width, height);
    if (stretched)
        stretchBitmapRect(stretched->handle, 0, 0, width, height, image->handle, 0, 0, image->width, image->height);
    freeDibImage(image);
    return stretched;
}

} // namespace vextora
