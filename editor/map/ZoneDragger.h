#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include "CoordinateSystem.h"

/** Moves a zone in whole snap steps: a zone jumps from key to key and from
    velocity step to velocity step, never by a fraction. */
class ZoneDragger : public juce::ComponentDragger,
                    public Snap
{
public:
    void startDragging (juce::Component* component, juce::ComponentBoundsConstrainer* constrainer);
    void drag (const juce::MouseEvent& e, juce::Component* component);

    void setCanMove (bool horizontally, bool vertically)
    {
        canMoveHorizontally = horizontally;
        canMoveVertically = vertically;
    }

private:
    juce::ComponentBoundsConstrainer* constrainer = nullptr;
    juce::Point<int> startPosition; // top-left in screen coordinates
    bool canMoveHorizontally = true, canMoveVertically = true;
};
