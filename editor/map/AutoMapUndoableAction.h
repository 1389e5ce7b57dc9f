#pragma once

#include <juce_data_structures/juce_data_structures.h>
#include <juce_gui_basics/juce_gui_basics.h>
#include "../model/AutoMapper.h"

class SampleMapGrid;
class SampleZone;

/** Zones placed by Auto-map: new root keys and ranges for several zones, undone
    and redone as one step. */
class AutoMapUndoableAction : public juce::UndoableAction
{
public:
    static constexpr const char* description = "auto-map zone(s).";

    AutoMapUndoableAction (SampleMapGrid& grid, const juce::Array<SampleZone*>& zones,
                           const std::vector<AutoMapper::Placement>& placements);

    bool perform() override;
    bool undo() override;

private:
    SampleMapGrid& grid;
    juce::Array<juce::Component::SafePointer<SampleZone>> zones;
    std::vector<AutoMapper::Placement> after, before;

    bool apply (const std::vector<AutoMapper::Placement>&);
};
