#include "ZelvoMapApplication.h"
#include "../browser/ZVLookAndFeel.h"
#include "MainComponent.h"

EditorSession::EditorSession()
{
    settings = std::make_unique<EditorSettings>();
    deviceManager = std::make_unique<juce::AudioDeviceManager>();

    auto savedState = settings->getUserSettings().getXmlValue (EditorSettings::audioSettingsKey);
    // Failing devices fall back to the defaults; the error text is not shown.
    deviceManager->initialise (2, 2, savedState.get(), true, {}, nullptr);
    savedState.reset();

    lookAndFeel = std::make_unique<ZVLookAndFeel>();
    window = std::make_unique<ZelvoWindow> (*deviceManager);
    window->setLookAndFeel (lookAndFeel.get());
    window->getMainComponent()->getControlPanel().setPositionStore (&settings->getUserSettings());
}

EditorSession::~EditorSession()
{
    if (auto state = deviceManager->createStateXml())
        settings->getUserSettings().setValue (EditorSettings::audioSettingsKey, state.get());
    else
        settings->getUserSettings().setValue (EditorSettings::audioSettingsKey,
                                              juce::XmlElement ("DEVICESETUP").toString());

    if (window != nullptr)
        window->setLookAndFeel (nullptr);
    window.reset();
    deviceManager.reset();
    lookAndFeel.reset();
    settings.reset();
}

void ZelvoMapApplication::initialise (const juce::String&)
{
    session = std::make_unique<EditorSession>();
}

void ZelvoMapApplication::shutdown()
{
    session.reset();
}
