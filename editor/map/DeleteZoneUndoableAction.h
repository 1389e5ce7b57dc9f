#pragma once

#include <juce_data_structures/juce_data_structures.h>
#include <juce_gui_basics/juce_gui_basics.h>

class SampleMapGrid;
class SampleZone;

/** The selected zones deleted. They are parked, not destroyed, so that undo puts
    them back, selected. */
class DeleteZoneUndoableAction : public juce::UndoableAction
{
public:
    static constexpr const char* description = "delete zone(s).";

    DeleteZoneUndoableAction (SampleMapGrid& grid, const juce::Array<SampleZone*>& zonesToDelete);

    bool perform() override;
    bool undo() override;

private:
    SampleMapGrid& grid;
    juce::Array<juce::Component::SafePointer<SampleZone>> toDelete, removed;
};
