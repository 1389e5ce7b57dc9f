#include "ZoneInspector.h"
#include "AutoMapUndoableAction.h"
#include "../model/AutoMapper.h"

namespace
{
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
        f.setEditable (true, true, false);
        f.setJustificationType (juce::Justification::centred);
        f.setColour (juce::Label::backgroundColourId, juce::Colours::white);
        f.setColour (juce::Label::outlineColourId, juce::Colour (0xff778899));
        f.setColour (juce::Label::textColourId, juce::Colours::black);
        f.addListener (this);
        addAndMakeVisible (f);
    }
    for (auto* l : { &sampleCaption, &sampleLabel, &groupCaption, &groupLabel, &overlapLabel, &pointerLabel })
    {
        l->setColour (juce::Label::textColourId, juce::Colours::black);
        addAndMakeVisible (*l);
    }
    sampleCaption.setText ("Sample", juce::dontSendNotification);
    groupCaption.setText ("Group", juce::dontSendNotification);
    nextOverlapButton.onClick = [this] { stepToNextOverlap(); };
    addAndMakeVisible (nextOverlapButton);

    grid.onPointerMoved = [this] (int key, int velocity)
    {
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
    grid.onPointerMoved = nullptr;
    grid.removeChangeListener (this);
}

juce::String ZoneInspector::keyText (int key) const
{
    return juce::MidiMessage::getMidiNoteName (key, true, true, grid.getMiddleCOctave()) + " (" + juce::String (key) + ")";
}

int ZoneInspector::valueOf (const SampleZone& z, Field f)
{
    switch (f)
    {
        case lowKey:       return z.getLowKey();
        case highKey:      return z.getHighKey();
        case lowVelocity:  return z.getLowVelocity();
        case highVelocity: return z.getHighVelocity();
        case rootKey:      return z.getRootKey();
        default:           return 0;
    }
}

juce::String ZoneInspector::getFieldText (Field f) const
{
    const auto& selected = grid.getItemArray();
    if (selected.isEmpty())
        return {};
    const int first = valueOf (*selected.getFirst(), f);
    for (auto* z : selected)
        if (valueOf (*z, f) != first)
            return mixedText;
    return (f == lowVelocity || f == highVelocity) ? juce::String (first) : keyText (first);
}

std::optional<int> ZoneInspector::parse (Field f, const juce::String& text) const
{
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
    fields[f].setText (text, juce::sendNotificationSync);
}

void ZoneInspector::labelTextChanged (juce::Label* label)
{
    for (int i = 0; i < numFields; ++i)
        if (label == &fields[i])
        {
            if (const auto v = parse ((Field) i, label->getText()))
                apply ((Field) i, *v);
            refresh();    // a value that cannot be used shows what holds again
        }
}

void ZoneInspector::apply (Field f, int value)
{
    juce::Array<SampleZone*> zones;
    std::vector<AutoMapper::Placement> after;
    for (auto* z : grid.getItemArray())
    {
        AutoMapper::Placement p { z->getRootKey(), z->getLowKey(), z->getHighKey(), z->getLowVelocity(), z->getHighVelocity() };
        switch (f)
        {
            case lowKey:       p.lowKey = value;  p.highKey = juce::jmax (p.highKey, value); break;
            case highKey:      p.highKey = value; p.lowKey = juce::jmin (p.lowKey, value); break;
            case lowVelocity:  p.lowVelocity = value;  p.highVelocity = juce::jmax (p.highVelocity, value); break;
            case highVelocity: p.highVelocity = value; p.lowVelocity = juce::jmin (p.lowVelocity, value); break;
            case rootKey:      p.rootKey = value; break;
            default: break;
        }
        zones.add (z);
        after.push_back (p);
    }
    if (zones.isEmpty())
        return;

    auto& undo = grid.getUndoManager();
    undo.beginNewTransaction();
    undo.perform (new AutoMapUndoableAction (grid, zones, after), undoDescription);
}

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
    overlapStep = (overlapStep + 1) % overlaps.size();
    grid.selectOnly (overlaps[overlapStep]);
    refresh();
}

void ZoneInspector::refresh()
{
    const auto& selected = grid.getItemArray();
    for (int i = 0; i < numFields; ++i)
        if (! fields[i].isBeingEdited())
            fields[i].setText (getFieldText ((Field) i), juce::dontSendNotification);

    juce::String sample, group;
    if (! selected.isEmpty())
    {
        sample = selected.getFirst()->getSampleFile().getFileName();
        group = selected.getFirst()->getGroupId();
        for (auto* z : selected)
        {
            if (z->getSampleFile().getFileName() != sample) sample = mixedText;
            if (z->getGroupId() != group)                   group = mixedText;
        }
        if (group != mixedText)
        {
            juce::String name = group.isEmpty() ? juce::String ("none") : group;
            if (auto* tree = grid.getInstrumentTree())
                for (int i = 0; i < tree->getNumGroups(); ++i)
                    if (tree->getGroup (i).id == group)
                        name = tree->getGroup (i).name;
            group = name;
        }
    }
    sampleLabel.setText (sample, juce::dontSendNotification);
    groupLabel.setText (group, juce::dontSendNotification);

    const int overlaps = selected.isEmpty() ? 0 : findOverlaps().size();
    overlapLabel.setText (selected.isEmpty() ? juce::String()
                                             : overlaps == 0 ? juce::String ("No overlaps")
                                                             : juce::String (overlaps) + (overlaps == 1 ? " overlap" : " overlaps"),
                          juce::dontSendNotification);
    nextOverlapButton.setEnabled (overlaps > 0);
}

void ZoneInspector::resized()
{
    auto area = getLocalBounds().reduced (4, 2);
    auto top = area.removeFromTop (area.getHeight() / 2);
    auto bottom = area;
    for (int i = 0; i < numFields; ++i)
    {
        auto cell = (i < 3 ? top : bottom).removeFromLeft (170);
        captions[i].setBounds (cell.removeFromLeft (62));
        fields[i].setBounds (cell.reduced (2, 1));
    }
    sampleCaption.setBounds (top.removeFromLeft (56));
    sampleLabel.setBounds (top.removeFromLeft (juce::jmax (0, top.getWidth() - 10)));
    groupCaption.setBounds (bottom.removeFromLeft (50));
    groupLabel.setBounds (bottom.removeFromLeft (160));
    pointerLabel.setBounds (bottom.removeFromLeft (260));
    nextOverlapButton.setBounds (bottom.removeFromRight (100).reduced (2, 1));
    overlapLabel.setBounds (bottom.removeFromRight (100));
}

void ZoneInspector::paint (juce::Graphics&)
{
}
