// The editor's main component on a real audio device: a JACK server with the
// dummy driver, opened through the device manager; a key pressed on the
// keyboard state must reach the device's output through engine, mixer and player.
#include <gtest/gtest.h>
#include <juce_audio_utils/juce_audio_utils.h>
#include "../engine/EngineTestSupport.h"
#include "app/MainComponent.h"
#include "JackServer.h"

using namespace zelvotest;

TEST (MainComponentOnJack, AKeyPressReachesTheDevice)
{
    const auto jackd = findJackd();
    if (! jackd.existsAsFile())
        GTEST_SKIP() << "jackd is not installed (package jackd2): no end-to-end audio test";

    TempFolder config;
    setenv ("XDG_CONFIG_HOME", config.get().getFullPathName().toRawUTF8(), 1);
    TempFolder temp;
    auto f = temp.getFile ("sine.wav");
    ASSERT_TRUE (writeSineWav (f, 440.0, 48000.0, 96000, 2));

    JackServer server;
    ASSERT_TRUE (server.start (jackd));

    juce::AudioDeviceManager deviceManager;
    const auto error = openJackOutput (deviceManager, server);
    ASSERT_TRUE (error.isEmpty()) << error;

    // What the device receives, after every callback has rendered.
    auto output = deviceManager.getOutputLevelGetter();
    {
        MainComponent main (deviceManager);   // routes engine, mixer and player to the device
        auto& grid = main.getGrid();
        auto* zone = new SampleZone (&grid, f.getFullPathName(), 60, 72, 1, 127);
        grid.addZone (zone);

        for (int i = 0; i < 100 && main.getAuditionEngine().getNumVoices() == 0; ++i)
            juce::Thread::sleep (20);
        EXPECT_EQ (main.getAuditionEngine().getNumVoices(), 16) << "the device start prepares the engine";
        juce::Thread::sleep (100);
        EXPECT_EQ (output->getCurrentLevel(), 0.0) << "silence before any key";

        main.getKeyboardState().noteOn (1, 69, 1.0f);
        for (int i = 0; i < 250 && output->getCurrentLevel() < 0.01; ++i)
            juce::Thread::sleep (20);
        EXPECT_GT (output->getCurrentLevel(), 0.01);

        // Closing with the note still held: the component detaches before it goes.
    }
    deviceManager.closeAudioDevice();
}
