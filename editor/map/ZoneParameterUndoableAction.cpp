/*
 * Writes each change's before or after value into its zone's parameters inside one SoundBatch,
 * skipping zones already deleted; the batch closes before the document is marked changed and the
 * grid's listeners are told.
 */
#include "ZoneParameterUndoableAction.h"
#include "SampleMapGrid.h"

ZoneParameterUndoableAction::ZoneParameterUndoableAction (SampleMapGrid& g, Writer w, juce::Array<Change> c)
    : grid (g), write (w), changes (std::move (c))
{
}

void ZoneParameterUndoableAction::apply (bool after)
{
    {
        const SampleMapGrid::SoundBatch batch (grid);
        for (auto& c : changes)
            if (auto* zone = c.zone.getComponent())
                zone->editParameters ([&] (ZoneParameters& p) { write (p, after ? c.after : c.before); });
    }
    grid.getDocument().changed();
    grid.sendChangeMessage();
}
