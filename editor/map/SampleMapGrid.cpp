#include "SampleMapGrid.h"
#include "MapGeometry.h"

SampleMapGrid::SampleMapGrid (juce::Synthesiser& s, juce::MidiKeyboardState& state, InstrumentTreeModel* t)
    : MapGrid (state), synth (s), tree (t), document (this)
{
    coordinateSystem.setName ("CoordinateSytem");
    coordinateSystem.setRange (0.0, 128.0, 0.0, 127.0);
    coordinateSystem.setInterceptsMouseClicks (false, false);
    coordinateSystem.setVerticalCoarseGrid (12.0, true);
    coordinateSystem.setVerticalFineGrid (1.0, true);
    coordinateSystem.setHorizontalCoarseGrid (16.0, true);
    coordinateSystem.setHorizontalFineGrid (1.0, true);
    const auto aliceBlue = juce::Colour (0xfff0f8ff);
    coordinateSystem.setColours (juce::Colour (0xff000000), aliceBlue, aliceBlue.withAlpha (0.2f),
                                 aliceBlue.withAlpha (0.07f), aliceBlue.withAlpha (0.5f));
    addAndMakeVisible (coordinateSystem);

    addChangeListener (this);
    for (auto& m : noteMarks)
        m = 0;
}

SampleMapGrid::~SampleMapGrid()
{
    removeChangeListener (this);
    deselectAll();
    // Zones on the map are children; the coordinate system is a member.
    for (int i = zones.size(); --i >= 0;)
    {
        auto* z = zones.getUnchecked (i);
        z->removeComponentListener (this);
        removeChildComponent (z);
        delete z;
    }
    zones.clear();
}

SampleZone* SampleMapGrid::findZone (const juce::String& idText) const
{
    return lookup.contains (idText) ? lookup[idText] : nullptr;
}

void SampleMapGrid::zoneCountChanged (int count)
{
    juce::ignoreUnused (count);
    DBG ("zone count: " << count);
}

void SampleMapGrid::zoneAdded (int, SampleZone* zone)
{
    auto* sound = zone->createSound();
    if (sound == nullptr || sound->getLength() < 1)
    {
        // The zone stays on the map, silent, and the tree does not list it.
        zone->releaseSound();
        return;
    }

    synth.addSound (sound);
    lookup.set (zone->getIdText(), zone);
    if (tree != nullptr)
        tree->zoneAdded (zone);
}

void SampleMapGrid::zoneRemoved (SampleZone* zone)
{
    if (auto* sound = zone->getSound())
    {
        if (tree != nullptr)
            tree->zoneRemoved (zone);
        removeSoundFromSynth (sound);
        lookup.remove (zone->getIdText());
    }
    else
    {
        DBG ("if (samplerSound == 0)");
    }
}

void SampleMapGrid::removeSoundFromSynth (StreamingSamplerSound* sound)
{
    for (int i = synth.getNumSounds(); --i >= 0;)
        if (synth.getSound (i).get() == sound)
            synth.removeSound (i);
}

void SampleMapGrid::updateZoneBounds (SampleZone* zone)
{
    if (zone == nullptr || ! zones.contains (zone))
        return;

    zone->setBounds (MapGeometry::rectangleForRanges (coordinateSystem, zone->getLowKey(), zone->getHighKey(),
                                                      zone->getLowVelocity(), zone->getVelocitySpan()));
}

void SampleMapGrid::updateZoneBounds (int index)
{
    updateZoneBounds (zones[index]);
}

void SampleMapGrid::clearMap()
{
    deselectAll();
    removeAllZones();
}

void SampleMapGrid::resized()
{
    coordinateSystem.setBounds (0, 0, getWidth(), getHeight());
    for (auto* z : zones)
        updateZoneBounds (z);
}

void SampleMapGrid::paintOverChildren (juce::Graphics& g)
{
    const float keyWidth = (float) coordinateSystem.getXScale();

    g.setColour (juce::Colour (0xffff0000));
    for (int note = 0; note < 128; ++note)
    {
        const int mark = noteMarks[note].load();
        if (mark != 0)
        {
            float x = (float) note, y = 0.0f;
            coordinateSystem.valueToPixel (x, y);
            g.fillRect (x, (float) mark, keyWidth, 1.0f);
        }
    }

    if (getNumSelected() > 0)
    {
        juce::Rectangle<int> box;
        for (auto* z : getItemArray())
            box = box.isEmpty() ? z->getBounds() : box.getUnion (z->getBounds());

        g.setColour (juce::Colour (0xffffff00).withAlpha (0.3f));
        g.fillRect (box.getX(), 0, 1, getHeight());
        g.fillRect (box.getRight() - 1, 0, 1, getHeight());
        g.fillRect (0, box.getY(), getWidth(), 1);
        g.fillRect (0, box.getBottom() - 1, getWidth(), 1);
    }
}

void SampleMapGrid::zoneChanged (juce::ChangeBroadcaster*)
{
    repaint();
}

void SampleMapGrid::itemSelected (SampleZone* zone)
{
    zone->setToggleState (true, juce::dontSendNotification);
    zone->toFront (false);
    if (tree != nullptr)
        tree->selectItemOfZone (zone);
}

void SampleMapGrid::itemDeselected (SampleZone* zone)
{
    zone->setToggleState (false, juce::dontSendNotification);
    if (tree != nullptr)
        tree->deselectItemOfZone (zone);
}

void SampleMapGrid::handleNoteOn (juce::MidiKeyboardState*, int, int note, float velocity)
{
    if (! juce::isPositiveAndBelow (note, 128))
        return;

    float x = (float) note, y = velocity * 127.0f;
    coordinateSystem.valueToPixel (x, y);
    const int mark = juce::jmax (1, juce::roundToInt (y));
    noteMarks[note] = mark;
    repaintNoteStrip (note, mark);
}

void SampleMapGrid::handleNoteOff (juce::MidiKeyboardState*, int, int note, float)
{
    DBG ("SampleMapGrid::handleNoteOff");
    if (! juce::isPositiveAndBelow (note, 128))
        return;

    const int old = noteMarks[note].exchange (0);
    repaintNoteStrip (note, old);
}

void SampleMapGrid::repaintNoteStrip (int note, int mark)
{
    // May run on the MIDI or audio thread: only post the repaint.
    float x = (float) note, y = 0.0f;
    coordinateSystem.valueToPixel (x, y);
    const int px = juce::roundToInt (x), width = juce::roundToInt (coordinateSystem.getXScale());
    juce::Component::SafePointer<SampleMapGrid> self (this);
    juce::MessageManager::callAsync ([self, px, mark, width]
    {
        if (self != nullptr)
            self->repaint (px, mark, width, 1);
    });
}
