/*
 * The editor's main window content: a sample tree, a map panel with its grid, a file browser with
 * a sample preview, a zone inspector and a parameter panel, laid out around one grid. MIDI from
 * the device inputs and the on-screen keyboard reaches the engine in `harness`, whose output is
 * mixed with the preview's transport and played through `player` on the device. The component
 * serves the File commands, builds the File, Edit and View menus, and listens to the document so
 * that the window title and the recent-file list follow each load, save and edit. During an
 * asynchronous load a see-through shield takes all input and disables every command except Exit
 * and the audio settings. The constructor wires children and audio in order, and the destructor
 * undoes it in the reverse order.
 */
#include "MainComponent.h"
#include "../map/CommandIDs.h"
#include "ZelvoWindow.h"
#include "../browser/ZVLookAndFeel.h"

namespace
{
    // Width of the left column holding browser, preview and tree; the map panel starts at this x.
    constexpr int sideColumnWidth = 256;
    constexpr int mapPanelHeight = 450; // at the window's first size, 1152 x 768
    constexpr int defaultHeight = 768;
    // Height of the inspector strip along the bottom edge.
    constexpr int bottomBarHeight = 45;
}
#include "../controls/ParameterControls.h"
#include "../map/SfzImport.h"

MainComponent::MainComponent (juce::AudioDeviceManager& dm) : deviceManager (dm)
{
    // The tree is made first because the map panel takes a pointer to it.
    tree = std::make_unique<SampleTreeView>();
    addAndMakeVisible (*tree);

    mapPanel = std::make_unique<SampleMapPanel> (instrument, sounds, harness.getKeyboardState(), tree.get());
    addAndMakeVisible (*mapPanel);
    // Cleared again in the destructor before the map panel is destroyed.
    tree->setGrid (&mapPanel->getGrid());

    browser = std::make_unique<MapperFileBrowserComponent>();
    addAndMakeVisible (*browser);

    preview = std::make_unique<SamplePreviewComponent> (*browser);
    addAndMakeVisible (*preview);
    // Removed in the destructor before either component is destroyed.
    browser->getFileTree().addListener (preview.get());

    inspector = std::make_unique<ZoneInspector> (getGrid());
    addAndMakeVisible (*inspector);

    controlPanel = std::make_unique<SamplerSoundControlPanel>();
    addAndMakeVisible (*controlPanel);
    // Each control built for the grid is moved into the panel.
    for (auto& control : createParameterControls (getGrid()))
        controlPanel->addControl (std::move (control));

    // The user's master filters, read once at start.
    harness.setMasterFilters (SamplerEngine::readMasterFilters (SamplerEngine::getMasterFilterFile()).get());

    // MIDI from every enabled input and the on-screen keyboard meet in the engine;
    // the preview plays beside it. Both go through the mixer into the device.
    deviceManager.addMidiInputDeviceCallback ({}, &harness.getMidiInput());
    // false: the mixer does not delete these sources, which are members of this component.
    mixer.addInputSource (&harness, false);
    mixer.addInputSource (&preview->getTransport(), false);
    player.setSource (&mixer);
    deviceManager.addAudioCallback (&player);

    recentFiles.setMaxNumberOfItems (maxRecentFiles);
    // Each document change then calls changeListenerCallback.
    getDocument().addChangeListener (this);

    // Added hidden; showLoading shows it during a load.
    addChildComponent (loadingShield);
    getDocument().onLoadingChanged = [this] (bool loading) { showLoading (loading); };
}

MainComponent::~MainComponent()
{
    // Cleared first so that no document callback reaches this component while it is being
    // destroyed.
    getDocument().onLoadingChanged = nullptr;
    getDocument().removeChangeListener (this);
    // Detach from the device first so that no callback reaches a half-destroyed engine.
    player.setSource (nullptr);
    deviceManager.removeMidiInputDeviceCallback ({}, &harness.getMidiInput());
    deviceManager.removeAudioCallback (&player);
    // The inputs are not owned, so removing them deletes nothing.
    mixer.removeAllInputs();

    // The map before the tree: taking its zones off still calls into the tree,
    // but the tree stops listening to the map first.
    browser->getFileTree().removeListener (preview.get());
    controlPanel = nullptr; // the controls follow the map's selection
    inspector = nullptr;
    tree->setGrid (nullptr);
    mapPanel = nullptr;
    preview = nullptr;
    browser = nullptr;
    tree = nullptr;
}

juce::ApplicationCommandTarget* MainComponent::getNextCommandTarget()
{
    return findFirstTargetParentComponent();
}

void MainComponent::getAllCommands (juce::Array<juce::CommandID>& commands)
{
    // Commands not listed here are looked for further along the chain that getNextCommandTarget
    // continues.
    commands.addArray ({ CommandIDs::fileNew, CommandIDs::fileOpen, CommandIDs::fileSave,
                         CommandIDs::fileSaveAs, CommandIDs::fileImport, CommandIDs::fileExportSfz,
                         CommandIDs::audioMidiSettings, CommandIDs::fileExit });
}

void MainComponent::getCommandInfo (juce::CommandID id, juce::ApplicationCommandInfo& info)
{
    const juce::String category ("File");
    const bool changed = getDocument().hasChangedSinceSaved();
    using juce::ModifierKeys;

    switch (id)
    {
        case CommandIDs::fileNew:
            info.setInfo ("New", "Create new file.", category, 0);
            info.addDefaultKeypress ('n', ModifierKeys::commandModifier);
            break;
        case CommandIDs::fileOpen:
            info.setInfo ("Open", "Open existing file.", category, 0);
            info.addDefaultKeypress ('o', ModifierKeys::commandModifier);
            break;
        case CommandIDs::fileSave:
            info.setInfo ("Save", "Save file.", category, 0);
            info.addDefaultKeypress ('s', ModifierKeys::commandModifier);
            // Save is enabled only while the document has unsaved changes.
            info.setActive (changed);
            break;
        case CommandIDs::fileSaveAs:
            info.setInfo ("Save As", "Save file as...", category, 0);
            info.addDefaultKeypress ('s', ModifierKeys::commandModifier | ModifierKeys::shiftModifier);
            // A copy under another name is worth making whether or not anything changed.
            break;
        case CommandIDs::fileImport:
            info.setInfo ("Import", "Import existing file.", category, 0);
            info.addDefaultKeypress ('i', ModifierKeys::commandModifier);
            break;
        case CommandIDs::fileExportSfz:
            info.setInfo ("Export SFZ...", "Export the instrument as an SFZ file.", category, 0);
            break;
        case CommandIDs::audioMidiSettings:
            info.setInfo ("Audio MIDI Settings", "Show audio MIDI settings.", category, 0);
            break;
        case CommandIDs::fileExit:
            info.setInfo ("Exit", "Exit the application.", category, 0);
            info.addDefaultKeypress ('q', ModifierKeys::commandModifier);
            break;
        default:
            break;
    }
    // While a load builds the document, only leaving the program is offered.
    if (getDocument().isLoading() && id != CommandIDs::fileExit && id != CommandIDs::audioMidiSettings)
        info.setActive (false);
}

bool MainComponent::perform (const InvocationInfo& info)
{
    auto& doc = getDocument();
    switch (info.commandID)
    {
        case CommandIDs::fileNew: newInstrument(); return true;
        case CommandIDs::fileOpen: openInstrument(); return true;
        // Asks for a file name when the document has none and reports a failed save.
        case CommandIDs::fileSave: doc.save (true, true); return true;
        case CommandIDs::fileSaveAs: doc.saveAsInteractive (true); return true;
        case CommandIDs::fileImport: SfzImport::importWithDialog (getGrid()); return true;
        case CommandIDs::fileExportSfz: SfzImport::exportWithDialog (getGrid()); return true;
        case CommandIDs::audioMidiSettings: showAudioMidiSettings(); return true;
        case CommandIDs::fileExit:
            // Any result but savedOk, such as a cancelled prompt, keeps the program running.
            if (doc.saveIfNeededAndUserAgrees() == juce::FileBasedDocument::savedOk)
            {
                // A set onQuitRequested replaces the application-wide quit request.
                if (onQuitRequested != nullptr)
                    onQuitRequested();
                else if (auto* app = juce::JUCEApplicationBase::getInstance())
                    app->systemRequestedQuit();
            }
            return true;
        default:
            return false;
    }
}

juce::String MainComponent::getWindowTitle()
{
    auto& doc = getDocument();
    const auto file = doc.getFile();
    // A document named "Drums" with unsaved changes gives "Drums* - ZelvoMap"; one without a file
    // gives "Untitled - ZelvoMap".
    return (file == juce::File() ? juce::String ("Untitled") : file.getFileName())
        + (doc.hasChangedSinceSaved() ? "*" : "") + " - ZelvoMap";
}

void MainComponent::changeListenerCallback (juce::ChangeBroadcaster*)
{
    // Every load, save, New and edit passes here: the title follows, and a file
    // that was opened or saved heads the recent list.
    if (auto* window = getTopLevelComponent(); window != nullptr && window != this)
        window->setName (getWindowTitle());
    // Untitled documents, missing files and the file already at the head are skipped there.
    noteRecentFile (getDocument().getFile());
}

void MainComponent::setSettingsStore (juce::PropertiesFile* store)
{
    recentStore = store;
    // Cleared before the null check, so with no store no octave choice is written anywhere.
    mapPanel->onMiddleCOctaveChosen = nullptr;
    if (recentStore == nullptr)
        return;

    recentFiles.restoreFromString (recentStore->getValue (recentFilesKey));
    // Without a stored value the octave is AutoMapper::defaultMiddleCOctave.
    mapPanel->setMiddleCOctave (recentStore->getIntValue (middleCKey, AutoMapper::defaultMiddleCOctave));
    mapPanel->onMiddleCOctaveChosen = [this] (int octave) {
        if (recentStore != nullptr)
            recentStore->setValue (middleCKey, octave);
    };
}

void MainComponent::noteRecentFile (const juce::File& file)
{
    // Every edit passes here, so a file already at the head is not re-added and the store is not
    // rewritten each time.
    if (file == juce::File() || ! file.existsAsFile()
        || (recentFiles.getNumFiles() > 0 && recentFiles.getFile (0) == file))
        return;
    recentFiles.addFile (file);
    if (recentStore != nullptr)
        recentStore->setValue (recentFilesKey, recentFiles.toString());
}

void MainComponent::openRecent (int index)
{
    const auto file = recentFiles.getFile (index);
    auto& doc = getDocument();
    // An empty File, a load in progress or a declined save prompt ends it without loading.
    if (file == juce::File() || doc.isLoading() || doc.saveIfNeededAndUserAgrees() != juce::FileBasedDocument::savedOk)
        return;
    // The load runs asynchronously; the loading shield covers the window until it finishes.
    doc.loadFromAsync (file, true, nullptr);
}

void MainComponent::menuItemSelected (int menuItemID, int)
{
    // Item IDs from recentFileBaseId upward map to list indexes, so recentFileBaseId + 2 opens
    // entry 2; any other ID is ignored.
    if (juce::isPositiveAndBelow (menuItemID - recentFileBaseId, maxRecentFiles))
        openRecent (menuItemID - recentFileBaseId);
}

void MainComponent::newInstrument()
{
    auto& doc = getDocument();
    if (doc.saveIfNeededAndUserAgrees() != juce::FileBasedDocument::savedOk)
        return;
    doc.startNew();
}

void MainComponent::openInstrument()
{
    auto& doc = getDocument();
    if (doc.isLoading() || doc.saveIfNeededAndUserAgrees() != juce::FileBasedDocument::savedOk)
        return;
    doc.loadFromUserSpecifiedFileAsync (true, nullptr);
}

juce::StringArray MainComponent::getMenuBarNames()
{
    return { "File", "Edit", "View" };
}

juce::PopupMenu MainComponent::getMenuForIndex (int menuIndex, const juce::String&)
{
    juce::PopupMenu menu;
    // Without a command manager every menu is empty.
    auto* cm = ZelvoWindow::getCommandManager();
    if (cm == nullptr)
        return menu;

    if (menuIndex == 0)
    {
        menu.addCommandItem (cm, CommandIDs::fileNew);
        menu.addCommandItem (cm, CommandIDs::fileOpen);
        juce::PopupMenu recent;
        // Items get IDs from recentFileBaseId upward, show names without paths, and leave out
        // files that no longer exist.
        recentFiles.createPopupMenuItems (recent, recentFileBaseId, false, true);
        // The submenu is disabled when no recent file remains.
        menu.addSubMenu ("Open Recent", recent, recent.getNumItems() > 0);
        menu.addCommandItem (cm, CommandIDs::fileSave);
        menu.addCommandItem (cm, CommandIDs::fileSaveAs);
        menu.addSeparator();
        menu.addCommandItem (cm, CommandIDs::fileImport);
        menu.addCommandItem (cm, CommandIDs::fileExportSfz);
        menu.addSeparator();
        menu.addCommandItem (cm, CommandIDs::audioMidiSettings);
        menu.addSeparator();
        menu.addCommandItem (cm, CommandIDs::fileExit);
    }
    else if (menuIndex == 1)
    {
        menu.addCommandItem (cm, CommandIDs::editUndo);
        menu.addCommandItem (cm, CommandIDs::editRedo);
        menu.addSeparator();
        menu.addCommandItem (cm, CommandIDs::editCopy);
        menu.addCommandItem (cm, CommandIDs::editPaste);
        menu.addCommandItem (cm, CommandIDs::editDelete);
        menu.addCommandItem (cm, CommandIDs::editSelectAll);
        menu.addSeparator();
        menu.addCommandItem (cm, CommandIDs::editAutoMap);
        menu.addCommandItem (cm, CommandIDs::editMiddleCIsC3);
        menu.addCommandItem (cm, CommandIDs::editMiddleCIsC4);
    }
    else if (menuIndex == 2)
    {
        menu.addCommandItem (cm, CommandIDs::viewZoomIn);
        menu.addCommandItem (cm, CommandIDs::viewZoomOut);
        menu.addCommandItem (cm, CommandIDs::viewZoomToFit);
    }
    return menu;
}

void MainComponent::showAudioMidiSettings()
{
    // Silences the engine and the on-screen keyboard before the device settings can change.
    harness.requestAllNotesOff();
    harness.getKeyboardState().allNotesOff (0);

    // No input channels, exactly two output channels shown as a stereo pair, MIDI inputs
    // selectable, no MIDI output selector.
    auto selector = std::make_unique<juce::AudioDeviceSelectorComponent> (deviceManager, 0, 0, 2, 2,
                                                                          true, false, true, false);
    selector->setBounds (0, 0, 400, 600);
    audioSettingsSelector = selector.get();

    juce::DialogWindow::LaunchOptions options;
    // The dialog does not own the selector; the unique_ptr here deletes it when the function
    // returns.
    options.content.setNonOwned (selector.get());
    options.dialogTitle = "Audio MIDI Settings";
    options.dialogBackgroundColour = juce::Colours::lightgrey;
    options.escapeKeyTriggersCloseButton = true;
    options.useNativeTitleBar = false;
    options.resizable = false;
#if JUCE_MODAL_LOOPS_PERMITTED
    // Without modal loops no dialog is launched, and the selector is deleted unused.
    options.runModal();
#endif

    // Cleared before the selector is deleted at the end of the function.
    audioSettingsSelector = nullptr;
}

//==============================================================================
MainComponent::LoadingShield::LoadingShield()
{
    // Taking focus lets the shield receive the keys during a load.
    setWantsKeyboardFocus (true);
    addAndMakeVisible (wheel);
}

void MainComponent::LoadingShield::resized()
{
    // A 60 × 60 wheel centred on the area the map occupies.
    wheel.setBounds (wheelArea.withSizeKeepingCentre (60, 60));
}

void MainComponent::showLoading (bool loading)
{
    // A see-through cover takes every click and key while the load builds the
    // document; the busy wheel turns over the map.
    loadingShield.wheelArea = mapPanel->getBounds();
    loadingShield.setBounds (getLocalBounds());
    loadingShield.setVisible (loading);
    if (loading)
    {
        loadingShield.toFront (false);
        // Focus is grabbed only while the component is on screen.
        if (isShowing())
            loadingShield.grabKeyboardFocus();
    }
    else if (isShowing())
    {
        // After the load, keys go back to the grid.
        getGrid().grabKeyboardFocus();
    }
    if (auto* cm = ZelvoWindow::getCommandManager())
        cm->commandStatusChanged();
}

void MainComponent::paint (juce::Graphics& g)
{
    // White background, then the grey bottom bar, then a lighter band from the map's bottom down
    // to the bar.
    g.fillAll (juce::Colour (0xffffffff));

    const juce::Colour grey (0xffd3d3d3);
    const int w = getWidth(), h = getHeight(), mapBottom = mapPanel->getBottom();
    ZVLookAndFeel::drawShadedPanel (grey, g, h - bottomBarHeight, w, bottomBarHeight, true, true, false, true);
    // The band's height is clamped at 0 when the map reaches into the bar.
    ZVLookAndFeel::drawShadedPanel (grey.brighter (0.5f), g, mapBottom, w, juce::jmax (0, h - bottomBarHeight - mapBottom),
                                    false, true, false, true);
}

juce::Rectangle<int> MainComponent::getParameterPanelArea() const
{
    // Right of the tree, below the map and above the bottom bar.
    const int left = tree->getRight(), top = mapPanel->getBottom();
    return { left, top, getWidth() - left, getHeight() - top - bottomBarHeight };
}

void MainComponent::resized()
{
    const int w = getWidth(), h = getHeight();
    // Height beyond (or short of) the first size goes to the map, down to a third
    // of what it had; the panels below keep theirs.
    const int mapHeight = juce::jmax (mapPanelHeight / 3, mapPanelHeight + h - defaultHeight);
    mapPanel->setBounds (sideColumnWidth, 0, w - sideColumnWidth, mapHeight);

    // The browser ends where the map's keyboard strip begins at zoom 1 (a map
    // zoomed on velocities scrolls its strip away); the preview is half as tall
    // as that strip.
    auto& keyboard = mapPanel->getKeyboard();
    // The height is rounded down to a multiple of 127; a 450-pixel map gives 3 × 127 = 381.
    browser->setBounds (0, 0, sideColumnWidth, 127 * (mapPanel->getHeight() / 127));
    preview->setBounds (0, browser->getBottom(), sideColumnWidth, keyboard.getHeight() / 2);
    // The tree fills the column down to one pixel above the bottom bar.
    tree->setBounds (0, preview->getBottom(), preview->getWidth(), h - preview->getBottom() - (bottomBarHeight + 1));
    controlPanel->setBounds (getParameterPanelArea());
    // The inspector occupies the bottom bar across the full width.
    inspector->setBounds (0, h - bottomBarHeight, w, bottomBarHeight);
    // Calling showLoading again resizes a visible shield and re-centres its wheel on the map.
    if (loadingShield.isVisible())
        showLoading (true);
}
