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

SampleZone* MapGrid::addZone (std::unique_ptr<SampleZone> zone)
{
    if (zone == nullptr || zones.contains (zone.get()) || removedZones.contains (zone.get()))
        return nullptr;

    auto* z = zones.add (zone.release());
    putOnMap (z);
    return z;
}

void MapGrid::putOnMap (SampleZone* zone)
{
    zoneCountChanged (zones.size());
    zoneAdded (zones.size(), zone);
    addAndMakeVisible (zone);
    zone->addComponentListener (this);
}

void MapGrid::takeOffMap (SampleZone* zone)
{
    zoneRemoved (zone);
    zones.removeObject (zone, false);
    zoneCountChanged (zones.size());
    zoneCountChangedAfterRemoval (zones.size());
    zone->removeComponentListener (this);
    removeChildComponent (zone);
}

std::unique_ptr<SampleZone> MapGrid::takeZone (SampleZone* zone)
{
    if (zone == nullptr)
        return {};

    if (zones.contains (zone))
        takeOffMap (zone);
    else if (removedZones.contains (zone))
        removedZones.removeObject (zone, false);
    else
        return {};

    return std::unique_ptr<SampleZone> (zone);
}

void MapGrid::parkZone (SampleZone* zone)
{
    if (zone == nullptr || ! zones.contains (zone))
        return;
    takeOffMap (zone);
    removedZones.add (zone);
}

bool MapGrid::restoreZone (SampleZone* zone)
{
    if (zone == nullptr || ! removedZones.contains (zone))
        return false;
    removedZones.removeObject (zone, false);
    zones.add (zone);
    putOnMap (zone);
    return true;
}

void MapGrid::removeAllZones()
{
    while (! zones.isEmpty())
        takeZone (zones.getLast());
}
