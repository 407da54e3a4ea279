// The largest picture the program accepts, shared by every reader of picture
// files so that a hostile header can't make one of them ask for more.
#pragma once

#include <cstdint>

namespace vextora {

// 256 megapixels: above any camera's picture, and at 3 bytes a pixel still
// an image the memory of an ordinary desktop holds.
inline constexpr int64_t kMaxPicturePixels = 256LL * 1024 * 1024;

} // namespace vextora
