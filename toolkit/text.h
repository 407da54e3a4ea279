// Text on a surface in the toolkit's default font: "ms sans serif" at 8 points,
// or fontconfig's sans-serif where that face is missing; character (em) height
// floor(8 * ppi / 72) pixels. Glyphs are rendered without anti-aliasing, in
// black, over a transparent background; the first character cell's top-left
// corner lies at (x, y). The same font file always gives the same pixels.
#pragma once

#include "toolkit/painter.h"

#include <string>

namespace vextora {

// Returns the area it may have changed. Text is UTF-8; a byte that doesn't
// decode stands for itself (Latin-1).
RectBounds drawText(Canvas canvas, int x, int y, const std::string& text, int pixelsPerInch);

// Frees the loaded face and library; the next text loads them again.
void releaseTextFonts();

} // namespace vextora
