// Draws the unfolded cube onto the template: octagon, first guides, the
// thirteen pieces, white mask, second guides, info texts.
#pragma once

namespace vextora {

// Rebuilds first when the working images are stale.
void compose_net();

} // namespace vextora
