// A stand-in for the picture library that has only some of its functions, to
// show that each function is looked up when it is first needed: names ending
// in ".png" are "recognised" and load as an empty bitmap, whose image can't
// be made, so the loader next needs FreeImage_Unload, which is missing; other
// names need FreeImage_GetFIFFromFilename, missing too.
#include <cstring>

namespace {
int theBitmap;
}

extern "C" {

int FreeImage_GetFileType(const char* name, int)
{
    size_t length = std::strlen(name);
    return length >= 4 && std::strcmp(name + length - 4, ".png") == 0 ? 13 : -1;
}

void* FreeImage_Load(int, const char*, int) { return &theBitmap; }
int FreeImage_GetImageType(void*) { return 1; }
unsigned FreeImage_GetWidth(void*) { return 0; }
unsigned FreeImage_GetHeight(void*) { return 0; }

}
