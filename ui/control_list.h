// A fixed set of control ids as the list that the toolkit's setters and
// attachEventHandlers take.
#pragma once

#include "toolkit/toolkit.h"

#include <array>
#include <vector>

namespace vextora {

template <size_t N>
std::vector<ControlId> ids(const std::array<ControlId, N>& list)
{
    return { list.begin(), list.end() };
}

} // namespace vextora
