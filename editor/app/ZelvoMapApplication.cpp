#include "ZelvoMapApplication.h"
#include "../browser/ZVLookAndFeel.h"
#include "MainComponent.h"
#include <iostream>

namespace
{
    /** A device state names the output it opened; one without (no device could be
        opened, or an empty element left by older versions) would start the next
        run with no output at all. */
    bool namesAnOutput (const juce::XmlElement* state)
    {
        return state != nullptr && state->hasTagName ("DEVICESETUP")
            && (state->getStringAttribute ("audioOutputDeviceName").isNotEmpty()
                || state->getStringAttribute ("audioDeviceName").isNotEmpty());
    }
}

EditorSession::EditorSession()
{
    settings = std::make_unique<EditorSettings>();
    deviceManager = std::make_unique<juce::AudioDeviceManager>();

    auto savedState = settings->getUserSettings().getXmlValue (EditorSettings::audioSettingsKey);
    if (! namesAnOutput (savedState.get()))
    {
        savedState.reset();
        settings->getUserSettings().removeValue (EditorSettings::audioSettingsKey);
    }
    // Failing devices fall back to the defaults; the error text is not shown.
    deviceManager->initialise (2, 2, savedState.get(), true, {}, nullptr);
    savedState.reset();

    lookAndFeel = std::make_unique<ZVLookAndFeel>();
    // Dialogs and message boxes are windows of their own: as the default look
    // they match the main window instead of the framework's dark scheme.
    juce::LookAndFeel::setDefaultLookAndFeel (lookAndFeel.get());
    window = std::make_unique<ZelvoWindow> (*deviceManager);
    window->setLookAndFeel (lookAndFeel.get());
    window->getMainComponent()->getControlPanel().setPositionStore (&settings->getUserSettings());
    window->getMainComponent()->setSettingsStore (&settings->getUserSettings());
}

EditorSession::~EditorSession()
{
    // A run that could not open the saved device (a sound server not started yet)
    // keeps the saved choice for the next run instead of forgetting it.
    auto state = deviceManager->createStateXml();
    if (namesAnOutput (state.get()))
        settings->getUserSettings().setValue (EditorSettings::audioSettingsKey, state.get());

    if (window != nullptr)
        window->setLookAndFeel (nullptr);
    window.reset();
    deviceManager.reset();
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    lookAndFeel.reset();
    settings.reset();
}

void ZelvoMapApplication::initialise (const juce::String&)
{
    instanceLock = std::make_unique<InstanceLock>();
    if (! instanceLock->isOwner() && instanceLock->getOwnerProcess() > 0)
    {
        const bool reached = instanceLock->askOwnerToComeForward();
        std::cerr << "ZelvoMap is already running on display " << instanceLock->getDisplay()
                  << " (process " << instanceLock->getOwnerProcess() << ")"
                  << (reached ? "; its window was brought to the front." : ", but it did not answer.")
                  << std::endl;
        setApplicationReturnValue (reached ? 0 : 1);
        quit();
        return;
    }

    InstanceLock::listenForForwardRequests();
    session = std::make_unique<EditorSession>();
    startTimer (250);
}

void ZelvoMapApplication::timerCallback()
{
    if (InstanceLock::takeForwardRequest() && session != nullptr)
        if (auto* window = session->getWindow())
        {
            window->setMinimised (false);
            window->toFront (true);
        }
}

void ZelvoMapApplication::shutdown()
{
    stopTimer();
    session.reset();
    instanceLock.reset();
}
