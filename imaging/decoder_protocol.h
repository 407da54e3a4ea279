// What the picture decoder process and the program tell each other. The
// program starts the decoder with the arguments below, file descriptor 1 a
// pipe for the report and 3 an empty memfd for the pixels. The report is a
// byte stream: kReached + id when the decoder is about to call a picture
// library function for the first time, kMissing + id when the library lacks
// it (the decoder then stops), and last kImage + width + height (two 32-bit
// little-endian numbers) when the memfd holds the image's pixels, laid out as
// a DibImage of that size, or kNoImage when the picture can't be read.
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
inline constexpr char kImage = 'I';
inline constexpr char kNoImage = 'N';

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
