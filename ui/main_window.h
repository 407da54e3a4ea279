// The first half of the start: the start-up state, the main window with all
// its controls (created hidden, every box unchecked), and the Open dialog
// that picks the picture of all six faces. build_main_window hands over to
// start_application and does not return.
#pragma once

#include <string>
#include <vector>

namespace vextora {

// Description and pattern pairs of every Open dialog of the program.
extern const std::vector<std::string> picture_filters;

// The label text of the "About Vextora" tab.
extern const char* const about_text;

[[noreturn]] void build_main_window();

} // namespace vextora
