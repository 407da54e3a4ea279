// A stand-in picture library whose pictures read their header at once and
// then never finish decoding, for the time-limit tests: the file name gives
// the size the header tells ("640x480-spin.png"); nothing is read from disk.
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

constexpr int kFormatPng = 13;
constexpr int kLoadNoPixels = 0x8000;

struct Header {
    unsigned width, height;
};

} // namespace

extern "C" {

int FreeImage_GetFileType(const char*, int) { return kFormatPng; }
int FreeImage_GetFIFFromFilename(const char*) { return kFormatPng; }
int FreeImage_FIFSupportsNoPixels(int) { return 1; }

void* FreeImage_Load(int, const char* fileName, int flags)
{
    if (!(flags & kLoadNoPixels)) {
        for (;;)
            asm volatile(""); // a loop the compiler may not remove
    }
    const char* name = std::strrchr(fileName, '/');
    Header header {};
    if (std::sscanf(name ? name + 1 : fileName, "%ux%u", &header.width, &header.height) != 2)
        return nullptr;
    return new Header(header);
}

void FreeImage_Unload(void* bitmap) { delete static_cast<Header*>(bitmap); }
int FreeImage_GetImageType(void*) { return 1; }
unsigned FreeImage_GetWidth(void* bitmap) { return static_cast<Header*>(bitmap)->width; }
unsigned FreeImage_GetHeight(void* bitmap) { return static_cast<Header*>(bitmap)->height; }
unsigned FreeImage_GetBPP(void*) { return 24; }
uint8_t* FreeImage_GetBits(void*) { return nullptr; }
void* FreeImage_GetInfo(void*) { return nullptr; }
}
