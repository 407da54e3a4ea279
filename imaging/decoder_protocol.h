// What the picture decoder process and the program tell each other. The
// program starts the decoder with the arguments below: file descriptor 0 a
// socket the program writes to, 1 a pipe for the report and 3 an empty memfd
// for the pixels. The report is a byte stream of messages, each numbers in
// 32-bit little-endian words:
// - kReached + id (one byte) when the decoder is about to call a picture
//   library function for the first time, kMissing + id when the library
//   lacks it (the decoder then stops);
// - kHeader + width, height, format, bits per pixel, once the picture's
//   header is read (width and height 0 when the format's reader can't tell
//   without the pixels); the decoder then waits for kGoOn on descriptor 0;
// - last, kImage + peak, width, height when the memfd holds the image's
//   pixels, laid out as a DibImage of that size (with a face side, the picture
//   already scaled to side x side), or kNoImage + peak when the picture can't
//   be read. The peak is the decoder's own largest resident memory in KiB.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace vextora::decoder {

// argv: decoder, parent pid, address-space limit in bytes, CPU-time limit in
// seconds, library path, file name, face side (0: the picture as it is).
inline constexpr int kArgumentCount = 7;
inline constexpr int kPixelFd = 3;

inline constexpr char kReached = 'U';
inline constexpr char kMissing = 'M';
inline constexpr char kHeader = 'H';
inline constexpr char kImage = 'I';
inline constexpr char kNoImage = 'N';
inline constexpr char kGoOn = 'G';

// The library functions in the loader's algorithm; the report names them by index.
enum class Function : uint8_t {
    GetFileType,
    GetFifFromFilename,
    Load,
    GetImageType,
    GetWidth,
    GetHeight,
    GetBits,
    GetInfo,
    Unload,
};
inline constexpr int kFunctionCount = 9;

inline constexpr std::array<const char*, kFunctionCount> kFunctionNames = {
    "FreeImage_GetFileType",
    "FreeImage_GetFIFFromFilename",
    "FreeImage_Load",
    "FreeImage_GetImageType",
    "FreeImage_GetWidth",
    "FreeImage_GetHeight",
    "FreeImage_GetBits",
    "FreeImage_GetInfo",
    "FreeImage_Unload",
};

inline constexpr const char* functionName(Function function) { return kFunctionNames[static_cast<std::size_t>(function)]; }

} // namespace vextora::decoder
