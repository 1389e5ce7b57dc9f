/*
 * Runs the sample browser as two cooperating parts. FileTreeLoader is a thread that raises the
 * busy indicator under the message lock, reads root names away from the message thread and then
 * broadcasts. On that message the browser copies the loader's three arrays, rebuilds its
 * radio-grouped row of root buttons and shows the tree. A timer recounts the roots every
 * pollIntervalMs and, when the count changes, drops the buttons and the loader and starts a new
 * one. A button click points the SampleFolderList at its folder, and the tree's selection fills
 * selectedFiles, which becomes the drag description.
 */
#include "MapperFileBrowserComponent.h"
#include "EditorIcons.h"
#include "ZVLookAndFeel.h"
#include "../map/DragDescription.h"

FileTreeLoader::FileTreeLoader (MapperFileBrowserComponent& b, FileSystemRoots r)
    : Thread ("FileTreeLoader"), browser (b), roots (std::move (r))
{
}

FileTreeLoader::~FileTreeLoader()
{
    // Waits up to 4 seconds for run() to return; the browser destroys its loader before anything
    // that run() may touch.
    stopThread (4000);
}

void FileTreeLoader::run()
{
    // A loader stopped before its thread got going never touches the browser.
    if (threadShouldExit())
        return;

    {
        // Fails when the browser is being destroyed and waits for this thread.
        const juce::MessageManagerLock lock (this);
        // The lock is refused once threadShouldExit() is signalled, so a browser waiting in its
        // destructor is not deadlocked.
        if (! lock.lockWasGained())
            return;
        browser.showBusyIndicator();
    }

    // Volume labels can take a while to read (a spinning-up disk): off the
    // message thread, while the indicator spins.
    for (auto& root : roots.describeRoots())
    {
        rootPaths.add (root.path);
        rootNames.add (root.name);
    }
    // A single index marks where the user folders begin. With "/" and two volumes it is 3, so
    // Documents lands at 3 and Desktop at 4.
    rootSeparators = { rootPaths.size() };
    rootPaths.add (FileSystemRoots::documentsFolder().getFullPathName());
    rootNames.add ("Documents");
    rootPaths.add (FileSystemRoots::desktopFolder().getFullPathName());
    rootNames.add ("Desktop");

    // All three arrays are complete before the message is posted, and they are read on the message
    // thread.
    if (! threadShouldExit())
        sendChangeMessage();
}

//==============================================================================
MapperFileBrowserComponent::MapperFileBrowserComponent (FileSystemRoots::Sources sources)
    : WildcardFileFilter (sampleFilePatterns, "*", "Directory"),
      rootSources (std::move (sources))
{
    // The listing starts at the desktop folder before any root button exists.
    directoryList.setDirectory (FileSystemRoots::desktopFolder(), false, false);
    directoryList.addChangeListener (this);

    // The tree starts drags itself (the list box knows when a press becomes a
    // drag and keeps a multiple selection whole); they carry our description.
    fileTree = std::make_unique<SampleFileTree> (directoryList);
    fileTree->dragDescription = [this] { return getDragDescription(); };
    fileTree->addListener (this);
    // The tree is added hidden; buildRootRow shows it once the buttons exist.
    addChildComponent (*fileTree);

    // Drawables are components: made here, on the message thread.
    driveIcon = EditorIcons::drive();
    discIcon = EditorIcons::disc();
    folderIcon = EditorIcons::folder();
    laptopIcon = EditorIcons::laptop();

    // This sets the baseline, so the first timer tick does not start a second loader.
    lastRootCount = countRoots();
    startLoader();
    startTimer (pollIntervalMs);
}

MapperFileBrowserComponent::~MapperFileBrowserComponent()
{
    stopTimer();
    // The timer is stopped first so that no tick can start a new loader. The loader's thread is
    // joined before the busy indicator and buttons that it could reach are destroyed.
    loader = nullptr; // stops its thread, waiting up to 4 seconds
    removeRootButtons();
    busyIndicator = nullptr;
    fileTree->removeListener (this);
    fileTree = nullptr;
    directoryList.removeChangeListener (this);
}

int MapperFileBrowserComponent::countRoots() const
{
    // Each call builds a fresh FileSystemRoots from the stored sources, so every count reflects
    // the mount table as it is now.
    return FileSystemRoots (rootSources).findRootPaths().size();
}

void MapperFileBrowserComponent::startLoader()
{
    // The loader gets its own copy of the roots; the only thing it shares with this component is
    // the reference it uses under the message lock.
    loader = std::make_unique<FileTreeLoader> (*this, FileSystemRoots (rootSources));
    // Registering before startThread ensures the loader's message has a listener when it arrives.
    loader->addChangeListener (this);
    loader->startThread();
}

void MapperFileBrowserComponent::showBusyIndicator()
{
    busyIndicator = std::make_unique<ProgressWheel>();
    addAndMakeVisible (*busyIndicator);
    busyIndicator->setAlwaysOnTop (true);
    // resized() places the 30-pixel wheel at the centre.
    resized();
}

//==============================================================================
void MapperFileBrowserComponent::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    // The folder list broadcasts while it scans; a scan never rebuilds the buttons.
    if (source == &directoryList)
    {
        repaint(); // the "No samples found." line follows the scan
        return;
    }
    // Messages from any loader other than the current one are ignored.
    if (loader == nullptr || source != loader.get())
        return;

    rootNames = loader->rootNames;
    rootPaths = loader->rootPaths;
    rootSeparators = loader->rootSeparators;
    // The arrays are copied, so the loader can be destroyed and replaced later.
    buildRootRow();
}

void MapperFileBrowserComponent::buildRootRow()
{
    if (busyIndicator != nullptr)
    {
        removeChildComponent (busyIndicator.get());
        busyIndicator = nullptr;
    }

    // Without a separator every row counts as a volume, and the Documents and Desktop special
    // cases below never apply.
    const int firstUserFolder = rootSeparators.isEmpty() ? rootNames.size() : rootSeparators.getFirst();
    for (int i = 0; i < rootNames.size(); ++i)
    {
        const auto& name = rootNames[i];
        // The button's name starts as its path; user-folder buttons are renamed below so that
        // buttonClicked can recognise them.
        auto* button = rootButtons.add (new juce::DrawableButton (rootPaths[i], juce::DrawableButton::ImageAboveTextLabel));
        // Paths are long on this system: the button shows the last part of the
        // path (or the folder's name), the tooltip the whole description.
        button->setButtonText (juce::File (rootPaths[i]).getFileName().isEmpty() ? rootPaths[i]
                                                                                 : juce::File (rootPaths[i]).getFileName());
        button->setTooltip (name);
        button->setClickingTogglesState (true);
        button->setTriggeredOnMouseDown (true);
        // The shared radio group keeps exactly one root toggled on at a time.
        button->setRadioGroupId (10);
        button->addListener (this);

        // Optical media are recognised by the label text; every other root gets the drive icon.
        const juce::Drawable* icon = name.contains ("[CD/DVD drive]") ? discIcon.get() : driveIcon.get();
        // Only rows from firstUserFolder onward qualify, so a volume labelled "Documents" keeps
        // its drive icon and path text.
        if (i >= firstUserFolder && (name == "Documents" || name == "Home"))
        {
            icon = folderIcon.get();
            button->setName (name);
            button->setButtonText (name);
        }
        else if (i >= firstUserFolder && name == "Desktop")
        {
            icon = laptopIcon.get();
            button->setName (name);
            button->setButtonText (name);
        }
        button->setImages (icon);
        addAndMakeVisible (button);
    }

    // A synchronous toggle runs buttonClicked at once, so the tree lists the first root before it
    // is shown.
    if (auto* first = rootButtons.getFirst())
        first->setToggleState (true, juce::sendNotificationSync);

    layOutButtons();
    resized();
    repaint();
    fileTree->setVisible (true);
}

void MapperFileBrowserComponent::removeRootButtons()
{
    for (auto* b : rootButtons)
    {
        b->removeListener (this);
        // Each button is detached here because clear() deletes it.
        removeChildComponent (b);
    }
    rootButtons.clear();
}

void MapperFileBrowserComponent::buttonClicked (juce::Button* b)
{
    const int i = rootButtons.indexOf (dynamic_cast<juce::DrawableButton*> (b));
    // A radio click also fires for the button being switched off; only the button turning on
    // changes the folder.
    if (i < 0 || ! b->getToggleState())
        return;

    auto folder = juce::File (rootPaths[i]);
    // User folders are looked up when clicked rather than taken from the stored path.
    if (b->getName() == "Documents")
        folder = FileSystemRoots::documentsFolder();
    else if (b->getName() == "Desktop")
        folder = FileSystemRoots::desktopFolder();

    directoryList.setDirectory (folder, true, true);
    DBG (folder.getFullPathName());
    repaint();
}

void MapperFileBrowserComponent::timerCallback()
{
    const int count = countRoots();
    // Only the number of roots is compared: a mount or unmount that changes the count causes a
    // reload.
    if (count == lastRootCount)
        return;

    // The component is disabled while its buttons are removed and rebuilt.
    setEnabled (false);
    fileTree->setVisible (false);
    removeRootButtons();
    // Destroying the loader waits for its thread on the message thread.
    loader = nullptr; // its change messages no longer reach us
    startLoader();
    resized();
    lastRootCount = count;
    setEnabled (true);
}

//==============================================================================
void MapperFileBrowserComponent::selectionChanged()
{
    // Keys change the selection too: a drag that follows must carry what is
    // selected now, not what the last click chose.
    selectedFiles.clear();
    // Only files are collected; selected folders add nothing to a drag.
    for (int i = 0; i < fileTree->getNumSelectedFiles(); ++i)
        if (const auto& entry = directoryList.getRow (fileTree->getSelectedRow (i)); ! entry.isFolder)
            selectedFiles.add (entry.file.getFullPathName());
}

void MapperFileBrowserComponent::fileClicked (const juce::File&, const juce::MouseEvent&)
{
    // Folders are gathered first and deselected afterwards, because deselecting inside the loop
    // would shift the selected-row indices being read.
    selectedFiles.clear();
    juce::Array<int> folders;
    for (int i = 0; i < fileTree->getNumSelectedFiles(); ++i)
    {
        const int row = fileTree->getSelectedRow (i);
        const auto& entry = directoryList.getRow (row);
        if (entry.isFolder)
            folders.add (row);
        else
            selectedFiles.add (entry.file.getFullPathName());
    }
    for (int row : folders)
        fileTree->deselectRow (row);
}

juce::Rectangle<int> MapperFileBrowserComponent::getFileRowBounds (const juce::File& file)
{
    const auto row = fileTree->getRowBoundsOf (file);
    // An empty rectangle passes through as is; any other is converted from tree to browser
    // coordinates.
    return row.isEmpty() ? row : getLocalArea (fileTree.get(), row);
}

juce::String MapperFileBrowserComponent::getDragDescription() const
{
    return DragDescription::join (selectedFiles);
}

//==============================================================================
int MapperFileBrowserComponent::buttonSide (int width, int numButtons) noexcept
{
    // A width of 300 with 4 buttons gives min(64, 75) = 64, and with 7 buttons gives 42. Zero
    // buttons give 0 and avoid a division by zero.
    return numButtons > 0 ? juce::jmin (64, width / numButtons) : 0;
}

void MapperFileBrowserComponent::layOutButtons()
{
    const int side = buttonSide (getWidth(), rootButtons.size());
    for (int i = 0; i < rootButtons.size(); ++i)
        rootButtons.getUnchecked (i)->setBounds (i * side, 0, side, side);
}

void MapperFileBrowserComponent::resized()
{
    layOutButtons();
    const int side = buttonSide (getWidth(), rootButtons.size());
    // One pixel separates the button row from the tree; with no buttons the tree starts at the
    // top.
    const int top = side > 0 ? side + 1 : 0;
    // jmax keeps both sizes from going negative in a component narrower than 2 pixels or shorter
    // than the button row.
    fileTree->setBounds (1, top, juce::jmax (0, getWidth() - 2), juce::jmax (0, getHeight() - top));
    if (busyIndicator != nullptr)
        busyIndicator->setBounds (getWidth() / 2 - 15, getHeight() / 2 - 15, 30, 30);
}

void MapperFileBrowserComponent::paint (juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight();
    const int side = buttonSide (w, rootButtons.size());
    // The button band is side pixels tall, and the lighter panel fills the rest below it.
    ZVLookAndFeel::drawShadedPanel (juce::Colour (0xffe5e5e5), g, 0, w, side, true, true, false, true);
    ZVLookAndFeel::drawShadedPanel (juce::Colour (0xfffffaf0).darker (0.02f), g, side, w, h - side, false, true, false, true);

    // The message shows while the listing is still loading, or when the folder is empty and no
    // busy indicator is visible.
    if (directoryList.isStillLoading() || (directoryList.getNumFiles() == 0 && ! isBusy()))
    {
        g.setColour (juce::Colours::black);
        g.setFont (20.0f);
        g.drawText ("No samples found.", getLocalBounds(), juce::Justification::centred, false);
    }
}
