// The editor's main component on a real audio device: a JACK server with the
// dummy driver, opened through the device manager; a key pressed on the
// keyboard state must reach the device's output through engine, mixer and player.
#include <gtest/gtest.h>
#include <juce_audio_utils/juce_audio_utils.h>
#include "../engine/EngineTestSupport.h"
#include "app/MainComponent.h"
#include "JackServer.h"

using namespace zelvotest;

namespace
{
    /** Opens the running server as the device manager's output. */
    ::testing::AssertionResult openJackOutput (JackServer& server, juce::AudioDeviceManager& deviceManager)
    {
        const auto error = zelvotest::openJackOutput (deviceManager, server);
        return error.isEmpty() ? ::testing::AssertionSuccess() : ::testing::AssertionFailure() << error;
    }

    struct MainComponentOnJack : ::testing::Test
    {
        juce::File jackd = findJackd();
        TempFolder config, temp;
        juce::File sine = temp.getFile ("sine.wav");
        JackServer server;
        juce::AudioDeviceManager deviceManager;

        void SetUp() override
        {
            if (! jackd.existsAsFile())
                GTEST_SKIP() << "jackd is not installed (package jackd2): no end-to-end audio test";
            setenv ("XDG_CONFIG_HOME", config.get().getFullPathName().toRawUTF8(), 1);
            ASSERT_TRUE (writeSineWav (sine, 440.0, 48000.0, 96000, 2));
            ASSERT_TRUE (server.start (jackd));
            ASSERT_TRUE (openJackOutput (server, deviceManager));
        }

        void TearDown() override
        {
            deviceManager.closeAudioDevice();
        }

        template <typename Meter>
        static bool waitForLevel (Meter& output)
        {
            for (int i = 0; i < 250 && output->getCurrentLevel() < 0.01; ++i)
                juce::Thread::sleep (20);
            return output->getCurrentLevel() >= 0.01;
        }
    };
}

TEST_F (MainComponentOnJack, AKeyPressReachesTheDevice)
{
    // What the device receives, after every callback has rendered.
    auto output = deviceManager.getOutputLevelGetter();
    {
        MainComponent main (deviceManager); // routes engine, mixer and player to the device
        auto& grid = main.getGrid();
        grid.addZoneForSample (sine.getFullPathName(), 60, 72, 1, 127);

        for (int i = 0; i < 100 && main.getAuditionEngine().getNumVoices() == 0; ++i)
            juce::Thread::sleep (20);
        EXPECT_EQ (main.getAuditionEngine().getNumVoices(), 16) << "the device start prepares the engine";
        juce::Thread::sleep (100);
        EXPECT_EQ (output->getCurrentLevel(), 0.0) << "silence before any key";

        main.getKeyboardState().noteOn (1, 69, 1.0f);
        EXPECT_TRUE (waitForLevel (output));

        // Closing with the note still held: the component detaches before it goes.
    }
}

TEST_F (MainComponentOnJack, APreviewedFileReachesTheDevice)
{
    auto output = deviceManager.getOutputLevelGetter();
    {
        MainComponent main (deviceManager);
        juce::Thread::sleep (100);
        EXPECT_EQ (output->getCurrentLevel(), 0.0) << "silence before the preview plays";

        main.getPreview().fileDoubleClicked (sine);
        EXPECT_TRUE (main.getPreview().getTransport().isPlaying());
        EXPECT_TRUE (waitForLevel (output));
        // Closing while the preview plays: the mixer lets go of it first.
    }
}
