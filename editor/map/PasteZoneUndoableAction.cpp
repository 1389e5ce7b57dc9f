/*
 * Pastes a fresh copy of each source zone onto the grid as one undoable step, leaving only the
 * copies selected. perform remembers the copies it made in created, and undo removes exactly
 * those, so the two calls must alternate.
 */
#include "PasteZoneUndoableAction.h"
#include "SampleMapGrid.h"

PasteZoneUndoableAction::PasteZoneUndoableAction (SampleMapGrid& g,
                                                  const juce::Array<juce::Component::SafePointer<SampleZone>>& s)
    : grid (g), sources (s)
{
}

bool PasteZoneUndoableAction::perform()
{
    const SampleMapGrid::SoundBatch batch (grid);
    grid.deselectAll();
    created.clear();
    // A source deleted since the action was made yields no copy, so there can be fewer copies than
    // sources.
    for (auto& ref : sources)
    {
        if (auto* source = ref.getComponent())
        {
            auto* copy = grid.addZone (SampleZone::createCopyForPaste (*source));
            grid.addToSelection (copy);
            grid.updateZoneBounds (copy);
            created.add (copy);
        }
    }
    grid.getDocument().changed();
    return true;
}

bool PasteZoneUndoableAction::undo()
{
    const SampleMapGrid::SoundBatch batch (grid);
    for (auto& ref : created)
    {
        auto* z = ref.getComponent();
        // If a remembered copy has already gone, undo reports failure and leaves the remaining
        // copies on the grid.
        if (z == nullptr)
            return false;
        grid.deselect (z);
        grid.takeZone (z); // the copy is gone for good; a redo makes new ones
    }
    created.clear();
    grid.getDocument().changed();
    return true;
}
