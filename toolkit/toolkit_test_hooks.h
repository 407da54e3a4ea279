// Entries of the toolkit for its tests only; the program never includes this.
#pragma once

#include <string>

namespace vextora {

// Clears the whole toolkit state (controls, handlers, bitmaps, icons, surfaces,
// printer, warnings' silence, clean-up routines) as at start. The installed
// backend stays installed.
void resetToolkitState();

// The font file the text is drawn with (empty when none could be found).
std::string textFontFile();

} // namespace vextora
