// Fills a polygon of a destination image with pixels of a source image,
// interpolating source positions affinely along the edges and across each
// scanline by integer error-term stepping.
#pragma once

#include "imaging/dib_image.h"

#include <vector>

namespace vextora {

struct PointPair {
    double x;
    double y;
};
using PointPairs = std::vector<PointPair>;

// Pair j of each list forms vertex j: {x, y} in the destination, {u, v} in the
// source. Coordinates are floored; the polygon is closed from the last point
// to the first. Lists that are empty or of unequal length change nothing.
void mapTexturedPolygon(DibImage* destination, const DibImage* source,
    const PointPairs& destinationPoints, const PointPairs& sourcePoints);

} // namespace vextora
