#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <juce_audio_devices/juce_audio_devices.h>

class MainComponent;

/** The editor's one window: a resizable framework-drawn window with the menu
    bar, holding the main component. */
class ZelvoWindow : public juce::DocumentWindow
{
public:
    explicit ZelvoWindow (juce::AudioDeviceManager&);
    ~ZelvoWindow() override;

    void closeButtonPressed() override;

    MainComponent* getMainComponent() const;

    /** The process-wide command manager; null while no window exists. */
    static juce::ApplicationCommandManager* getCommandManager() noexcept;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZelvoWindow)
};
