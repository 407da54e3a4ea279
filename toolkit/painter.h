// Drawing on 24-bit pixels (the DibBitmap layout: B, G, R, rows top-down,
// padded to 4 bytes; padding never written). Every operation clips to the
// bitmap first: no coordinate a caller passes writes outside it. Where a
// canvas carries a drawn mask (one byte per pixel, `width` per row), every
// pixel written is marked 1. Each operation returns the area it may have
// changed, right and bottom exclusive; an empty area (right <= left) when none.
#pragma once

#include "imaging/dib_image.h"
#include "toolkit/toolkit.h"

#include <cstdint>

namespace vextora {

struct Canvas {
    DibBitmap* bitmap;
    uint8_t* drawn = nullptr;
};

inline bool isEmpty(const RectBounds& area) { return area.right <= area.left || area.bottom <= area.top; }
RectBounds unite(const RectBounds& a, const RectBounds& b);

// The whole bitmap.
RectBounds fillCanvas(Canvas canvas, BgrColor colour);

// One pixel wide from (x1, y1) towards (x2, y2): the start drawn, the end not
// (Bresenham; at a tie the minor axis steps away from the start).
RectBounds drawLine(Canvas canvas, int x1, int y1, int x2, int y2, BgrColor colour);

// The closed polygon through x1, y1, x2, y2, ... (the last point joined to the
// first; an odd last value is ignored): with `filled` the pixels whose centres
// lie inside under the even-odd rule, then the one-pixel outline of drawLine
// through every corner.
RectBounds drawPolygon(Canvas canvas, const PointList& points, bool filled, BgrColor colour);

// Columns x1..x2-1 and rows y1..y2-1 (corners in either order): all of them,
// or with `filled` false only the border of that block.
RectBounds drawRectangle(Canvas canvas, int x1, int y1, int x2, int y2, bool filled, BgrColor colour);

// Opaque, unscaled: source pixel (sx + i, sy + j) onto (x + i, y + j) for
// i < width, j < height; positions outside the source copy nothing.
RectBounds copyPixels(Canvas canvas, int x, int y, const DibBitmap& source, int sx, int sy, int width, int height);

// The source rectangle stretched into the target rectangle by the imaging
// kit's stretch; only source pixels inside the source are read.
RectBounds stretchPixels(Canvas canvas, int x, int y, int width, int height,
    const DibBitmap& source, int sx, int sy, int sourceWidth, int sourceHeight);

} // namespace vextora
