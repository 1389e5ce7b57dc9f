// The editor's main component on a real audio device: a JACK server with the
// dummy driver, opened through the device manager; a key pressed on the
// keyboard state must reach the device's output through engine, mixer and player.
#include <gtest/gtest.h>
#include <juce_audio_utils/juce_audio_utils.h>
#include "../engine/EngineTestSupport.h"
#include "app/MainComponent.h"
#include <cstdlib>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace zelvotest;

namespace
{
    juce::File findJackd()
    {
        for (auto dir : juce::StringArray::fromTokens (juce::SystemStats::getEnvironmentVariable ("PATH", "/usr/bin"), ":", {}))
            if (auto f = juce::File (dir).getChildFile ("jackd"); f.existsAsFile())
                return f;
        return {};
    }

    /** jackd with the dummy driver under a server name of its own. It is stopped
        with SIGTERM so that it leaves the shared server registry: killed servers
        stay registered, and after a few the next one refuses to start. */
    struct JackServer
    {
        pid_t pid = -1;
        juce::String name = "zelvotest" + juce::String (getpid());
        juce::File log = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile (name + ".log");

        bool start (const juce::File& jackd)
        {
            setenv ("JACK_DEFAULT_SERVER", name.toRawUTF8(), 1);
            setenv ("JACK_NO_AUDIO_RESERVATION", "1", 1);
            setenv ("JACK_NO_START_SERVER", "1", 1);

            posix_spawn_file_actions_t actions;
            posix_spawn_file_actions_init (&actions);
            posix_spawn_file_actions_addopen (&actions, 1, log.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            posix_spawn_file_actions_adddup2 (&actions, 1, 2);
            const juce::StringArray args { jackd.getFullPathName(), "--no-realtime", "-n", name,
                                           "-d", "dummy", "-r", "48000", "-p", "256" };
            std::vector<char*> argv;
            for (auto& a : args)
                argv.push_back (const_cast<char*> (a.toRawUTF8()));
            argv.push_back (nullptr);
            const int result = posix_spawn (&pid, argv[0], &actions, nullptr, argv.data(), environ);
            posix_spawn_file_actions_destroy (&actions);
            return result == 0;
        }

        bool isRunning()
        {
            if (pid > 0 && waitpid (pid, nullptr, WNOHANG) == pid)
                pid = -1;                                 // exited (and reaped)
            return pid > 0;
        }
        juce::String output() const  { return log.loadFileAsString(); }

        ~JackServer()
        {
            if (pid <= 0)
                return;
            ::kill (pid, SIGTERM);
            for (int i = 0; i < 100; ++i)                 // up to 5 s for an orderly exit
            {
                if (waitpid (pid, nullptr, WNOHANG) == pid)
                {
                    log.deleteFile();
                    return;
                }
                juce::Thread::sleep (50);
            }
            ::kill (pid, SIGKILL);
            waitpid (pid, nullptr, 0);
            log.deleteFile();
        }
    };
}

namespace
{
    /** Opens the running server as the device manager's output. */
    ::testing::AssertionResult openJackOutput (JackServer& server, juce::AudioDeviceManager& deviceManager)
    {
        deviceManager.initialise (0, 2, nullptr, false);
        juce::AudioIODeviceType* jack = nullptr;
        for (auto* type : deviceManager.getAvailableDeviceTypes())
            if (type->getTypeName() == "JACK")
                jack = type;
        if (jack == nullptr)
            return ::testing::AssertionFailure() << "this build of the framework has no JACK support";

        // Wait until the server accepts clients, then open it as the output device.
        for (int attempt = 0; attempt < 50 && deviceManager.getCurrentAudioDevice() == nullptr; ++attempt)
        {
            juce::Thread::sleep (200);
            jack->scanForDevices();       // the device list is empty until the server is up
            if (jack->getDeviceNames (false).isEmpty())
                continue;
            deviceManager.setCurrentAudioDeviceType ("JACK", true);
        }
        if (deviceManager.getCurrentAudioDevice() == nullptr || deviceManager.getCurrentAudioDeviceType() != "JACK")
            return ::testing::AssertionFailure() << "JACK did not open: "
                                                 << (server.isRunning() ? juce::String ("server running") : server.output());
        return ::testing::AssertionSuccess();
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
        MainComponent main (deviceManager);   // routes engine, mixer and player to the device
        auto& grid = main.getGrid();
        grid.addZone (std::make_unique<SampleZone> (&grid, sine.getFullPathName(), 60, 72, 1, 127));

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
