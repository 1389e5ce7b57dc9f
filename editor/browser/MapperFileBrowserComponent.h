#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include "FileSystemRoots.h"
#include "SampleFileTree.h"
#include "SampleFolderList.h"
#include "../map/ProgressWheel.h"

class MapperFileBrowserComponent;

/** Finds the roots and their names on a thread of its own, showing the browser's
    busy indicator meanwhile, and reports back with a change message. */
class FileTreeLoader : public juce::Thread,
                       public juce::ChangeBroadcaster
{
public:
    FileTreeLoader (MapperFileBrowserComponent&, FileSystemRoots);
    ~FileTreeLoader() override;

    void run() override;

    /** Read on the message thread once the change message has come. */
    juce::StringArray rootNames, rootPaths;
    juce::Array<int> rootSeparators;

private:
    MapperFileBrowserComponent& browser;
    FileSystemRoots roots;
};

/** The sample browser: a row of buttons, one per place samples can be found,
    over a tree of the folders and WAV/AIFF files under the chosen place. Files
    chosen in the tree go to the preview; dragged onto the map they become zones. */
class MapperFileBrowserComponent : public juce::Component,
                                   public juce::WildcardFileFilter,
                                   public juce::Button::Listener,
                                   public juce::Timer,
                                   public juce::ChangeListener,
                                   public juce::FileBrowserListener,
                                   public juce::ChangeBroadcaster
{
public:
    /** Every file the sampler plays: the framework reads these formats. */
    static constexpr const char* sampleFilePatterns = "*wav,*wave,*aif,*aiff,*aifc,*flac";

    explicit MapperFileBrowserComponent (FileSystemRoots::Sources = FileSystemRoots::Sources::forThisSystem());
    ~MapperFileBrowserComponent() override;

    SampleFileTree& getFileTree() noexcept { return *fileTree; }
    SampleFolderList& getDirectoryList() noexcept { return directoryList; }
    const juce::StringArray& getSelectedFiles() const noexcept { return selectedFiles; }
    const juce::StringArray& getRootNames() const noexcept { return rootNames; }
    const juce::StringArray& getRootPaths() const noexcept { return rootPaths; }
    int getNumRootButtons() const noexcept { return rootButtons.size(); }
    juce::DrawableButton* getRootButton (int i) const noexcept { return rootButtons[i]; }
    bool isBusy() const noexcept { return busyIndicator != nullptr && busyIndicator->isVisible(); }
    bool isLoaderRunning() const { return loader != nullptr && loader->isThreadRunning(); }

    /** True while the shown folder, or a folder opened under it, is being read. */
    bool isListing() const noexcept { return directoryList.isStillLoading(); }

    /** The row of a listed file or folder in this component's coordinates, after
        scrolling it into view; empty when the file is not listed. */
    juce::Rectangle<int> getFileRowBounds (const juce::File&);

    /** The text a drag of the selected files carries to the map. */
    juce::String getDragDescription() const;

    /** The side of the square root buttons: the width shared out, at most 64. */
    static int buttonSide (int width, int numButtons) noexcept;

    // called by the loader, with the message manager locked
    void showBusyIndicator();

    void buttonClicked (juce::Button*) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void timerCallback() override;

    void selectionChanged() override;
    void fileClicked (const juce::File&, const juce::MouseEvent&) override;
    void fileDoubleClicked (const juce::File&) override { }
    void browserRootChanged (const juce::File&) override { }

    void resized() override;
    void paint (juce::Graphics&) override;

    static constexpr int pollIntervalMs = 500;

private:
    FileSystemRoots::Sources rootSources;
    std::unique_ptr<FileTreeLoader> loader;
    SampleFolderList directoryList { this, "FileSliceThread" };
    std::unique_ptr<SampleFileTree> fileTree;
    juce::StringArray selectedFiles;
    int lastRootCount = 0;
    juce::OwnedArray<juce::DrawableButton> rootButtons;
    juce::StringArray rootNames, rootPaths;
    juce::Array<int> rootSeparators;
    std::unique_ptr<ProgressWheel> busyIndicator;
    std::unique_ptr<juce::Drawable> driveIcon, discIcon, folderIcon, laptopIcon;

    int countRoots() const;
    void startLoader();
    void buildRootRow();
    void removeRootButtons();
    void layOutButtons();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MapperFileBrowserComponent)
};
