/*
 * Declares the undo step for a group move or resize. It stores two lists of bounds, indexed
 * alongside the zone list, which perform and undo apply. Zones are held through SafePointers, so
 * one destroyed since is skipped.
 */
#pragma once

#include <juce_data_structures/juce_data_structures.h>
#include <juce_gui_basics/juce_gui_basics.h>

class SampleMapGrid;
class SampleZone;

/** Several selected zones moved or resized together in one gesture. */
class MultipleZoneUndoableAction : public juce::UndoableAction
{
public:
    static constexpr const char* description = "'move zone(s).'";

    MultipleZoneUndoableAction (SampleMapGrid& grid,
                                const juce::Array<juce::Rectangle<int>>& boundsAfter,
                                const juce::Array<juce::Rectangle<int>>& boundsBefore,
                                const juce::Array<SampleZone*>& zones);

    bool perform() override;
    bool undo() override;

private:
    SampleMapGrid& grid;
    /* after[i] and before[i] belong to zones[i]. */
    juce::Array<juce::Rectangle<int>> after, before;
    juce::Array<juce::Component::SafePointer<SampleZone>> zones;

    void apply (const juce::Array<juce::Rectangle<int>>&);
};
