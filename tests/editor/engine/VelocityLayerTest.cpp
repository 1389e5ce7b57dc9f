// Layered instruments rendered offline through the audition engine. Each zone
// plays a sine of its own frequency, so the output tells which zones sound.
#include <gtest/gtest.h>
#include "EngineTestSupport.h"
#include "engine/TestHarness.h"
#include "engine/OfflineRenderer.h"
#include <algorithm>
#include <cstdlib>

using namespace zelvotest;

namespace
{
    constexpr double rate = 48000.0;
    constexpr int window = 4800; // 0.1 s: every zone frequency has whole cycles in it
    constexpr int settle = 480;
    constexpr double frequencies[] = { 300.0, 500.0, 700.0, 1100.0 };

    struct Zone
    {
        int lowVelocity, highVelocity;
    };

    /** Amplitude of the component at freq (a whole number of cycles in n frames). */
    double amplitudeAt (const float* x, int n, double freq)
    {
        double re = 0, im = 0;
        for (int i = 0; i < n; ++i)
        {
            const double phase = 2.0 * juce::MathConstants<double>::pi * freq * i / rate;
            re += x[i] * std::cos (phase);
            im -= x[i] * std::sin (phase);
        }
        return 2.0 * std::sqrt (re * re + im * im) / n;
    }

    struct LayeredInstrument
    {
        TempFolder temp;
        juce::String previousConfig = juce::SystemStats::getEnvironmentVariable ("XDG_CONFIG_HOME", {});
        juce::Array<juce::File> files;
        TestHarness harness;

        LayeredInstrument()
        {
            setenv ("XDG_CONFIG_HOME", temp.get().getFullPathName().toRawUTF8(), 1); // no master filters
            for (auto f : frequencies)
            {
                files.add (temp.getFile ("sine" + juce::String ((int) f) + ".wav"));
                writeSineWav (files.getReference (files.size() - 1), f, rate, (int) rate);
            }
            harness.prepareToPlay (512, rate);
        }
        ~LayeredInstrument() { setenv ("XDG_CONFIG_HOME", previousConfig.toRawUTF8(), 1); }

        /** Zone k plays frequencies[k]; zones are added in the order given. The
            level does not follow velocity, so every sounding zone is equally loud;
            the release is short, so a voice stopped too early is silent within
            a millisecond. */
        void addZones (const std::vector<Zone>& zones, const std::vector<int>& order, double release = 0.001)
        {
            harness.clearSounds();
            for (int k : order)
                harness.addSound (new StreamingSamplerSound (files[k], *regionXml ("lokey='0' hikey='127' pitch_keycenter='60' amp_veltrack='0' loop_start='0' loop_end='48000' "
                                                                                   "lovel='"
                                                                                   + juce::String (zones[(size_t) k].lowVelocity) + "' hivel='" + juce::String (zones[(size_t) k].highVelocity) + "' ampeg_release='" + juce::String (release) + "'")));
        }

        /** Plays the note (without stopping what sounds) and returns which of the
            zones sound in the window that follows, by their frequencies. */
        juce::String play (int velocity, int zoneCount, int note = 60)
        {
            OfflineRenderer renderer (harness);
            juce::AudioBuffer<float> out (2, settle + window);
            juce::MidiBuffer midi;
            midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) velocity), 0);
            renderer.renderBlock (out, 0, out.getNumSamples(), midi);
            return sounding (out, zoneCount);
        }

        static juce::String sounding (const juce::AudioBuffer<float>& out, int zoneCount)
        {
            juce::String zones;
            for (int k = 0; k < zoneCount; ++k)
            {
                const double a = amplitudeAt (out.getReadPointer (0, settle), window, frequencies[k]);
                const double full = 0.5 * 0.15;
                if (a > 0.5 * full)
                    zones << juce::String::charToString ((juce::juce_wchar) ('A' + k));
                else if (a > 1e-4)
                    zones << "?"; // neither silent nor whole: a fault of its own
            }
            return zones;
        }

        void silence() { harness.allNotesOff (0, false); }
    };

    /** The zones (letters A, B, ... in layer order) whose velocity range holds v. */
    juce::String expectedZones (const std::vector<Zone>& zones, int v)
    {
        juce::String s;
        for (size_t k = 0; k < zones.size(); ++k)
            if (zones[k].lowVelocity <= v && v <= zones[k].highVelocity)
                s << juce::String::charToString ((juce::juce_wchar) ('A' + k));
        return s;
    }
}

TEST (VelocityLayers, EveryLayerSoundsAloneInEveryOrderOfTheZones)
{
    struct Case
    {
        const char* name;
        std::vector<Zone> zones;
    };
    const Case cases[] = {
        { "two layers", { { 1, 63 }, { 64, 127 } } },
        { "three layers", { { 1, 42 }, { 43, 85 }, { 86, 127 } } },
        { "four layers", { { 1, 31 }, { 32, 63 }, { 64, 95 }, { 96, 127 } } },
        { "overlapping zones layer where both take the velocity", { { 1, 100 }, { 50, 127 } } },
    };

    LayeredInstrument instrument;
    for (const auto& c : cases)
    {
        std::vector<int> velocities { 1, 63, 64, 127 };
        for (auto& z : c.zones)
        {
            velocities.push_back (z.lowVelocity);
            velocities.push_back (z.highVelocity);
        }
        std::sort (velocities.begin(), velocities.end());
        velocities.erase (std::unique (velocities.begin(), velocities.end()), velocities.end());

        std::vector<int> order (c.zones.size());
        for (size_t k = 0; k < order.size(); ++k)
            order[k] = (int) k;
        do
        {
            instrument.addZones (c.zones, order);
            for (int v : velocities)
            {
                juce::String orderText;
                for (int k : order)
                    orderText << juce::String::charToString ((juce::juce_wchar) ('A' + k));
                EXPECT_EQ (instrument.play (v, (int) c.zones.size()), expectedZones (c.zones, v))
                    << c.name << ", zones in the order " << orderText << ", velocity " << v;
                instrument.silence();
            }
        } while (std::next_permutation (order.begin(), order.end()));
    }
}

TEST (VelocityLayers, ARepeatedNoteReleasesTheRingingLayersOnceAndStartsAllNewOnes)
{
    LayeredInstrument instrument;
    // A and B layer over the whole range; C and D split it. Long releases keep
    // the first note ringing while the second starts.
    const std::vector<Zone> zones { { 1, 127 }, { 1, 127 }, { 1, 63 }, { 64, 127 } };
    for (const auto& order : { std::vector<int> { 0, 1, 2, 3 }, std::vector<int> { 3, 2, 1, 0 } })
    {
        instrument.addZones (zones, order, 5.0);
        EXPECT_EQ (instrument.play (30, 4), "ABC");
        // The same key again, louder, while the first note still sounds: its
        // three voices release (and keep sounding), the new note's three start.
        instrument.play (100, 4);
        int held = 0, released = 0;
        for (int i = 0; i < instrument.harness.getNumVoices(); ++i)
        {
            auto* v = static_cast<StreamingSamplerVoice*> (instrument.harness.getVoice (i));
            if (v->isVoiceActive() && v->isReleasing())
                ++released;
            else if (v->isVoiceActive())
                ++held;
        }
        EXPECT_EQ (held, 3);
        EXPECT_EQ (released, 3);
        instrument.silence();
    }
}

TEST (VelocityLayers, SixteenNotesOfAFourLayerInstrumentAllSound)
{
    LayeredInstrument instrument;
    const std::vector<Zone> zones { { 1, 31 }, { 32, 63 }, { 64, 95 }, { 96, 127 } };
    for (const auto& order : { std::vector<int> { 0, 1, 2, 3 }, std::vector<int> { 3, 1, 0, 2 } })
    {
        instrument.addZones (zones, order);
        juce::MidiBuffer midi;
        for (int n = 0; n < 16; ++n)
            midi.addEvent (juce::MidiMessage::noteOn (1, 48 + n, (juce::uint8) (1 + n * 8)), 0);

        OfflineRenderer renderer (instrument.harness);
        juce::AudioBuffer<float> out (2, settle + window);
        renderer.renderBlock (out, 0, out.getNumSamples(), midi);

        juce::Array<int> notes;
        for (int i = 0; i < instrument.harness.getNumVoices(); ++i)
        {
            auto* v = instrument.harness.getVoice (i);
            if (v->isVoiceActive() && ! v->isPlayingButReleased())
                notes.addIfNotAlreadyThere (v->getCurrentlyPlayingNote());
        }
        EXPECT_EQ (notes.size(), 16) << "a declined layer took a voice (or a layer stole one)";
        EXPECT_GT (out.getMagnitude (0, settle, window), 0.5f);
        instrument.silence();
    }
}
