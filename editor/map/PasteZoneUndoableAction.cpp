#include "PasteZoneUndoableAction.h"
#include "SampleMapGrid.h"

PasteZoneUndoableAction::PasteZoneUndoableAction (SampleMapGrid& g,
                                                  const juce::Array<juce::Component::SafePointer<SampleZone>>& s)
    : grid (g), sources (s)
{
}

bool PasteZoneUndoableAction::perform()
{
    grid.deselectAll();
    created.clear();
    for (auto& ref : sources)
    {
        if (auto* source = ref.getComponent())
        {
            auto* copy = SampleZone::createCopyForPaste (*source).release();
            grid.addZone (copy);
            grid.addToSelection (copy);
            grid.updateZoneBounds (copy);
            created.add (copy);
        }
    }
    return true;
}

bool PasteZoneUndoableAction::undo()
{
    for (auto& ref : created)
    {
        auto* z = ref.getComponent();
        if (z == nullptr)
            return false;
        grid.deselect (z);
        if (grid.indexOfZone (z) >= 0)
            grid.removeZone (z, true);
        else if (grid.takeFromRemovedZones (z))
            delete z;
    }
    created.clear();
    return true;
}
