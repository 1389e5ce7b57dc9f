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
    {
        map->zoneSoundReplaced (*this);
        // Every zone of a stack shares this rectangle, and its badge may count differently now.
        map->repaint (getBounds());
    }
}

ZoneParameters SampleZone::currentParameters() const
{
    if (sound != nullptr)
        return sound->getParameters();
    ZoneParameters p;
    if (region != nullptr)
        p.readFrom (*region);
    return p;
}

bool SampleZone::takesTurns() const
{
    // Asked for every zone at every paint of the map: no copy of a sound's record.
    auto answer = [] (const ZoneParameters& p) { return p.seqLength.get() > 1 || p.loRand.get() > 0.0 || p.hiRand.get() < 1.0; };
    return sound != nullptr ? answer (sound->getParameters()) : answer (currentParameters());
}

std::pair<int, double> SampleZone::getTurn() const
{
    auto turn = [] (const ZoneParameters& p) { return std::make_pair (p.seqPosition.get(), p.loRand.get()); };
    return sound != nullptr ? turn (sound->getParameters()) : turn (currentParameters());
}

juce::Rectangle<int> SampleZone::getStackBadgeArea() const
{
    // Narrow zones (one key) keep just the count.
    const int width = getWidth() >= 60 ? 44 : 18;
    return { juce::jmax (0, getWidth() - width - 3), 3, juce::jmin (width, getWidth()), 14 };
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
    if (getBounds() == MapGeometry::rectangleForRanges (cs, getLowKey(), getHighKey(), getLowVelocity(), getVelocitySpan()))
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
            editParameters ([this] (ZoneParameters& p) {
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

    if (sound != nullptr)
        paintCrossfades (g, sound->getParameters());

    // Of a stack only the zone on top is named: the names below would show
    // through its fill on top of each other.
    const auto badge = getStackBadgeText();
    if (badge.isEmpty() || isTopOfStack())
    {
        g.setColour (juce::Colours::white);
        g.setFont (labelFont);
        // The name is the sample's full path; the file name is what tells zones apart.
        const int nameWidth = badge.isEmpty() ? getWidth() : getStackBadgeArea().getX() - 2;
        g.drawText (getName().fromLastOccurrenceOf ("/", false, false), 2, 2, nameWidth, 25, juce::Justification::topLeft, true);
    }

    paintStackBadge (g, badge);
}

bool SampleZone::isTopOfStack() const
{
    if (map == nullptr)
        return true;
    for (auto* other : map->getRoundRobinStack (*this))
        if (map->getIndexOfChildComponent (other) > map->getIndexOfChildComponent (this))
            return false;
    return true;
}

void SampleZone::paintCrossfades (juce::Graphics& g, const ZoneParameters& p)
{
    if (map == nullptr || ! MapGeometry::isUsable (map->getCoordinateSystem()))
        return;
    const auto& cs = map->getCoordinateSystem();

    // A ramp is shaded dark where the zone is silent and clear where it plays in
    // full. Key k spans the values k..k+1 and velocity v spans v-1..v: a ramp
    // runs from the middle of its first key (row) to the middle of its last.
    auto shade = [&] (bool keys, int lo, int hi, bool fadeIn) {
        if (hi <= lo)
            return;
        double x0 = keys ? lo + 0.5 : 0.0, y0 = keys ? 0.0 : lo - 0.5;
        double x1 = keys ? hi + 0.5 : 0.0, y1 = keys ? 0.0 : hi - 0.5;
        cs.valueToPixel (x0, y0);
        cs.valueToPixel (x1, y1);
        const juce::Point<float> silent ((float) (fadeIn ? x0 : x1) - (float) getX(), (float) (fadeIn ? y0 : y1) - (float) getY());
        const juce::Point<float> full ((float) (fadeIn ? x1 : x0) - (float) getX(), (float) (fadeIn ? y1 : y0) - (float) getY());
        auto ramp = keys ? juce::Rectangle<float>::leftTopRightBottom ((float) juce::jmin (x0, x1) - (float) getX(), 0.0f,
                                                                       (float) juce::jmax (x0, x1) - (float) getX(), (float) getHeight())
                         : juce::Rectangle<float>::leftTopRightBottom (0.0f, (float) juce::jmin (y0, y1) - (float) getY(),
                                                                       (float) getWidth(), (float) juce::jmax (y0, y1) - (float) getY());
        // Past the silent end the zone plays nothing at all.
        auto silentPart = keys ? (fadeIn ? getLocalBounds().toFloat().withRight (ramp.getX())
                                         : getLocalBounds().toFloat().withLeft (ramp.getRight()))
                               : (fadeIn ? getLocalBounds().toFloat().withTop (ramp.getBottom())
                                         : getLocalBounds().toFloat().withBottom (ramp.getY()));
        const auto dark = juce::Colours::black.withAlpha (0.6f);
        g.setColour (dark);
        g.fillRect (silentPart.getIntersection (getLocalBounds().toFloat()));
        g.setGradientFill (juce::ColourGradient (dark, silent, dark.withAlpha (0.0f), full, false));
        g.fillRect (ramp.getIntersection (getLocalBounds().toFloat()));
        // The fade itself as a line across the ramp, from silence at one side to
        // full level at the other: the shade alone hardly shows on the dark map.
        const auto line = keys ? juce::Line<float> (silent.x, (float) getHeight(), full.x, 0.0f)
                               : juce::Line<float> (0.0f, silent.y, (float) getWidth(), full.y);
        g.setColour (juce::Colours::white.withAlpha (0.8f));
        g.drawLine (line, 1.5f);
    };
    shade (true, p.xfinLoKey, p.xfinHiKey, true);
    shade (true, p.xfoutLoKey, p.xfoutHiKey, false);
    shade (false, p.xfinLoVel, p.xfinHiVel, true);
    shade (false, p.xfoutLoVel, p.xfoutHiVel, false);
}

juce::String SampleZone::getStackBadgeText() const
{
    if (map == nullptr)
        return {};
    const auto stack = map->getRoundRobinStack (*this);
    if (stack.size() < 2)
        return {};
    const auto count = juce::String (stack.size());
    return getStackBadgeArea().getWidth() >= 40 ? "RR " + juce::String (stack.indexOf (const_cast<SampleZone*> (this)) + 1) + "/" + count
                                                : count;
}

void SampleZone::paintStackBadge (juce::Graphics& g, const juce::String& text)
{
    if (text.isEmpty())
        return;

    const auto area = getStackBadgeArea().toFloat();
    g.setColour (juce::Colour (0xff202830));
    g.fillRoundedRectangle (area, 3.0f);
    g.setColour (juce::Colour (stackBadgeColour));
    g.drawRoundedRectangle (area.reduced (0.5f), 3.0f, 1.0f);
    g.setFont (juce::Font (11.0f, juce::Font::bold));
    g.drawText (text, area, juce::Justification::centred, false);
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
                           || getHeight() < frame.getBorderThickness().getLeft())
        ? 1
        : 2;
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
