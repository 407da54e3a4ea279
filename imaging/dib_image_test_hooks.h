// For tests only: how many images are made and not yet released, so a test
// sees a leak or a second release in any build, not only under the leak
// checker. The program never includes this.
#pragma once

namespace vextora {

long liveDibImageCount();

} // namespace vextora
