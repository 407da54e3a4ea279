// The first half of the start: the start-up state, the main window with all
// its controls (created hidden, every box unchecked), and the Open dialog
// that picks the picture of all six faces. build_main_window hands over to
// start_application and does not return.
#pragma once

#include "toolkit/toolkit.h"

#include <array>
#include <string>
#include <vector>

namespace vextora {

// The main window's controls that only its own handlers use; the window
// itself and the controls the cube reads are in `cube_controls`. Lists are
// indexed from 0: `tab_items[0]` is "Global Options", `face_views[0]` the
// front face's view.
struct WindowControls {
    std::array<ControlId, 8> tab_items {};
    ControlId colors_group = kNoControl;
    std::array<ControlId, 3> color_buttons {};
    std::array<ControlId, 6> face_views {};
};

extern WindowControls window_controls;

// Description and pattern pairs of every Open dialog of the program.
extern const std::vector<std::string> picture_filters;

// The label text of the "About Vextora" tab.
extern const char* const about_text;

[[noreturn]] void build_main_window();

} // namespace vextora
