#pragma once

#include <juce_data_structures/juce_data_structures.h>
#include <juce_gui_basics/juce_gui_basics.h>

class SampleMapGrid;
class SampleZone;

/** Samples dropped onto the map. Undo parks the zones (they stay alive), so a
    redo brings back the very same zones. */
class DropZoneUndoableAction : public juce::UndoableAction
{
public:
    static constexpr const char* description = "'add new sample(s).'";

    DropZoneUndoableAction (SampleMapGrid& grid, const juce::Array<SampleZone*>& zonesToAdd);
    ~DropZoneUndoableAction() override;

    bool perform() override;
    bool undo() override;

private:
    SampleMapGrid& grid;
    juce::Array<juce::Component::SafePointer<SampleZone>> toAdd, added;
    bool everPerformed = false;
};
