/*
 * Deletes and restores zones by parking them in the grid instead of destroying them, holding each
 * one through a SafePointer. perform parks every zone in toDelete and records it in removed. undo
 * restores those same zones, reselects them and lays them out again. Both give up the whole step
 * if any zone has been destroyed in the meantime.
 */
#include "DeleteZoneUndoableAction.h"
#include "SampleMapGrid.h"

DeleteZoneUndoableAction::DeleteZoneUndoableAction (SampleMapGrid& g, const juce::Array<SampleZone*>& zones)
    : grid (g)
{
    for (auto* z : zones)
        toDelete.add (z);
}

bool DeleteZoneUndoableAction::perform()
{
    const SampleMapGrid::SoundBatch batch (grid);
    // All or nothing: a redo can reach zones that are gone by now.
    for (auto& ref : toDelete)
        if (ref == nullptr)
            return false;

    // Cleared so that a redo does not list a zone twice.
    removed.clear();
    for (auto& ref : toDelete)
    {
        removed.add (ref);
        auto* z = ref.getComponent();
        grid.deselect (z);
        grid.parkZone (z);
    }
    grid.repaint();
    grid.getDocument().changed();
    return true;
}

bool DeleteZoneUndoableAction::undo()
{
    const SampleMapGrid::SoundBatch batch (grid);
    for (auto& ref : removed)
        if (ref == nullptr)
            return false;

    for (auto& ref : removed)
    {
        auto* z = ref.getComponent();
        grid.restoreZone (z);
        grid.addToSelection (z);
        grid.updateZoneBounds (z);
    }
    grid.getDocument().changed();
    return true;
}
