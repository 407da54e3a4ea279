#include "toolkit/toolkit_state.h"
#include "toolkit/pe_icon.h"

#include <fstream>
#include <iterator>

namespace vextora {

namespace {

// Larger than any executable we would take an icon from.
constexpr std::streamoff kMaxExecutableBytes = std::streamoff(1) << 30;

} // namespace

int loadSmallIconFromFile(const std::string& fileName)
{
    std::ifstream file(fileName, std::ios::binary | std::ios::ate);
    if (!file)
        return 0;
    std::streamoff size = file.tellg();
    if (size <= 0 || size > kMaxExecutableBytes)
        return 0;
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    file.seekg(0);
    if (!file.read(reinterpret_cast<char*>(bytes.data()), size))
        return 0;
    std::optional<IconImage> icon = readSmallIconFromPe(bytes.data(), bytes.size());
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
