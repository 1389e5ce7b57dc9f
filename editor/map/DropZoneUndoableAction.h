#pragma once

#include <juce_data_structures/juce_data_structures.h>
#include <juce_gui_basics/juce_gui_basics.h>

class SampleMapGrid;
class SampleZone;

/** Samples dropped onto the map. The action owns the new zones until its first
    perform hands them to the grid; undo parks them there (they stay alive), so a
    redo brings back the very same zones. */
class DropZoneUndoableAction : public juce::UndoableAction
{
public:
    static constexpr const char* description = "'add new sample(s).'";

    DropZoneUndoableAction (SampleMapGrid& grid, std::vector<std::unique_ptr<SampleZone>> zonesToAdd);
    ~DropZoneUndoableAction() override;

    bool perform() override;
    bool undo() override;

private:
    SampleMapGrid& grid;
    std::vector<std::unique_ptr<SampleZone>> pending;
    juce::Array<juce::Component::SafePointer<SampleZone>> added;
};
