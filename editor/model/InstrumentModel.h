#pragma once

#include "AutoMapper.h"
#include "InstrumentFile.h"
#include "SfzImportReport.h"
#include <juce_data_structures/juce_data_structures.h>
#include <functional>
#include <unordered_set>
#include <vector>

struct SfzInstrument;
struct ZoneParameters;

/** The instrument as the user builds it, without any window: its groups, its
    zones, the selection, the clipboard and the undo history.

    A zone's one record is a "Region" tree whose properties are the attributes
    its region element is saved with, in their order (the sample, the ranges,
    the group and every opcode), and whose children are the element's children.
    A zone is known by its tree: an undone delete brings back the same tree, so
    selections and references made before stay valid.

    Every edit is one undo step and leaves each zone with low <= high on keys
    and velocities, keys within 0..127 and velocities within 1..127.
*/
class InstrumentModel
{
public:
    /** The history keeps at least minUndoTransactions steps, more while they
        take fewer than maxUndoUnits (the editor's map keeps the same). */
    explicit InstrumentModel (int maxUndoUnits = 3000, int minUndoTransactions = 30);

    static const juce::Identifier regionType, groupType;

    //==============================================================================
    int getNumZones() const noexcept { return zones.getNumChildren(); }
    juce::ValueTree getZone (int index) const { return zones.getChild (index); }
    int indexOf (const juce::ValueTree& zone) const { return zones.indexOf (zone); }
    /** A key that tells zones apart for as long as their records live: two
        handles of one record give the same key, an undone delete brings back
        the key it had. Views and sounds keep their per-zone state under it. */
    static const void* identityOf (const juce::ValueTree& zone) noexcept;

    const juce::Array<InstrumentFile::Group>& getGroups() const noexcept { return groups; }

    /** A zone's placement as its record holds it. */
    struct Ranges
    {
        int rootKey, lowKey, highKey, lowVelocity, highVelocity;
        bool operator== (const Ranges& o) const noexcept;
    };
    static Ranges getRanges (const juce::ValueTree& zone);
    /** Writes ranges into a record (each value clamped, low and high in order),
        outside the history: for records that are not the instrument's. */
    static void writeRanges (juce::ValueTree& zone, const Ranges&);

    //==============================================================================
    /** Reads an instrument document; on failure the model is as it was. A load
        starts a new history and an empty selection. */
    juce::Result load (const juce::File& file);

    /** A load in slices, for a window that keeps painting while a large
        instrument comes in: the read document's groups and notes first, then
        its regions a slice at a time, then the end. None of it is undoable;
        the history, the selection and the clipboard start afresh. Regions
        added after the end join the instrument the same way, outside the
        history (a document read by the map adds them one by one). */
    void beginLoad (const juce::Array<InstrumentFile::Group>& groups, const juce::StringArray& notes);
    void addLoadedRegions (const juce::XmlElement* const* regions, int count);
    void finishLoad();
    bool isLoading() const noexcept { return loading; }
    /** The notes of the last load: values read differently from the text. */
    const juce::StringArray& getLoadNotes() const noexcept { return loadNotes; }

    /** Makes a region element ready to save, as the zone plays it: a caller
        that makes sounds writes what the sound plays and returns true. Where it
        returns false (no sound could be made), or where none is given, the
        record's ranges are written into the element, as for a silent zone. */
    using RegionRefresher = std::function<bool (juce::XmlElement& region)>;

    /** What a failed save says to the user. */
    static constexpr const char* saveErrorText = "Error saving file!";

    /** The document a save writes: groups, then one region per zone in order. */
    std::unique_ptr<juce::XmlElement> createDocument (const RegionRefresher& refresh = {}) const;
    /** Writes the document atomically; the file is untouched on failure. */
    juce::Result save (const juce::File& file, const RegionRefresher& refresh = {}) const;

    /** A zone's region element as its record holds it. */
    static std::unique_ptr<juce::XmlElement> createRegion (const juce::ValueTree& zone);

    //==============================================================================
    /** Adds one zone per sample file, three keys each from key upwards, full
        velocity, the root in the middle, the sample's own loop: what dropping
        files on the map makes. */
    juce::Array<juce::ValueTree> dropFiles (const juce::StringArray& samplePaths, int key);

    /** Adds zones for region elements (values already brought to what plays). */
    juce::Array<juce::ValueTree> addRegions (const juce::Array<const juce::XmlElement*>& regions,
                                             const juce::String& description);

    /** Moves zones together by keys and velocities; the step shrinks so that the
        whole set stays on the map. Returns the step taken. */
    std::pair<int, int> moveZones (const juce::Array<juce::ValueTree>&, int keys, int velocities);

    /** Gives a zone new ranges (each value clamped, low and high put in order)
        and a root key. */
    void resizeZone (const juce::ValueTree&, Ranges);

    /** Removes zones (and them from the selection); undone, they come back selected. */
    void deleteZones (const juce::Array<juce::ValueTree>&);

    /** Adds a group (an identifier already present is not added twice). */
    void addGroup (const juce::String& id, const juce::String& name);
    /** Files zones under a group that exists, or under none (empty). */
    bool setGroup (const juce::Array<juce::ValueTree>&, const juce::String& groupId);

    /** What grouping and ungrouping zones does: files them under a group (none
        for an empty identifier), which is made at the end of the groups, named
        newGroupName, when it does not exist; a group the zones leave empty is
        removed. One undo step; false when no zone changes its group, or when the
        group is unknown and no name is given for it. */
    bool fileZones (const juce::Array<juce::ValueTree>&, const juce::String& groupId,
                    const juce::String& newGroupName = {});
    /** Each an undo step; false when the group is unknown or nothing changes. */
    bool renameGroup (const juce::String& groupId, const juce::String& name);
    /** Moves a group to a place among the groups (the order a save writes them in). */
    bool moveGroup (const juce::String& groupId, int newIndex);
    /** Removes a group that no zone is filed under; false for any other. */
    bool removeGroup (const juce::String& groupId);

    int indexOfGroup (const juce::String& groupId) const;
    /** True when no zone names the group. */
    bool isGroupEmpty (const juce::String& groupId) const;

    /** Sets an opcode of zones (a knob's edit); an empty value removes it. */
    void setParameter (const juce::Array<juce::ValueTree>&, const juce::Identifier& opcode, const juce::String& value);

    /** Edits zones' sound parameters as a knob or the inspector does: each zone's
        parameters as its sound plays them (the parameter source, or its record),
        edited, then written back into its record as a save writes them. */
    void editParameters (const juce::Array<juce::ValueTree>&, const std::function<void (ZoneParameters&)>& edit,
                         const juce::String& description = "'change parameter.'");

    /** Where editParameters takes a zone's current parameters: set by whatever
        makes the zones' sounds (a sound may play more than its record says, such
        as the root key its sample names). Without one they are read from the record. */
    using ParameterSource = std::function<ZoneParameters (const juce::ValueTree& zone)>;
    void setParameterSource (ParameterSource source) { parameterSource = std::move (source); }

    /** Points zones at another sample file; their ranges and parameters stay. */
    void setSample (const juce::Array<juce::ValueTree>&, const juce::String& samplePath);

    /** Between these, every edit joins one undo step: a drag of a knob or of
        several zones is undone as a whole. A gesture begun inside another joins it. */
    void beginGesture (const juce::String& description);
    void endGesture();
    bool isInGesture() const noexcept { return gestureDepth > 0; }

    /** While one lives, edits and additions change the instrument without
        becoming undo steps: what a load does, or a fixture sets up. */
    struct Unrecorded
    {
        explicit Unrecorded (InstrumentModel& m) noexcept : model (m), was (m.recording) { model.recording = false; }
        ~Unrecorded() { model.recording = was; }
        Unrecorded (const Unrecorded&) = delete;
        Unrecorded& operator= (const Unrecorded&) = delete;
        InstrumentModel& model;
        const bool was;
    };

    /** Places zones by their samples; one undo step when any zone moves. */
    AutoMapper::Summary autoMap (const juce::Array<juce::ValueTree>&, int middleCOctave = AutoMapper::defaultMiddleCOctave);

    /** An SFZ instrument's groups and regions as one undo step. Values brought
        into the range that plays are added to its report. */
    juce::Array<juce::ValueTree> importSfz (SfzInstrument&);
    /** Reads and imports an SFZ file; on failure the model is untouched. */
    juce::Result importSfzFile (const juce::File& sfzFile, SfzImportReport* report = nullptr);
    juce::Result exportSfz (const juce::File& sfzFile, const RegionRefresher& refresh = {}) const;

    //==============================================================================
    /** What views of the instrument are told. */
    struct Listener
    {
        virtual ~Listener() = default;
        /** Once after each operation that changed the instrument, after undo and
            redo, and at the end of a load. */
        virtual void instrumentEdited() {}
        /** After the selection changed. */
        virtual void selectionChanged() {}
    };
    void addListener (Listener*);
    void removeListener (Listener*);

    /** The zones' records, for views that follow them property by property. */
    juce::ValueTree& getZonesTree() noexcept { return zones; }
    const juce::ValueTree& getZonesTree() const noexcept { return zones; }

    const juce::Array<juce::ValueTree>& getSelection() const noexcept { return selection; }
    void select (const juce::ValueTree&);
    void deselect (const juce::ValueTree&);
    void selectAll();
    void deselectAll();
    bool isSelected (const juce::ValueTree& zone) const;

    /** Notes the selected zones; paste adds a new zone on each of them as it is
        then (its sample and place, every other value a new zone's), and selects
        only the new ones. A load empties the clipboard. */
    void copySelection();
    juce::Array<juce::ValueTree> paste();
    int getClipboardSize() const noexcept { return clipboard.size(); }
    void deleteSelection() { deleteZones (selection); }

    //==============================================================================
    juce::UndoManager& getUndoManager() noexcept { return undoManager; }

    /** The history as commands and views use it: its undo and redo are the
        model's, so that every view and the sounds follow them. */
    class History
    {
    public:
        explicit History (InstrumentModel& m) noexcept : model (m) {}
        bool undo() { return model.undo(); }
        bool redo() { return model.redo(); }
        bool canUndo() const { return model.undoManager.canUndo(); }
        bool canRedo() const { return model.undoManager.canRedo(); }
        juce::String getUndoDescription() const { return model.undoManager.getUndoDescription(); }
        juce::String getRedoDescription() const { return model.undoManager.getRedoDescription(); }
        juce::StringArray getUndoDescriptions() const { return model.undoManager.getUndoDescriptions(); }
        int getNumActionsInCurrentTransaction() const { return model.undoManager.getNumActionsInCurrentTransaction(); }
        void beginNewTransaction (const juce::String& name = {}) { model.undoManager.beginNewTransaction (name); }
        bool perform (juce::UndoableAction* action, const juce::String& name = {}) { return model.undoManager.perform (action, name); }
        void clearUndoHistory() { model.undoManager.clearUndoHistory(); }

    private:
        InstrumentModel& model;
    };
    History& getHistory() noexcept { return history; }
    bool undo();
    bool redo();

    juce::AudioFormatManager& getFormats() noexcept { return formats; }

private:
    juce::ValueTree zones { "Zones" };

    /** Brings an imported region's values to what plays, as a document load
        does, and reports each value changed. */
    static void prepareImportedRegion (juce::XmlElement& region, SfzImportReport& report);
    juce::Array<InstrumentFile::Group> groups;
    juce::Array<juce::ValueTree> selection, clipboard;
    /** The selection's zones by identity, for finding one among many. */
    std::unordered_set<const void*> selectedKeys;
    /** True when the zone was not selected yet; tells nobody. */
    bool addToSelection (const juce::ValueTree&);
    void setSelection (juce::Array<juce::ValueTree>);
    juce::StringArray loadNotes;
    juce::UndoManager undoManager;
    History history { *this };
    juce::AudioFormatManager formats;
    std::vector<Listener*> listeners;
    void callListeners (void (Listener::*callback)());
    ParameterSource parameterSource;
    int gestureDepth = 0;
    bool gestureStarted = false, loading = false, recording = true;
    juce::String gestureDescription;

    void notifyEdited();
    void notifySelection();

    class GroupsAction;
    /** Gives the groups a new list, as a step of the edit begun (or unrecorded). */
    void changeGroups (juce::Array<InstrumentFile::Group>);
    /** The groups changed as one step of their own, which views hear of. */
    bool groupsEdited (juce::Array<InstrumentFile::Group> after, const juce::String& description);
    /** Above 0, edits are parts of an operation that tells its listeners once, at its end. */
    int quietDepth = 0;
    class SelectOnUndo;

    /** A new zone's record: the sample, its place, every other value a default. */
    juce::ValueTree createZone (const juce::String& samplePath, const Ranges&);
    /** A region element as a zone's record, and a value as a record keeps it. */
    juce::ValueTree recordOf (const juce::XmlElement& region);
    juce::var storedValue (const juce::String& text);
    juce::StringPool valuePool;
    class ZoneEditAction;
    class AddZonesAction;
    class RemoveZonesAction;

    /** Edits copies of the zones' properties and records the changes as one
        step (none when nothing changed); edit gets the index in the list. */
    bool editZones (const juce::Array<juce::ValueTree>&, const juce::String& description,
                    const std::function<void (int, juce::ValueTree&)>& edit);

    void beginEdit (const juce::String& description);
    void addGroupWithin (const juce::String& id, const juce::String& name);
    /** True when it dropped any. */
    bool dropStaleSelection();
    bool stepHistory (bool back);
    void startLoad (const juce::Array<InstrumentFile::Group>&, const juce::StringArray& notes);
    void appendLoaded (const juce::XmlElement* const* regions, int count);
    juce::Array<juce::ValueTree> appendZones (juce::Array<juce::ValueTree>);

    JUCE_DECLARE_NON_COPYABLE (InstrumentModel)
};
