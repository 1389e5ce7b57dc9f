// The audition engine on a real audio device: a JACK server with the dummy
// driver, opened through the device manager and routed as the editor routes it.
#include <gtest/gtest.h>
#include <juce_audio_utils/juce_audio_utils.h>
#include "EngineTestSupport.h"
#include "engine/TestHarness.h"
#include <cstdlib>
#include <unistd.h>

using namespace zelvotest;

namespace
{
    // Looks for a file named jackd in each PATH entry, using /usr/bin if PATH is unset. It returns
    // an empty File when none is found, which the test treats as a skip.
    juce::File findJackd()
    {
        for (auto dir : juce::StringArray::fromTokens (juce::SystemStats::getEnvironmentVariable ("PATH", "/usr/bin"), ":", {}))
            if (auto f = juce::File (dir).getChildFile ("jackd"); f.existsAsFile())
                return f;
        return {};
    }

    /** Stands between the device and the player to see what reaches the output. */
    struct OutputMeter : juce::AudioIODeviceCallback
    {
        explicit OutputMeter (juce::AudioIODeviceCallback& p) : player (p) {}

        void audioDeviceIOCallbackWithContext (const float* const* in, int numIn, float* const* out, int numOut,
                                               int numSamples, const juce::AudioIODeviceCallbackContext& context) override
        {
            // The player writes the outputs first, so the meter measures what the device will
            // play; null channel pointers are skipped.
            player.audioDeviceIOCallbackWithContext (in, numIn, out, numOut, numSamples, context);
            float p = 0;
            for (int c = 0; c < numOut; ++c)
                if (out[c] != nullptr)
                    for (int i = 0; i < numSamples; ++i)
                        p = juce::jmax (p, std::abs (out[c][i]));
            // Keeps the largest peak over all callbacks and is never reset.
            peak = juce::jmax (peak.load(), p);
            ++callbacks;
        }
        void audioDeviceAboutToStart (juce::AudioIODevice* d) override  { player.audioDeviceAboutToStart (d); }
        void audioDeviceStopped() override                              { player.audioDeviceStopped(); }

        juce::AudioIODeviceCallback& player;
        // Atomic because the device thread writes these values while the test thread reads them.
        std::atomic<float> peak { 0 };
        std::atomic<int> callbacks { 0 };
    };

    /** jackd with the dummy driver under a server name of its own. */
    struct JackServer
    {
        juce::ChildProcess process;
        // The process id keeps concurrent runs on separate servers.
        juce::String name = "zelvotest" + juce::String (getpid());

        bool start (const juce::File& jackd)
        {
            // Points this process's JACK clients at this server name, without audio device
            // reservation, and stops them starting a server of their own.
            setenv ("JACK_DEFAULT_SERVER", name.toRawUTF8(), 1);
            setenv ("JACK_NO_AUDIO_RESERVATION", "1", 1);
            setenv ("JACK_NO_START_SERVER", "1", 1);
            // The dummy driver at 48 kHz with 256-frame periods needs no hardware, and
            // --no-realtime needs no realtime privileges. Output is captured so a failed start can
            // be reported.
            return process.start (juce::StringArray { jackd.getFullPathName(), "--no-realtime", "-n", name,
                                                      "-d", "dummy", "-r", "48000", "-p", "256" },
                                  juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr);
        }
        ~JackServer()
        {
            if (process.isRunning())
                process.kill();
        }
    };
}

TEST (TestHarnessOnJack, AKeyPressReachesTheDevice)
{
    const auto jackd = findJackd();
    if (! jackd.existsAsFile())
        GTEST_SKIP() << "jackd is not installed (package jackd2): no end-to-end audio test";

    TempFolder config;
    // Points the config directory at the temporary folder for the rest of the process.
    setenv ("XDG_CONFIG_HOME", config.get().getFullPathName().toRawUTF8(), 1);
    TempFolder temp;
    auto f = temp.getFile ("sine.wav");
    ASSERT_TRUE (writeSineWav (f, 440.0, 48000.0, 48000, 2));

    JackServer server;
    ASSERT_TRUE (server.start (jackd));

    juce::AudioDeviceManager deviceManager;
    TestHarness harness;
    juce::AudioSourcePlayer player;
    juce::MixerAudioSource mixer;

    // Wait until the server accepts clients, then open it as the output device.
    deviceManager.initialise (0, 2, nullptr, false);
    bool hasJackType = false;
    for (auto* type : deviceManager.getAvailableDeviceTypes())
        hasJackType = hasJackType || type->getTypeName() == "JACK";
    ASSERT_TRUE (hasJackType) << "this build of the framework has no JACK support";
    // Retries up to 50 times, 200 ms apart (about 10 s), because the server may not accept clients
    // right after starting.
    for (int attempt = 0; attempt < 50 && deviceManager.getCurrentAudioDevice() == nullptr; ++attempt)
    {
        juce::Thread::sleep (200);
        deviceManager.setCurrentAudioDeviceType ("JACK", true);
    }
    // If the server has exited, its own output explains why.
    const juce::String error = server.process.isRunning() ? juce::String ("server running") : server.process.readAllProcessOutput();
    ASSERT_NE (deviceManager.getCurrentAudioDevice(), nullptr) << "JACK did not open: " << error;
    ASSERT_EQ (deviceManager.getCurrentAudioDeviceType(), "JACK");

    // Key centre 69 with the sine at 440 Hz, so note 69 plays it unshifted.
    harness.addSound (new StreamingSamplerSound (f, *regionXml ("lokey='0' hikey='127' pitch_keycenter='69' loop_start='0' loop_end='48000'")));

    // The main component's routing.
    OutputMeter meter (player);
    // Device → meter → player → mixer → harness.
    deviceManager.addMidiInputDeviceCallback ({}, &harness.getMidiCollector());
    mixer.addInputSource (&harness, false);
    player.setSource (&mixer);
    deviceManager.addAudioCallback (&meter);

    // Waits up to 100 × 20 ms = 2 s for ten callbacks.
    for (int i = 0; i < 100 && meter.callbacks < 10; ++i)
        juce::Thread::sleep (20);
    EXPECT_GE (meter.callbacks.load(), 10) << "the device callback does not run";
    // Nothing sounds before a key is pressed.
    EXPECT_EQ (meter.peak.load(), 0.0f);
    EXPECT_EQ (harness.getNumVoices(), 16);                  // prepared by the device start

    // The key press goes through the harness's keyboard state, not the MIDI collector. The test
    // then waits up to 250 × 20 ms = 5 s for output.
    harness.getKeyboardState().noteOn (1, 69, 1.0f);
    for (int i = 0; i < 250 && meter.peak < 0.01f; ++i)
        juce::Thread::sleep (20);
    EXPECT_GT (meter.peak.load(), 0.01f);

    harness.getKeyboardState().noteOff (1, 69, 0.0f);
    // Source and callbacks are detached before the device closes, because the locals they point at
    // are destroyed before `deviceManager`.
    player.setSource (nullptr);
    deviceManager.removeMidiInputDeviceCallback ({}, &harness.getMidiCollector());
    deviceManager.removeAudioCallback (&meter);
    deviceManager.closeAudioDevice();
}
