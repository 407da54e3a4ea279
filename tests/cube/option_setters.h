// Options set from code, as the cube tests and benchmarks need them; the
// controls come from create_main_window_controls, as in the program.
#pragma once

#include "cube/main_window_controls.h"

#include <string>

namespace vextora::testing {

// Checks quality radio `radio` (1 to 9) and unchecks the others.
inline void choose_quality(int radio)
{
    for (int i = 0; i < 9; ++i)
        setCheckedState(cube_controls.quality_radios[i], i + 1 == radio ? 1 : 0);
}

// The same picture file for all six faces.
inline void set_all_faces(const std::string& path)
{
    for (ControlId button : cube_controls.select_buttons)
        setText(button, path);
}

} // namespace vextora::testing
