#pragma once

#include <juce_data_structures/juce_data_structures.h>
#include <juce_gui_basics/juce_gui_basics.h>
#include "KnobSpec.h"

class SampleMapGrid;
class SampleZone;

/** One knob gesture (a drag from press to release, or one typed value) over
    every zone it reached: undo gives each zone its own earlier value back. Both
    directions mark the document changed, like any other edit of the instrument. */
class ParameterUndoableAction : public juce::UndoableAction
{
public:
    struct Change
    {
        juce::Component::SafePointer<SampleZone> zone;
        double before, after; // field values
    };

    ParameterUndoableAction (SampleMapGrid&, const KnobSpec&, juce::Array<Change>);

    bool perform() override;
    bool undo() override;

    static juce::String descriptionFor (const KnobSpec& spec);

private:
    SampleMapGrid& grid;
    const KnobSpec spec;
    juce::Array<Change> changes;

    void apply (bool after);
};
