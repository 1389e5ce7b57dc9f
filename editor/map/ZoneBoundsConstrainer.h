#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class SampleZone;

/** Keeps a zone inside the map and above its minimum size. A stretched edge stops
    at the map's edge; a dragged zone stays whole on the map. */
class ZoneBoundsConstrainer : public juce::ComponentBoundsConstrainer
{
public:
    explicit ZoneBoundsConstrainer (SampleZone& zoneToConstrain) : zone (zoneToConstrain) { }

    void checkBounds (juce::Rectangle<int>& bounds, const juce::Rectangle<int>& previousBounds,
                      const juce::Rectangle<int>& limits,
                      bool isStretchingTop, bool isStretchingLeft,
                      bool isStretchingBottom, bool isStretchingRight) override;

private:
    SampleZone& zone;
};
