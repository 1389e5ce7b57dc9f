#include "DropZoneUndoableAction.h"
#include "SampleMapGrid.h"

DropZoneUndoableAction::DropZoneUndoableAction (SampleMapGrid& g, std::vector<std::unique_ptr<SampleZone>> zones)
    : grid (g), pending (std::move (zones))
{
}

DropZoneUndoableAction::~DropZoneUndoableAction() = default;

bool DropZoneUndoableAction::perform()
{
    const SampleMapGrid::SoundBatch batch (grid);
    if (! pending.empty())
    {
        for (auto& zone : pending)
            added.add (grid.addZone (std::move (zone)));
        pending.clear();
    }
    else
    {
        // A redo: the zones wait parked in the grid since the undo.
        for (auto& ref : added)
            if (! grid.restoreZone (ref.getComponent()))
                return false;
    }

    for (auto& ref : added)
        grid.updateZoneBounds (ref.getComponent());
    // Zones that come or go are changes to save, and to ask about before they are lost.
    grid.getDocument().changed();
    return true;
}

bool DropZoneUndoableAction::undo()
{
    const SampleMapGrid::SoundBatch batch (grid);
    for (auto& ref : added)
    {
        auto* z = ref.getComponent();
        if (z == nullptr)
            return false;
        z->setSelfRecording (false);
        grid.deselect (z);
        grid.parkZone (z);
    }
    grid.getDocument().changed();
    return true;
}
