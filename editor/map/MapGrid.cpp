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

void MapGrid::addZone (SampleZone* zone)
{
    if (zone == nullptr || zones.contains (zone))
        return;

    // A parked zone coming back (undo) leaves the removed-zones list.
    if (removedZones.contains (zone))
        removedZones.removeObject (zone, false);

    zones.add (zone);
    zoneCountChanged (zones.size());
    zoneAdded (zones.size(), zone);
    addAndMakeVisible (zone);
    zone->addComponentListener (this);
}

void MapGrid::removeZone (SampleZone* zone, bool deleteNow)
{
    if (zone == nullptr || ! zones.contains (zone))
        return;

    zoneRemoved (zone);
    zones.removeFirstMatchingValue (zone);
    zoneCountChanged (zones.size());
    zoneCountChangedAfterRemoval (zones.size());
    zone->removeComponentListener (this);
    removeChildComponent (zone);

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
