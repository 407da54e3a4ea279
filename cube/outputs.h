// The outputs of a composed template: the full-screen preview with the save
// question, the printed page, and the hand-over of the export file to the
// desktop's editor.
#pragma once

#include "toolkit/toolkit.h"

namespace vextora {

// Click of "Preview/save" (save) and "print" (any other id).
void draw_points(const EventHandlerArgs& args);
void print_template();
// Click of "send to edit".
void shell_edit(const EventHandlerArgs& args);

// Repaints the colour swatches after each preview or print: the main window
// installs set_template_colors here; nothing is called while it is empty.
extern EventHandler swatch_repaint_handler;

} // namespace vextora
