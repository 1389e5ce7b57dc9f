#include "MapGrid.h"
#include "SampleZone.h"

MapGrid::MapGrid (juce::MidiKeyboardState& state) : keyboardState (state)
{
    keyboardState.addListener (this);
}

MapGrid::~MapGrid()
{
    keyboardState.removeListener (this);
}

namespace
{
    /** Searches from the back: zones go and come back at the end of the lists
        (clearing the map, undo), where a search from the front costs the whole
        list each time. */
    template <typename Item>
    int lastIndexOf (const juce::Array<Item>& list, Item item)
    {
        for (int i = list.size(); --i >= 0;)
            if (list.getUnchecked (i) == item)
                return i;
        return -1;
    }
}

bool MapGrid::isOnMap (SampleZone* zone) const noexcept
{
    // Every zone on the map is a child of it and nothing else makes a zone one:
    // asking the zone is constant time where searching the list grows with it.
    return zone != nullptr && zone->getParentComponent() == this;
}

void MapGrid::addZone (SampleZone* zone)
{
    if (zone == nullptr || isOnMap (zone))
        return;

    // A parked zone coming back (undo) leaves the removed-zones list.
    if (! removedZones.isEmpty() && removedZones.contains (zone))
        removedZones.removeObject (zone, false);

    zones.add (zone);
    zoneCountChanged (zones.size());
    zoneAdded (zones.size(), zone);
    addAndMakeVisible (zone);
    zone->addComponentListener (this);
}

void MapGrid::removeZone (SampleZone* zone, bool deleteNow)
{
    if (! isOnMap (zone))
        return;

    zoneRemoved (zone);
    zones.remove (lastIndexOf (zones, zone));
    zoneCountChanged (zones.size());
    zoneCountChangedAfterRemoval (zones.size());
    zone->removeComponentListener (this);
    for (int i = getNumChildComponents(); --i >= 0;)
        if (getChildComponent (i) == zone)
        {
            removeChildComponent (i);
            break;
        }

    if (deleteNow)
        delete zone;
    else
        removedZones.add (zone);
}

void MapGrid::removeAllZones()
{
    for (int i = zones.size(); --i >= 0;)
        removeZone (zones.getUnchecked (i), true);
}

bool MapGrid::takeFromRemovedZones (SampleZone* zone)
{
    if (! removedZones.contains (zone))
        return false;
    removedZones.removeObject (zone, false);
    return true;
}
