// Modal dialogs and boxes, each disabling its owner window while it is up;
// the toolkit's warning and fatal error boxes.
#include "toolkit/toolkit_state.h"

#include "imaging/fatal_error.h"

namespace vextora {

namespace {

// Marks the owner window disabled while a dialog it owns is up.
class ModalScope {
public:
    // Raises the owner's top window's modalDepth for the scope's lifetime; acceptsInput then
    // refuses input to that window and everything under it. An unknown owner changes nothing.
    explicit ModalScope(ControlId owner)
        : owner_(owner)
    {
        if (Control* window = topWindowOf(findControl(owner_)))
            ++window->modalDepth;
    }
    // Looks the window up again instead of keeping a pointer, so a window destroyed while the
    // dialog was up is simply skipped.
    ~ModalScope()
    {
        if (Control* window = topWindowOf(findControl(owner_)))
            --window->modalDepth;
    }
    ModalScope(const ModalScope&) = delete;
    ModalScope& operator=(const ModalScope&) = delete;

private:
    ControlId owner_;
};

// Shows the text, runs the registered clean-up routines, then ends with exit code 1; endProgram
// does not return.
[[noreturn]] void showFatalError(int code, const std::string& text)
{
    currentBackend().fatalErrorBox("Error code " + std::to_string(code) + "\n" + text);
    runCleanup();
    endProgram(1);
}

} // namespace

void installFatalErrorBox() { setFatalErrorHandler(showFatalError); }

void toolkitWarning(const std::string& text)
{
    ToolkitState& state = toolkitState();
    if (state.warningsSilenced)
        return;
    // GoOnWithoutWarnings sets the flag tested above, so every later warning returns at once
    // without reaching the backend.
    switch (currentBackend().warning(text)) {
    case WarningChoice::GoOn:
        break;
    case WarningChoice::GoOnWithoutWarnings:
        state.warningsSilenced = true;
        break;
    case WarningChoice::Quit:
        endProgram(1);
    }
}

int showMessageBox(const std::string& text, const std::string& title, int style)
{
    ControlId owner = activeWindow();
    ModalScope modal(owner);
    return currentBackend().messageBox(text, title, style, owner);
}

std::string chooseFileToOpen(ControlId owner, const std::string& initialName, const std::vector<std::string>& filters)
{
    std::vector<FileFilter> pairs;
    // Filters come as a flat list taken two at a time: {a, b, c, d, e} gives (a, b) and (c, d),
    // and an odd last entry is dropped.
    for (size_t i = 0; i + 1 < filters.size(); i += 2)
        pairs.push_back({ filters[i], filters[i + 1] });
    ModalScope modal(owner);
    return currentBackend().openDialog(owner, initialName, pairs);
}

ColorValue pickColorWithDialog(ControlId owner, ColorValue colour)
{
    ModalScope modal(owner);
    // A dialog that gives no colour leaves the colour passed in.
    return currentBackend().colourDialog(owner, colour).value_or(colour);
}

} // namespace vextora
