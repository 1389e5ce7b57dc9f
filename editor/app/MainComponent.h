#pragma once

#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_extra/juce_gui_extra.h>
#include "../map/SampleMapPanel.h"
#include "../map/ZoneInspector.h"
#include "../map/ProgressWheel.h"
#include "../engine/TestHarness.h"
#include "../browser/MapperFileBrowserComponent.h"
#include "../browser/SamplePreviewComponent.h"
#include "../browser/SampleTreeView.h"
#include "../controls/SamplerSoundControlPanel.h"

/** The content of the main window: the command target and menu bar of the File
    and Edit commands, and the owner of every panel of the editor. */
class MainComponent : public juce::Component,
                      public juce::MenuBarModel,
                      public juce::ApplicationCommandTarget,
                      public juce::DragAndDropContainer,
                      private juce::ChangeListener
{
public:
    explicit MainComponent (juce::AudioDeviceManager&);
    ~MainComponent() override;

    // ApplicationCommandTarget
    juce::ApplicationCommandTarget* getNextCommandTarget() override;
    void getAllCommands (juce::Array<juce::CommandID>&) override;
    void getCommandInfo (juce::CommandID, juce::ApplicationCommandInfo&) override;
    bool perform (const InvocationInfo&) override;

    // MenuBarModel
    juce::StringArray getMenuBarNames() override;
    juce::PopupMenu getMenuForIndex (int menuIndex, const juce::String& menuName) override;
    void menuItemSelected (int menuItemID, int topLevelMenuIndex) override;

    void paint (juce::Graphics&) override;
    void resized() override;

    SampleMapPanel& getMapPanel() noexcept { return *mapPanel; }
    MapperFileBrowserComponent& getBrowser() noexcept { return *browser; }
    SamplePreviewComponent& getPreview() noexcept { return *preview; }
    SampleTreeView& getTree() noexcept { return *tree; }

    /** Where the parameter panel goes: right of the tree, from the map's bottom
        down to the bottom bar. */
    juce::Rectangle<int> getParameterPanelArea() const;
    SampleMapGrid& getGrid() noexcept { return mapPanel->getGrid(); }
    SampleMapGridFile& getDocument() noexcept { return getGrid().getDocument(); }
    SamplerSoundControlPanel& getControlPanel() noexcept { return *controlPanel; }
    ZoneInspector& getInspector() noexcept { return *inspector; }
    TestHarness& getAuditionEngine() noexcept { return harness; }
    SamplerEngine& getSynthesiser() noexcept { return harness; }
    juce::MidiKeyboardState& getKeyboardState() noexcept { return harness.getKeyboardState(); }

    void showAudioMidiSettings();

    /** The window's title: the document's file name (or "Untitled"), a "*" while
        it has unsaved changes, then the program's name. */
    juce::String getWindowTitle();

    /** Where File > Open Recent keeps its list and auto-map its note-name
        convention (the user's settings); null keeps them for this run only. */
    void setSettingsStore (juce::PropertiesFile*);
    const juce::RecentlyOpenedFilesList& getRecentFiles() const noexcept { return recentFiles; }
    /** Opens the recent file at this index, asking about unsaved changes first. */
    void openRecent (int index);

    static constexpr int maxRecentFiles = 10;
    static constexpr int recentFileBaseId = 0x1100;
    static constexpr const char* recentFilesKey = "RecentFiles";
    static constexpr const char* middleCKey = "AutoMapMiddleC";

    /** What Exit and the window's close box do once unsaved changes are dealt
        with; by default the application quits. */
    std::function<void()> onQuitRequested;

private:
    juce::AudioDeviceManager& deviceManager;

    // The audition engine and the audio sources between it and the device.
    TestHarness harness;
    juce::AudioSourcePlayer player;
    juce::MixerAudioSource mixer;

    // The instrument and the sounds the engine plays of it: the views below
    // show the one and never touch the other.
    InstrumentModel instrument;
    ModelSounds sounds { instrument, &harness };

    // Children, in the order they are made: later ones take earlier ones.
    std::unique_ptr<SampleTreeView> tree;
    std::unique_ptr<SampleMapPanel> mapPanel;
    std::unique_ptr<MapperFileBrowserComponent> browser;
    std::unique_ptr<SamplePreviewComponent> preview;
    std::unique_ptr<SamplerSoundControlPanel> controlPanel;
    std::unique_ptr<ZoneInspector> inspector;
    juce::AudioDeviceSelectorComponent* audioSettingsSelector = nullptr;

    juce::RecentlyOpenedFilesList recentFiles;
    juce::PropertiesFile* recentStore = nullptr;

    struct LoadingShield : public juce::Component
    {
        LoadingShield();
        void resized() override;
        bool keyPressed (const juce::KeyPress&) override { return true; }
        ProgressWheel wheel;
        juce::Rectangle<int> wheelArea;
    } loadingShield;
    void showLoading (bool);

    void newInstrument();
    void openInstrument();
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void noteRecentFile (const juce::File&);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainComponent)
};
