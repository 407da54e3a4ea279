#include "toolkit/toolkit_state.h"
#include "toolkit/pe_icon.h"

#include "imaging/regular_file.h"

namespace vextora {

namespace {

// Larger than any executable we would take an icon from.
constexpr uint64_t kMaxExecutableBytes = uint64_t(1) << 30;

} // namespace

int loadSmallIconFromFile(const std::string& fileName)
{
    // Only a regular file is read: a pipe of that name would hold the start for good.
    const RegularFileBytes file = readRegularFile(fileName, kMaxExecutableBytes);
    if (file.failure != RegularFileBytes::Failure::None)
        return 0;
    std::optional<IconImage> icon = readSmallIconFromPe(file.bytes.get(), file.size);
    if (!icon)
        return 0;
    auto& icons = toolkitState().icons;
    icons.push_back(std::move(*icon));
    return static_cast<int>(icons.size());
}

void assignWindowIcon(ControlId window, int icon)
{
    Control* control = findControl(window);
    if (!control || control->kind != ControlKind::Window)
        return;
    control->icon = icon > 0 && size_t(icon) <= toolkitState().icons.size() ? icon : 0;
    currentBackend().windowIconChanged(window);
}

const IconImage* windowIcon(ControlId window)
{
    const Control* control = findControl(window);
    if (!control || control->icon == 0)
        return nullptr;
    return &toolkitState().icons[size_t(control->icon) - 1];
}

} // namespace vextora
