#include "imaging/picture_loader.h"

#include "imaging/bmp_reader.h"
#include "imaging/dib_conversion.h"
#include "imaging/fatal_error.h"

#include <dlfcn.h>

#include <climits>
#include <optional>
#include <type_traits>

namespace vextora {

namespace {

// FreeImage's own numbers.
constexpr int kFormatUnknown = -1;
constexpr int kFormatBmp = 0;
constexpr int kFormatJpeg = 2;
constexpr int kJpegExifRotate = 0x0008; // apply the EXIF orientation while loading
constexpr int kTypeBitmap = 1;          // FIT_BITMAP: 1 to 32 bits per pixel
constexpr int kTypeUint16 = 2;          // FIT_UINT16: 16-bit greyscale
constexpr int kTypeRgb16 = 9;           // FIT_RGB16
constexpr int kTypeRgba16 = 10;         // FIT_RGBA16

struct FiBitmap; // opaque: only compared with null and handed back

struct Library {
    std::string name;
    void* handle = nullptr;
};

Library library;

void* openedLibrary()
{
    if (!library.handle) {
        library.handle = dlopen(library.name.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!library.handle)
            raiseFatalError(465, "Couldn't find DLL '" + library.name + "'");
    }
    return library.handle;
}

// A library function bound by name at its first call; it stays bound.
template <typename Signature>
class LateBound;

template <typename Result, typename... Args>
class LateBound<Result(Args...)> {
public:
    explicit LateBound(const char* name) : name_(name) {}

    Result operator()(Args... args)
    {
        if (!function_) {
            void* symbol = dlsym(openedLibrary(), name_);
            if (!symbol) {
                if constexpr (std::is_void_v<Result>)
                    raiseFatalError(463, std::string("Couldn't link to C procedure '") + name_ + "'");
                else
                    raiseFatalError(464, std::string("Couldn't link to C function '") + name_ + "'");
            }
            function_ = reinterpret_cast<Result (*)(Args...)>(symbol);
        }
        return function_(args...);
    }

private:
    const char* name_;
    Result (*function_)(Args...) = nullptr;
};

struct FreeImageFunctions {
    LateBound<FiBitmap*(int, const char*, int)> load { "FreeImage_Load" };
    LateBound<void(FiBitmap*)> unload { "FreeImage_Unload" };
    LateBound<unsigned(FiBitmap*)> getWidth { "FreeImage_GetWidth" };
    LateBound<unsigned(FiBitmap*)> getHeight { "FreeImage_GetHeight" };
    LateBound<uint8_t*(FiBitmap*)> getBits { "FreeImage_GetBits" };
    LateBound<const void*(FiBitmap*)> getInfo { "FreeImage_GetInfo" };
    LateBound<int(const char*, int)> getFileType { "FreeImage_GetFileType" };
    LateBound<int(const char*)> getFifFromFilename { "FreeImage_GetFIFFromFilename" };
    LateBound<int(FiBitmap*)> getImageType { "FreeImage_GetImageType" };
};

std::optional<FreeImageFunctions> freeImage;

FreeImageFunctions& registeredFunctions()
{
    if (!freeImage)
        registerPictureLoader();
    return *freeImage;
}

bool sampleTypeOf(int imageType, DibSampleType& sampleType)
{
    switch (imageType) {
    case kTypeBitmap: sampleType = DibSampleType::Standard; return true;
    case kTypeUint16: sampleType = DibSampleType::Grey16; return true;
    case kTypeRgb16: sampleType = DibSampleType::Rgb16; return true;
    case kTypeRgba16: sampleType = DibSampleType::Rgba16; return true;
    default: return false; // signed, 32-bit, floating-point and complex samples
    }
}

// The whole FreeImage side of a load: the file name in, a new image out.
DibImage* decodeWithFreeImage(const std::string& fileName)
{
    FreeImageFunctions& fi = registeredFunctions();
    const char* name = fileName.c_str();

    int format = fi.getFileType(name, 0);
    const bool bmpContents = format == kFormatBmp;
    if (format == kFormatUnknown)
        format = fi.getFifFromFilename(name);
    if (format == kFormatUnknown)
        return nullptr;

    // A photo stores how the camera was held; without this it would lie on its side.
    FiBitmap* bitmap = fi.load(format, name, format == kFormatJpeg ? kJpegExifRotate : 0);
    if (!bitmap) // the library refuses V4 and V5 headers and some sound RLE files
        return bmpContents ? readBmpFile(fileName) : nullptr;

    DibSampleType sampleType;
    if (!sampleTypeOf(fi.getImageType(bitmap), sampleType)) {
        fi.unload(bitmap);
        return nullptr;
    }
    unsigned width = fi.getWidth(bitmap);
    unsigned height = fi.getHeight(bitmap);
    DibImage* image = width <= INT_MAX && height <= INT_MAX ? allocDibImage(int(width), int(height)) : nullptr;
    if (!image) {
        fi.unload(bitmap);
        return nullptr;
    }
    const uint8_t* bits = fi.getBits(bitmap);
    const void* info = fi.getInfo(bitmap);
    // Whatever the conversion can't read stays black, as a refused transfer would leave it.
    convertDibPixels(packedDibInMemory(info, bits, sampleType), image);
    fi.unload(bitmap);
    return image;
}

} // namespace

void registerPictureLoader(const std::string& libraryName)
{
    library = Library { libraryName, nullptr };
    freeImage.emplace();
}

DibImage* loadImageFile(const std::string& fileName)
{
    return decodeWithFreeImage(fileName);
}

} // namespace vextora
