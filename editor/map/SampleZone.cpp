#include "SampleZone.h"
#include "SampleMapGrid.h"
#include "MapGeometry.h"

SampleZone::SampleZone (SampleMapGrid* m, juce::ValueTree r)
    : Button (r.getProperty ("sample").toString()), map (m), record (std::move (r))
{
    setTriggeredOnMouseDown (true);
    setWantsKeyboardFocus (true);

    constrainer.setMinimumSize (9, 8);
    frame.setBorderThickness (juce::BorderSize<int> (5));
    addAndMakeVisible (frame);
    frame.addMouseListener (this, true);
    boundsAtMouseDown = getBounds();
}

SampleZone::~SampleZone()
{
    frame.removeMouseListener (this);
}

bool SampleZone::isInInstrument() const
{
    return map != nullptr && record.getParent() == map->getModel().getZonesTree();
}

juce::String SampleZone::getIdText() const
{
    return juce::String::toHexString ((juce::pointer_sized_int) InstrumentModel::identityOf (record));
}

juce::File SampleZone::getSampleFile() const
{
    const auto path = getSamplePath();
    return juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File();
}

void SampleZone::setRanges (int lowKey, int highKey, int lowVelocity, int highVelocity)
{
    // A zone moved takes its root key along; a zone resized keeps it.
    const auto now = getRanges();
    const bool moved = highKey - lowKey == now.highKey - now.lowKey;
    const InstrumentModel::Ranges next { moved ? lowKey + now.rootKey - now.lowKey : now.rootKey, lowKey, highKey, lowVelocity, highVelocity };
    if (next == now)
        return;
    if (isInInstrument())
        map->getModel().resizeZone (record, next);
    else
        InstrumentModel::writeRanges (record, next);
    recordChanged();
}

void SampleZone::setRootKey (int rootKey)
{
    auto next = getRanges();
    next.rootKey = rootKey;
    if (isInInstrument())
    {
        // The root marker's drag is no undo step.
        const InstrumentModel::Unrecorded unrecorded (map->getModel());
        map->getModel().resizeZone (record, next);
    }
    else
    {
        InstrumentModel::writeRanges (record, next);
    }
}

void SampleZone::setSample (const juce::String& path)
{
    if (isInInstrument())
        map->getModel().setSample ({ record }, path);
    else
        record.setProperty ("sample", path, nullptr);
}

void SampleZone::setGroup (const juce::String& id)
{
    if (isInInstrument())
        map->getModel().fileZones ({ record }, id);
    else if (id.isEmpty())
        record.removeProperty ("GROUP_ID", nullptr);
    else
        record.setProperty ("GROUP_ID", id, nullptr);
}

StreamingSamplerSound* SampleZone::getSound() const
{
    return map != nullptr ? map->getSounds().getSound (record) : nullptr;
}

void SampleZone::editParameters (const std::function<void (ZoneParameters&)>& edit)
{
    if (getSound() != nullptr && isInInstrument())
    {
        const InstrumentModel::Unrecorded unrecorded (map->getModel());
        map->getModel().editParameters ({ record }, edit);
    }
}

void SampleZone::recordChanged()
{
    setName (getSamplePath());
    if (map != nullptr)
        map->updateZoneBounds (this);
    repaint();
}

ZoneParameters SampleZone::currentParameters() const
{
    if (auto* sound = getSound())
        return sound->getParameters();
    ZoneParameters p;
    p.readFrom (*createRegion());
    return p;
}

bool SampleZone::takesTurns() const
{
    // Asked for every zone at every paint of the map: no copy of a sound's record.
    auto answer = [] (const ZoneParameters& p) { return p.seqLength.get() > 1 || p.loRand.get() > 0.0 || p.hiRand.get() < 1.0; };
    auto* sound = getSound();
    return sound != nullptr ? answer (sound->getParameters()) : answer (currentParameters());
}

std::pair<int, double> SampleZone::getTurn() const
{
    auto turn = [] (const ZoneParameters& p) { return std::make_pair (p.seqPosition.get(), p.loRand.get()); };
    auto* sound = getSound();
    return sound != nullptr ? turn (sound->getParameters()) : turn (currentParameters());
}

juce::Rectangle<int> SampleZone::getStackBadgeArea() const
{
    // Narrow zones (one key) keep just the count.
    const int width = getWidth() >= 60 ? 44 : 18;
    return { juce::jmax (0, getWidth() - width - 3), 3, juce::jmin (width, getWidth()), 14 };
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

    // The root key moves with the zone: its offset from the low key stays.
    auto r = MapGeometry::rangesForRectangle (cs, getBounds());
    setRanges (r.lowKey, r.highKey, r.lowVelocity, r.highVelocity);
}

void SampleZone::paintButton (juce::Graphics& g, bool, bool)
{
    auto* sound = getSound();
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
}

void SampleZone::mouseUp (const juce::MouseEvent& e)
{
    if (e.originalComponent == this && e.eventComponent == this)
        Button::mouseUp (e);
    updateCursor();
}

void SampleZone::moved()
{
    updateRangesFromBounds();
}
