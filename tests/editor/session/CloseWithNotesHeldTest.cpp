// Closing the editor's window while the device plays held notes: the window,
// its main component and the audition engine go while the JACK server keeps
// calling back. Built also under AddressSanitizer, where a callback reaching
// a destroyed engine, mixer or voice is reported as a use after free.
#include <gtest/gtest.h>
#include <juce_audio_utils/juce_audio_utils.h>
#include "../engine/EngineTestSupport.h"
#include "app/MainComponent.h"
#include "app/ZelvoWindow.h"
#include "JackServer.h"
#include "JuceTestSupport.h"

using namespace zelvotest;

TEST (CloseWithNotesHeld, NoCallbackReachesADestroyedEngine)
{
    TempFolder config;
    setenv ("XDG_CONFIG_HOME", config.get().getFullPathName().toRawUTF8(), 1);
    TempFolder temp;
    auto sine = temp.getFile ("sine.wav");
    ASSERT_TRUE (writeSineWav (sine, 220.0, 48000.0, 48000 * 4, 2));

    ZELVO_OPEN_JACK_DEVICE (jack);
    auto& deviceManager = jack.deviceManager;
    auto output = deviceManager.getOutputLevelGetter();

    for (int round = 0; round < 3; ++round)
    {
        SCOPED_TRACE ("round " + std::to_string (round));
        auto window = std::make_unique<ZelvoWindow> (deviceManager);
        auto* main = window->getMainComponent();
        ASSERT_NE (main, nullptr);
        auto& grid = main->getGrid();
        for (int key = 48; key < 72; key += 4)
        {
            auto* zone = grid.addZoneForSample (sine.getFullPathName(), key, key + 3, 1, 127);
            grid.updateZoneBounds (zone);
            grid.addToSelection (zone); // the knob windows follow the selection too
        }

        for (int i = 0; i < 100 && main->getAuditionEngine().getNumVoices() == 0; ++i)
            juce::Thread::sleep (20);

        // Notes held from the on-screen keyboard and from a MIDI input.
        for (int key = 48; key < 72; key += 3)
            main->getKeyboardState().noteOn (1, key, 0.8f);
        main->getAuditionEngine().addMidiInputMessage (
            juce::MidiMessage::noteOn (1, 50, (juce::uint8) 100).withTimeStamp (juce::Time::getMillisecondCounterHiRes() * 0.001));

        for (int i = 0; i < 250 && output->getCurrentLevel() < 0.01; ++i)
            juce::Thread::sleep (20);
        pumpMessages (20);
        ASSERT_GT (output->getCurrentLevel(), 0.01) << "the held notes sound before the window closes";

        window.reset(); // closing with the notes still held

        // The device goes on calling back into whatever is still attached.
        juce::Thread::sleep (300);
        ASSERT_NE (deviceManager.getCurrentAudioDevice(), nullptr);
        EXPECT_TRUE (deviceManager.getCurrentAudioDevice()->isPlaying());
    }
}
