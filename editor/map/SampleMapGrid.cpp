#include "SampleMapGrid.h"
#include "MapGeometry.h"
#include "DragDescription.h"
#include "DropZoneUndoableAction.h"
#include "PasteZoneUndoableAction.h"
#include "DeleteZoneUndoableAction.h"
#include "MultipleZoneUndoableAction.h"
#include "AutoMapUndoableAction.h"
#include "../model/SampleFileFacts.h"

SampleMapGrid::SampleMapGrid (SamplerEngine& e, juce::MidiKeyboardState& state, InstrumentTreeModel* t,
                              juce::Viewport* v, juce::Path* shape)
    : MapGrid (state), engine (e), tree (t), view (v), markerShape (shape), document (this)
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

    referenceRange = std::make_unique<AZone> (0, 127, 1, 127);
    trackingRange = std::make_unique<AZone> (0, 127, 1, 127);
    trackingRange->addChangeListener (this);

    lasso.setColour (juce::LassoComponent<SampleZone*>::lassoFillColourId, juce::Colour (0xffffffff).withAlpha (0.05f));
    lasso.setColour (juce::LassoComponent<SampleZone*>::lassoOutlineColourId, juce::Colour (0xffff0000).withAlpha (0.5f));

    formats.registerBasicFormats();
    addChangeListener (this);
    for (auto& v : noteVelocities)
        v = 0.0f;
    setWantsKeyboardFocus (true);
}

SampleMapGrid::~SampleMapGrid()
{
    // A load in slices must not add zones to a map on its way out.
    document.cancelLoading();
    // No action may outlive the zones it points at.
    undoManager.clearUndoHistory();
    noteMarkRepainter.cancelPendingUpdate();
    trackingRange->removeChangeListener (this);
    removeChangeListener (this);
    markerShape = nullptr; // the marker may already be gone
    view = nullptr;
    deselectAll();

    for (auto* p : previews)
        takeZone (p);
    previews.clear();

    // Here, not in the base: taking the zones off needs this class's zoneRemoved.
    {
        const SoundBatch batch (*this);
        removeAllZones();
    }
    removeChildComponent (&lasso);
}

SampleZone* SampleMapGrid::findZone (const juce::String& idText) const
{
    return lookup.contains (idText) ? lookup[idText] : nullptr;
}

std::unique_ptr<juce::XmlElement> SampleMapGrid::createRegionCopy (int index)
{
    auto* zone = getZone (index);
    if (zone == nullptr)
        return {};
    auto* region = zone->refreshRegion();
    if (region == nullptr)
        return {};
    auto copy = std::make_unique<juce::XmlElement> (*region);
    if (zone->getGroupId().isNotEmpty())
        copy->setAttribute ("GROUP_ID", zone->getGroupId());
    return copy;
}

const ZoneParameters* SampleMapGrid::addRegion (const juce::XmlElement& region)
{
    // The document has brought the region's values into range already; reading
    // them through the parameter record gives the root key the sound plays with
    // (the middle of the key range when the region names none).
    ZoneParameters ranges;
    ranges.readFrom (region);
    auto zone = std::make_unique<SampleZone> (this, region.getStringAttribute ("sample"), ranges.rootKey.get(),
                                              ranges.lowKey.get(), ranges.highKey.get(),
                                              ranges.lowVelocity.get(), ranges.highVelocity.get(), &region);
    zone->setGroup (region.getStringAttribute ("GROUP_ID"));
    auto* z = addZone (std::move (zone));
    updateZoneBounds (z);
    auto* sound = z != nullptr ? z->getSound() : nullptr;
    return sound != nullptr ? &sound->getParameters() : nullptr;
}

void SampleMapGrid::regionsLoaded()
{
    deselectAll();
    finishUnreadableReport();
}

void SampleMapGrid::beginUnreadableReport()
{
    unreadable.clear();
    collectingUnreadable = true;
}

juce::String SampleMapGrid::finishUnreadableReport()
{
    collectingUnreadable = false;
    lastUnreadableReport = unreadable.createReport();
    unreadable.clear();

    // Shown only in the editor itself: the command line prints the report, tests read it.
    if (lastUnreadableReport.isNotEmpty() && juce::JUCEApplicationBase::getInstance() != nullptr)
        juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, UnreadableSamples::title,
                                                lastUnreadableReport);
    return lastUnreadableReport;
}

//==============================================================================
void SampleMapGrid::zoneCountChanged (int count)
{
    // The hint of the empty map comes and goes with the first zone.
    if (count <= 1)
        repaint();
}

void SampleMapGrid::zoneAdded (int, SampleZone* zone)
{
    zone->addMouseListener (this, false);
    zone->getFrame().addMouseListener (this, false);
    borderComponents.add (&zone->getFrame());

    auto* sound = zone->createSound();
    if (sound == nullptr || sound->getLength() < 1)
    {
        // The zone stays on the map, silent, and the tree does not list it.
        zone->releaseSound();
        if (collectingUnreadable && ! addingPreviews)
            unreadable.add (zone->getName());
        return;
    }

    lookup.set (zone->getIdText(), zone);
    soundsChanged();
    if (tree != nullptr)
        tree->zoneAdded (zone);
}

void SampleMapGrid::zoneRemoved (SampleZone* zone)
{
    // A zone off the map is never part of the selection.
    deselect (zone);
    if (primaryZone == zone)
        primaryZone = nullptr;

    zone->removeMouseListener (this);
    zone->getFrame().removeMouseListener (this);
    for (int i = borderComponents.size(); --i >= 0;) // a cleared map removes from the end
        if (borderComponents.getUnchecked (i) == &zone->getFrame())
        {
            borderComponents.remove (i);
            break;
        }

    if (zone->getSound() != nullptr)
    {
        if (tree != nullptr)
            tree->zoneRemoved (zone);
        lookup.remove (zone->getIdText());
    }
}

void SampleMapGrid::changeSample (SampleZone& zone, const juce::String& samplePath)
{
    if (! isOnMap (&zone))
    {
        // A parked zone builds its sound when it comes back.
        zone.setSample (samplePath);
        return;
    }

    const SoundBatch batch (*this);
    const bool wasListed = zone.getSound() != nullptr;
    zone.setSample (samplePath);
    auto* sound = zone.createSound();
    const bool listed = sound != nullptr && sound->getLength() > 0;
    if (! listed)
    {
        zone.releaseSound();
        if (collectingUnreadable)
            unreadable.add (zone.getName());
    }

    // Only zones that sound are in the lookup and the tree (as in zoneAdded).
    if (wasListed && ! listed)
    {
        if (tree != nullptr)
            tree->zoneRemoved (&zone);
        lookup.remove (zone.getIdText());
    }
    else if (listed && ! wasListed)
    {
        lookup.set (zone.getIdText(), &zone);
        if (tree != nullptr)
        {
            tree->zoneAdded (&zone);
            if (isSelected (&zone))
                tree->selectItemOfZone (&zone);
        }
    }
    else if (listed && tree != nullptr)
    {
        tree->zoneSampleChanged (&zone);
    }
    soundsChanged();
    document.changed();
}

void SampleMapGrid::changeGroup (SampleZone& zone, const juce::String& groupId)
{
    if (zone.getGroupId() == groupId)
        return;
    if (tree == nullptr || ! tree->fileZone (zone, groupId))
        zone.setGroup (groupId);
}

void SampleMapGrid::soundsChanged()
{
    if (soundBatchDepth > 0)
        soundsPending = true;
    else
        publishSounds();
}

void SampleMapGrid::endSoundBatch()
{
    if (--soundBatchDepth == 0 && soundsPending)
        publishSounds();
}

void SampleMapGrid::publishSounds()
{
    soundsPending = false;
    std::vector<StreamingSamplerSound::Ptr> sounds;
    sounds.reserve ((size_t) getNumZones());
    for (auto* zone : getZones())
        if (auto* sound = zone->getSound())
            sounds.emplace_back (sound);
    engine.setSounds (std::move (sounds));
}

void SampleMapGrid::updateZoneBounds (SampleZone* zone)
{
    if (zone == nullptr || ! isOnMap (zone))
        return;
    placeZone (*zone);
}

void SampleMapGrid::placeZone (SampleZone& zone)
{
    zone.setBounds (MapGeometry::rectangleForRanges (coordinateSystem, zone.getLowKey(), zone.getHighKey(),
                                                     zone.getLowVelocity(), zone.getVelocitySpan()));
}

void SampleMapGrid::moveZonesTogether (const std::function<void()>& moves)
{
    // Each move of a component that is on screen asks the window system whether
    // the window is minimised: a round trip to the display server per zone, which
    // with hundreds of zones costs many times more than the moves themselves.
    // With the map hidden for the moment of the moves nobody asks, and one repaint
    // of the whole map follows. Keyboard focus inside the map comes back after.
    const SoundBatch batch (*this);
    if (! isVisible())
    {
        moves();
        return;
    }

    juce::Component::SafePointer<juce::Component> focused (juce::Component::getCurrentlyFocusedComponent());
    const bool focusInside = focused != nullptr && (focused == this || isParentOf (focused));

    setVisible (false);
    moves();
    setVisible (true);

    if (focusInside && focused != nullptr && ! focused->hasKeyboardFocus (false))
        focused->grabKeyboardFocus();
}

void SampleMapGrid::updateZoneBounds (int index)
{
    updateZoneBounds (getZone (index));
}

void SampleMapGrid::clearMap()
{
    const SoundBatch batch (*this);
    // No undo step may reach back into the previous document.
    undoManager.clearUndoHistory();
    deselectAll();
    removeAllZones();
    deleteParkedZones();
}

//==============================================================================
void SampleMapGrid::copy()
{
    clipboard.clear();
    for (auto* z : getItemArray())
        if (z != nullptr)
            clipboard.add (z);
}

void SampleMapGrid::paste()
{
    if (clipboard.isEmpty())
        return;
    undoManager.beginNewTransaction();
    undoManager.perform (new PasteZoneUndoableAction (*this, clipboard), PasteZoneUndoableAction::description);
}

void SampleMapGrid::deleteSelected()
{
    if (getNumSelected() == 0)
        return;
    undoManager.beginNewTransaction();
    undoManager.perform (new DeleteZoneUndoableAction (*this, getItemArray()), DeleteZoneUndoableAction::description);
}

void SampleMapGrid::selectAllZones()
{
    for (auto* z : getZones())
        if (z->isVisible() && ! isSelected (z))
            addToSelection (z);
}

int SampleMapGrid::autoMap (const juce::Array<SampleZone*>& zonesToPlace)
{
    std::vector<AutoMapper::SampleFacts> facts;
    for (auto* z : zonesToPlace)
        facts.push_back (AutoMapper::readFacts (z->getSampleFile(), formats, middleCOctave));
    const auto setAside = AutoMapper::setAsideUniformChunks (facts);
    const auto placements = AutoMapper::place (facts);
    lastAutoMap = AutoMapper::summarise (facts, placements);
    lastAutoMap.setAsideUnityNote = setAside;

    juce::Array<SampleZone*> placed;
    std::vector<AutoMapper::Placement> where;
    for (size_t i = 0; i < placements.size(); ++i)
    {
        if (placements[i])
        {
            placed.add (zonesToPlace[(int) i]);
            where.push_back (*placements[i]);
        }
    }
    if (placed.isEmpty())
        return 0;

    undoManager.beginNewTransaction();
    undoManager.perform (new AutoMapUndoableAction (*this, placed, where), AutoMapUndoableAction::description);
    return placed.size();
}

//==============================================================================
void SampleMapGrid::resized()
{
    coordinateSystem.setBounds (0, 0, getWidth(), getHeight());
    moveZonesTogether ([this] {
        for (auto* z : getZones())
            placeZone (*z);
    });
}

void SampleMapGrid::paintEmptyHint (juce::Graphics& g)
{
    // In the middle of what the view shows, not of the whole (scrolled) map.
    auto area = getLocalBounds();
    if (view != nullptr && view->getViewedComponent() != nullptr)
        area = area.getIntersection (getLocalArea (view->getViewedComponent(), view->getViewArea()));
    g.setColour (juce::Colour (emptyHintColour));
    g.setFont (juce::Font (15.0f));
    g.drawFittedText (emptyHint, area.reduced (20).withSizeKeepingCentre (area.getWidth() - 40, 40),
                      juce::Justification::centred, 2);
}

void SampleMapGrid::paintOverChildren (juce::Graphics& g)
{
    if (getNumZones() == 0)
        paintEmptyHint (g);

    const float keyWidth = (float) coordinateSystem.getXScale();

    g.setColour (juce::Colour (0xffff0000));
    for (int note = 0; note < 128; ++note)
    {
        const int mark = getNoteMark (note);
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

//==============================================================================
juce::Array<SampleZone*> SampleMapGrid::getRoundRobinStack (const SampleZone& zone) const
{
    juce::Array<SampleZone*> stack;
    if (! zone.takesTurns())
        return stack;
    for (auto* z : getZones())
        if (z->getLowKey() == zone.getLowKey() && z->getHighKey() == zone.getHighKey()
            && z->getLowVelocity() == zone.getLowVelocity() && z->getHighVelocity() == zone.getHighVelocity()
            && z->isVisible() && z->takesTurns())
            stack.add (z);
    if (stack.size() < 2)
        return {};

    // Map order among zones that play at the same turn, so that steps are stable.
    std::stable_sort (stack.begin(), stack.end(), [] (const SampleZone* a, const SampleZone* b) {
        return a->getTurn() < b->getTurn();
    });
    return stack;
}

bool SampleMapGrid::stepRoundRobin (int direction)
{
    if (getNumSelected() != 1)
        return false;
    const auto stack = getRoundRobinStack (*getSelectedItem (0));
    if (stack.isEmpty())
        return false;
    const int n = stack.size();
    const int next = ((stack.indexOf (getSelectedItem (0)) + direction) % n + n) % n;
    selectOnly (stack[next]);
    return true;
}

bool SampleMapGrid::keyPressed (const juce::KeyPress& key)
{
    if (key.getKeyCode() == juce::KeyPress::tabKey)
        return stepRoundRobin (key.getModifiers().isShiftDown() ? -1 : 1);
    return false;
}

//==============================================================================
void SampleMapGrid::itemSelected (SampleZone* zone)
{
    zone->setToggleState (true, juce::dontSendNotification);
    zone->toFront (true);
    repaint();
    updateRootKeyMarker (zone);
    updateMultiZoneMode();
    if (tree != nullptr)
        tree->selectItemOfZone (zone);
}

void SampleMapGrid::itemDeselected (SampleZone* zone)
{
    zone->setToggleState (false, juce::dontSendNotification);
    repaint();
    updateRootKeyMarker (zone);
    // The one zone left selected shows its root key again.
    if (getNumSelected() == 1)
        updateRootKeyMarker (getSelectedItem (0));
    updateMultiZoneMode();
    if (tree != nullptr && zone->isVisible())
        tree->deselectItemOfZone (zone);
}

void SampleMapGrid::updateMultiZoneMode()
{
    // The mode follows the selection at once, not only when the change message
    // arrives: a press that turns one selected zone into two must already record
    // the gesture as a move of several zones.
    multiZoneMode = getNumSelected() > 1;
    for (auto* z : getItemArray())
        z->setSelfRecording (! multiZoneMode);
}

void SampleMapGrid::updateRootKeyMarker (SampleZone* zone)
{
    if (markerShape == nullptr)
        return;

    markerShape->clear();
    if (zone != nullptr && isSelected (zone) && getNumSelected() <= 1)
    {
        const float p = (float) coordinateSystem.getXScale();
        const int r = zone->getRootKey();
        const float h = getParentComponent() != nullptr ? (float) (getParentComponent()->getHeight() - getHeight()) : 0.0f;
        float x = (float) r * p + 1.0f, w = p, height = h;
        switch (r % 12)
        {
            case 1:
            case 3:
            case 6:
            case 8:
                w = 1.2f * p;
                height = 0.7f * h;
                x -= 0.1f * p;
                break;
            case 10:
                w = 1.2f * p;
                height = 0.7f * h;
                x -= 0.2f * p;
                break;
            default: break;
        }
        markerShape->addRectangle (x, 0.0f, w, height);
    }

    if (auto* parent = getParentComponent())
        parent->repaint();
}

void SampleMapGrid::zoneChanged (juce::ChangeBroadcaster* source)
{
    if (source != &trackingRange->getChangeBroadcaster())
        updateMultiZoneMode();

    if (getNumSelected() > 1 && source == &trackingRange->getChangeBroadcaster())
        applyTrackingRange();
}

void SampleMapGrid::applyTrackingRange()
{
    // Only what changed since the last call is applied: the reference range takes
    // the deltas as they are used.
    const int dLo = trackingRange->getLowKey() - referenceRange->getLowKey();
    const int dHi = trackingRange->getHighKey() - referenceRange->getHighKey();
    const int dLoVel = trackingRange->getLowVelocity() - referenceRange->getLowVelocity();
    const int dHiVel = trackingRange->getHighVelocity() - referenceRange->getHighVelocity();
    if (dLo == 0 && dHi == 0 && dLoVel == 0 && dHiVel == 0)
        return;

    referenceRange->setRanges (referenceRange->getLowKey() + dLo, referenceRange->getHighKey() + dHi,
                               referenceRange->getLowVelocity() + dLoVel, referenceRange->getHighVelocity() + dHiVel);

    moveZonesTogether ([&] {
        for (auto* z : getItemArray())
        {
            if (z == primaryZone.getComponent())
                continue;

            const int lo = z->getLowKey() + dLo, hi = z->getHighKey() + dHi;
            const int loVel = z->getLowVelocity() + dLoVel, hiVel = z->getHighVelocity() + dHiVel;
            const bool keepsOrder = lo <= z->getHighKey() && hi >= z->getLowKey()
                && loVel < z->getHighVelocity() && hiVel > z->getLowVelocity()
                && lo <= hi && loVel < hiVel;
            if (keepsOrder)
            {
                z->setRanges (lo, hi, loVel, hiVel);
                placeZone (*z);
            }
        }
    });
}

//==============================================================================
SampleZone* SampleMapGrid::zoneOfFrame (juce::Component* c) const
{
    for (auto* z : getZones())
        if (&z->getFrame() == c)
            return z;
    return nullptr;
}

void SampleMapGrid::mouseDown (const juce::MouseEvent& e)
{
    if (e.eventComponent == this)
    {
        addChildComponent (lasso);
        lasso.toFront (false);
        if (e.mods.isShiftDown() || e.mods.isCommandDown() || e.mods.isAltDown())
            deselectAll();
        lasso.beginLasso (e, this);
        return;
    }

    if (auto* zone = dynamic_cast<SampleZone*> (e.eventComponent))
        zoneBodyDown (zone, e);
    else if (borderComponents.contains (e.eventComponent))
        frameDown (e.eventComponent, e);
}

void SampleMapGrid::mouseDrag (const juce::MouseEvent& e)
{
    if (e.eventComponent == this)
    {
        if (lasso.getParentComponent() == this)
        {
            lasso.toFront (false);
            lasso.dragLasso (e);
        }
        autoScrollAndResnap (e);
        return;
    }

    if (auto* zone = dynamic_cast<SampleZone*> (e.eventComponent))
        zoneBodyDrag (zone, e);
    else if (borderComponents.contains (e.eventComponent))
        frameDrag (e.eventComponent, e);
}

void SampleMapGrid::mouseUp (const juce::MouseEvent& e)
{
    if (e.eventComponent == this)
    {
        lasso.endLasso();
        removeChildComponent (&lasso);
        return;
    }

    if (auto* zone = dynamic_cast<SampleZone*> (e.eventComponent))
        zoneBodyUp (zone, e);
    else if (borderComponents.contains (e.eventComponent))
        frameUp (e.eventComponent, e);
}

std::optional<std::pair<int, int>> SampleMapGrid::keyAndVelocityAt (juce::Point<int> p) const
{
    if (! getLocalBounds().contains (p) || ! MapGeometry::isUsable (coordinateSystem))
        return {};
    double x = p.x, y = p.y;
    coordinateSystem.pixelToValue (x, y);
    // Key k spans x from k to k + 1, velocity v spans y from v - 1 to v.
    return std::make_pair (juce::jlimit (0, 127, (int) std::floor (x)), juce::jlimit (1, 127, (int) std::floor (y) + 1));
}

void SampleMapGrid::mouseMove (const juce::MouseEvent& e)
{
    if (onPointerMoved == nullptr)
        return;
    if (const auto kv = keyAndVelocityAt (e.getEventRelativeTo (this).getPosition()))
        onPointerMoved (kv->first, kv->second);
    else
        onPointerMoved (-1, -1);
}

void SampleMapGrid::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    const float delta = std::abs (wheel.deltaY) >= std::abs (wheel.deltaX) ? wheel.deltaY : wheel.deltaX;
    if (e.mods.isCommandDown() && onZoomWheel != nullptr && delta != 0.0f)
        onZoomWheel (delta, e.mods.isShiftDown());
    else
        Component::mouseWheelMove (e, wheel);
}

void SampleMapGrid::mouseExit (const juce::MouseEvent& e)
{
    // A zone's exit is often the map's own entry: only leaving the map clears.
    if (onPointerMoved != nullptr && ! getLocalBounds().contains (e.getEventRelativeTo (this).getPosition()))
        onPointerMoved (-1, -1);
}

void SampleMapGrid::recordBounds (juce::Array<juce::Rectangle<int>>& list)
{
    list.clear();
    for (auto* z : getItemArray())
        list.add (z->getBounds());
}

void SampleMapGrid::recordMultiZoneStep()
{
    if (! multiZoneMode || getNumSelected() == 0)
        return;

    recordBounds (afterList);

    auto box = [] (const juce::Array<juce::Rectangle<int>>& list) {
        juce::Rectangle<int> b;
        for (auto& r : list)
            b = b.isEmpty() ? r : b.getUnion (r);
        return b;
    };

    if (box (beforeList) != box (afterList))
    {
        undoManager.beginNewTransaction();
        undoManager.perform (new MultipleZoneUndoableAction (*this, afterList, beforeList, getItemArray()),
                             MultipleZoneUndoableAction::description);
    }
}

void SampleMapGrid::zoneBodyDown (SampleZone* zone, const juce::MouseEvent& e)
{
    if (! zone->isVisible())
        return;

    draggedSeveral = false;
    pressedStackBadge = ! e.mods.isAnyModifierKeyDown()
        && zone->getStackBadgeArea().contains (e.getEventRelativeTo (zone).getPosition())
        && getRoundRobinStack (*zone).size() > 1;
    if (pressedStackBadge)
    {
        selectOnly (zone);
        stepRoundRobin (1);
        return;
    }

    if (e.mods.isCommandDown() && isSelected (zone))
    {
        deselect (zone);
    }
    else
    {
        clickedOnSelected = addToSelectionOnMouseDown (zone, e.mods);
        zone->mouseDown (e);
        primaryZone = zone;
    }

    // The rectangles before the gesture are taken at every press, after the press
    // has changed the selection, so an undo never restores older ones.
    recordBounds (beforeList);

    for (auto* other : getItemArray())
        if (other != zone)
            other->mouseDown (e.getEventRelativeTo (other));
}

void SampleMapGrid::zoneBodyDrag (SampleZone* zone, const juce::MouseEvent& e)
{
    if (pressedStackBadge)
        return;
    if (getNumSelected() > 1)
    {
        draggedSeveral = true;
        moveZonesTogether ([&] {
            for (auto* other : getItemArray())
                if (other != zone)
                    other->mouseDrag (e.getEventRelativeTo (other));
            autoScrollAndResnap (e);
        });
        return;
    }

    updateRootKeyMarker (zone);
    autoScrollAndResnap (e);
}

void SampleMapGrid::zoneBodyUp (SampleZone* zone, const juce::MouseEvent& e)
{
    if (std::exchange (pressedStackBadge, false))
        return;
    recordMultiZoneStep();

    if (clickedOnSelected && ! draggedSeveral)
        addToSelectionOnMouseUp (zone, e.mods, false, true);
    clickedOnSelected = false;

    for (auto* other : juce::Array<SampleZone*> (getItemArray()))
        if (other != zone && isSelected (other))
            other->mouseUp (e.getEventRelativeTo (other));
}

void SampleMapGrid::frameDown (juce::Component* frame, const juce::MouseEvent& e)
{
    auto* zone = zoneOfFrame (frame);
    if (zone == nullptr || ! zone->isVisible())
        return;

    draggedSeveral = false;

    if (e.mods.isCommandDown() && isSelected (zone))
    {
        deselect (zone);
    }
    else
    {
        clickedOnSelected = addToSelectionOnMouseDown (zone, e.mods);
        primaryZone = zone;
    }

    recordBounds (beforeList);

    for (auto* other : getItemArray())
        if (&other->getFrame() != frame)
            other->mouseDown (e.getEventRelativeTo (frame));

    if (isSelected (zone))
    {
        referenceRange->setRanges (zone->getLowKey(), zone->getHighKey(),
                                   zone->getLowVelocity(), zone->getHighVelocity());
        // A change of the tracking range still pending from the last gesture must
        // not be applied against this gesture's reference.
        trackingRange->setRanges (zone->getLowKey(), zone->getHighKey(),
                                  zone->getLowVelocity(), zone->getHighVelocity());
    }
}

void SampleMapGrid::frameDrag (juce::Component* frame, const juce::MouseEvent&)
{
    auto* zone = zoneOfFrame (frame);
    if (zone != nullptr && isSelected (zone))
        trackingRange->setRanges (zone->getLowKey(), zone->getHighKey(),
                                  zone->getLowVelocity(), zone->getHighVelocity());
    repaint();
}

void SampleMapGrid::frameUp (juce::Component* frame, const juce::MouseEvent& e)
{
    // Resizes of the other zones arrive with the tracking range's change message;
    // take them in before the gesture's rectangles are recorded.
    if (getNumSelected() > 1)
        applyTrackingRange();

    recordMultiZoneStep();

    for (auto* other : juce::Array<SampleZone*> (getItemArray()))
    {
        undoManager.beginNewTransaction();
        if (&other->getFrame() != frame && isSelected (other))
            other->mouseUp (e.getEventRelativeTo (frame));
    }
}

void SampleMapGrid::autoScrollAndResnap (const juce::MouseEvent& e)
{
    if (view != nullptr && view->getViewedComponent() != nullptr)
    {
        const int x = e.getEventRelativeTo (this).x + getX();
        const auto visible = view->getViewArea();
        const int maxX = juce::jmax (0, view->getViewedComponent()->getWidth() - visible.getWidth());
        if (x < visible.getX())
            view->setViewPosition (juce::jmax (0, x), 0);
        else if (x > visible.getRight())
            view->setViewPosition (juce::jmin (maxX, visible.getX() + (x - visible.getRight())), 0);
    }

    // Selected zones are always on the map.
    for (auto* z : getItemArray())
        placeZone (*z);
}

//==============================================================================
void SampleMapGrid::findLassoItemsInArea (juce::Array<SampleZone*>& results, const juce::Rectangle<int>& area)
{
    for (auto* z : getZones())
    {
        const auto b = z->getBounds();
        const bool inLasso = z->isVisible() && ! b.isEmpty() && b.intersects (area);
        if (inLasso)
        {
            results.addIfNotAlreadyThere (z);
            addToSelection (z);
        }
        else
        {
            results.removeFirstMatchingValue (z);
            deselect (z);
        }
    }
}

//==============================================================================
juce::StringArray SampleMapGrid::splitDragDescription (const juce::String& description)
{
    return DragDescription::split (description);
}

bool SampleMapGrid::isSampleFile (const juce::String& path)
{
    return juce::File::createFileWithoutCheckingPath (path).hasFileExtension ("wav;wave;aif;aiff;aifc;flac");
}

void SampleMapGrid::takeLoopFromSample (SampleZone& zone)
{
    zone.createRegion();
    auto* region = zone.getRegion();
    if (region == nullptr || region->getIntAttribute ("loop_end", 0) > region->getIntAttribute ("loop_start", 0))
        return;
    // The chunk names the loop's last frame; a zone's loop_end is the frame after it.
    const auto facts = SampleFileFacts::read (zone.getSampleFile());
    if (facts.hasLoop())
    {
        region->setAttribute ("loop_start", juce::String (facts.loopStart));
        region->setAttribute ("loop_end", juce::String (facts.loopEnd));
    }
}

int SampleMapGrid::keyAt (int x) const
{
    double vx = x, vy = 0.0;
    coordinateSystem.pixelToValue (vx, vy);
    return MapGeometry::roundHalfEven (vx);
}

void SampleMapGrid::beginPreview (const juce::StringArray& paths, int x)
{
    endPreview();
    const juce::ScopedValueSetter<bool> previewing (addingPreviews, true);
    const int k = keyAt (x);
    for (int i = 0; i < paths.size(); ++i)
    {
        auto* z = addZone (std::make_unique<SampleZone> (this, paths[i], k + 3 * i, k + 3 * i + 2, 1, 127));
        previews.add (z);
        updateZoneBounds (z);
    }
}

void SampleMapGrid::movePreview (int x)
{
    const int k = keyAt (x);
    for (int i = 0; i < previews.size(); ++i)
    {
        auto* z = previews.getUnchecked (i);
        z->setRanges (k + 3 * i, k + 3 * i + 2, z->getLowVelocity(), z->getHighVelocity());
        z->setRootKey (k + 3 * i + 1);
        updateZoneBounds (z);
    }
}

void SampleMapGrid::endPreview()
{
    for (auto* z : previews)
        takeZone (z);
    previews.clear();
}

void SampleMapGrid::dropPreview()
{
    std::vector<std::unique_ptr<SampleZone>> dropped;
    for (auto* p : previews)
    {
        auto zone = std::make_unique<SampleZone> (this, p->getName(), p->getRootKey(), p->getLowKey(), p->getHighKey(),
                                                  p->getLowVelocity(), p->getHighVelocity());
        takeLoopFromSample (*zone);
        dropped.push_back (std::move (zone));
    }
    endPreview();

    if (dropped.empty())
        return;

    beginUnreadableReport();
    undoManager.beginNewTransaction();
    undoManager.perform (new DropZoneUndoableAction (*this, std::move (dropped)), DropZoneUndoableAction::description);
    finishUnreadableReport();
    if (isShowing())
        grabKeyboardFocus();
}

bool SampleMapGrid::isInterestedInDragSource (const SourceDetails& d)
{
    // Nothing changes the document while a load builds it.
    if (document.isLoading())
        return false;
    return d.description.toString() != "SampleTreeViewItem";
}

void SampleMapGrid::itemDragEnter (const SourceDetails& d)
{
    beginPreview (splitDragDescription (d.description.toString()), d.localPosition.x);
}

void SampleMapGrid::itemDragMove (const SourceDetails& d) { movePreview (d.localPosition.x); }
void SampleMapGrid::itemDragExit (const SourceDetails&) { endPreview(); }
void SampleMapGrid::itemDropped (const SourceDetails&) { dropPreview(); }

bool SampleMapGrid::isInterestedInFileDrag (const juce::StringArray& files)
{
    if (document.isLoading())
        return false;
    for (auto& f : files)
        if (isSampleFile (f))
            return true;
    return false;
}

void SampleMapGrid::fileDragEnter (const juce::StringArray& files, int x, int)
{
    juce::StringArray samples;
    for (auto& f : files)
        if (isSampleFile (f))
            samples.add (f);
    beginPreview (samples, x);
}

void SampleMapGrid::fileDragMove (const juce::StringArray&, int x, int) { movePreview (x); }
void SampleMapGrid::fileDragExit (const juce::StringArray&) { endPreview(); }

void SampleMapGrid::filesDropped (const juce::StringArray& files, int x, int y)
{
    // A drop can arrive without a preceding enter (some file managers); build the
    // previews from the drop itself then.
    if (previews.isEmpty())
        fileDragEnter (files, x, y);
    dropPreview();
}

//==============================================================================
void SampleMapGrid::handleNoteOn (juce::MidiKeyboardState*, int, int note, float velocity)
{
    if (! juce::isPositiveAndBelow (note, 128))
        return;

    // Any velocity marks the note, even 0 (which some keyboards send).
    noteVelocities[note] = juce::jmax (velocity, std::numeric_limits<float>::min());
    noteMarkRepainter.triggerAsyncUpdate();
}

int SampleMapGrid::getNoteMark (int note) const noexcept
{
    if (! juce::isPositiveAndBelow (note, 128))
        return 0;
    const float velocity = noteVelocities[note].load();
    if (! (velocity > 0.0f))
        return 0;
    float x = (float) note, y = velocity * 127.0f;
    coordinateSystem.valueToPixel (x, y);
    return juce::jmax (1, juce::roundToInt (y));
}

void SampleMapGrid::handleNoteOff (juce::MidiKeyboardState*, int, int note, float)
{
    DBG ("SampleMapGrid::handleNoteOff");
    if (! juce::isPositiveAndBelow (note, 128))
        return;

    noteVelocities[note] = 0.0f;
    noteMarkRepainter.triggerAsyncUpdate();
}

void SampleMapGrid::repaintChangedNoteMarks()
{
    // Called on the message thread: note on and off may come from the audio or
    // MIDI thread, which only store the mark and post this update.
    const int width = juce::roundToInt (coordinateSystem.getXScale());
    for (int note = 0; note < 128; ++note)
    {
        const int mark = getNoteMark (note);
        if (mark != paintedMarks[note])
        {
            float x = (float) note, y = 0.0f;
            coordinateSystem.valueToPixel (x, y);
            const int px = juce::roundToInt (x);
            if (paintedMarks[note] != 0) repaint (px, paintedMarks[note], width, 1);
            if (mark != 0) repaint (px, mark, width, 1);
            paintedMarks[note] = mark;
        }
    }
}
