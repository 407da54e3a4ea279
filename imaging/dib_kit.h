// The imaging kit's operations that make, turn and scale images.
// Every operation that makes an image returns nullptr when it can't.
#pragma once

#include "imaging/dib_image.h"

namespace vextora {

// A new (x2 - x1 + 1) x (y2 - y1 + 1) image, bounds inclusive; pixels beyond
// the source's right or bottom edge are black. The source is unchanged.
DibImage* cropDibImage(const DibImage* image, int x1, int y1, int x2, int y2);

// In place, left to right; row padding untouched.
void mirrorDibImage(DibImage* image);

// In place, top to bottom; whole rows with their padding.
void flipDibRows(DibImage* image);

// A new w x h image over which the whole source is stretched, each axis by
// itself. Enlarging repeats pixels; shrinking averages the covered block.
// Releases the source in every case, also when the new image can't be made.
// The mode is always 1 and changes nothing.
DibImage* stretchDibImage(DibImage* image, int width, int height, int mode = 1);

// stretchDibImage's stretch onto the whole of `target`, from a 24-bit
// picture of sourceWidth x sourceHeight pixels that lies elsewhere: its row y,
// counted from the top, starts at topRow + y * rowStep, so a bottom-up bitmap
// is read where it lies. Rows are read in order, each once.
void stretchRowsOntoImage(DibImage* target, const uint8_t* topRow, ptrdiff_t rowStep, int sourceWidth, int sourceHeight);

// A new image turned by 90 (clockwise), 180 or 270 degrees; source unchanged.
DibImage* rotateDibQuarter(const DibImage* image, int angle, int unused = 0);

// Stretches the source rectangle (sx, sy, sw x sh) into the target rectangle
// (x, y, w x h) with the rule of stretchDibImage. Target pixels outside the
// target bitmap are dropped; only source pixels inside the source bitmap are
// read, and a target pixel whose source block lies wholly outside it keeps
// its bytes. Target and source may be one bitmap.
void stretchBitmapRect(DibBitmap* target, int x, int y, int width, int height,
    const DibBitmap* source, int sx, int sy, int sourceWidth, int sourceHeight);

} // namespace vextora
