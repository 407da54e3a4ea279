#include "imaging/bmp_writer.h"

#include "imaging/output_file.h"
#include "imaging/pixel_rows.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace vextora {

namespace {

constexpr uint32_t kHeaderSize = 54;
constexpr uint32_t kPixelsPerMetre = 2880; // about 73 pixels per inch
constexpr size_t kWriteChunk = size_t(1) << 20;

std::array<uint8_t, kHeaderSize> bmpHeader(int width, int height, uint32_t fileSize)
{
    std::array<uint8_t, kHeaderSize> header {}; // the fields not set here are 0
    header[0] = 'B', header[1] = 'M';            // bfType
    writeLe32(&header[2], fileSize);             // bfSize
    writeLe32(&header[10], kHeaderSize);         // bfOffBits
    writeLe32(&header[14], 40);                  // biSize
    writeLe32(&header[18], uint32_t(width));     // biWidth
    writeLe32(&header[22], uint32_t(height));    // biHeight: positive, rows stored bottom-up
    writeLe16(&header[26], 1);                   // biPlanes
    writeLe16(&header[28], 24);                  // biBitCount
    writeLe32(&header[30], kBiRgb);              // biCompression
    writeLe32(&header[38], kPixelsPerMetre);     // biXPelsPerMeter
    writeLe32(&header[42], kPixelsPerMetre);     // biYPelsPerMeter
    return header;
}

// Clamps both ends to 0..size - 1 and orders them; false when they meet.
bool orderedSpan(int& first, int& last, int size)
{
    first = std::clamp(first, 0, size - 1);
    last = std::clamp(last, 0, size - 1);
    if (last < first)
        std::swap(first, last);
    return first != last;
}

} // namespace

int writeDibBmp(const DibImage* image, const std::string& fileName, int x1, int y1, int x2, int y2)
{
    // The region is settled before the file is touched: a refusal changes nothing.
    if (!orderedSpan(x1, x2, image->width) || !orderedSpan(y1, y2, image->height))
        return 1;
    const int width = x2 - x1 + 1;
    const int height = y2 - y1 + 1;
    const size_t pixelBytes = size_t(3) * size_t(width);
    const size_t rowBytes = size_t(dibBytesPerLine(width));
    const uint64_t fileSize = kHeaderSize + uint64_t(rowBytes) * uint64_t(height);
    if (fileSize > UINT32_MAX || fileName.empty()) // bfSize has 32 bits
        return 1;

    OutputFile output;
    if (!output.open(fileName, fileSize))
        return 1;

    // Whole rows gathered into large writes; each row's padding stays zero.
    const size_t rowsPerChunk = std::max<size_t>(1, kWriteChunk / rowBytes);
    std::vector<uint8_t> chunk(std::min<size_t>(rowsPerChunk, size_t(height)) * rowBytes, 0);
    const auto header = bmpHeader(width, height, uint32_t(fileSize));
    bool written = output.write(header.data(), header.size());
    size_t filled = 0;
    for (int y = y2; y >= y1 && written; --y) {
        std::memcpy(&chunk[filled], dibRow(*image, y) + 3 * size_t(x1), pixelBytes);
        filled += rowBytes;
        if (filled == chunk.size() || y == y1) {
            written = output.write(chunk.data(), filled);
            filled = 0;
        }
    }
    return written && output.finish() ? 0 : 1;
}

} // namespace vextora
