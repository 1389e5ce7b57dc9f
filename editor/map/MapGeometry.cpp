/*
 * Converts a zone's integer key and velocity ranges to its pixel rectangle and back, through
 * valueToPixel and pixelToValue, rounding each edge with roundHalfEven. rectangleForRanges clamps
 * the top to 0 and the height to the component's height. rangesForRectangle inverts the unclamped
 * mapping.
 */
#include "MapGeometry.h"
#include <cmath>

namespace MapGeometry
{
    int roundHalfEven (double v) noexcept
    {
        // Non-finite input gives 0, and the clamp keeps the int cast in range. nearbyint rounds
        // halves to even under the default rounding mode.
        if (! std::isfinite (v))
            return 0;
        return (int) std::nearbyint (juce::jlimit (-1.0e9, 1.0e9, v));
    }

    bool isUsable (const CoordinateSystem& cs)
    {
        return cs.getWidth() > 1 && cs.getHeight() > 1;
    }

    juce::Rectangle<int> rectangleForRanges (const CoordinateSystem& cs, int lo, int hi,
                                             int loVel, int velSpan)
    {
        // Example: keys 60..61 with loVel 100 and span 27 cover x from 60 to 62 and y from 99 to
        // 127.
        double x1 = lo, y1 = loVel - 1;
        double x2 = hi + 1, y2 = loVel + velSpan;
        cs.valueToPixel (x1, y1);
        cs.valueToPixel (x2, y2);

        const int left = roundHalfEven (x1);
        const int top = juce::jmax (0, roundHalfEven (y2));
        const int width = roundHalfEven (x2 - x1);
        const int height = juce::jmin (cs.getHeight(), roundHalfEven (y1 - y2));
        return { left, top, width, height };
    }

    Ranges rangesForRectangle (const CoordinateSystem& cs, juce::Rectangle<int> r)
    {
        double leftX = r.getX(), bottomY = r.getBottom();
        double rightX = r.getRight(), topY = r.getY();
        cs.pixelToValue (leftX, bottomY);
        cs.pixelToValue (rightX, topY);
        // Right and bottom pixel edges are exclusive, so one comes off the right key and one is
        // added to the bottom velocity.
        return { roundHalfEven (leftX), roundHalfEven (rightX - 1.0),
                 roundHalfEven (bottomY + 1.0), roundHalfEven (topY) };
    }
}
