// The platform's modal dialogs, each over its owner window (kNoControl: in
// the middle of the screen) and holding that window's input only; they run
// nested main loops, so the toolkit keeps dispatching while they are up.
#pragma once

#include "toolkit/backend.h"

#include <optional>
#include <string>
#include <vector>

namespace vextora::desktop {

int messageBox(const std::string& text, const std::string& title, int style, ControlId owner);
WarningChoice warningBox(const std::string& text, ControlId owner);
// The file-name field first holds `initialName` (nothing when it is empty).
std::string openDialog(ControlId owner, const std::string& initialName, const std::vector<FileFilter>& filters);
std::optional<ColorValue> colourDialog(ControlId owner, ColorValue colour);

// Case-insensitive match of a file name against patterns separated by ";",
// where "*.*" matches every name.
bool matchesFilePattern(const std::string& name, const std::string& patterns);

} // namespace vextora::desktop
