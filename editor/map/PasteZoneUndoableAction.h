#pragma once

#include <juce_data_structures/juce_data_structures.h>
#include <juce_gui_basics/juce_gui_basics.h>

class SampleMapGrid;
class SampleZone;

/** Zones pasted from the internal clipboard: each copy lies exactly on its
    source, with default sound parameters, and only the copies are selected. */
class PasteZoneUndoableAction : public juce::UndoableAction
{
public:
    static constexpr const char* description = "paste zone(s).";

    PasteZoneUndoableAction (SampleMapGrid& grid, const juce::Array<juce::Component::SafePointer<SampleZone>>& sources);

    bool perform() override;
    bool undo() override;

private:
    SampleMapGrid& grid;
    juce::Array<juce::Component::SafePointer<SampleZone>> sources, created;
};
