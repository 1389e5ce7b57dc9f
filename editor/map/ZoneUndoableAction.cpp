/*
 * Records one change of a zone's pixel bounds so an undo manager can apply it again or restore it.
 * The zone is held through a safe pointer, so either step returns false once that zone component
 * has been deleted.
 */
#include "ZoneUndoableAction.h"
#include "SampleMapGrid.h"

ZoneUndoableAction::ZoneUndoableAction (SampleZone* z, juce::Rectangle<int> b, juce::Rectangle<int> a)
    : zone (z), before (b), after (a)
{
}

bool ZoneUndoableAction::perform()
{
    // A redo can reach a zone that an undone paste deleted in the meantime.
    if (zone == nullptr)
        return false;
    zone->setBounds (after);
    return true;
}

bool ZoneUndoableAction::undo()
{
    if (zone == nullptr)
        return false;

    if (zone->getBounds() != before)
    {
        DBG ("owner->getBounds() != oldBounds");
    }

    zone->setBounds (before);
    zone->moveRootWithZone();

    if (auto* map = zone->getMap())
    {
        // The root key marker and the zone's layout are refreshed only when this zone is the sole
        // selection.
        if (map->getNumSelected() == 1 && map->isSelected (zone))
        {
            zone->resized();
            map->updateRootKeyMarker (zone);
        }
        map->repaint();
    }
    return true;
}
