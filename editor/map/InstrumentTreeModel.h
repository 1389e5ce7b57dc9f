#pragma once

#include <juce_core/juce_core.h>

class SampleZone;

/** What the map tells the instrument tree: the zones it lists (those that
    sound) as they come and go, change their sample or group, and their
    selection. The groups themselves are the instrument model's, which the
    tree follows. InstrumentGroupList takes the word where no tree is on screen
    (the command-line tool, tests). */
class InstrumentTreeModel
{
public:
    virtual ~InstrumentTreeModel() = default;

    virtual void zoneAdded (SampleZone*) { }
    virtual void zoneRemoved (SampleZone*) { }
    /** A listed zone now plays another sample file: its row shows the new name. */
    virtual void zoneSampleChanged (SampleZone*) { }
    /** A listed zone is filed under another group (or none). */
    virtual void zoneGroupChanged (SampleZone*) { }
    virtual void selectItemOfZone (SampleZone*) { }
    virtual void deselectItemOfZone (SampleZone*) { }
};

class InstrumentGroupList : public InstrumentTreeModel
{
};
