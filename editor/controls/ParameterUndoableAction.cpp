/*
 * Applies or reverts one knob edit across the zones it reached, each zone getting its own before
 * or after value. perform and undo share apply, which writes the field into every zone that still
 * exists, then marks the document changed and notifies the grid's listeners.
 */
#include "ParameterUndoableAction.h"
#include "../map/SampleMapGrid.h"

ParameterUndoableAction::ParameterUndoableAction (SampleMapGrid& g, const KnobSpec& s, juce::Array<Change> c)
    : grid (g), spec (s), changes (std::move (c))
{
}

juce::String ParameterUndoableAction::descriptionFor (const KnobSpec& spec)
{
    // For an opcode "cutoff" this gives "'set cutoff.'".
    return "'set " + juce::String (spec.opcode) + ".'";
}

bool ParameterUndoableAction::perform()
{
    apply (true);
    return true;
}
bool ParameterUndoableAction::undo()
{
    apply (false);
    return true;
}

void ParameterUndoableAction::apply (bool after)
{
    {
        // The batch's scope closes at the brace below, before the document is marked changed. A
        // zone deleted since the edit leaves a null SafePointer and is skipped.
        const SampleMapGrid::SoundBatch batch (grid);
        for (auto& c : changes)
            if (auto* zone = c.zone.getComponent())
                zone->editParameters ([&] (ZoneParameters& p) { spec.writeField (p, after ? c.after : c.before); });
    }

    grid.getDocument().changed();
    // The controls show the restored values at their next update.
    grid.sendChangeMessage();
}
