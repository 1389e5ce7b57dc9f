/*
 * Pulls a zone's proposed rectangle back inside its parent before the standard constrainer applies
 * its own limits. Only the edges being stretched are clamped, and a zone with no parent goes
 * straight to the base check.
 */
#include "ZoneBoundsConstrainer.h"
#include "SampleZone.h"

void ZoneBoundsConstrainer::checkBounds (juce::Rectangle<int>& b, const juce::Rectangle<int>& previous,
                                         const juce::Rectangle<int>& limits,
                                         bool top, bool left, bool bottom, bool right)
{
    if (auto* map = zone.getParentComponent())
    {
        const int mapWidth = map->getWidth(), mapHeight = map->getHeight();
        // Clamping the left edge keeps the right edge fixed: x -10 with width 50 becomes x 0 with
        // width 40.
        if (left && b.getX() <= 0)
            b.setLeft (0);
        if (right && b.getRight() >= mapWidth)
            b.setWidth (mapWidth - b.getX());
        if (top && b.getY() <= 0)
            b.setTop (0);
        if (bottom && b.getBottom() >= mapHeight)
            b.setHeight (mapHeight - b.getY());
    }

    // The base check runs last, so minimum sizes still hold for the clamped rectangle.
    ComponentBoundsConstrainer::checkBounds (b, previous, limits, top, left, bottom, right);
}
