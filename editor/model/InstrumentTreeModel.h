#pragma once

#include <juce_core/juce_core.h>

class SampleZone;

/** What the map and the document need from the instrument tree: the groups of
    the instrument, in tree order, and word of zones that come and go or change
    their selection. The tree view implements it; InstrumentGroupList is the plain
    list used where there is no tree on screen (the command-line tool, tests). */
class InstrumentTreeModel
{
public:
    struct Group
    {
        juce::String id, name;
    };

    virtual ~InstrumentTreeModel() = default;

    virtual int getNumGroups() const = 0;
    virtual Group getGroup (int index) const = 0;
    /** Adds a group at the end; an identifier that already exists is not added twice. */
    virtual void addGroup (const juce::String& id, const juce::String& name) = 0;
    /** Forgets every group: a new or opened document starts with only its own.
        Zones still filed under a group lose their group. */
    virtual void clearGroups() = 0;

    virtual void zoneAdded (SampleZone*) { }
    virtual void zoneRemoved (SampleZone*) { }
    /** A listed zone now plays another sample file: its row shows the new name. */
    virtual void zoneSampleChanged (SampleZone*) { }
    /** Files a listed zone under a group that exists (empty: no group) and sets
        the zone's group. False when the zone is not listed or the group unknown:
        the caller then sets the zone's group itself. */
    /** Files zones under a group that exists (empty: no group) as one undo
        step of the instrument's history; false when the tree cannot (the
        caller then files them itself). */
    virtual bool fileZonesUndoably (const juce::Array<SampleZone*>&, const juce::String& groupId)
    {
        juce::ignoreUnused (groupId);
        return false;
    }
    virtual bool fileZone (SampleZone&, const juce::String& groupId)
    {
        juce::ignoreUnused (groupId);
        return false;
    }
    virtual void selectItemOfZone (SampleZone*) { }
    virtual void deselectItemOfZone (SampleZone*) { }
};

class InstrumentGroupList : public InstrumentTreeModel
{
public:
    int getNumGroups() const override { return groups.size(); }
    Group getGroup (int index) const override { return groups[index]; }

    void addGroup (const juce::String& id, const juce::String& name) override
    {
        for (auto& g : groups)
            if (g.id == id)
                return;
        groups.add ({ id, name });
    }

    void clearGroups() override { groups.clear(); }

private:
    juce::Array<Group> groups;
};
