#include "SampleMapGrid.h"
#include "MapGeometry.h"
#include "DragDescription.h"
#include "../model/SampleFileFacts.h"

SampleMapGrid::SampleMapGrid (InstrumentModel& m, ModelSounds& s, juce::MidiKeyboardState& state, InstrumentTreeModel* t,
                              juce::Viewport* v, juce::Path* shape)
    : MapGrid (state), model (m), sounds (s), tree (t), view (v), markerShape (shape), document (this)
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

    addChangeListener (this);
    model.addListener (this);
    model.getZonesTree().addListener (this);
    for (auto& v : noteVelocities)
        v = 0.0f;
    setWantsKeyboardFocus (true);
}

SampleMapGrid::~SampleMapGrid()
{
    // A load in slices must not add zones to a map on its way out.
    document.cancelLoading();
    model.getZonesTree().removeListener (this);
    model.removeListener (this);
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
    removeAllZones();
    removeChildComponent (&lasso);
}

SampleZone* SampleMapGrid::findZone (const juce::String& idText) const
{
    // Only zones that sound are looked up, as the tree lists only them.
    for (auto* zone : listedZones)
        if (zone->getIdText() == idText)
            return const_cast<SampleZone*> (zone);
    return nullptr;
}

SampleZone* SampleMapGrid::addZoneForSample (const juce::String& path, int lo, int hi, int loVel, int hiVel,
                                             const juce::String& groupId)
{
    const auto region = createDefaultRegion (path, lo, hi, loVel, hiVel, middleRootKey (AZone::clampKey (lo), AZone::clampKey (hi)));
    if (groupId.isNotEmpty())
        region->setAttribute ("GROUP_ID", groupId);
    // Outside the history, as a load adds its zones.
    const juce::XmlElement* one[] { region.get() };
    model.addLoadedRegions (one, 1);
    return viewOf (model.getZone (model.getNumZones() - 1));
}

SampleZone* SampleMapGrid::viewOf (const juce::ValueTree& record) const
{
    auto found = views.find (InstrumentModel::identityOf (record));
    return found != views.end() ? found->second : nullptr;
}

juce::Array<juce::ValueTree> SampleMapGrid::recordsOf (const juce::Array<SampleZone*>& zones) const
{
    juce::Array<juce::ValueTree> records;
    for (auto* z : zones)
        if (z != nullptr && z->isInInstrument())
            records.add (z->getRecord());
    return records;
}

std::unique_ptr<juce::XmlElement> SampleMapGrid::createRegionCopy (int index)
{
    if (! juce::isPositiveAndBelow (index, model.getNumZones()))
        return {};
    const auto zone = model.getZone (index);
    auto region = InstrumentModel::createRegion (zone);
    // What the zone plays is what is saved; a silent zone saves its ranges as
    // the record holds them, every other value as it was read.
    if (auto* sound = sounds.getSound (zone))
    {
        sound->getParameters().writeTo (*region);
    }
    else
    {
        const auto r = InstrumentModel::getRanges (zone);
        region->setAttribute ("lokey", r.lowKey);
        region->setAttribute ("hikey", r.highKey);
        region->setAttribute ("lovel", r.lowVelocity);
        region->setAttribute ("hivel", r.highVelocity);
        region->setAttribute ("pitch_keycenter", r.rootKey);
    }
    return region;
}

const ZoneParameters* SampleMapGrid::addRegion (const juce::XmlElement& region)
{
    // The document has brought the region's values into range already.
    const juce::XmlElement* one[] { &region };
    model.addLoadedRegions (one, 1);
    listNewZones();
    auto* sound = sounds.prepare (model.getZone (model.getNumZones() - 1));
    return sound != nullptr ? &sound->getParameters() : nullptr;
}

//==============================================================================
void SampleMapGrid::valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& record)
{
    if (parent != model.getZonesTree())
        return;
    auto* zone = addZone (std::make_unique<SampleZone> (this, record));
    views[InstrumentModel::identityOf (record)] = zone;
    newZones.add (zone);
    // Map order is model order: a zone brought back by an undo goes where it
    // was. Most come at the end (a load, a drop, a paste): no search for those.
    const int last = parent.getNumChildren() - 1;
    if (parent.getChild (last) != record)
    {
        const int index = parent.indexOf (record);
        if (index >= 0 && index < getNumZones() - 1)
            moveZoneTo (zone, index);
    }
    updateZoneBounds (zone);
}

void SampleMapGrid::valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& record, int)
{
    if (parent != model.getZonesTree())
        return;
    if (auto* zone = viewOf (record))
    {
        views.erase (InstrumentModel::identityOf (record));
        takeZone (zone);
    }
}

void SampleMapGrid::valueTreePropertyChanged (juce::ValueTree& record, const juce::Identifier& property)
{
    // An edit rewrites many properties of a zone at once: the zone shows them
    // when the operation is done.
    if (auto* zone = viewOf (record))
    {
        changedZones.addIfNotAlreadyThere (zone);
        if (property == juce::Identifier ("sample"))
            resampledZones.addIfNotAlreadyThere (zone);
        else if (property == juce::Identifier ("GROUP_ID"))
            regroupedZones.addIfNotAlreadyThere (zone);
    }
}

void SampleMapGrid::showChangedZones()
{
    const auto changed = std::exchange (changedZones, {});
    const auto resampled = std::exchange (resampledZones, {});
    const auto regrouped = std::exchange (regroupedZones, {});
    for (auto& zone : changed)
    {
        if (zone == nullptr)
            continue;
        zone->recordChanged();
        if (isSelected (zone))
            updateRootKeyMarker (zone);
        if (tree == nullptr)
            continue;
        // Only zones that sound are in the tree: a new sample may silence a zone or make it sound.
        const bool listed = sounds.prepare (zone->getRecord()) != nullptr;
        const bool wasListed = listedZones.count (zone) > 0;
        if (wasListed && ! listed)
        {
            listedZones.erase (zone);
            tree->zoneRemoved (zone);
        }
        else if (listed && ! wasListed)
        {
            listedZones.insert (zone);
            tree->zoneAdded (zone);
            if (isSelected (zone))
                tree->selectItemOfZone (zone);
        }
        else if (listed)
        {
            if (resampled.contains (zone))
                tree->zoneSampleChanged (zone);
            if (regrouped.contains (zone))
                tree->zoneGroupChanged (zone);
        }
    }
}

void SampleMapGrid::selectionChanged()
{
    // The map's own selection follows the instrument's (an undone delete
    // brings its zones back selected). A change the map made itself is
    // already the map's: comparing the two sets for each zone of a Select
    // All would take time growing with the cube of the zones.
    if (followingModelSelection)
        return;
    const juce::ScopedValueSetter<bool> following (followingModelSelection, true);
    std::unordered_set<SampleZone*> selected;
    juce::Array<SampleZone*> inOrder;
    for (auto& record : model.getSelection())
        if (auto* zone = viewOf (record))
            if (selected.insert (zone).second)
                inOrder.add (zone);
    for (auto* z : juce::Array<SampleZone*> (getItemArray()))
        if (selected.count (z) == 0)
            deselect (z);
    selectMany (inOrder);
}

void SampleMapGrid::selectMany (const juce::Array<SampleZone*>& zones)
{
    SampleZone* last = nullptr;
    {
        const juce::ScopedValueSetter<bool> many (selectingMany, true);
        // Each add finds out itself whether the zone is selected already.
        for (auto* z : zones)
        {
            const int before = getNumSelected();
            addToSelection (z);
            if (getNumSelected() != before)
                last = z;
        }
    }
    if (last != nullptr && last->isShowing())
        last->grabKeyboardFocus();
}

void SampleMapGrid::regionsLoaded()
{
    documentLoading = false;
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
}

void SampleMapGrid::listNewZones()
{
    // Once an operation is done every new zone has its sound, or is silent: a
    // zone whose sample cannot be read stays on the map, and the tree does not list it.
    for (auto& zone : newZones)
    {
        if (zone == nullptr)
            continue;
        if (sounds.prepare (zone->getRecord()) == nullptr)
        {
            if (collectingUnreadable)
                unreadable.add (zone->getName());
        }
        else if (tree != nullptr && listedZones.insert (zone.getComponent()).second)
        {
            tree->zoneAdded (zone);
            if (isSelected (zone))
                tree->selectItemOfZone (zone);
        }
    }
    newZones.clear();
}

void SampleMapGrid::zoneRemoved (SampleZone* zone)
{
    // A zone off the map is never part of the selection.
    {
        const juce::ScopedValueSetter<bool> following (followingModelSelection, true);
        deselect (zone);
    }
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

    newZones.removeAllInstancesOf (zone);
    if (listedZones.erase (zone) > 0 && tree != nullptr)
        tree->zoneRemoved (zone);
}

void SampleMapGrid::changeSample (SampleZone& zone, const juce::String& samplePath)
{
    // The tree follows when the operation is done (showChangedZones).
    zone.setSample (samplePath);
    if (collectingUnreadable && sounds.prepare (zone.getRecord()) == nullptr)
        unreadable.add (samplePath);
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

void SampleMapGrid::clearMap (const juce::Array<InstrumentFile::Group>& groups)
{
    // An empty instrument with no history: no undo step may reach back into
    // the previous document.
    const juce::ScopedValueSetter<bool> loading (documentLoading, true);
    model.beginLoad (groups, {});
    model.finishLoad();
    deselectAll();
    removeAllZones();
    views.clear();
}

//==============================================================================
void SampleMapGrid::copy()
{
    // The instrument's selection is the map's (itemSelected and itemDeselected keep them alike).
    model.copySelection();
}

void SampleMapGrid::paste()
{
    model.paste();
}

void SampleMapGrid::deleteSelected()
{
    if (getNumSelected() == 0)
        return;
    model.deleteZones (recordsOf (getItemArray()));
}

void SampleMapGrid::selectAllZones()
{
    juce::Array<SampleZone*> shown;
    for (auto* z : getZones())
        if (z->isVisible())
            shown.add (z);
    selectMany (shown);
}

int SampleMapGrid::autoMap (const juce::Array<SampleZone*>& zonesToPlace)
{
    lastAutoMap = model.autoMap (recordsOf (zonesToPlace), middleCOctave);
    return lastAutoMap.placed;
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
    if (! followingModelSelection && zone->isInInstrument())
    {
        const juce::ScopedValueSetter<bool> following (followingModelSelection, true);
        model.select (zone->getRecord());
    }
    zone->setToggleState (true, juce::dontSendNotification);
    zone->toFront (! selectingMany);
    repaint();
    updateRootKeyMarker (zone);
    updateMultiZoneMode();
    if (tree != nullptr)
        tree->selectItemOfZone (zone);
}

void SampleMapGrid::itemDeselected (SampleZone* zone)
{
    if (! followingModelSelection)
    {
        const juce::ScopedValueSetter<bool> following (followingModelSelection, true);
        model.deselect (zone->getRecord());
    }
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

void SampleMapGrid::beginPress()
{
    // Every change of ranges until the button comes up is one undo step.
    if (! std::exchange (pressing, true))
        model.beginGesture ("'move zone(s).'");
}

void SampleMapGrid::endPress()
{
    if (std::exchange (pressing, false))
        model.endGesture();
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

    beginPress();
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

    if (clickedOnSelected && ! draggedSeveral)
        addToSelectionOnMouseUp (zone, e.mods, false, true);
    clickedOnSelected = false;

    for (auto* other : juce::Array<SampleZone*> (getItemArray()))
        if (other != zone && isSelected (other))
            other->mouseUp (e.getEventRelativeTo (other));
    endPress();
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

    beginPress();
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

    for (auto* other : juce::Array<SampleZone*> (getItemArray()))
        if (&other->getFrame() != frame && isSelected (other))
            other->mouseUp (e.getEventRelativeTo (frame));
    endPress();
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

int SampleMapGrid::keyAt (int x) const
{
    double vx = x, vy = 0.0;
    coordinateSystem.pixelToValue (vx, vy);
    return MapGeometry::roundHalfEven (vx);
}

void SampleMapGrid::beginPreview (const juce::StringArray& paths, int x)
{
    endPreview();
    const int k = keyAt (x);
    for (int i = 0; i < paths.size(); ++i)
    {
        // A preview shows a record of its own: it is no zone of the instrument until dropped.
        auto record = juce::ValueTree::fromXml (*createDefaultRegion (paths[i], k + 3 * i, k + 3 * i + 2, 1, 127, k + 3 * i + 1));
        auto* z = addZone (std::make_unique<SampleZone> (this, record));
        previews.add (z);
        updateZoneBounds (z);
    }
    soundPreviews();
}

void SampleMapGrid::soundPreviews()
{
    std::vector<StreamingSamplerSound::Ptr> hovering;
    for (auto* p : previews)
        if (auto sound = ModelSounds::createSound (*p->createRegion()))
            hovering.push_back (sound);
    sounds.setExtraSounds (std::move (hovering));
}

void SampleMapGrid::movePreview (int x)
{
    const int k = keyAt (x);
    for (int i = 0; i < previews.size(); ++i)
    {
        auto* z = previews.getUnchecked (i);
        z->setRanges (k + 3 * i, k + 3 * i + 2, z->getLowVelocity(), z->getHighVelocity());
        updateZoneBounds (z);
    }
    soundPreviews();
}

void SampleMapGrid::endPreview()
{
    for (auto* z : previews)
        takeZone (z);
    const bool sounded = ! previews.isEmpty();
    previews.clear();
    if (sounded)
        sounds.setExtraSounds ({});
}

void SampleMapGrid::dropPreview()
{
    juce::StringArray paths;
    int key = 0;
    for (auto* p : previews)
    {
        if (paths.isEmpty())
            key = p->getLowKey();
        paths.add (p->getSamplePath());
    }
    endPreview();
    if (paths.isEmpty())
        return;

    beginUnreadableReport();
    model.dropFiles (paths, key);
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
