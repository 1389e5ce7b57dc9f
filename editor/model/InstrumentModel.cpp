#include "InstrumentModel.h"
#include "AtomicFile.h"
#include "SampleFileFacts.h"
#include "SfzReader.h"
#include "SfzWriter.h"
#include "ZoneParameters.h"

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

/** Adding a group, undoably: groups are a list beside the zones' tree. */
class InstrumentModel::GroupAction : public juce::UndoableAction
{
public:
    GroupAction (juce::Array<InstrumentFile::Group>& g, InstrumentFile::Group added) : groups (g), group (std::move (added)) { }

    bool perform() override
    {
        groups.add (group);
        return true;
    }
    bool undo() override
    {
        groups.removeLast();
        return true;
    }

private:
    juce::Array<InstrumentFile::Group>& groups;
    InstrumentFile::Group group;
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
    SelectOnUndo (juce::Array<juce::ValueTree>& s, juce::Array<juce::ValueTree> z) : selection (s), zones (std::move (z)) { }

    bool perform() override { return true; }
    bool undo() override
    {
        for (auto& z : zones)
            selection.addIfNotAlreadyThere (z);
        return true;
    }

private:
    juce::Array<juce::ValueTree>& selection;
    juce::Array<juce::ValueTree> zones;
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
    const int root = zone.hasProperty (pitchKeycenter) ? (int) zone.getProperty (pitchKeycenter) : (low + high) / 2;
    return { root, low, high, zone.getProperty (lovel, 1), zone.getProperty (hivel, 127) };
}

//==============================================================================
juce::Result InstrumentModel::load (const juce::File& file)
{
    InstrumentFile document;
    auto result = document.readInstrument (file);
    if (result.failed())
        return result;

    undoManager.clearUndoHistory();
    selection.clear();
    clipboard.clear(); // its zones belonged to the instrument before
    zones.removeAllChildren (nullptr);
    groups = document.getGroups();
    for (auto* region : document.getRegions())
        zones.appendChild (juce::ValueTree::fromXml (*region), nullptr);
    loadNotes = document.getNotes();
    edited();
    return juce::Result::ok();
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
    undoManager.beginNewTransaction (description);
}

juce::Array<juce::ValueTree> InstrumentModel::appendZones (juce::Array<juce::ValueTree> added)
{
    for (auto& zone : added)
        zones.appendChild (zone, &undoManager);
    return added;
}

juce::ValueTree InstrumentModel::createZone (const juce::String& samplePath, const Ranges& r)
{
    // What a new zone starts with is the editor's one default region.
    return juce::ValueTree::fromXml (*createDefaultRegion (samplePath, r.lowKey, r.highKey,
                                                           r.lowVelocity, r.highVelocity, r.rootKey));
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
            zone.setProperty ("loop_start", juce::String (facts.loopStart), nullptr);
            zone.setProperty ("loop_end", juce::String (facts.loopEnd), nullptr);
        }
        added.add (zone);
    }
    if (added.isEmpty())
        return {};
    beginEdit ("'add new sample(s).'");
    appendZones (added);
    edited();
    return added;
}

juce::Array<juce::ValueTree> InstrumentModel::addRegions (const juce::Array<const juce::XmlElement*>& regions,
                                                          const juce::String& description)
{
    juce::Array<juce::ValueTree> added;
    for (auto* region : regions)
        added.add (juce::ValueTree::fromXml (*region));
    if (added.isEmpty())
        return {};
    beginEdit (description);
    appendZones (added);
    edited();
    return added;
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
    beginEdit (description);
    undoManager.perform (action.release());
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

    if (editZones (moved, "'move zone(s).'", [&] (int, juce::ValueTree& zone) {
            auto r = getRanges (zone);
            writeRanges (zone, { r.rootKey + keys, r.lowKey + keys, r.highKey + keys, r.lowVelocity + velocities, r.highVelocity + velocities });
        }))
        edited();
    return { keys, velocities };
}

void InstrumentModel::resizeZone (const juce::ValueTree& zone, Ranges r)
{
    if (editZones ({ zone }, "'move zone(s).'", [&] (int, juce::ValueTree& z) { writeRanges (z, r); }))
        edited();
}

void InstrumentModel::dropStaleSelection()
{
    selection.removeIf ([this] (const juce::ValueTree& z) { return ! z.isAChildOf (zones); });
}

void InstrumentModel::deleteZones (const juce::Array<juce::ValueTree>& removed)
{
    // A copy: the list may be the selection itself, which shrinks below.
    const auto doomed = removed;
    bool any = false;
    for (auto& zone : doomed)
    {
        if (! zone.isAChildOf (zones))
            continue;
        if (! any)
            beginEdit ("delete zone(s).");
        any = true;
        zones.removeChild (zone, &undoManager);
    }
    dropStaleSelection();
    if (any)
    {
        undoManager.perform (new SelectOnUndo (selection, doomed));
        edited();
    }
}

void InstrumentModel::addGroup (const juce::String& id, const juce::String& name)
{
    for (auto& g : groups)
        if (g.id == id)
            return;
    beginEdit ("'add group.'");
    addGroupWithin (id, name);
    edited();
}

void InstrumentModel::addGroupWithin (const juce::String& id, const juce::String& name)
{
    for (auto& g : groups)
        if (g.id == id)
            return;
    undoManager.perform (new GroupAction (groups, { id, name }));
}

bool InstrumentModel::setGroup (const juce::Array<juce::ValueTree>& filed, const juce::String& id)
{
    const bool known = id.isEmpty() || std::any_of (groups.begin(), groups.end(), [&] (const InstrumentFile::Group& g) { return g.id == id; });
    if (! known)
        return false;
    if (editZones (filed, "'change group.'", [&] (int, juce::ValueTree& zone) {
            if (id.isEmpty())
                zone.removeProperty (groupId, nullptr);
            else
                zone.setProperty (groupId, id, nullptr);
        }))
        edited();
    return true;
}

void InstrumentModel::setParameter (const juce::Array<juce::ValueTree>& zonesEdited, const juce::Identifier& opcode,
                                    const juce::String& value)
{
    if (editZones (zonesEdited, "'change parameter.'", [&] (int, juce::ValueTree& zone) {
            if (value.isEmpty())
                zone.removeProperty (opcode, nullptr);
            else
                zone.setProperty (opcode, value, nullptr);
        }))
        edited();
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
    if (editZones (moved, "auto-map zone(s).", [&] (int i, juce::ValueTree& zone) {
            const auto& p = where[(size_t) i];
            writeRanges (zone, { p.rootKey, p.lowKey, p.highKey, p.lowVelocity, p.highVelocity });
        }))
        edited();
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
        added.add (juce::ValueTree::fromXml (*region));
    }
    appendZones (added);
    if (! added.isEmpty() || groups.size() != groupsBefore)
        edited();
    return added;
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
void InstrumentModel::select (const juce::ValueTree& zone)
{
    if (zone.isAChildOf (zones))
        selection.addIfNotAlreadyThere (zone);
}

void InstrumentModel::deselect (const juce::ValueTree& zone)
{
    selection.removeFirstMatchingValue (zone);
}

void InstrumentModel::selectAll()
{
    selection.clear();
    for (const auto& zone : zones)
        selection.add (zone);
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
    selection = copies;
    edited();
    return copies;
}

bool InstrumentModel::undo()
{
    const bool done = undoManager.undo();
    dropStaleSelection();
    if (done)
        edited();
    return done;
}

bool InstrumentModel::redo()
{
    const bool done = undoManager.redo();
    dropStaleSelection();
    if (done)
        edited();
    return done;
}

void InstrumentModel::edited()
{
    // A listener may remove itself (or another) while told.
    const auto told = listeners;
    for (auto* l : told)
        if (listeners.contains (l))
            l->instrumentEdited();
}
