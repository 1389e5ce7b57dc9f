#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <juce_audio_devices/juce_audio_devices.h>
#include "EditorSettings.h"
#include "ZelvoWindow.h"
#include "InstanceLock.h"

/** Start-up and shut-down of the editor, kept apart from the framework's
    application object so that tests can run them in-process. */
class EditorSession
{
public:
    /** Reads the settings, opens the audio device from the saved state (the default
        devices when there is none or it does not work) and shows the window. */
    EditorSession();
    /** Stores the device state, then closes window, devices and settings. */
    ~EditorSession();

    juce::AudioDeviceManager& getDeviceManager() noexcept { return *deviceManager; }
    ZelvoWindow* getWindow() const noexcept { return window.get(); }
    EditorSettings& getSettings() noexcept { return *settings; }

private:
    std::unique_ptr<EditorSettings> settings;
    std::unique_ptr<juce::AudioDeviceManager> deviceManager;
    std::unique_ptr<juce::LookAndFeel> lookAndFeel;
    std::unique_ptr<ZelvoWindow> window;
};

class ZelvoMapApplication : public juce::JUCEApplication,
                            private juce::Timer
{
public:
    const juce::String getApplicationName() override { return "ZelvoMap"; }
    const juce::String getApplicationVersion() override { return "1.0"; }
    // One editor per user and display (InstanceLock); the framework's own lock is
    // one per machine.
    bool moreThanOneInstanceAllowed() override { return true; }

    void initialise (const juce::String&) override;
    void shutdown() override;
    void systemRequestedQuit() override { quit(); }
    void anotherInstanceStarted (const juce::String&) override { }

private:
    std::unique_ptr<InstanceLock> instanceLock;
    std::unique_ptr<EditorSession> session;

    void timerCallback() override;
};
