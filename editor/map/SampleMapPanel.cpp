/*
 * Builds the main window's sample map: a viewport whose content holds the map, the on-screen
 * keyboard under it and the root key marker over the keyboard, all sized by layOut from the two
 * zoom factors. The zoom factors drive layOut, setZoom, zoomToFit and which zoom commands are
 * active. The panel is also the command target for editing and zoom, and passes each command to
 * the map. It listens to the keyboard's mouse events, so that pressing near the marker and
 * dragging sets the single selected zone's root key instead of playing notes.
 */
#include "SampleMapPanel.h"
#include "CommandIDs.h"

SampleMapPanel::SampleMapPanel (InstrumentModel& model, ModelSounds& sounds, juce::MidiKeyboardState& state, InstrumentTreeModel* tree)
    : keyboardState (state)
{
    view = std::make_unique<juce::Viewport>();
    addAndMakeVisible (*view);
    // The view owns the content (the true passed to setViewedComponent), so it is kept only as a
    // raw pointer.
    content = new juce::Component();
    view->setViewedComponent (content, true);

    // The marker must exist before the map, which is handed a pointer to the marker's shape.
    marker = new RootKeyIndicatorComponent();
    content->addAndMakeVisible (marker);
    marker->setAlwaysOnTop (true);
    // The marker ignores clicks, so presses reach the keyboard; the panel sees them through the
    // mouse listener added below.
    marker->setInterceptsMouseClicks (false, false);

    grid = std::make_unique<SampleMapGrid> (model, sounds, state, tree, view.get(), &marker->getShape());
    content->addAndMakeVisible (*grid);

    keyboard = new juce::MidiKeyboardComponent (state, juce::MidiKeyboardComponent::horizontalKeyboard);
    content->addAndMakeVisible (keyboard);
    keyboard->setKeyWidth (whiteKeyWidth);
    keyboard->setScrollButtonsVisible (false);
    keyboard->addMouseListener (this, false);
    keyboard->setVelocity (0.5f, false);
    // Key 60 is C4, as auto-map reads note names in file names and SFZ files name
    // keys, until the user picks C3 for auto-map.
    keyboard->setOctaveForMiddleC (AutoMapper::defaultMiddleCOctave);

    // Each wheel step scales one axis by 1.25 or 0.8; from zoom 1, 0.8 is clamped back to 1 by
    // setZoom.
    grid->onZoomWheel = [this] (float delta, bool velocities) {
        const float factor = delta > 0.0f ? 1.25f : 0.8f;
        if (velocities)
            setZoom (zoomX, zoomY * factor);
        else
            setZoom (zoomX * factor, zoomY);
    };
}

SampleMapPanel::~SampleMapPanel()
{
    // The lambda captures this, so it is cleared before the panel's parts go.
    grid->onZoomWheel = nullptr;
    keyboard->removeMouseListener (this);
    // The map first: it draws into the marker's shape until it goes.
    grid = nullptr;
    // This deletes the keyboard and the marker, which are owned only as children of the content;
    // releasing the view then deletes the content itself.
    content->deleteAllChildren();
    view = nullptr;
}

void SampleMapPanel::registerCommands (juce::ApplicationCommandManager& manager)
{
    manager.registerAllCommandsForTarget (this);
}

juce::ApplicationCommandTarget* SampleMapPanel::getNextCommandTarget()
{
    // Commands this panel does not handle go to the nearest parent component that is a command
    // target.
    return findFirstTargetParentComponent();
}

void SampleMapPanel::getAllCommands (juce::Array<juce::CommandID>& commands)
{
    commands.addArray ({ CommandIDs::editUndo, CommandIDs::editRedo, CommandIDs::editCopy,
                         CommandIDs::editPaste, CommandIDs::editDelete, CommandIDs::editSelectAll,
                         CommandIDs::editAutoMap, CommandIDs::editMiddleCIsC3, CommandIDs::editMiddleCIsC4,
                         CommandIDs::viewZoomIn, CommandIDs::viewZoomOut, CommandIDs::viewZoomToFit });
}

void SampleMapPanel::getCommandInfo (juce::CommandID id, juce::ApplicationCommandInfo& info)
{
    const juce::String category ("Edit");
    auto& undo = grid->getUndoManager();
    using juce::ModifierKeys;

    switch (id)
    {
        case CommandIDs::editUndo:
            // The menu text names the step to be undone, for example "Undo " followed by the undo
            // manager's description.
            info.setInfo ("Undo " + undo.getUndoDescription(), "Undo last action.", category, 0);
            info.addDefaultKeypress ('z', ModifierKeys::commandModifier);
            info.setActive (undo.canUndo());
            break;
        case CommandIDs::editRedo:
            info.setInfo ("Redo", "Redo last action.", category, 0);
            info.addDefaultKeypress ('z', ModifierKeys::commandModifier | ModifierKeys::shiftModifier);
            info.setActive (undo.canRedo());
            break;
        case CommandIDs::editCopy:
            info.setInfo ("Copy", "Copy selected sample zone(s).", category, 0);
            info.addDefaultKeypress ('c', ModifierKeys::commandModifier);
            info.setActive (grid->getNumSelected() > 0);
            break;
        case CommandIDs::editPaste:
            info.setInfo ("Paste", "Paste selected sample zone(s).", category, 0);
            info.addDefaultKeypress ('v', ModifierKeys::commandModifier);
            info.setActive (! grid->isClipboardEmpty());
            break;
        case CommandIDs::editDelete:
            info.setInfo ("Delete", "Delete seleted sample zone(s).", category, 0);
            info.addDefaultKeypress (juce::KeyPress::deleteKey, ModifierKeys::noModifiers);
            info.setActive (grid->getNumSelected() > 0);
            break;
        case CommandIDs::editSelectAll:
            info.setInfo ("Select All", "Select every zone on the map.", category, 0);
            info.addDefaultKeypress ('a', ModifierKeys::commandModifier);
            info.setActive (grid->getNumZones() > 0);
            break;
        case CommandIDs::editAutoMap:
            info.setInfo ("Auto-map", "Place the selected zones by the root keys and layers of their samples.", category, 0);
            info.addDefaultKeypress ('m', ModifierKeys::commandModifier);
            info.setActive (grid->getNumSelected() > 0);
            break;
        case CommandIDs::viewZoomIn:
            info.setInfo ("Zoom In", "Magnify the map.", "View", 0);
            info.addDefaultKeypress ('=', ModifierKeys::commandModifier);
            info.addDefaultKeypress ('+', ModifierKeys::commandModifier);
            // Zoom In stays active while either axis is below maxZoom, and Zoom Out while either
            // is above 1.
            info.setActive (zoomX < maxZoom || zoomY < maxZoom);
            break;
        case CommandIDs::viewZoomOut:
            info.setInfo ("Zoom Out", "Show more of the map.", "View", 0);
            info.addDefaultKeypress ('-', ModifierKeys::commandModifier);
            info.setActive (zoomX > 1.0f || zoomY > 1.0f);
            break;
        case CommandIDs::viewZoomToFit:
            info.setInfo ("Fit to Instrument", "Zoom the keys so that every zone fits the view.", "View", 0);
            info.addDefaultKeypress ('0', ModifierKeys::commandModifier);
            info.setActive (grid->getNumZones() > 0);
            break;
        case CommandIDs::editMiddleCIsC3:
        case CommandIDs::editMiddleCIsC4:
        {
            // Both note-name commands share one entry; the ticked one is the octave the map
            // currently uses.
            const int octave = id == CommandIDs::editMiddleCIsC3 ? 3 : 4;
            info.setInfo (octave == 3 ? "Note Names: Middle C is C3" : "Note Names: Middle C is C4",
                          "How auto-map reads octaves in sample names: key 60 is C" + juce::String (octave) + ".",
                          category, 0);
            info.setTicked (grid->getMiddleCOctave() == octave);
            break;
        }
        default:
            break;
    }
    // Nothing edits a document that a load is still building.
    if (grid->getDocument().isLoading())
        info.setActive (false);
}

void SampleMapPanel::setMiddleCOctave (int octave)
{
    grid->setMiddleCOctave (octave);
    keyboard->setOctaveForMiddleC (grid->getMiddleCOctave());
}

bool SampleMapPanel::perform (const InvocationInfo& info)
{
    switch (info.commandID)
    {
        case CommandIDs::editUndo: grid->undo(); break;
        case CommandIDs::editRedo: grid->redo(); break;
        case CommandIDs::editCopy: grid->copy(); break;
        case CommandIDs::editPaste: grid->paste(); break;
        case CommandIDs::editDelete: grid->deleteSelected(); break;
        case CommandIDs::editSelectAll: grid->selectAllZones(); break;
        case CommandIDs::editAutoMap:
            // Auto-map works on every zone in the map's item array; the summary below comes from
            // that run.
            grid->autoMap (grid->getItemArray());
            // The editor tells the user what happened; tests read the summary.
            if (juce::JUCEApplicationBase::getInstance() != nullptr)
                juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::InfoIcon, "Auto-map",
                                                        grid->getLastAutoMapSummary().describe());
            break;
        // Doubling and halving are clamped by setZoom: 8 doubled stays 8, and 1.5 halved becomes
        // 1.
        case CommandIDs::viewZoomIn: setZoom (zoomX * 2.0f, zoomY * 2.0f); break;
        case CommandIDs::viewZoomOut: setZoom (zoomX / 2.0f, zoomY / 2.0f); break;
        case CommandIDs::viewZoomToFit: zoomToFit(); break;
        case CommandIDs::editMiddleCIsC3:
        case CommandIDs::editMiddleCIsC4:
            setMiddleCOctave (info.commandID == CommandIDs::editMiddleCIsC3 ? 3 : 4);
            if (onMiddleCOctaveChosen != nullptr)
                onMiddleCOctaveChosen (grid->getMiddleCOctave());
            break;
        default: break;
    }
    // Every command counts as handled, including ids this panel does not know.
    return true;
}

void SampleMapPanel::resized()
{
    layOut();
    // After each layout the view scrolls to x 100, y 0.
    view->setViewPosition (100, 0);
}

void SampleMapPanel::layOut()
{
    const int W = getWidth(), H = getHeight();
    const int t = view->getScrollBarThickness();
    keyboard->setKeyWidth (whiteKeyWidth * zoomX);
    // Content width spreads the 128 keys evenly: a white key width times 7/12 per key. At zoom 1
    // that is 9 px a key, so 1152 px wide.
    const int c = juce::roundToInt (keyboard->getKeyWidth() * 7.0f / 12.0f * 128.0f);

    // Whole pixels per velocity step, so that every step is as tall as the next.
    const int rowHeight = juce::jmax (1, H / 127);
    // With a height of 600 and an 8 px scroll bar, rows are 4 px each, the velocities take 508 px
    // and the keyboard gets 84.
    const int keyboardHeight = (H - t) - 127 * rowHeight;
    // With zoomY 2 each velocity row grows to 8 px, so the grid is 1016 px tall while the keyboard
    // height stays the same.
    const int gridHeight = 127 * juce::jmax (1, juce::roundToInt ((float) rowHeight * zoomY));

    view->setBounds (0, 0, W, H);
    content->setBounds (0, 0, c, gridHeight + keyboardHeight);
    grid->setBounds (0, 0, c, gridHeight);
    keyboard->setBounds (0, grid->getBottom(), c, keyboardHeight);
    // The marker covers the top 74 px of the keyboard.
    marker->setBounds (0, grid->getBottom(), c, 74);
}

void SampleMapPanel::setZoom (float x, float y)
{
    x = juce::jlimit (1.0f, maxZoom, x);
    y = juce::jlimit (1.0f, maxZoom, y);
    // An unchanged zoom returns early, so nothing is laid out again and the view does not jump.
    if (x == zoomX && y == zoomY)
        return;

    // What lies in the middle of the view stays there.
    const auto middle = view->getViewArea().getCentre().toDouble();
    const double fx = middle.x / juce::jmax (1, content->getWidth());
    // The vertical fraction uses the grid's height, not the content's, because only the grid
    // scales with zoomY. For example, a centre x of 576 in 1152 px gives 0.5; at double width the
    // view is recentred on 1152.
    const double fy = middle.y / juce::jmax (1, grid->getHeight());
    zoomX = x;
    zoomY = y;
    layOut();
    view->setViewPosition (juce::roundToInt (fx * content->getWidth() - view->getViewWidth() / 2.0),
                           juce::roundToInt (fy * grid->getHeight() - view->getViewHeight() / 2.0));
    // Key widths have changed, so the marker is redrawn for a single selected zone, or cleared
    // otherwise.
    grid->updateRootKeyMarker (grid->getNumSelected() == 1 ? grid->getSelectedItem (0) : nullptr);
}

void SampleMapPanel::zoomToFit()
{
    if (grid->getNumZones() == 0)
        return;
    // low and high start at the opposite ends of the key range, so the first zone sets both.
    int low = 127, high = 0;
    for (auto* z : grid->getZones())
    {
        low = juce::jmin (low, z->getLowKey());
        high = juce::jmax (high, z->getHighKey());
    }
    // Keys are whiteKeyWidth * 7 / 12 pixels wide at zoom 1.
    const float keysWide = (float) (high - low + 1) * whiteKeyWidth * 7.0f / 12.0f;
    // Zones on keys 36 to 59 are 24 keys, 216 px at zoom 1; a view 864 px wide gives zoom 4.
    // Velocities go back to zoom 1, and a span wider than the view is clamped to 1.
    setZoom ((float) view->getMaximumVisibleWidth() / keysWide, 1.0f);
    // Scrolls so that the lowest key is at the left edge: key 36 at 9 px times 4 is x 1296.
    const int x = juce::roundToInt ((float) low * keyboard->getKeyWidth() * 7.0f / 12.0f);
    view->setViewPosition (x, 0);
}

void SampleMapPanel::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff808080));
}

void SampleMapPanel::mouseMove (const juce::MouseEvent& e)
{
    // The events come from the keyboard, so the position is converted into the marker's
    // coordinates, where its shape lies.
    const auto p = e.getEventRelativeTo (marker).getPosition();
    // The shape's bounds are truncated to whole pixels before growing them.
    const auto shapeBounds = marker->getShape().getBounds();
    const juce::Rectangle<int> truncated ((int) shapeBounds.getX(), (int) shapeBounds.getY(),
                                          (int) shapeBounds.getWidth(), (int) shapeBounds.getHeight());

    // A pointer within 4 px of a visible marker arms the drag. Then the key overlays go
    // transparent, so the keys under it do not light up.
    if (! marker->getShape().isEmpty() && truncated.expanded (4).contains (p))
    {
        markerDragArmed = true;
        keyboard->setColour (juce::MidiKeyboardComponent::mouseOverKeyOverlayColourId, juce::Colour (0x00000000));
        keyboard->setColour (juce::MidiKeyboardComponent::keyDownOverlayColourId, juce::Colour (0x00ffffff));
        keyboard->setMouseCursor (juce::MouseCursor::DraggingHandCursor);
    }
    else
    {
        markerDragArmed = false;
        keyboard->setColour (juce::MidiKeyboardComponent::mouseOverKeyOverlayColourId, juce::Colour (0x80ffff00));
        keyboard->setColour (juce::MidiKeyboardComponent::keyDownOverlayColourId, juce::Colour (0xffb6b600));
        keyboard->setMouseCursor (juce::MouseCursor::NormalCursor);
    }
}

void SampleMapPanel::mouseDrag (const juce::MouseEvent& e)
{
    // When not armed the keyboard plays as usual, at half velocity.
    if (! markerDragArmed)
    {
        keyboard->setVelocity (0.5f, false);
        return;
    }

    double x = e.getEventRelativeTo (grid.get()).position.x, y = 0.0;
    grid->getCoordinateSystem().pixelToValue (x, y);
    // The pixel is turned into a key value on the map's axis; the cast truncates, so any point
    // inside a key gives that key.
    const int key = (int) x; // toward zero

    // The root key changes only when exactly one zone is selected; otherwise the drag just
    // silences the keys.
    if (grid->getNumSelected() == 1)
    {
        auto* zone = grid->getSelectedItem (0);
        zone->setRootKey (key);
        zone->resized();
        grid->updateRootKeyMarker (zone);
    }
    // Keys crossed while the marker moves must not sound.
    keyboard->setVelocity (0.0f, false);
}

void SampleMapPanel::mouseUp (const juce::MouseEvent&)
{
    // Restores the playing velocity that a marker drag set to zero.
    keyboard->setVelocity (0.5f, false);
}
