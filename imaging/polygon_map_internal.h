// Inside the polygon mapper, open to its tests: the error-term stepper that
// does all of its interpolation, and the mapping with its two shortcuts
// (all vertices in the destination, all source positions in the source)
// switched off, which must give the same pixels.
#pragma once

#include "imaging/polygon_map.h"

#include <cstdint>

namespace vextora {

// Steps a value from a toward b in m steps (m >= 1) with an error term.
// After i steps it is a + i * (b - a) / m to the nearest integer, a half
// going toward b, and after m steps exactly b. The value is kept in units
// of `unit` (1, or the bytes of a pixel or of a row).
class ErrorStepper {
public:
    ErrorStepper(int64_t a, int64_t b, int64_t m, int64_t unit = 1)
        : value_(a * unit)
        , move_(a > b ? -unit : unit)
        , twiceSteps_(2 * m)
        , twiceDistance_(2 * (a > b ? a - b : b - a))
        , error_(-m)
    {
        // The error term gains 2 * |b - a| per step and pays 2 * m per unit
        // moved; the whole moves of a step are taken at once, so a step costs
        // the same however steep the line.
        int64_t distance = a > b ? a - b : b - a;
        wholeMove_ = distance / m * move_;
        twiceRest_ = 2 * (distance % m);
    }

    void step()
    {
        value_ += wholeMove_;
        error_ += twiceRest_;
        if (error_ >= 0) {
            value_ += move_;
            error_ -= twiceSteps_;
        }
    }

    // The same as `steps` calls of step().
    void advance(int64_t steps)
    {
        int64_t gained = error_ + steps * twiceDistance_;
        int64_t moves = (gained + twiceSteps_) / twiceSteps_;
        value_ += moves * move_;
        error_ = gained - moves * twiceSteps_;
    }

    int64_t value() const { return value_; }

private:
    int64_t value_;
    int64_t move_;
    int64_t twiceSteps_;
    int64_t twiceDistance_;
    int64_t error_;
    int64_t wholeMove_;
    int64_t twiceRest_;
};

enum class MapShortcuts { Used, Ignored };

void mapTexturedPolygon(DibImage* destination, const DibImage* source,
    const PointPairs& destinationPoints, const PointPairs& sourcePoints, MapShortcuts shortcuts);

} // namespace vextora
