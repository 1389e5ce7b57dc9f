#include "SampleZone.h"
#include "SampleMapGrid.h"
#include "MapGeometry.h"
#include "ZoneUndoableAction.h"

SampleZone::SampleZone (SampleMapGrid* m, const juce::String& path,
                        int lo, int hi, int loVel, int hiVel)
    : AZone (lo, hi, loVel, hiVel), Button (path), map (m)
{
    init (path, nullptr);
}

SampleZone::SampleZone (SampleMapGrid* m, const juce::String& path, int root,
                        int lo, int hi, int loVel, int hiVel, const juce::XmlElement* r)
    : AZone (root, lo, hi, loVel, hiVel), Button (path), map (m)
{
    init (path, r);
}

void SampleZone::init (const juce::String& path, const juce::XmlElement* regionToCopy)
{
    sampleFile = juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File();
    setTriggeredOnMouseDown (true);
    setWantsKeyboardFocus (true);

    constrainer.setMinimumSize (9, 8);
    frame.setBorderThickness (juce::BorderSize<int> (5));
    addAndMakeVisible (frame);
    frame.addMouseListener (this, true);
    boundsAtMouseDown = boundsAtMouseUp = getBounds();

    if (regionToCopy != nullptr)
        region = std::make_unique<juce::XmlElement> (*regionToCopy);
    createRegion();

    addChangeListener (this);
    groupId = {};
    rootOffset = getRootOffset();
}

SampleZone::~SampleZone()
{
    frame.removeMouseListener (this);
    removeChangeListener (this);
    cancelPendingUpdate();
}

std::unique_ptr<SampleZone> SampleZone::createCopyForPaste (const SampleZone& source)
{
    return std::make_unique<SampleZone> (source.map, source.getName(), source.getRootKey(),
                                         source.getLowKey(), source.getHighKey(),
                                         source.getLowVelocity(), source.getHighVelocity());
}

void SampleZone::setSample (const juce::String& path)
{
    // The parameters live in the sound until a refresh; the next sound is built
    // from the region, so it must hold them first.
    refreshRegion();
    setName (path);
    sampleFile = juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File();
    if (region != nullptr)
        region->setAttribute ("sample", path);
    repaint();
}

void SampleZone::createRegion()
{
    if (region == nullptr)
        region = createDefaultRegion (getName(), getLowKey(), getHighKey(),
                                      getLowVelocity(), getHighVelocity(), getRootKey());
}

juce::XmlElement* SampleZone::refreshRegion()
{
    if (region == nullptr)
        return nullptr;
    if (sound != nullptr)
    {
        sound->getParameters().writeTo (*region);
    }
    else
    {
        // Without a sound the ranges live only here; the other values stay as read.
        region->setAttribute ("lokey", getLowKey());
        region->setAttribute ("hikey", getHighKey());
        region->setAttribute ("lovel", getLowVelocity());
        region->setAttribute ("hivel", getHighVelocity());
        region->setAttribute ("pitch_keycenter", getRootKey());
    }
    return region.get();
}

StreamingSamplerSound* SampleZone::createSound()
{
    // A zone that comes back to the map (undo of a delete) keeps the parameter
    // edits its old sound carried.
    if (sound != nullptr)
        refreshRegion();

    createRegion();
    sound = new StreamingSamplerSound (sampleFile, *region);
    return sound.get();
}

void SampleZone::editParameters (const std::function<void (ZoneParameters&)>& edit)
{
    if (sound == nullptr)
        return;
    ZoneParameters p (sound->getParameters());
    edit (p);
    sound = sound->withParameters (p);
    if (map != nullptr)
        map->zoneSoundReplaced (*this);
}

void SampleZone::setGroup (const juce::String& id)
{
    groupId = id;
    if (map != nullptr)
        map->getDocument().changed();
}

void SampleZone::updateRangesFromBounds()
{
    if (map == nullptr)
        return;

    auto& cs = map->getCoordinateSystem();
    if (! MapGeometry::isUsable (cs) || getWidth() <= 0 || getHeight() <= 0)
        return;

    // A rectangle that is already the one the current ranges give changes nothing;
    // converting it back would widen a zone of one velocity to two.
    if (getBounds() == MapGeometry::rectangleForRanges (cs, getLowKey(), getHighKey(),
                                                        getLowVelocity(), getVelocitySpan()))
        return;

    auto r = MapGeometry::rangesForRectangle (cs, getBounds());
    setRanges (r.lowKey, r.highKey, r.lowVelocity, r.highVelocity);
}

void SampleZone::moveRootWithZone()
{
    setRootKey (getLowKey() + rootOffset);
}

void SampleZone::zoneChanged (juce::ChangeBroadcaster*)
{
    // A silent zone (its sample cannot be read) is saved like any other, so its
    // moves count as changes too.
    if (sound != nullptr)
    {
        const auto& now = sound->getParameters();
        if (now.rootKey.get() != getRootKey() || now.lowKey.get() != getLowKey() || now.highKey.get() != getHighKey()
            || now.lowVelocity.get() != getLowVelocity() || now.highVelocity.get() != getHighVelocity())
        {
            editParameters ([this] (ZoneParameters& p)
            {
                p.rootKey = getRootKey();
                p.lowKey = getLowKey();
                p.highKey = getHighKey();
                p.lowVelocity = getLowVelocity();
                p.highVelocity = getHighVelocity();
            });
        }
    }

    if (map != nullptr)
        map->getDocument().changed();
}

void SampleZone::handleAsyncUpdate()
{
    DBG ("handleAsyncUpdate");
}

void SampleZone::paintButton (juce::Graphics& g, bool, bool)
{
    const auto base = getToggleState() ? juce::Colour (0xffffff00) : juce::Colour (0xff0000ff);
    const auto area = getLocalBounds().toFloat();

    // The rounding of the fill's corners (radius 1) lies under the border drawn
    // next, so a plain rectangle gives the same picture at a fraction of the cost.
    g.setColour (base.withAlpha (0.4f));
    g.fillRect (getLocalBounds());
    g.setColour (base.withAlpha (0.9f));
    g.drawRect (area, (float) frame.getBorderThickness().getLeft() / 1.5f);

    // A zone whose sample cannot be read plays nothing: hatched, so that it is
    // never taken for one that sounds.
    if (sound == nullptr)
    {
        juce::Graphics::ScopedSaveState clip (g);
        g.reduceClipRegion (getLocalBounds());
        g.setColour (juce::Colours::black.withAlpha (0.55f));
        const float h = area.getHeight();
        for (float x = -h; x < area.getWidth(); x += 6.0f)
            g.drawLine (x, h, x + h, 0.0f, 1.5f);
    }

    g.setColour (juce::Colours::white);
    g.setFont (labelFont);
    // The name is the sample's full path; the file name is what tells zones apart.
    g.drawText (getName().fromLastOccurrenceOf ("/", false, false), 2, 2, getWidth(), 25, juce::Justification::topLeft, true);
}

void SampleZone::resized()
{
    int stepX = 9, stepY = 2;
    if (map != nullptr)
    {
        const auto& cs = map->getCoordinateSystem();
        stepX = juce::roundToInt (cs.getMaxX()) <= 1 ? 1 : juce::jmax (1, juce::roundToInt (cs.getXScale()));
        stepY = juce::roundToInt (cs.getMaxY()) <= 1 ? 1 : juce::jmax (1, juce::roundToInt (cs.getYScale()));
    }
    dragger.setSnapX (stepX);
    dragger.setSnapY (stepY);
    frame.setSnapX (stepX);
    frame.setSnapY (stepY);

    constrainer.setMinimumSize (stepX, 2 * stepY);
    constrainer.setMinimumOnscreenAmounts (getHeight(), getWidth(), getHeight(), getWidth());

    const int thickness = (getWidth() < frame.getBorderThickness().getLeft()
                           || getHeight() < frame.getBorderThickness().getLeft()) ? 1 : 2;
    frame.setBorderThickness (juce::BorderSize<int> (thickness));
    frame.setBounds (getLocalBounds());

    updateRangesFromBounds();
    rootOffset = getRootOffset();
}

void SampleZone::visibilityChanged()
{
    if (map != nullptr && ! isVisible())
        map->deselect (this);
}

void SampleZone::updateCursor()
{
    setMouseCursor (getToggleState() ? juce::MouseCursor::DraggingHandCursor : juce::MouseCursor::NormalCursor);
}

void SampleZone::mouseEnter (const juce::MouseEvent&)
{
    updateCursor();
}

void SampleZone::mouseExit (const juce::MouseEvent&)
{
    setMouseCursor (juce::MouseCursor::NormalCursor);
}

void SampleZone::mouseDown (const juce::MouseEvent& e)
{
    // Presses the map forwards from another zone only move this one.
    if (e.originalComponent == this && e.eventComponent == this)
        Button::mouseDown (e);
    updateRangesFromBounds();
    if (! isFromOwnFrame (e))
        dragger.startDragging (this, &constrainer);
    boundsAtMouseDown = getBounds();
}

void SampleZone::mouseDrag (const juce::MouseEvent& e)
{
    if (! isFromOwnFrame (e))
    {
        updateCursor();
        dragger.drag (e, this);
    }
    moveRootWithZone();
}

void SampleZone::mouseUp (const juce::MouseEvent& e)
{
    if (e.originalComponent == this && e.eventComponent == this)
        Button::mouseUp (e);
    updateCursor();
    boundsAtMouseUp = getBounds();

    if (selfRecording && map != nullptr && boundsAtMouseDown != boundsAtMouseUp)
    {
        auto& undo = map->getUndoManager();
        undo.beginNewTransaction();
        undo.perform (new ZoneUndoableAction (this, boundsAtMouseDown, boundsAtMouseUp), ZoneUndoableAction::description);
    }
}

void SampleZone::moved()
{
    updateRangesFromBounds();
}
