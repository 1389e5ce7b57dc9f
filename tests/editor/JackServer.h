#pragma once

// A JACK server with the dummy driver, for tests that need a real audio device
// with a real callback thread.
#include <juce_audio_devices/juce_audio_devices.h>
#include <cstdlib>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace zelvotest
{
    inline juce::File findJackd()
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
                pid = -1; // exited (and reaped)
            return pid > 0;
        }
        juce::String output() const { return log.loadFileAsString(); }

        ~JackServer()
        {
            if (pid <= 0)
                return;
            ::kill (pid, SIGTERM);
            for (int i = 0; i < 100; ++i) // up to 5 s for an orderly exit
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

    /** Opens the server as the device manager's output device once it accepts
        clients. Returns an error text, empty on success. */
    inline juce::String openJackOutput (juce::AudioDeviceManager& deviceManager, JackServer& server)
    {
        deviceManager.initialise (0, 2, nullptr, false);
        juce::AudioIODeviceType* jack = nullptr;
        for (auto* type : deviceManager.getAvailableDeviceTypes())
            if (type->getTypeName() == "JACK")
                jack = type;
        if (jack == nullptr)
            return "this build of the framework has no JACK support";

        for (int attempt = 0; attempt < 50 && deviceManager.getCurrentAudioDevice() == nullptr; ++attempt)
        {
            juce::Thread::sleep (200);
            jack->scanForDevices(); // the device list is empty until the server is up
            if (jack->getDeviceNames (false).isEmpty())
                continue;
            deviceManager.setCurrentAudioDeviceType ("JACK", true);
        }
        if (deviceManager.getCurrentAudioDevice() == nullptr || deviceManager.getCurrentAudioDeviceType() != "JACK")
            return "JACK did not open: " + (server.isRunning() ? juce::String ("server running") : server.output());
        return {};
    }

    /** A JACK server with the dummy driver opened as a device manager's output, for
        the life of the object. error is empty when the device is open; skip says
        the machine has no JACK server to start. */
    struct JackDevice
    {
        JackServer server;
        juce::AudioDeviceManager deviceManager;
        juce::String error;
        bool skip = false;

        JackDevice()
        {
            const auto jackd = findJackd();
            if (! jackd.existsAsFile())
            {
                skip = true;
                error = "jackd is not installed (package jackd2)";
            }
            else if (! server.start (jackd))
                error = "jackd did not start";
            else
                error = openJackOutput (deviceManager, server);
        }

        ~JackDevice() { deviceManager.closeAudioDevice(); }
    };
}

/** Starts JACK as `device` (a JackDevice), skipping the test where there is no jackd. */
#define ZELVO_OPEN_JACK_DEVICE(device) \
    zelvotest::JackDevice device;      \
    if (device.skip)                   \
        GTEST_SKIP() << device.error;  \
    ASSERT_TRUE (device.error.isEmpty()) << device.error
