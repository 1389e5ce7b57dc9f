#pragma once

#include "CoordinateSystem.h"

/** Turns key and velocity ranges into a rectangle on the map and back.

    Key k spans the values k..k+1 and velocity v spans v-1..v, so a zone covers
    whole key columns and velocity rows. Every rounding is to nearest, halves to
    even.
*/
namespace MapGeometry
{
    struct Ranges
    {
        int lowKey, highKey, lowVelocity, highVelocity;
        bool operator== (const Ranges& o) const noexcept
        {
            return lowKey == o.lowKey && highKey == o.highKey
                && lowVelocity == o.lowVelocity && highVelocity == o.highVelocity;
        }
    };

    /** velocitySpan is the record's span (at least 1), so a zone of one velocity
        is drawn two units tall. */
    juce::Rectangle<int> rectangleForRanges (const CoordinateSystem&, int lowKey, int highKey,
                                             int lowVelocity, int velocitySpan);

    /** The unclamped ranges a rectangle covers. */
    Ranges rangesForRectangle (const CoordinateSystem&, juce::Rectangle<int>);

    /** True while the coordinate system has an area that conversions can use. */
    bool isUsable (const CoordinateSystem&);

    int roundHalfEven (double) noexcept;
}
