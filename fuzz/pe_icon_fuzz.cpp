// Arbitrary bytes as a Windows executable, or as one icon image.
#include "toolkit/pe_icon.h"

using namespace vextora;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    auto icon = data[0] & 1 ? readSmallIconFromPe(data + 1, size - 1) : decodeIconDib(data + 1, size - 1);
    if (icon && (icon->width < 1 || icon->height < 1 || icon->bgra.size() != 4 * size_t(icon->width) * size_t(icon->height)))
        __builtin_trap();
    return 0;
}
