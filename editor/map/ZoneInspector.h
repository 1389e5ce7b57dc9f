#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include "SampleMapGrid.h"

/** The selected zones as numbers: low and high key (note name and number), low
    and high velocity, root key, sample and group, each editable. An edit is one
    undo step on the map. With several zones selected a value they share is
    shown, otherwise "mixed"; an edit of a mixed value sets it on every selected
    zone.

    The sample is chosen with a file dialog or by dropping a file from the
    browser onto the sample field; the group from the instrument's groups.

    It also lists the zones that overlap the selection on keys and velocities and
    steps through them: each step selects the next one. */
class ZoneInspector : public juce::Component,
                      private juce::ChangeListener,
                      private juce::Label::Listener,
                      private juce::Timer
{
public:
    explicit ZoneInspector (SampleMapGrid&);
    ~ZoneInspector() override;

    enum Field
    {
        lowKey,
        highKey,
        lowVelocity,
        highVelocity,
        rootKey,
        numFields
    };

    /** What the field shows now: "C3 (48)" for keys, "64" for velocities,
        "mixed", or empty when nothing is selected. */
    juce::String getFieldText (Field) const;
    /** Types a value into the field, as the user does: a number or a note name. */
    void setFieldText (Field, const juce::String&);

    juce::String getSampleText() const { return sampleField.getText(); }
    juce::String getGroupText() const { return groupBox.getText(); }

    /** Every selected zone plays this file from now on (one undo step); what a
        choice in the file dialog or a drop on the sample field does. */
    void setSample (const juce::File&);
    /** Opens the file dialog for setSample, in the folder of the shown sample. */
    void chooseSample();
    /** Files every selected zone under this group of the instrument (empty: no
        group) as one undo step; what a choice in the group box does. */
    void setGroup (const juce::String& groupId);
    /** The group box's choices: "none", then the instrument's groups by name. */
    juce::StringArray getGroupChoices() const;

    /** The zones overlapping the selected ones, in map order. */
    juce::Array<SampleZone*> findOverlaps() const;
    juce::String getOverlapText() const { return overlapLabel.getText(); }
    /** "Pointer: C4 (60), velocity 64" while the pointer is over the map. */
    juce::String getPointerText() const { return pointerLabel.getText(); }
    /** Selects the next overlapping zone (after the one stepped to last). */
    void stepToNextOverlap();

    /** Opens the selected zones' playback settings (ZonePlaybackPanel) in a box
        beside the inspector. */
    void showPlaybackPanel();

    /** Re-reads the selection now (otherwise on the next change message). */
    void refresh();

    void resized() override;
    void paint (juce::Graphics&) override;

    static constexpr const char* mixedText = "mixed";
    static constexpr const char* undoDescription = "'edit zone numbers.'";

private:
    SampleMapGrid& grid;
    juce::Label captions[numFields], fields[numFields];
    /** Takes sample files dragged from the browser or the desktop. */
    struct SampleField : public juce::Label,
                         public juce::DragAndDropTarget,
                         public juce::FileDragAndDropTarget
    {
        explicit SampleField (ZoneInspector& o) : owner (o) { }
        bool isInterestedInDragSource (const SourceDetails&) override;
        void itemDropped (const SourceDetails&) override;
        bool isInterestedInFileDrag (const juce::StringArray&) override;
        void filesDropped (const juce::StringArray&, int, int) override;
        void itemDragEnter (const SourceDetails&) override { setHighlight (true); }
        void itemDragExit (const SourceDetails&) override { setHighlight (false); }
        void fileDragEnter (const juce::StringArray&, int, int) override { setHighlight (true); }
        void fileDragExit (const juce::StringArray&) override { setHighlight (false); }
        void setHighlight (bool);
        bool takeFirstSample (const juce::StringArray& paths);
        ZoneInspector& owner;
    };

    juce::Label sampleCaption, groupCaption, overlapLabel, pointerLabel;
    SampleField sampleField { *this };
    juce::TextButton chooseSampleButton { "..." };
    juce::ComboBox groupBox;
    juce::Array<InstrumentFile::Group> groupsShown;
    std::unique_ptr<juce::FileChooser> sampleChooser;
    juce::TextButton nextOverlapButton { "Next overlap" };
    juce::TextButton playbackButton { "Playback..." };
    int overlapStep = -1;

    void refreshSample();
    void refreshGroup();
    juce::Array<InstrumentFile::Group> currentGroups() const;

    juce::String keyText (int key) const;
    std::optional<int> parse (Field, const juce::String&) const;
    static int valueOf (const SampleZone&, Field);
    void apply (Field, int value);

    void changeListenerCallback (juce::ChangeBroadcaster*) override { refresh(); }
    void labelTextChanged (juce::Label*) override;
    void timerCallback() override { refresh(); }

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZoneInspector)
};
