#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include "CoordinateSystem.h"

class SampleZone;

/** A thin frame over a zone that resizes it from its edges and corners in whole
    snap steps. Only the border band takes clicks; the inside passes them on to
    the zone, which moves it. */
class ZoneResizableBorderComponent : public juce::Component,
                                     public Snap
{
public:
    enum Edge
    {
        none = 0,
        left = 1,
        right = 2,
        top = 4,
        bottom = 8
    };

    ZoneResizableBorderComponent (SampleZone* zone, juce::ComponentBoundsConstrainer* constrainer);

    void setBorderThickness (juce::BorderSize<int>);
    juce::BorderSize<int> getBorderThickness() const { return border; }

    void setEdgesEnabled (bool left, bool top, bool right, bool bottom);
    int getMouseZone() const noexcept { return mouseZone; }

    void paint (juce::Graphics&) override;
    bool hitTest (int x, int y) override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseMove (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

private:
    juce::Component::SafePointer<SampleZone> zone;
    juce::ComponentBoundsConstrainer* constrainer;
    juce::BorderSize<int> border { 5 };
    juce::Rectangle<int> boundsAtMouseDown;
    int mouseZone = none;
    bool leftEnabled = true, topEnabled = true, rightEnabled = true, bottomEnabled = true;

    void updateMouseZone (const juce::MouseEvent&);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZoneResizableBorderComponent)
};
