/*
 * Packs red, green and blue into one value, red lowest: (1, 2, 3) gives 197121.
 */
#include "toolkit/toolkit.h"

namespace vextora {

ColorValue makeColorValue(int red, int green, int blue)
{
    return ColorValue(red) + 256u * ColorValue(green) + 65536u * ColorValue(blue);
}

} // namespace vextora
