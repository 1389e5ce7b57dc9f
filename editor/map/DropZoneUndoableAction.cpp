#include "DropZoneUndoableAction.h"
#include "SampleMapGrid.h"

DropZoneUndoableAction::DropZoneUndoableAction (SampleMapGrid& g, const juce::Array<SampleZone*>& zones)
    : grid (g)
{
    for (auto* z : zones)
        toAdd.add (z);
}

DropZoneUndoableAction::~DropZoneUndoableAction()
{
    // Zones that never reached the map have no other owner.
    if (! everPerformed)
        for (auto& z : toAdd)
            delete z.getComponent();
}

bool DropZoneUndoableAction::perform()
{
    everPerformed = true;
    added.clear();
    for (auto& ref : toAdd)
    {
        if (auto* z = ref.getComponent())
        {
            grid.addZone (z);
            grid.updateZoneBounds (z);
            added.add (z);
        }
    }
    return true;
}

bool DropZoneUndoableAction::undo()
{
    for (auto& ref : added)
    {
        auto* z = ref.getComponent();
        if (z == nullptr)
            return false;
        z->setSelfRecording (false);
        grid.deselect (z);
        grid.removeZone (z, false);
    }
    return true;
}
