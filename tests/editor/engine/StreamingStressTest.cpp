// Offline renders while other threads keep both processors busy: the loaders
// run late and in every possible interleaving with the rendering thread, and
// each render must still complete without waiting out the ring's timeout and
// come out bit-identical to the render made on a quiet machine.
#include <gtest/gtest.h>
#include "EngineTestSupport.h"
#include "engine/TestHarness.h"
#include "engine/OfflineRenderer.h"
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>

using namespace zelvotest;

namespace
{
#if defined(__SANITIZE_THREAD__)
    constexpr int rounds = 20; // the sanitizer makes every render many times slower
#else
    constexpr int rounds = 500;
#endif
    constexpr double rate = 48000.0;
    constexpr int numZones = 16;

    /** Keeps every processor busy until destroyed. */
    struct CoreBurners
    {
        std::atomic<bool> stop { false };
        std::vector<std::thread> threads;

        CoreBurners()
        {
            for (int i = 0; i < juce::jmax (2, juce::SystemStats::getNumCpus()); ++i)
                threads.emplace_back ([this] {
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

    /** A song as note events: (frame, key, on). */
    struct Event
    {
        int frame, key;
        bool on;
    };
    struct Song
    {
        const char* name;
        std::vector<Event> events;
        double seconds;
    };

    Song heldNote()
    {
        return { "one held note", { { 0, 60, true }, { (int) (2.5 * rate), 60, false } }, 3.0 };
    }

    Song shortNotes()
    {
        // Hundreds of 40 ms notes across every zone, a few sounding at once.
        Song s { "400 short notes", {}, 4.5 };
        for (int n = 0; n < 400; ++n)
        {
            const int at = n * (int) (0.01 * rate);
            const int key = 40 + (n * 7) % numZones;
            s.events.push_back ({ at, key, true });
            s.events.push_back ({ at + (int) (0.04 * rate), key, false });
        }
        std::stable_sort (s.events.begin(), s.events.end(), [] (const Event& a, const Event& b) { return a.frame < b.frame; });
        return s;
    }

    Song tenMillisecondNote()
    {
        return { "one 10 ms note", { { 0, 47, true }, { (int) (0.01 * rate), 47, false } }, 1.0 };
    }

    struct Rendered
    {
        juce::AudioBuffer<float> audio;
        double seconds = 0;
    };

    /** Renders a song; fails the test if any wait for the loaders timed out. */
    Rendered render (TestHarness& harness, const Song& song)
    {
        const auto started = std::chrono::steady_clock::now();
        OfflineRenderer renderer (harness);
        const int block = 512;
        const int frames = (int) (song.seconds * rate);
        Rendered result;
        result.audio.setSize (2, frames);
        juce::AudioBuffer<float> scratch (2, block);
        juce::MidiBuffer midi;
        size_t next = 0;

        for (int done = 0; done < frames; done += block)
        {
            const int n = juce::jmin (block, frames - done);
            midi.clear();
            for (; next < song.events.size() && song.events[next].frame < done + n; ++next)
            {
                const auto& e = song.events[next];
                midi.addEvent (e.on ? juce::MidiMessage::noteOn (1, e.key, 0.8f) : juce::MidiMessage::noteOff (1, e.key),
                               e.frame - done);
            }
            renderer.renderBlock (scratch, 0, n, midi);
            for (int c = 0; c < 2; ++c)
                result.audio.copyFrom (c, done, scratch, c, 0, n);
        }
        harness.allNotesOff (0, false);
        EXPECT_EQ (renderer.getRingTimeouts(), 0) << song.name;
        result.seconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - started).count();
        return result;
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

    /** Sixteen zones, one key each, of looped stereo samples (two seconds, so
        that a held note wraps its loop with a crossfade). */
    void addLoopedZones (TestHarness& harness, TempFolder& temp)
    {
        for (int z = 0; z < numZones; ++z)
        {
            auto f = temp.getFile ("zone" + juce::String (z) + ".wav");
            const float pitch = 0.01f + 0.002f * (float) z;
            ASSERT_TRUE (writeAudioFile (f, 2, rate, 16, (int) (2 * rate), [pitch] (int c, int n) { return 0.4f * std::sin (pitch * (float) n * (1.0f + 0.3f * (float) c)) + 0.0001f * (float) (n % 97); }));
            const int key = z < numZones - 1 ? 40 + z : 60;
            harness.addSound (new StreamingSamplerSound (f, *regionXml ("lokey='" + juce::String (key) + "' hikey='" + juce::String (key) + "' pitch_keycenter='" + juce::String (key) + "' loop_start='9000' loop_end='80000' xfade='3000' ampeg_release='0.3'")));
        }
    }

    double median (std::vector<double> v)
    {
        std::sort (v.begin(), v.end());
        return v[v.size() / 2];
    }
}

TEST (StreamingStress, RendersUnderLoadNeverStallAndMatchTheQuietRender)
{
    TempFolder temp;
    TestHarness harness;
    harness.prepareToPlay (512, rate);
    addLoopedZones (harness, temp);

    const Song songs[] = { heldNote(), shortNotes(), tenMillisecondNote() };
    std::vector<juce::AudioBuffer<float>> quiet;
    for (auto& song : songs)
        quiet.push_back (render (harness, song).audio);
    ASSERT_GT (quiet[0].getMagnitude (0, 100000, 1000), 0.01f);
    ASSERT_GT (quiet[1].getMagnitude (0, 150000, 1000), 0.01f);

    std::vector<std::vector<double>> times (std::size (songs));
    {
        CoreBurners burners;
        for (int round = 0; round < rounds; ++round)
        {
            for (size_t s = 0; s < std::size (songs); ++s)
            {
                auto r = render (harness, songs[s]);
                const auto difference = firstDifference (r.audio, quiet[s]);
                ASSERT_TRUE (difference.isEmpty()) << songs[s].name << ", round " << round
                                                   << ": differs from the quiet render at " << difference;
                times[s].push_back (r.seconds);
            }
        }
    }

    // A stall waits out the ring's timeout, which each render counts and
    // requires to be none. How much longer than usual the slowest render took
    // under load is only recorded; bench_engine_render measures it.
    for (size_t s = 0; s < std::size (songs); ++s)
    {
        const double typical = median (times[s]);
        const double longest = *std::max_element (times[s].begin(), times[s].end());
        RecordProperty (songs[s].name, juce::String (longest / typical, 2).toStdString());
    }
}

TEST (OfflineRenderer, ReleasedNoteNeverWaitsForFramesItsLoaderWillNotRead)
{
    // A loader that takes 5 ms a round: the render catches up with it and waits
    // at every round. Near the end of a released note's stream the ring can
    // never hold a round more than the note needs; a wait for that much would
    // run into the timeout although every frame the note plays is there.
    TempFolder temp;
    auto f = temp.getFile ("long.wav");
    ASSERT_TRUE (writeAudioFile (f, 2, rate, 16, (int) rate, [] (int c, int n) { return 0.3f * std::sin (0.03f * (float) n + (float) c); }));

    TestHarness harness;
    harness.useLoadersStartedOnDemand();
    harness.prepareToPlay (512, rate);
    harness.addSound (new StreamingSamplerSound (f, *regionXml ("lokey='0' hikey='127' pitch_keycenter='60' ampeg_release='0.2'")));
    for (int i = 0; i < harness.getNumVoices(); ++i)
        if (auto* t = static_cast<StreamingSamplerVoice*> (harness.getVoice (i))->getLoaderThread())
            t->setTestHook ([] { std::this_thread::sleep_for (std::chrono::milliseconds (5)); });

    const struct
    {
        int releaseAt;
    } cases[] = { { 480 }, { 4000 }, { 6000 }, { 9000 } };
    for (auto& c : cases)
    {
        OfflineRenderer renderer (harness, 3000);
        juce::AudioBuffer<float> out (2, 512);
        const auto started = std::chrono::steady_clock::now();
        for (int done = 0; done < (int) rate; done += 512)
        {
            juce::MidiBuffer midi;
            if (done == 0)
                midi.addEvent (juce::MidiMessage::noteOn (1, 60, 1.0f), 0);
            if (done <= c.releaseAt && c.releaseAt < done + 512)
                midi.addEvent (juce::MidiMessage::noteOff (1, 60), c.releaseAt - done);
            renderer.renderBlock (out, 0, 512, midi);
        }
        const double seconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - started).count();
        EXPECT_EQ (renderer.getRingTimeouts(), 0) << "released at " << c.releaseAt << ", render took " << seconds << " s";
        EXPECT_EQ (renderer.getStarvedWaits(), 0) << "released at " << c.releaseAt;
    }
}
