#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_gui_basics/juce_gui_basics.h>
#include <juce_data_structures/juce_data_structures.h>
#include <juce_audio_formats/juce_audio_formats.h>
#include "MapGrid.h"
#include "SampleZone.h"
#include "../model/AZone.h"
#include "InstrumentTreeModel.h"
#include "SampleMapGridFile.h"
#include "InstrumentMap.h"
#include "../engine/ModelSounds.h"
#include "../model/InstrumentModel.h"
#include <unordered_map>
#include <unordered_set>
#include "../model/UnreadableSamples.h"
#include "../model/AutoMapper.h"

/** The key x velocity map of the open instrument.

    It shows the zones of its instrument model, one zone component per record,
    laid out from the records' ranges, and lists them with the instrument tree;
    every edit made on it is an operation of the model, whose history undo and
    redo step through. The engine plays the sounds made of the model's records.
    It holds the view's own state: the zone selection (the grid is its own
    selection set, mirrored into the model's), the lasso and the previews of a drop.

    The grid listens to the mouse events of every zone and zone frame, after the
    zone or frame has handled them itself, and turns them into selection changes,
    moves of several zones at once and undo steps.
*/
class SampleMapGrid : public MapGrid,
                      public ZoneChangeListener,
                      public juce::LassoSource<SampleZone*>,
                      public juce::SelectedItemSet<SampleZone*>,
                      public juce::DragAndDropTarget,
                      public juce::FileDragAndDropTarget,
                      public InstrumentMap,
                      private InstrumentModel::Listener,
                      private juce::ValueTree::Listener
{
public:
    /** The map shows the model, whose sounds are made by sounds (both outlive
        the map). scrollingView and rootKeyMarkerShape may be null (no panel
        around the map). */
    SampleMapGrid (InstrumentModel& model, ModelSounds& sounds, juce::MidiKeyboardState& keyboardState,
                   InstrumentTreeModel* tree, juce::Viewport* scrollingView = nullptr,
                   juce::Path* rootKeyMarkerShape = nullptr);
    ~SampleMapGrid() override;

    SampleMapGridFile& getDocument() noexcept { return document; }
    /** The instrument this map shows: every edit on the map is one of its operations. */
    InstrumentModel& getModel() noexcept { return model; }
    const InstrumentModel& getModel() const noexcept { return model; }
    /** The sounds made of the instrument's zones, which the engine plays. */
    const ModelSounds& getSounds() const noexcept { return sounds; }
    /** A step back or forward in the instrument's history. */
    bool undo() { return model.undo(); }
    bool redo() { return model.redo(); }
    InstrumentTreeModel* getInstrumentTree() const noexcept { return tree; }

    // InstrumentMap: the document's view of the zones
    juce::Array<InstrumentFile::Group> getGroups() const override { return model.getGroups(); }
    int getNumRegions() const override { return getNumZones(); }
    std::unique_ptr<juce::XmlElement> createRegionCopy (int index) override;
    void clearRegions (const juce::Array<InstrumentFile::Group>& groups) override { clearMap (groups); }
    const ZoneParameters* addRegion (const juce::XmlElement& region) override;
    void regionsLoading() override
    {
        documentLoading = true;
        beginUnreadableReport();
    }
    void regionsLoaded() override;
    void beginRegionBatch() override { sounds.hold(); }
    void endRegionBatch() override { sounds.release(); }

    InstrumentModel::History& getUndoManager() noexcept { return model.getHistory(); }

    /** Adds a zone for a sample file with these ranges (the root key in the
        middle of the keys), outside the history as a load does, and returns
        the zone drawing it. */
    SampleZone* addZoneForSample (const juce::String& samplePath, int lowKey, int highKey, int lowVelocity, int highVelocity,
                                  const juce::String& groupId = {});

    /** The zone with this identifier text, or null. */
    SampleZone* findZone (const juce::String& idText) const;
    int getNumLookupEntries() const noexcept { return (int) views.size(); }

    /** Runs moves of many zones as one change: the map is redrawn once and the
        engine gets one new sound set. */
    void moveZonesTogether (const std::function<void()>& moves);

    /** Places a zone on its ranges' rectangle; zones not on the map are left alone. */
    void updateZoneBounds (SampleZone*);
    void updateZoneBounds (int index);

    /** Samples that cannot be read are gathered from here on... */
    void beginUnreadableReport();
    /** ...until here, where the editor shows them in one message (the command
        line prints them). Returns the report, empty when every sample was read. */
    juce::String finishUnreadableReport();
    /** The last report finished, empty when every sample was read. */
    const juce::String& getLastUnreadableReport() const noexcept { return lastUnreadableReport; }

    /** Points a zone at another sample file and rebuilds its sound; the tree and
        the engine follow. A file that cannot be read leaves a silent zone, named
        in the unreadable report when one is being gathered. */
    void changeSample (SampleZone&, const juce::String& samplePath);
    /** Deselects everything, then takes every zone off the map and deletes it;
        the instrument then has these groups and no history. */
    void clearMap (const juce::Array<InstrumentFile::Group>& groups = {});

    // Edit commands
    void copy();
    void paste();
    void deleteSelected();
    /** Selects every zone that is shown (hidden zones cannot be selected). */
    void selectAllZones();
    /** Whether the zone is selected, found without searching the selection
        (which the tree asks for each row a Select All selects). */
    bool isZoneSelected (SampleZone* zone) const
    {
        return zone->isInInstrument() ? model.isSelected (zone->getRecord()) : getItemArray().contains (zone);
    }
    /** Places the zones by what their samples tell (AutoMapper), as one undo step.
        Zones whose root key cannot be found stay where they are. Returns the
        number of zones placed. */
    int autoMap (const juce::Array<SampleZone*>& zones);
    /** What the last auto-map placed, overlapped and left (AutoMapper::summarise). */
    const AutoMapper::Summary& getLastAutoMapSummary() const noexcept { return lastAutoMap; }
    /** The octave of key 60 in the note names auto-map reads: 4 ("C4") or 3 ("C3"). */
    void setMiddleCOctave (int octave) noexcept { middleCOctave = octave == 3 ? 3 : 4; }
    int getMiddleCOctave() const noexcept { return middleCOctave; }
    bool isClipboardEmpty() const noexcept { return model.getClipboardSize() == 0; }
    int getClipboardSize() const noexcept { return model.getClipboardSize(); }

    /** The round robins of a zone's range: the shown zones with exactly its keys
        and velocities that take turns (seq_length above 1) or share a random
        draw (lorand/hirand), in their order of play. Empty unless the zone is
        one of at least two; such zones are drawn as one stack with a badge. */
    juce::Array<SampleZone*> getRoundRobinStack (const SampleZone&) const;
    /** Selects the next zone of the stack of the one selected zone (direction
        -1: the one before), wrapping round; selecting brings it to the top.
        False when the selection is not one stacked zone. */
    bool stepRoundRobin (int direction);

    /** Redraws the marker over the keyboard for this zone: a key-shaped rectangle
        at its root key while it is the one selected zone, nothing otherwise. */
    void updateRootKeyMarker (SampleZone*);

    bool isMultiZoneMode() const noexcept { return multiZoneMode; }
    const juce::Array<juce::Component*>& getBorderComponents() const noexcept { return borderComponents; }
    const juce::Array<SampleZone*>& getPreviewZones() const noexcept { return previews; }
    juce::LassoComponent<SampleZone*>& getLasso() noexcept { return lasso; }

    /** The pixel row of the mark of a held note, 0 when the note is not held
        (message thread: the row depends on the current coordinate system). */
    int getNoteMark (int note) const noexcept;

    /** The sample paths of a drag description (see DragDescription). */
    static juce::StringArray splitDragDescription (const juce::String&);
    static bool isSampleFile (const juce::String& path);

    /** Shown on the empty map, where a new user looks first. */
    static constexpr const char* emptyHint = "Drag samples here from the browser, or use File > Open or File > Import";
    static constexpr juce::uint32 emptyHintColour = 0xffb4b9be;

    // Component
    void resized() override;
    void paintOverChildren (juce::Graphics&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseMove (const juce::MouseEvent&) override;
    /** With Ctrl the wheel zooms (onZoomWheel); without it the view scrolls. */
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    /** Told the wheel's movement while Ctrl is held; velocities with Shift, keys without. */
    std::function<void (float delta, bool velocities)> onZoomWheel;
    void mouseExit (const juce::MouseEvent&) override;
    /** Tab and Shift+Tab step through the selected zone's round robins. */
    bool keyPressed (const juce::KeyPress&) override;

    /** The key and velocity under the pointer (in the map's own coordinates), or
        none when the point is off the map. */
    std::optional<std::pair<int, int>> keyAndVelocityAt (juce::Point<int>) const;
    /** Told the key and velocity under the pointer as it moves over the map; -1
        for both when it leaves. */
    std::function<void (int key, int velocity)> onPointerMoved;

    void zoneChanged (juce::ChangeBroadcaster*) override;

    // LassoSource
    void findLassoItemsInArea (juce::Array<SampleZone*>& results, const juce::Rectangle<int>& area) override;
    juce::SelectedItemSet<SampleZone*>& getLassoSelection() override { return *this; }

    // DragAndDropTarget: samples from the editor's own browser
    bool isInterestedInDragSource (const SourceDetails&) override;
    void itemDragEnter (const SourceDetails&) override;
    void itemDragMove (const SourceDetails&) override;
    void itemDragExit (const SourceDetails&) override;
    void itemDropped (const SourceDetails&) override;

    // FileDragAndDropTarget: samples from the desktop's file manager
    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void fileDragEnter (const juce::StringArray& files, int x, int y) override;
    void fileDragMove (const juce::StringArray& files, int x, int y) override;
    void fileDragExit (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;

    void handleNoteOn (juce::MidiKeyboardState*, int channel, int note, float velocity) override;
    void handleNoteOff (juce::MidiKeyboardState*, int channel, int note, float velocity) override;

protected:
    void zoneCountChanged (int count) override;
    void zoneAdded (int count, SampleZone*) override;
    void zoneRemoved (SampleZone*) override;
    void zoneCountChangedAfterRemoval (int) override {}

    void itemSelected (SampleZone*) override;
    void itemDeselected (SampleZone*) override;

private:
    InstrumentModel& model;
    ModelSounds& sounds;
    /** The zone drawing each record, under the record's identity. */
    std::unordered_map<const void*, SampleZone*> views;
    bool followingModelSelection = false;
    /** While many zones are selected at once, each comes to the front and
        only the last takes the keyboard focus: asking the window system for
        the focus once per zone made a Select All of thousands take seconds. */
    bool selectingMany = false;
    void selectMany (const juce::Array<SampleZone*>&);
    int regionsLoadedCount = 0;

    SampleZone* viewOf (const juce::ValueTree& record) const;
    void selectionChanged() override;
    void instrumentEdited() override
    {
        showChangedZones();
        listNewZones();
        // Every edit of the instrument changes the document; what a load or a
        // new document adds does not.
        if (! documentLoading)
            document.changed();
    }
    bool documentLoading = false;
    juce::Array<juce::Component::SafePointer<SampleZone>> changedZones, resampledZones, regroupedZones;
    void showChangedZones();
    /** Zones made since the last operation ended, listed once their sounds are known. */
    juce::Array<juce::Component::SafePointer<SampleZone>> newZones;
    /** The zones the instrument tree lists (those that sound). */
    std::unordered_set<const SampleZone*> listedZones;
    void listNewZones();
    void valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child) override;
    void valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int index) override;
    void valueTreePropertyChanged (juce::ValueTree& record, const juce::Identifier& property) override;
    void valueTreeChildOrderChanged (juce::ValueTree&, int, int) override {}
    juce::Array<juce::ValueTree> recordsOf (const juce::Array<SampleZone*>&) const;
    InstrumentTreeModel* tree;
    juce::Viewport* view;
    juce::Path* markerShape;
    juce::Array<juce::Component*> borderComponents;

    // Written by whichever thread plays notes: the velocity (0 while the note is
    // not held); only the message thread turns it into a pixel row.
    std::atomic<float> noteVelocities[128];
    int paintedMarks[128] {};
    struct NoteMarkRepainter : juce::AsyncUpdater
    {
        explicit NoteMarkRepainter (SampleMapGrid& g) : grid (g) { }
        void handleAsyncUpdate() override { grid.repaintChangedNoteMarks(); }
        SampleMapGrid& grid;
    } noteMarkRepainter { *this };

    juce::Array<SampleZone*> previews;
    juce::LassoComponent<SampleZone*> lasso;

    juce::Component::SafePointer<SampleZone> primaryZone;
    bool clickedOnSelected = false, draggedSeveral = false;
    bool pressedStackBadge = false; // the press stepped a stack: no selection or move follows
    std::unique_ptr<AZone> referenceRange, trackingRange;
    bool multiZoneMode = false;


    SampleMapGridFile document;
    UnreadableSamples unreadable;
    AutoMapper::Summary lastAutoMap;
    int middleCOctave = AutoMapper::defaultMiddleCOctave;
    bool collectingUnreadable = false;
    juce::String lastUnreadableReport;

    void repaintChangedNoteMarks();
    void paintEmptyHint (juce::Graphics&);
    void updateMultiZoneMode();
    void beginPress();
    void endPress();
    bool pressing = false;
    void autoScrollAndResnap (const juce::MouseEvent&);
    void applyTrackingRange();
    void placeZone (SampleZone&);
    SampleZone* zoneOfFrame (juce::Component*) const;

    void zoneBodyDown (SampleZone*, const juce::MouseEvent&);
    void zoneBodyDrag (SampleZone*, const juce::MouseEvent&);
    void zoneBodyUp (SampleZone*, const juce::MouseEvent&);
    void frameDown (juce::Component* frame, const juce::MouseEvent&);
    void frameDrag (juce::Component* frame, const juce::MouseEvent&);
    void frameUp (juce::Component* frame, const juce::MouseEvent&);

    int keyAt (int x) const;
    void beginPreview (const juce::StringArray& paths, int x);
    /** The previews sound while they hover, as they lie. */
    void soundPreviews();
    void movePreview (int x);
    void endPreview();
    void dropPreview();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SampleMapGrid)
};
