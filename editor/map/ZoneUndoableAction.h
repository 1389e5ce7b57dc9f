#pragma once

#include <juce_data_structures/juce_data_structures.h>
#include <juce_gui_basics/juce_gui_basics.h>

class SampleZone;

/** One zone moved or resized. Positions are kept as pixel rectangles; restoring
    one re-derives the zone's ranges through its layout. */
class ZoneUndoableAction : public juce::UndoableAction
{
public:
    static constexpr const char* description = "'move zone(s).'";

    ZoneUndoableAction (SampleZone* zone, juce::Rectangle<int> boundsBefore, juce::Rectangle<int> boundsAfter);

    bool perform() override;
    bool undo() override;

private:
    juce::Component::SafePointer<SampleZone> zone;
    juce::Rectangle<int> before, after;
};
