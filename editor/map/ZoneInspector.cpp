/*
 * Edits the grid's selected zones from two rows of controls. There are five range fields, a sample
 * field with a chooser and a drop target, a group box, an overlap count with a button that steps
 * through the overlaps, and a button that opens the playback panel. refresh reads every control
 * back from the selection. It runs at construction, from a 250 ms timer and after each edit, and
 * the inspector also listens to the grid for change messages. Each edit goes to the grid's model
 * inside a gesture, so one change to many zones is a single undo step. Where the selected zones
 * disagree, a control shows mixedText.
 */
#include "ZoneInspector.h"
#include "DragDescription.h"
#include "ZonePlaybackPanel.h"
#include "../model/AutoMapper.h"

namespace
{
    // The order must match the Field values lowKey, highKey, lowVelocity, highVelocity, rootKey,
    // because fields[i] is read as Field i.
    const char* const fieldNames[] = { "Low key", "High key", "Low vel", "High vel", "Root" };
}

ZoneInspector::ZoneInspector (SampleMapGrid& g) : grid (g)
{
    for (int i = 0; i < numFields; ++i)
    {
        captions[i].setText (fieldNames[i], juce::dontSendNotification);
        captions[i].setJustificationType (juce::Justification::centredRight);
        captions[i].setColour (juce::Label::textColourId, juce::Colours::black);
        addAndMakeVisible (captions[i]);

        auto& f = fields[i];
        f.setName (fieldNames[i]);
        // Editing starts on a single or a double click, and losing focus keeps the typed text
        // rather than discarding it.
        f.setEditable (true, true, false);
        f.setJustificationType (juce::Justification::centred);
        f.setColour (juce::Label::backgroundColourId, juce::Colours::white);
        f.setColour (juce::Label::outlineColourId, juce::Colour (0xff778899));
        f.setColour (juce::Label::textColourId, juce::Colours::black);
        f.addListener (this);
        addAndMakeVisible (f);
    }
    // The cast gives the braced list a single element type, since sampleField is a SampleField and
    // not a plain Label.
    for (auto* l : { &sampleCaption, static_cast<juce::Label*> (&sampleField), &groupCaption, &overlapLabel, &pointerLabel })
    {
        l->setColour (juce::Label::textColourId, juce::Colours::black);
        addAndMakeVisible (*l);
    }
    sampleCaption.setText ("Sample", juce::dontSendNotification);
    groupCaption.setText ("Group", juce::dontSendNotification);

    sampleField.setName ("Sample");
    sampleField.setComponentID ("Sample");
    sampleField.setTooltip ("Drop a sample from the browser here, or choose one with the button beside it");
    sampleField.setColour (juce::Label::outlineColourId, juce::Colour (0xff778899));
    sampleField.setHighlight (false);
    chooseSampleButton.setTooltip ("Choose the sample of the selected zones");
    chooseSampleButton.onClick = [this] { chooseSample(); };
    addAndMakeVisible (chooseSampleButton);

    groupBox.setName ("Group");
    groupBox.setComponentID ("Group");
    groupBox.setTextWhenNothingSelected ({});
    // Index 0 is "none", which clears the group. Index i above 0 maps to groupsShown[i - 1], the
    // list the box was last built from. Any other index, such as -1 after mixed text was set,
    // changes nothing.
    groupBox.onChange = [this] {
        const int index = groupBox.getSelectedItemIndex();
        if (index == 0)
            setGroup ({});
        else if (juce::isPositiveAndBelow (index - 1, groupsShown.size()))
            setGroup (groupsShown.getReference (index - 1).id);
    };
    addAndMakeVisible (groupBox);
    nextOverlapButton.onClick = [this] { stepToNextOverlap(); };
    addAndMakeVisible (nextOverlapButton);
    playbackButton.setTooltip ("Round robins, trigger, loop mode, filter and choke group of the selected zones");
    playbackButton.onClick = [this] { showPlaybackPanel(); };
    addAndMakeVisible (playbackButton);

    grid.onPointerMoved = [this] (int key, int velocity) {
        // A negative key clears the label, for example when the pointer is off the map.
        pointerLabel.setText (key < 0 ? juce::String() : "Pointer: " + keyText (key) + ", velocity " + juce::String (velocity),
                              juce::dontSendNotification);
    };
    grid.addChangeListener (this);
    // Drags, undo and auto-map change the numbers without changing the selection.
    startTimer (250);
    refresh();
}

ZoneInspector::~ZoneInspector()
{
    // The callback captures this, so it is cleared before the inspector goes away.
    grid.onPointerMoved = nullptr;
    grid.removeChangeListener (this);
}

juce::String ZoneInspector::keyText (int key) const
{
    // Sharps and octave are included, so key 60 with a middle C octave of 4 reads "C4 (60)".
    return juce::MidiMessage::getMidiNoteName (key, true, true, grid.getMiddleCOctave()) + " (" + juce::String (key) + ")";
}

int ZoneInspector::valueOf (const SampleZone& z, Field f)
{
    switch (f)
    {
        case lowKey: return z.getLowKey();
        case highKey: return z.getHighKey();
        case lowVelocity: return z.getLowVelocity();
        case highVelocity: return z.getHighVelocity();
        case rootKey: return z.getRootKey();
        default: return 0;
    }
}

juce::String ZoneInspector::getFieldText (Field f) const
{
    const auto& selected = grid.getItemArray();
    // With no selection every field is blank.
    if (selected.isEmpty())
        return {};
    const int first = valueOf (*selected.getFirst(), f);
    for (auto* z : selected)
        if (valueOf (*z, f) != first)
            return mixedText;
    // Velocities show plain numbers and keys show note names, for example "64" beside "E4 (64)".
    return (f == lowVelocity || f == highVelocity) ? juce::String (first) : keyText (first);
}

std::optional<int> ZoneInspector::parse (Field f, const juce::String& text) const
{
    // Accepts a number from 0 to 127, or from 1 to 127 for velocity fields, and a note name only
    // in key fields. Empty or out-of-range text gives nothing. "0" is rejected for a velocity but
    // accepted for a key. "-5" is not all digits, so it goes to rootKeyFromName for a key field
    // and is rejected for a velocity field.
    const auto t = text.trim();
    if (t.isEmpty())
        return {};
    if (t.containsOnly ("0123456789"))
    {
        const int v = t.getIntValue();
        const bool velocity = f == lowVelocity || f == highVelocity;
        if (v > 127 || (velocity && v < 1))
            return {};
        return v;
    }
    if (f == lowVelocity || f == highVelocity)
        return {};
    // "C3 (48)" as shown, or a note name as typed.
    return AutoMapper::rootKeyFromName (t.upToFirstOccurrenceOf ("(", false, false).trim(), grid.getMiddleCOctave());
}

void ZoneInspector::setFieldText (Field f, const juce::String& text)
{
    // The synchronous notification reaches labelTextChanged at once, so setting text here applies
    // it exactly as typing does.
    fields[f].setText (text, juce::sendNotificationSync);
}

void ZoneInspector::labelTextChanged (juce::Label* label)
{
    for (int i = 0; i < numFields; ++i)
        if (label == &fields[i])
        {
            // A value that does not parse skips apply, but refresh still runs and puts the held
            // value back.
            if (const auto v = parse ((Field) i, label->getText()))
                apply ((Field) i, *v);
            refresh(); // a value that cannot be used shows what holds again
        }
}

void ZoneInspector::apply (Field f, int value)
{
    auto& model = grid.getModel();
    // A single gesture around the whole loop makes the edit one undo step for all selected zones.
    model.beginGesture (undoDescription);
    for (auto* z : grid.getItemArray())
    {
        // Only the edited value changes. The opposite edge is pushed along to keep low at or below
        // high: a key range of 60 to 64 given low key 70 becomes 70 to 70.
        AutoMapper::Placement p { z->getRootKey(), z->getLowKey(), z->getHighKey(), z->getLowVelocity(), z->getHighVelocity() };
        switch (f)
        {
            case lowKey:
                p.lowKey = value;
                p.highKey = juce::jmax (p.highKey, value);
                break;
            case highKey:
                p.highKey = value;
                p.lowKey = juce::jmin (p.lowKey, value);
                break;
            case lowVelocity:
                p.lowVelocity = value;
                p.highVelocity = juce::jmax (p.highVelocity, value);
                break;
            case highVelocity:
                p.highVelocity = value;
                p.lowVelocity = juce::jmin (p.lowVelocity, value);
                break;
            // The root key is not clamped to the zone's key range.
            case rootKey: p.rootKey = value; break;
            default: break;
        }
        // Zones outside the model, such as a drop preview, are skipped.
        if (z->isInInstrument())
            model.resizeZone (z->getRecord(), { p.rootKey, p.lowKey, p.highKey, p.lowVelocity, p.highVelocity });
    }
    model.endGesture();
}

// Collects the unselected zones whose key and velocity ranges both meet a selected zone's ranges,
// bounds included, so keys 60 to 64 and 64 to 70 overlap. The break adds each zone at most once.
juce::Array<SampleZone*> ZoneInspector::findOverlaps() const
{
    juce::Array<SampleZone*> result;
    const auto& selected = grid.getItemArray();
    for (auto* z : grid.getZones())
    {
        if (grid.isSelected (z))
            continue;
        for (auto* s : selected)
            if (z->getLowKey() <= s->getHighKey() && s->getLowKey() <= z->getHighKey()
                && z->getLowVelocity() <= s->getHighVelocity() && s->getLowVelocity() <= z->getHighVelocity())
            {
                result.add (z);
                break;
            }
    }
    return result;
}

void ZoneInspector::stepToNextOverlap()
{
    // The overlaps of the zone selected before the first step: stepping moves the
    // selection, and the list would otherwise change under the user's feet.
    auto overlaps = findOverlaps();
    if (overlaps.isEmpty())
        return;
    // overlapStep is kept between calls and wraps around the current count.
    overlapStep = (overlapStep + 1) % overlaps.size();
    // Selecting the overlapping zone changes the selection that the next call's findOverlaps
    // starts from.
    grid.selectOnly (overlaps[overlapStep]);
    refresh();
}

void ZoneInspector::showPlaybackPanel()
{
    auto panel = std::make_unique<ZonePlaybackPanel> (grid);
    panel->setName ("Zone playback");
    auto* top = getTopLevelComponent();
    // The call-out box takes ownership of the panel, and the button's area is converted into
    // top-level coordinates for it.
    juce::CallOutBox::launchAsynchronously (std::move (panel), top->getLocalArea (this, playbackButton.getBounds()), top);
}

void ZoneInspector::refresh()
{
    const auto& selected = grid.getItemArray();
    // A field the user is typing in is skipped, so the timer's refresh does not overwrite the
    // typing.
    for (int i = 0; i < numFields; ++i)
        if (! fields[i].isBeingEdited())
            fields[i].setText (getFieldText ((Field) i), juce::dontSendNotification);

    refreshSample();
    refreshGroup();

    // Overlaps are searched for only when something is selected.
    const int overlaps = selected.isEmpty() ? 0 : findOverlaps().size();
    overlapLabel.setText (selected.isEmpty()  ? juce::String()
                              : overlaps == 0 ? juce::String ("No overlaps")
                                              : juce::String (overlaps) + (overlaps == 1 ? " overlap" : " overlaps"),
                          juce::dontSendNotification);
    nextOverlapButton.setEnabled (overlaps > 0);
    playbackButton.setEnabled (! selected.isEmpty());
}

void ZoneInspector::refreshSample()
{
    const auto& selected = grid.getItemArray();
    juce::String sample;
    if (! selected.isEmpty())
    {
        // The field shows the first zone's file name. It turns mixed when any zone's name differs
        // from the first's, and in that case the tooltip is cleared rather than showing a path.
        sample = selected.getFirst()->getSampleFile().getFileName();
        for (auto* z : selected)
            if (z->getName() != selected.getFirst()->getName())
                sample = mixedText;
    }
    sampleField.setText (sample, juce::dontSendNotification);
    sampleField.setTooltip (selected.isEmpty() || sample == mixedText ? juce::String() : selected.getFirst()->getName());
    chooseSampleButton.setEnabled (! selected.isEmpty());
}

juce::Array<InstrumentFile::Group> ZoneInspector::currentGroups() const
{
    return grid.getModel().getGroups();
}

juce::StringArray ZoneInspector::getGroupChoices() const
{
    // "none" comes first so that combo index 0 means no group, matching the offset used in
    // onChange.
    juce::StringArray choices ("none");
    for (auto& g : currentGroups())
        choices.add (g.name);
    return choices;
}

void ZoneInspector::refreshGroup()
{
    // Not while the user is choosing: rebuilding the list would close it.
    if (groupBox.isPopupActive())
        return;

    const auto groups = currentGroups();
    // Groups count as the same only when their ids and names match in the same order.
    auto same = [] (const juce::Array<InstrumentFile::Group>& a, const juce::Array<InstrumentFile::Group>& b) {
        if (a.size() != b.size())
            return false;
        for (int i = 0; i < a.size(); ++i)
            if (a.getReference (i).id != b.getReference (i).id || a.getReference (i).name != b.getReference (i).name)
                return false;
        return true;
    };
    // The box is rebuilt only when the groups change. The item count check catches the first call,
    // when both lists are still empty.
    if (! same (groups, groupsShown) || groupBox.getNumItems() == 0)
    {
        groupsShown = groups;
        groupBox.clear (juce::dontSendNotification);
        // Item IDs start at 1, so setSelectedId (0) below leaves the box blank.
        groupBox.addItemList (getGroupChoices(), 1);
    }

    const auto& selected = grid.getItemArray();
    groupBox.setEnabled (! selected.isEmpty());
    if (selected.isEmpty())
    {
        groupBox.setSelectedId (0, juce::dontSendNotification);
        return;
    }
    const auto group = selected.getFirst()->getGroupId();
    for (auto* z : selected)
        if (z->getGroupId() != group)
        {
            groupBox.setText (mixedText, juce::dontSendNotification);
            return;
        }
    // The index is i + 1 because "none" occupies index 0.
    int index = 0;
    for (int i = 0; i < groupsShown.size(); ++i)
        if (groupsShown.getReference (i).id == group)
            index = i + 1;
    // A group the tree does not know (a silent zone's) shows its identifier.
    if (index == 0 && group.isNotEmpty())
        groupBox.setText (group, juce::dontSendNotification);
    else
        groupBox.setSelectedItemIndex (index, juce::dontSendNotification);
}

void ZoneInspector::setSample (const juce::File& file)
{
    const auto& selected = grid.getItemArray();
    // Does nothing with an empty selection or an empty file.
    if (selected.isEmpty() || file == juce::File())
        return;

    grid.beginUnreadableReport();
    // Every selected zone's sample change is one gesture, and so one undo step.
    grid.getModel().beginGesture ("'change sample.'");
    for (auto* z : selected)
        grid.changeSample (*z, file.getFullPathName());
    grid.getModel().endGesture();
    grid.finishUnreadableReport();
    refresh();
}

void ZoneInspector::chooseSample()
{
    const auto& selected = grid.getItemArray();
    if (selected.isEmpty())
        return;

    // The editor's own dialog, so that it looks like the window it belongs to.
    const auto shown = selected.getFirst()->getSampleFile();
    // The chooser starts at the current sample when its folder exists, and otherwise at the user's
    // home folder.
    const auto start = shown.getParentDirectory().isDirectory() ? shown
                                                                : juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    sampleChooser = std::make_unique<juce::FileChooser> ("Choose Sample", start, "*.wav;*.wave;*.aif;*.aiff;*.aifc;*.flac",
                                                         false);
    // The chooser runs asynchronously, so the callback checks that the inspector still exists. The
    // sampleChooser member keeps the chooser alive while it is open.
    juce::Component::SafePointer<ZoneInspector> self (this);
    sampleChooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                                [self] (const juce::FileChooser& chooser) {
                                    if (self != nullptr && chooser.getResult() != juce::File())
                                        self->setSample (chooser.getResult());
                                });
}

void ZoneInspector::setGroup (const juce::String& groupId)
{
    const auto& selected = grid.getItemArray();
    bool changes = false;
    // The model is called only when at least one selected zone's group differs from the new one.
    for (auto* z : selected)
        changes = changes || z->getGroupId() != groupId;
    if (changes)
    {
        grid.getModel().fileZones (grid.getModel().getSelection(), groupId);
    }
    refresh();
}

//==============================================================================
bool ZoneInspector::SampleField::takeFirstSample (const juce::StringArray& paths)
{
    // The highlight is cleared whether or not a file is taken. Only the first path that is an
    // absolute sample path is used.
    setHighlight (false);
    for (auto& p : paths)
        if (SampleMapGrid::isSampleFile (p) && juce::File::isAbsolutePath (p))
        {
            owner.setSample (juce::File (p));
            return true;
        }
    return false;
}

void ZoneInspector::SampleField::setHighlight (bool on)
{
    setColour (juce::Label::backgroundColourId, on ? juce::Colour (0xffd6ecff) : juce::Colours::white);
}

bool ZoneInspector::SampleField::isInterestedInDragSource (const SourceDetails& d)
{
    // Rows of the instrument tree carry no file.
    return owner.grid.getNumSelected() > 0 && d.description.toString() != "SampleTreeViewItem";
}

void ZoneInspector::SampleField::itemDropped (const SourceDetails& d)
{
    takeFirstSample (DragDescription::split (d.description.toString()));
}

bool ZoneInspector::SampleField::isInterestedInFileDrag (const juce::StringArray& files)
{
    // A drag is accepted when any of its files is a sample, but the drop still needs an absolute
    // path in takeFirstSample.
    if (owner.grid.getNumSelected() == 0)
        return false;
    for (auto& f : files)
        if (SampleMapGrid::isSampleFile (f))
            return true;
    return false;
}

void ZoneInspector::SampleField::filesDropped (const juce::StringArray& files, int, int)
{
    takeFirstSample (files);
}

//==============================================================================
void ZoneInspector::resized()
{
    // The top half holds low key, high key, low velocity and the sample. The bottom half holds
    // high velocity, root, group and the pointer readout, with the buttons and overlap count taken
    // from the right edge.
    auto area = getLocalBounds().reduced (4, 2);
    auto top = area.removeFromTop (area.getHeight() / 2);
    auto bottom = area;
    for (int i = 0; i < numFields; ++i)
    {
        // Each field cell is 170 wide, with its first 62 pixels given to the caption.
        auto cell = (i < 3 ? top : bottom).removeFromLeft (170);
        captions[i].setBounds (cell.removeFromLeft (62));
        fields[i].setBounds (cell.reduced (2, 1));
    }
    sampleCaption.setBounds (top.removeFromLeft (56));
    top.removeFromRight (10);
    chooseSampleButton.setBounds (top.removeFromRight (28).reduced (1));
    // The sample field takes whatever width the top row has left after the three cells and the
    // button.
    sampleField.setBounds (top.reduced (2, 1));
    groupCaption.setBounds (bottom.removeFromLeft (50));
    groupBox.setBounds (bottom.removeFromLeft (160).reduced (2, 1));
    pointerLabel.setBounds (bottom.removeFromLeft (260));
    nextOverlapButton.setBounds (bottom.removeFromRight (100).reduced (2, 1));
    playbackButton.setBounds (bottom.removeFromRight (90).reduced (2, 1));
    overlapLabel.setBounds (bottom.removeFromRight (100));
}

void ZoneInspector::paint (juce::Graphics&)
{
}
