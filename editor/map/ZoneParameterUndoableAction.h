#pragma once

#include <juce_data_structures/juce_data_structures.h>
#include <juce_gui_basics/juce_gui_basics.h>
#include "../model/ZoneParameters.h"

class SampleMapGrid;
class SampleZone;

/** One edit of one parameter over several zones, made outside the knobs (the
    zone playback panel): undo gives each zone its own earlier value back. The
    engine gets the edited sounds as one set, and the document is marked changed
    both ways. */
class ZoneParameterUndoableAction : public juce::UndoableAction
{
public:
    using Writer = void (*) (ZoneParameters&, double);

    struct Change
    {
        juce::Component::SafePointer<SampleZone> zone;
        double before, after;
    };

    ZoneParameterUndoableAction (SampleMapGrid&, Writer, juce::Array<Change>);

    bool perform() override
    {
        apply (true);
        return true;
    }
    bool undo() override
    {
        apply (false);
        return true;
    }

    /** The undo step's name for an opcode, as the knobs name theirs. */
    static juce::String descriptionFor (const juce::String& opcode) { return "'set " + opcode + ".'"; }

private:
    SampleMapGrid& grid;
    const Writer write;
    juce::Array<Change> changes;

    void apply (bool after);
};
