// Offline renders while other threads keep both processors busy: the loaders
// run late and in every possible interleaving with the rendering thread, and
// each render must still complete and come out bit-identical to the render made
// on a quiet machine.
#include <gtest/gtest.h>
#include "EngineTestSupport.h"
#include "engine/TestHarness.h"
#include "engine/OfflineRenderer.h"
#include <cstdlib>
#include <thread>

using namespace zelvotest;

namespace
{
   #if defined (__SANITIZE_THREAD__)
    constexpr int rounds = 20;            // the sanitizer makes every render many times slower
   #else
    constexpr int rounds = 150;
   #endif
    constexpr double rate = 48000.0;

    /** Keeps every processor busy until destroyed. */
    struct CoreBurners
    {
        std::atomic<bool> stop { false };
        std::vector<std::thread> threads;

        CoreBurners()
        {
            for (int i = 0; i < juce::jmax (2, juce::SystemStats::getNumCpus()); ++i)
                threads.emplace_back ([this]
                {
                    volatile double x = 1.0;
                    while (! stop.load (std::memory_order_relaxed))
                        for (int k = 0; k < 10000; ++k)
                            x = x * 1.0000001 + 1e-9;
                });
        }
        ~CoreBurners()
        {
            stop = true;
            for (auto& t : threads)
                t.join();
        }
    };

    struct Song
    {
        int notes;
        double seconds;
    };

    /** Renders the held notes of a song; fails the test if any wait for the
        loaders timed out. */
    juce::AudioBuffer<float> render (TestHarness& harness, const Song& song)
    {
        OfflineRenderer renderer (harness);
        const int block = 512;
        const int frames = (int) (song.seconds * rate);
        juce::AudioBuffer<float> out (2, frames), scratch (2, block);
        juce::MidiBuffer midi;
        for (int n = 0; n < song.notes; ++n)
            midi.addEvent (juce::MidiMessage::noteOn (1, 50 + n, 0.8f), 0);

        for (int done = 0; done < frames; done += block)
        {
            const int n = juce::jmin (block, frames - done);
            renderer.renderBlock (scratch, 0, n, midi);
            midi.clear();
            for (int c = 0; c < 2; ++c)
                out.copyFrom (c, done, scratch, c, 0, n);
        }
        harness.allNotesOff (0, false);
        EXPECT_EQ (renderer.getRingTimeouts(), 0);
        return out;
    }

    /** Empty when a and b are the same bit for bit; else where they first differ. */
    juce::String firstDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
    {
        for (int c = 0; c < 2; ++c)
            if (std::memcmp (a.getReadPointer (c), b.getReadPointer (c), sizeof (float) * (size_t) a.getNumSamples()) != 0)
                for (int i = 0; i < a.getNumSamples(); ++i)
                    if (a.getSample (c, i) != b.getSample (c, i))
                        return "channel " + juce::String (c) + ", frame " + juce::String (i) + ": "
                               + juce::String (a.getSample (c, i), 9) + " against " + juce::String (b.getSample (c, i), 9);
        return {};
    }
}

TEST (StreamingStress, RendersUnderLoadNeverStallAndMatchTheQuietRender)
{
    TempFolder temp;
    const juce::String previousConfig = juce::SystemStats::getEnvironmentVariable ("XDG_CONFIG_HOME", {});
    setenv ("XDG_CONFIG_HOME", temp.get().getFullPathName().toRawUTF8(), 1);

    // One second of stereo; the loop (with a crossfade) wraps several times in
    // each song, and every note streams far past its preload.
    auto f = temp.getFile ("stereo.wav");
    ASSERT_TRUE (writeAudioFile (f, 2, rate, 16, 48000, [] (int c, int n)
                                 { return 0.4f * std::sin (0.02f * (float) n * (1.0f + 0.3f * (float) c)) + 0.0001f * (float) (n % 97); }));

    TestHarness harness;
    harness.prepareToPlay (512, rate);
    harness.addSound (new StreamingSamplerSound (f, *regionXml (
        "lokey='0' hikey='127' pitch_keycenter='60' loop_start='9000' loop_end='40000' xfade='3000' ampeg_release='0'")));

    const Song songs[] = { { 1, 3.0 }, { 16, 1.5 } };
    std::vector<juce::AudioBuffer<float>> quiet;
    for (auto& song : songs)
        quiet.push_back (render (harness, song));
    ASSERT_GT (quiet[0].getMagnitude (0, 150000, 1000), 0.01f);

    int renders = 0;
    {
        CoreBurners burners;
        for (int round = 0; round < rounds; ++round)
        {
            for (size_t s = 0; s < std::size (songs); ++s)
            {
                const auto difference = firstDifference (render (harness, songs[s]), quiet[s]);
                ASSERT_TRUE (difference.isEmpty()) << "render " << renders << " (" << songs[s].notes
                                                   << " notes) differs from the quiet one at " << difference;
                ++renders;
            }
        }
    }
    RecordProperty ("renders", renders);
    setenv ("XDG_CONFIG_HOME", previousConfig.toRawUTF8(), 1);
}
