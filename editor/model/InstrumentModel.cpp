#include "InstrumentModel.h"
#include "AtomicFile.h"
#include "SampleFileFacts.h"
#include "SfzReader.h"
#include "SfzWriter.h"
#include "ZoneParameters.h"
#include <unordered_set>

const juce::Identifier InstrumentModel::regionType ("Region");
const juce::Identifier InstrumentModel::groupType ("Group");

namespace
{
    const juce::Identifier lokey ("lokey"), hikey ("hikey"), lovel ("lovel"), hivel ("hivel"),
        pitchKeycenter ("pitch_keycenter"), sample ("sample"), groupId ("GROUP_ID");

    int clampKey (int k) noexcept { return juce::jlimit (0, 127, k); }
    int clampVelocity (int v) noexcept { return juce::jlimit (1, 127, v); }

    /** The step by which every zone can move and stay within lowest..highest. */
    int limitStep (int step, int lowestLow, int highestHigh, int lowest, int highest) noexcept
    {
        return juce::jlimit (lowest - lowestLow, highest - highestHigh, step);
    }

    /** A value brought into range is played only in part: the report counts it
        by opcode (the note's first word) and by what was wrong with it. */
    void reportNormalised (const juce::StringArray& notes, SfzImportReport& report)
    {
        for (auto& note : notes)
        {
            // The format's lowest velocity, 0, plays as 1: a note-on of 0 is a note-off.
            if (note.startsWith ("lovel \"0\""))
                continue;
            report.addOpcode (note.upToFirstOccurrenceOf (" ", false, false),
                              note.contains ("\" is not a number") ? "not a number: 0 used"
                                                                   : "out of range: the nearest value that plays used");
        }
    }
}

/** A change of the groups, undoably: they are a short list beside the zones'
    tree, so a step keeps the list before and after it. */
class InstrumentModel::GroupsAction : public juce::UndoableAction
{
public:
    GroupsAction (juce::Array<InstrumentFile::Group>& g, juce::Array<InstrumentFile::Group> after)
        : groups (g), before (g), changed (std::move (after)) { }

    bool perform() override
    {
        groups = changed;
        return true;
    }
    bool undo() override
    {
        groups = before;
        return true;
    }

private:
    juce::Array<InstrumentFile::Group>& groups;
    const juce::Array<InstrumentFile::Group> before, changed;
};

/** Edits of zones' properties as one step. Each zone's whole property list is
    put back as it was, so that an undone edit restores the attributes' order as
    well as their values (the saved document is byte for byte the one before). */
class InstrumentModel::ZoneEditAction : public juce::UndoableAction
{
public:
    void add (juce::ValueTree zone, juce::ValueTree before, juce::ValueTree after)
    {
        edits.push_back ({ std::move (zone), std::move (before), std::move (after) });
    }
    bool isEmpty() const noexcept { return edits.empty(); }

    bool perform() override
    {
        for (auto& e : edits) restore (e.zone, e.after);
        return true;
    }
    bool undo() override
    {
        for (auto& e : edits) restore (e.zone, e.before);
        return true;
    }
    int getSizeInUnits() override { return 10 * (int) edits.size(); }

private:
    struct Edit
    {
        juce::ValueTree zone, before, after;
    };

    static void restore (juce::ValueTree& zone, const juce::ValueTree& properties)
    {
        // Copying alone would append a property that an edit removed at the end.
        zone.removeAllProperties (nullptr);
        zone.copyPropertiesFrom (properties, nullptr);
    }
    std::vector<Edit> edits;
};

/** The last part of a delete: an undone delete brings its zones back selected. */
class InstrumentModel::SelectOnUndo : public juce::UndoableAction
{
public:
    SelectOnUndo (InstrumentModel& m, juce::Array<juce::ValueTree> z) : model (m), zones (std::move (z)) { }

    bool perform() override { return true; }
    bool undo() override
    {
        for (auto& z : zones)
            model.addToSelection (z);
        return true;
    }

private:
    InstrumentModel& model;
    juce::Array<juce::ValueTree> zones;
};

/** Zones added as one step; undone, they leave in reverse order. Costs the
    history as much as any one step, however many zones it adds. */
class InstrumentModel::AddZonesAction : public juce::UndoableAction
{
public:
    AddZonesAction (juce::ValueTree& z, juce::Array<juce::ValueTree> a) : zones (z), added (std::move (a)) { }

    bool perform() override
    {
        for (auto& zone : added)
            zones.appendChild (zone, nullptr);
        return true;
    }
    bool undo() override
    {
        for (int i = added.size(); --i >= 0;)
            zones.removeChild (added.getReference (i), nullptr);
        return true;
    }

private:
    juce::ValueTree& zones;
    juce::Array<juce::ValueTree> added;
};

/** Zones removed as one step; undone, each goes back where it was. */
class InstrumentModel::RemoveZonesAction : public juce::UndoableAction
{
public:
    RemoveZonesAction (juce::ValueTree& z, const juce::Array<juce::ValueTree>& doomed) : zones (z)
    {
        // One pass over the instrument finds them in ascending order of the
        // places they had: searching it for each would take time growing with
        // the square of the zones when all of a large instrument go.
        std::unordered_set<const void*> wanted;
        for (auto& zone : doomed)
            wanted.insert (identityOf (zone));
        for (int i = 0; i < zones.getNumChildren() && ! wanted.empty(); ++i)
        {
            auto zone = zones.getChild (i);
            if (wanted.erase (identityOf (zone)) > 0)
            {
                removed.add (zone);
                places.add (i);
            }
        }
    }
    bool isEmpty() const noexcept { return removed.isEmpty(); }

    bool perform() override
    {
        // From the last: each earlier zone is still at its place.
        for (int i = removed.size(); --i >= 0;)
            zones.removeChild (places[i], nullptr);
        return true;
    }
    bool undo() override
    {
        for (int i = 0; i < removed.size(); ++i)
            zones.addChild (removed.getReference (i), places[i], nullptr);
        return true;
    }

private:
    juce::ValueTree& zones;
    juce::Array<juce::ValueTree> removed;
    juce::Array<int> places;
};

InstrumentModel::InstrumentModel (int maxUndoUnits, int minUndoTransactions)
    : undoManager (maxUndoUnits, minUndoTransactions)
{
    formats.registerBasicFormats();
}

bool InstrumentModel::Ranges::operator== (const Ranges& o) const noexcept
{
    return rootKey == o.rootKey && lowKey == o.lowKey && highKey == o.highKey
        && lowVelocity == o.lowVelocity && highVelocity == o.highVelocity;
}

InstrumentModel::Ranges InstrumentModel::getRanges (const juce::ValueTree& zone)
{
    const int low = zone.getProperty (lokey, 0), high = zone.getProperty (hikey, 127);
    // As the sound reads it: a region naming no root key plays from the middle of its keys.
    const int root = zone.hasProperty (pitchKeycenter) ? (int) zone.getProperty (pitchKeycenter) : middleRootKey (low, high);
    return { root, low, high, zone.getProperty (lovel, 1), zone.getProperty (hivel, 127) };
}

const void* InstrumentModel::identityOf (const juce::ValueTree& zone) noexcept
{
    // A tree handle is a pointer to the record it shares, first of its members;
    // the framework offers no other stable key for a tree.
    return *reinterpret_cast<const void* const*> (&zone);
}

//==============================================================================
juce::Result InstrumentModel::load (const juce::File& file)
{
    InstrumentFile document;
    auto result = document.readInstrument (file);
    if (result.failed())
        return result;

    startLoad (document.getGroups(), document.getNotes());
    appendLoaded (document.getRegions().getRawDataPointer(), document.getRegions().size());
    loading = false;
    notifyEdited();
    notifySelection();
    return juce::Result::ok();
}

void InstrumentModel::startLoad (const juce::Array<InstrumentFile::Group>& loadedGroups, const juce::StringArray& notes)
{
    undoManager.clearUndoHistory();
    gestureDepth = 0;
    setSelection ({});
    clipboard.clear(); // its zones belonged to the instrument before
    zones.removeAllChildren (nullptr);
    groups = loadedGroups;
    loadNotes = notes;
    loading = true;
}

void InstrumentModel::appendLoaded (const juce::XmlElement* const* regions, int count)
{
    for (int i = 0; i < count; ++i)
        zones.appendChild (recordOf (*regions[i]), nullptr);
}

void InstrumentModel::beginLoad (const juce::Array<InstrumentFile::Group>& loadedGroups, const juce::StringArray& notes)
{
    startLoad (loadedGroups, notes);
    notifyEdited();
    notifySelection();
}

void InstrumentModel::addLoadedRegions (const juce::XmlElement* const* regions, int count)
{
    appendLoaded (regions, count);
    if (count > 0)
        notifyEdited();
}

void InstrumentModel::finishLoad()
{
    loading = false;
    notifyEdited();
}

void InstrumentModel::addListener (Listener* l)
{
    if (l != nullptr && std::find (listeners.begin(), listeners.end(), l) == listeners.end())
        listeners.push_back (l);
}

void InstrumentModel::removeListener (Listener* l)
{
    listeners.erase (std::remove (listeners.begin(), listeners.end(), l), listeners.end());
}

void InstrumentModel::callListeners (void (Listener::*callback)())
{
    // A listener may remove itself or another one while it is told.
    const auto told = listeners;
    for (auto* l : told)
        if (std::find (listeners.begin(), listeners.end(), l) != listeners.end())
            (l->*callback)();
}

void InstrumentModel::notifyEdited()
{
    if (quietDepth > 0)
        return;
    callListeners (&Listener::instrumentEdited);
}

void InstrumentModel::notifySelection()
{
    callListeners (&Listener::selectionChanged);
}

std::unique_ptr<juce::XmlElement> InstrumentModel::createRegion (const juce::ValueTree& zone)
{
    return zone.createXml();
}

std::unique_ptr<juce::XmlElement> InstrumentModel::createDocument (const RegionRefresher& refresh) const
{
    std::vector<std::unique_ptr<juce::XmlElement>> elements;
    std::vector<InstrumentFile::SavedRegion> saved;
    elements.reserve ((size_t) getNumZones());
    saved.reserve ((size_t) getNumZones());
    for (const auto& zone : zones)
    {
        auto region = createRegion (zone);
        if (! refresh || ! refresh (*region))
        {
            const auto r = getRanges (zone);
            region->setAttribute ("lokey", r.lowKey);
            region->setAttribute ("hikey", r.highKey);
            region->setAttribute ("lovel", r.lowVelocity);
            region->setAttribute ("hivel", r.highVelocity);
            region->setAttribute ("pitch_keycenter", r.rootKey);
        }
        saved.push_back ({ region.get(), zone.getProperty (groupId).toString() });
        elements.push_back (std::move (region));
    }
    return InstrumentFile::createDocument (groups, saved);
}

juce::Result InstrumentModel::save (const juce::File& file, const RegionRefresher& refresh) const
{
    return AtomicFile::replaceContents (file, InstrumentXml::toText (*createDocument (refresh)));
}

//==============================================================================
void InstrumentModel::beginEdit (const juce::String& description)
{
    // Inside a gesture only its first edit opens the step; the rest join it.
    if (gestureDepth > 0 && std::exchange (gestureStarted, true))
        return;
    undoManager.beginNewTransaction (gestureDepth > 0 ? gestureDescription : description);
}

void InstrumentModel::beginGesture (const juce::String& description)
{
    if (gestureDepth++ == 0)
    {
        gestureStarted = false;
        gestureDescription = description;
    }
}

void InstrumentModel::endGesture()
{
    jassert (gestureDepth > 0);
    gestureDepth = juce::jmax (0, gestureDepth - 1);
    // The step is closed: whatever comes next is a step of its own.
    if (gestureDepth == 0 && std::exchange (gestureStarted, false))
        undoManager.beginNewTransaction();
}

juce::Array<juce::ValueTree> InstrumentModel::appendZones (juce::Array<juce::ValueTree> added)
{
    if (added.isEmpty())
        return added;
    if (recording)
        undoManager.perform (new AddZonesAction (zones, added));
    else
        AddZonesAction (zones, added).perform();
    notifyEdited();
    return added;
}

juce::ValueTree InstrumentModel::createZone (const juce::String& samplePath, const Ranges& r)
{
    // What a new zone starts with is the editor's one default region.
    return recordOf (*createDefaultRegion (samplePath, r.lowKey, r.highKey, r.lowVelocity, r.highVelocity, r.rootKey));
}

juce::var InstrumentModel::storedValue (const juce::String& text)
{
    // A region's values repeat across an instrument ("0", one sample's path for
    // a thousand zones): a number written as a plain integer is kept as one, and
    // any other text is shared with every equal text, so that a large instrument
    // costs little per zone. Each gives back exactly the text it was read from,
    // and two stored values are equal exactly when their texts are.
    const int number = text.getIntValue();
    if (text.isNotEmpty() && text.length() <= 10 && juce::String (number) == text)
        return number;
    return valuePool.getPooledString (text);
}

juce::ValueTree InstrumentModel::recordOf (const juce::XmlElement& region)
{
    juce::ValueTree record (region.getTagName());
    for (int i = 0, count = region.getNumAttributes(); i < count; ++i)
        record.setProperty (region.getAttributeName (i), storedValue (region.getAttributeValue (i)), nullptr);
    for (auto* child : region.getChildIterator())
        record.appendChild (juce::ValueTree::fromXml (*child), nullptr);
    return record;
}

juce::Array<juce::ValueTree> InstrumentModel::dropFiles (const juce::StringArray& samplePaths, int key)
{
    juce::Array<juce::ValueTree> added;
    for (int i = 0; i < samplePaths.size(); ++i)
    {
        const int low = clampKey (key + 3 * i), high = clampKey (low + 2);
        auto zone = createZone (samplePaths[i], { clampKey (low + 1), low, high, 1, 127 });
        // A dropped sample plays its own loop, as the map's drop gives it.
        const auto path = samplePaths[i];
        const auto facts = SampleFileFacts::read (juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File());
        if (facts.hasLoop())
        {
            zone.setProperty ("loop_start", storedValue (juce::String (facts.loopStart)), nullptr);
            zone.setProperty ("loop_end", storedValue (juce::String (facts.loopEnd)), nullptr);
        }
        added.add (zone);
    }
    if (added.isEmpty())
        return {};
    beginEdit ("'add new sample(s).'");
    return appendZones (added);
}

juce::Array<juce::ValueTree> InstrumentModel::addRegions (const juce::Array<const juce::XmlElement*>& regions,
                                                          const juce::String& description)
{
    juce::Array<juce::ValueTree> added;
    for (auto* region : regions)
        added.add (recordOf (*region));
    if (added.isEmpty())
        return {};
    beginEdit (description);
    return appendZones (added);
}

bool InstrumentModel::editZones (const juce::Array<juce::ValueTree>& edited, const juce::String& description,
                                 const std::function<void (int, juce::ValueTree&)>& edit)
{
    auto action = std::make_unique<ZoneEditAction>();
    for (int i = 0; i < edited.size(); ++i)
    {
        const auto& zone = edited.getReference (i);
        if (! zone.isAChildOf (zones) || edited.indexOf (zone) != i)
            continue;
        juce::ValueTree before (zone.getType());
        before.copyPropertiesFrom (zone, nullptr);
        auto after = before.createCopy();
        edit (i, after);
        if (! after.isEquivalentTo (before))
            action->add (zone, std::move (before), std::move (after));
    }
    if (action->isEmpty())
        return false;
    if (recording)
    {
        beginEdit (description);
        undoManager.perform (action.release());
    }
    else
    {
        action->perform();
    }
    notifyEdited();
    return true;
}

void InstrumentModel::writeRanges (juce::ValueTree& zone, const Ranges& r)
{
    const int lowKey = clampKey (r.lowKey), highKey = clampKey (r.highKey);
    const int lowVel = clampVelocity (r.lowVelocity), highVel = clampVelocity (r.highVelocity);
    zone.setProperty (lokey, juce::jmin (lowKey, highKey), nullptr);
    zone.setProperty (hikey, juce::jmax (lowKey, highKey), nullptr);
    zone.setProperty (lovel, juce::jmin (lowVel, highVel), nullptr);
    zone.setProperty (hivel, juce::jmax (lowVel, highVel), nullptr);
    zone.setProperty (pitchKeycenter, clampKey (r.rootKey), nullptr);
}

std::pair<int, int> InstrumentModel::moveZones (const juce::Array<juce::ValueTree>& moved, int keys, int velocities)
{
    if (moved.isEmpty())
        return {};
    int lowestKey = 127, highestKey = 0, lowestVel = 127, highestVel = 1;
    for (auto& zone : moved)
    {
        const auto r = getRanges (zone);
        lowestKey = juce::jmin (lowestKey, r.lowKey);
        highestKey = juce::jmax (highestKey, r.highKey);
        lowestVel = juce::jmin (lowestVel, r.lowVelocity);
        highestVel = juce::jmax (highestVel, r.highVelocity);
    }
    keys = limitStep (keys, lowestKey, highestKey, 0, 127);
    velocities = limitStep (velocities, lowestVel, highestVel, 1, 127);
    if (keys == 0 && velocities == 0)
        return {};

    editZones (moved, "'move zone(s).'", [&] (int, juce::ValueTree& zone) {
        auto r = getRanges (zone);
        writeRanges (zone, { r.rootKey + keys, r.lowKey + keys, r.highKey + keys, r.lowVelocity + velocities, r.highVelocity + velocities });
    });
    return { keys, velocities };
}

void InstrumentModel::resizeZone (const juce::ValueTree& zone, Ranges r)
{
    editZones ({ zone }, "'move zone(s).'", [&] (int, juce::ValueTree& z) { writeRanges (z, r); });
}

bool InstrumentModel::dropStaleSelection()
{
    const bool dropped = selection.removeIf ([this] (const juce::ValueTree& z) { return ! z.isAChildOf (zones); }) > 0;
    if (dropped)
        setSelection (selection);
    return dropped;
}

void InstrumentModel::deleteZones (const juce::Array<juce::ValueTree>& removed)
{
    // A copy: the list may be the selection itself, which shrinks below.
    const auto doomed = removed;
    auto action = std::make_unique<RemoveZonesAction> (zones, doomed);
    const bool any = ! action->isEmpty();
    if (any)
    {
        beginEdit ("delete zone(s).");
        undoManager.perform (action.release());
    }
    const bool deselected = dropStaleSelection();
    if (any)
    {
        undoManager.perform (new SelectOnUndo (*this, doomed));
        notifyEdited();
    }
    if (deselected)
        notifySelection();
}

void InstrumentModel::addGroup (const juce::String& id, const juce::String& name)
{
    for (auto& g : groups)
        if (g.id == id)
            return;
    beginEdit ("'add group.'");
    addGroupWithin (id, name);
    notifyEdited();
}

void InstrumentModel::addGroupWithin (const juce::String& id, const juce::String& name)
{
    if (indexOfGroup (id) >= 0)
        return;
    auto after = groups;
    after.add ({ id, name });
    changeGroups (std::move (after));
}

void InstrumentModel::changeGroups (juce::Array<InstrumentFile::Group> after)
{
    if (recording)
        undoManager.perform (new GroupsAction (groups, std::move (after)));
    else
        groups = std::move (after);
}

bool InstrumentModel::groupsEdited (juce::Array<InstrumentFile::Group> after, const juce::String& description)
{
    beginEdit (description);
    changeGroups (std::move (after));
    notifyEdited();
    return true;
}

int InstrumentModel::indexOfGroup (const juce::String& id) const
{
    for (int i = 0; i < groups.size(); ++i)
        if (groups.getReference (i).id == id)
            return i;
    return -1;
}

bool InstrumentModel::isGroupEmpty (const juce::String& id) const
{
    for (const auto& zone : zones)
        if (zone.getProperty (groupId).toString() == id)
            return false;
    return true;
}

bool InstrumentModel::fileZones (const juce::Array<juce::ValueTree>& filed, const juce::String& id,
                                 const juce::String& newGroupName)
{
    juce::Array<juce::ValueTree> moving;
    juce::StringArray left;
    for (auto& zone : filed)
        if (zone.isAChildOf (zones) && zone.getProperty (groupId).toString() != id)
        {
            moving.addIfNotAlreadyThere (zone);
            left.addIfNotAlreadyThere (zone.getProperty (groupId).toString());
        }
    const bool known = id.isEmpty() || indexOfGroup (id) >= 0;
    if (moving.isEmpty() || (! known && newGroupName.isEmpty()))
        return false;

    {
        // The new group, the zones and the groups they leave empty are one step,
        // and views hear of it once, when it is done.
        const juce::String description (id.isNotEmpty() ? "'group zones.'" : "'ungroup zones.'");
        const juce::ScopedValueSetter<int> quiet (quietDepth, quietDepth + 1);
        beginGesture (description);
        beginEdit (description);
        if (! known)
            addGroupWithin (id, newGroupName);
        setGroup (moving, id);

        left.removeString ({});
        juce::StringArray stillUsed;
        for (const auto& zone : zones)
            stillUsed.addIfNotAlreadyThere (zone.getProperty (groupId).toString());
        auto after = groups;
        after.removeIf ([&] (const InstrumentFile::Group& g) { return left.contains (g.id) && ! stillUsed.contains (g.id); });
        if (after.size() != groups.size())
            changeGroups (std::move (after));
        endGesture();
    }
    notifyEdited();
    return true;
}

bool InstrumentModel::renameGroup (const juce::String& id, const juce::String& name)
{
    const int index = indexOfGroup (id);
    if (index < 0 || groups.getReference (index).name == name)
        return false;
    auto after = groups;
    after.getReference (index).name = name;
    return groupsEdited (std::move (after), "'rename group.'");
}

bool InstrumentModel::moveGroup (const juce::String& id, int newIndex)
{
    const int index = indexOfGroup (id);
    if (index < 0 || ! juce::isPositiveAndBelow (newIndex, groups.size()) || newIndex == index)
        return false;
    auto after = groups;
    after.move (index, newIndex);
    return groupsEdited (std::move (after), "'move group.'");
}

bool InstrumentModel::removeGroup (const juce::String& id)
{
    const int index = indexOfGroup (id);
    if (index < 0 || ! isGroupEmpty (id))
        return false;
    auto after = groups;
    after.remove (index);
    return groupsEdited (std::move (after), "'remove group.'");
}

bool InstrumentModel::setGroup (const juce::Array<juce::ValueTree>& filed, const juce::String& id)
{
    const bool known = id.isEmpty() || std::any_of (groups.begin(), groups.end(), [&] (const InstrumentFile::Group& g) { return g.id == id; });
    if (! known)
        return false;
    editZones (filed, "'change group.'", [&] (int, juce::ValueTree& zone) {
        if (id.isEmpty())
            zone.removeProperty (groupId, nullptr);
        else
            zone.setProperty (groupId, storedValue (id), nullptr);
    });
    return true;
}

void InstrumentModel::setParameter (const juce::Array<juce::ValueTree>& edited, const juce::Identifier& opcode,
                                    const juce::String& value)
{
    editZones (edited, "'change parameter.'", [&] (int, juce::ValueTree& zone) {
        if (value.isEmpty())
            zone.removeProperty (opcode, nullptr);
        else
            zone.setProperty (opcode, storedValue (value), nullptr);
    });
}

void InstrumentModel::editParameters (const juce::Array<juce::ValueTree>& edited, const std::function<void (ZoneParameters&)>& edit,
                                      const juce::String& description)
{
    editZones (edited, description, [&] (int i, juce::ValueTree& zone) {
        auto region = createRegion (zone);
        ZoneParameters p;
        if (parameterSource)
            p = parameterSource (edited.getReference (i));
        else
            p.readFrom (*region);
        edit (p);
        p.writeTo (*region);
        // The attributes in the order a save writes them.
        zone.removeAllProperties (nullptr);
        zone.copyPropertiesFrom (recordOf (*region), nullptr);
        // An edit of the ranges keeps them on the map and in order, as every edit does.
        writeRanges (zone, getRanges (zone));
    });
}

void InstrumentModel::setSample (const juce::Array<juce::ValueTree>& edited, const juce::String& samplePath)
{
    editZones (edited, "'change sample.'", [&] (int, juce::ValueTree& zone) { zone.setProperty (sample, storedValue (samplePath), nullptr); });
}

AutoMapper::Summary InstrumentModel::autoMap (const juce::Array<juce::ValueTree>& placed, int middleCOctave)
{
    std::vector<AutoMapper::SampleFacts> facts;
    facts.reserve ((size_t) placed.size());
    for (auto& zone : placed)
    {
        // As a zone does: only an absolute path names a sample file.
        const auto path = zone.getProperty (sample).toString();
        facts.push_back (AutoMapper::readFacts (juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File(),
                                                formats, middleCOctave));
    }
    const auto setAside = AutoMapper::setAsideUniformChunks (facts);
    const auto placements = AutoMapper::place (facts);
    auto summary = AutoMapper::summarise (facts, placements);
    summary.setAsideUnityNote = setAside;

    juce::Array<juce::ValueTree> moved;
    std::vector<AutoMapper::Placement> where;
    for (size_t i = 0; i < placements.size(); ++i)
    {
        if (placements[i])
        {
            moved.add (placed[(int) i]);
            where.push_back (*placements[i]);
        }
    }
    editZones (moved, "auto-map zone(s).", [&] (int i, juce::ValueTree& zone) {
        const auto& p = where[(size_t) i];
        writeRanges (zone, { p.rootKey, p.lowKey, p.highKey, p.lowVelocity, p.highVelocity });
    });
    return summary;
}

juce::Array<juce::ValueTree> InstrumentModel::importSfz (SfzInstrument& instrument)
{
    beginEdit ("'import SFZ file.'");
    const int groupsBefore = groups.size();
    for (auto& g : instrument.groups)
        addGroupWithin (g.id, g.name);

    juce::Array<juce::ValueTree> added;
    for (auto* region : instrument.regions)
    {
        prepareImportedRegion (*region, instrument.report);
        added.add (recordOf (*region));
    }
    if (added.isEmpty() && groups.size() != groupsBefore)
        notifyEdited();
    return appendZones (added);
}

void InstrumentModel::prepareImportedRegion (juce::XmlElement& region, SfzImportReport& report)
{
    reportNormalised (normaliseRegion (region), report);
}

juce::Result InstrumentModel::importSfzFile (const juce::File& sfzFile, SfzImportReport* report)
{
    SfzInstrument instrument;
    auto result = SfzReader::readFile (sfzFile, instrument);
    if (result.wasOk())
    {
        importSfz (instrument);
        if (report != nullptr)
            *report = std::move (instrument.report);
    }
    return result;
}

juce::Result InstrumentModel::exportSfz (const juce::File& sfzFile, const RegionRefresher& refresh) const
{
    return SfzWriter::write (*createDocument (refresh), sfzFile);
}

//==============================================================================
bool InstrumentModel::addToSelection (const juce::ValueTree& zone)
{
    // Kept by identity too: a Select All of a large instrument would otherwise
    // search the growing selection for every zone.
    if (! selectedKeys.insert (identityOf (zone)).second)
        return false;
    selection.add (zone);
    return true;
}

void InstrumentModel::setSelection (juce::Array<juce::ValueTree> zonesSelected)
{
    selection.clearQuick();
    selectedKeys.clear();
    for (auto& zone : zonesSelected)
        addToSelection (zone);
}

bool InstrumentModel::isSelected (const juce::ValueTree& zone) const
{
    return selectedKeys.count (identityOf (zone)) > 0;
}

void InstrumentModel::select (const juce::ValueTree& zone)
{
    if (zone.isAChildOf (zones) && addToSelection (zone))
        notifySelection();
}

void InstrumentModel::deselect (const juce::ValueTree& zone)
{
    if (selectedKeys.erase (identityOf (zone)) > 0)
    {
        selection.removeFirstMatchingValue (zone);
        notifySelection();
    }
}

void InstrumentModel::selectAll()
{
    juce::Array<juce::ValueTree> all;
    for (const auto& zone : zones)
        all.add (zone);
    setSelection (std::move (all));
    notifySelection();
}

void InstrumentModel::deselectAll()
{
    if (selection.isEmpty())
        return;
    setSelection ({});
    notifySelection();
}

void InstrumentModel::copySelection()
{
    clipboard = selection;
}

juce::Array<juce::ValueTree> InstrumentModel::paste()
{
    if (clipboard.isEmpty())
        return {};
    // Each copy lies on its source as the source is now: its sample and its
    // place; everything else is a new zone's.
    juce::Array<juce::ValueTree> copies;
    for (auto& zone : clipboard)
        copies.add (createZone (zone.getProperty (sample).toString(), getRanges (zone)));
    beginEdit ("paste zone(s).");
    appendZones (copies);
    setSelection (copies);
    notifySelection();
    return copies;
}

bool InstrumentModel::undo()
{
    return stepHistory (true);
}

bool InstrumentModel::redo()
{
    return stepHistory (false);
}

bool InstrumentModel::stepHistory (bool back)
{
    // A step taken in the middle of a gesture ends it.
    gestureDepth = 0;
    const auto selectedBefore = selection;
    const bool done = back ? undoManager.undo() : undoManager.redo();
    dropStaleSelection();
    if (done)
        notifyEdited();
    if (selection != selectedBefore)
        notifySelection();
    return done;
}
