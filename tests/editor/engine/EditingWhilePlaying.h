#pragma once

// The audition engine played at real-time pace by a thread of its own, with
// notes arriving from a MIDI thread, while the message thread does what a user
// does: loads a large instrument, drags zones, turns knobs and changes the
// master filters. Shared by the audio-thread test and its benchmark.

#include "EngineTestSupport.h"
#include "engine/TestHarness.h"
#include "map/SampleMapGrid.h"
#include "controls/ParameterControls.h"
#include "controls/SamplerSoundControlComponent.h"
#include "JuceTestSupport.h"
#include <algorithm>
#include <chrono>
#include <ctime>
#include <sys/resource.h>
#include <thread>
#include <pthread.h>
#include <sched.h>

namespace zelvotest
{
    /** Per-block figures of the audio thread. */
    struct BlockStats
    {
        std::vector<double> cpuMicros, wallMicros;
        long waits = 0; // voluntary context switches inside blocks: the thread waited for something
        int cpuOverruns = 0; // blocks whose own processor time exceeded the period
        int wallOverruns = 0; // blocks that ended after their period (scheduling included)

        static double percentile (std::vector<double> v, double p)
        {
            if (v.empty())
                return 0;
            std::sort (v.begin(), v.end());
            return v[(size_t) juce::jlimit (0.0, (double) v.size() - 1, std::ceil (p * (double) v.size()) - 1)];
        }
        double median (bool cpu = true) const { return percentile (cpu ? cpuMicros : wallMicros, 0.5); }
        double longest (bool cpu = true) const { return percentile (cpu ? cpuMicros : wallMicros, 1.0); }
    };

    class EditingWhilePlaying
    {
    public:
        static constexpr double rate = 48000.0;
        static constexpr int blockSize = 512;

        explicit EditingWhilePlaying (int samplesToWrite = 16)
        {
            for (int i = 0; i < samplesToWrite; ++i)
            {
                auto f = temp.getFile ("s" + juce::String (i) + ".wav");
                const float pitch = 0.01f + 0.001f * (float) i;
                writeAudioFile (f, 2, rate, 16, (int) rate, [pitch] (int c, int n) { return 0.3f * std::sin (pitch * (float) n * (1.0f + 0.2f * (float) c)); });
                samples.add (f);
            }
            harness.prepareToPlay (blockSize, rate);
            grid.setSize (1152, 508);
            controls = createParameterControls (grid);
        }

        ~EditingWhilePlaying() { stopAudio(); }

        /** An instrument of n zones spread over keys and velocities, each zone a
            loop of one of the samples. */
        juce::File writeInstrument (const juce::String& name, int zones)
        {
            juce::MemoryOutputStream xml;
            xml << "<Instrument>";
            // Velocity layers that split the whole range, as many as the zones allow.
            const int layers = juce::jlimit (1, 16, zones / 72), width = 127 / layers;
            for (int i = 0; i < zones; ++i)
            {
                const int key = 24 + i % 72, layer = (i / 72) % layers;
                const int lo = 1 + layer * width, hi = layer == layers - 1 ? 127 : lo + width - 1;
                xml << "<Region sample=\"" << samples[i % samples.size()].getFullPathName() << "\" lokey=\"" << key
                    << "\" hikey=\"" << key << "\" pitch_keycenter=\"" << key << "\" lovel=\"" << lo
                    << "\" hivel=\"" << hi << "\" loop_start=\"1000\" loop_end=\"40000\" ampeg_release=\"0.2\"/>";
            }
            xml << "</Instrument>";
            auto f = temp.getFile (name);
            f.replaceWithText (xml.toString());
            return f;
        }

        bool load (const juce::File& f) { return grid.getDocument().loadFrom (f, false, false).wasOk(); }

        void startAudio()
        {
            stop = false;
            audio = std::thread ([this] { runAudio(); });
            midi = std::thread ([this] { runMidi(); });
        }

        void stopAudio()
        {
            stop = true;
            if (audio.joinable()) audio.join();
            if (midi.joinable()) midi.join();
        }

        /** Hands over what the audio thread measured so far and starts afresh. */
        BlockStats takeStats()
        {
            const std::lock_guard<std::mutex> sl (statsLock);
            return std::exchange (stats, {});
        }

        /** Lets the message loop run for a while, doing nothing else. */
        static void idle (double seconds) { pumpMessages ((int) (seconds * 1000.0)); }

        /** Drags zones: `steps` moves of `count` zones one key up and back. */
        void dragZones (int count, int steps)
        {
            for (int s = 0; s < steps; ++s)
            {
                const int dx = (s % 2 == 0 ? 1 : -1) * juce::roundToInt (grid.getCoordinateSystem().getXScale());
                grid.moveZonesTogether ([&] {
                    for (int i = 0; i < count && i < grid.getNumZones(); ++i)
                        if (auto* z = grid.getZone (i * juce::jmax (1, grid.getNumZones() / count)))
                            z->setBounds (z->getBounds().translated (dx, 0));
                });
                pumpMessages (1);
            }
        }

        /** Turns the volume knob of `selected` zones `turns` times. Returns the
            last value set. */
        double turnVolumeKnob (int selected, int turns)
        {
            grid.deselectAll();
            for (int i = 0; i < selected && i < grid.getNumZones(); ++i)
                grid.addToSelection (grid.getZone (i));
            pumpMessages (1);
            juce::Slider* knob = nullptr;
            for (auto& c : controls)
                if (knob == nullptr)
                    knob = c->findKnob ("volume");
            if (knob == nullptr)
                return 0;
            double value = 0;
            for (int t = 0; t < turns; ++t)
            {
                value = knob->getMinimum() + (knob->getMaximum() - knob->getMinimum()) * ((t * 37) % 100) / 100.0;
                knob->setValue (value, juce::sendNotificationSync);
                if (t % 50 == 0)
                    pumpMessages (1);
            }
            return knob->getValue();
        }

        void changeMasterFilters (int times)
        {
            for (int t = 0; t < times; ++t)
            {
                auto root = juce::parseXML ("<Instrument><filter type='lowpass' freq='" + juce::String (2000 + 100 * t)
                                            + "' q='0.7' gain='1'/><filter type='highpass' freq='40' q='0.7' gain='1'/></Instrument>");
                harness.setMasterFilters (root.get());
                pumpMessages (1);
            }
        }

        TempFolder temp;
        juce::Array<juce::File> samples;
        TestHarness harness;
        InstrumentGroupList groups;
        InstrumentModel model;
        ModelSounds sounds { model, &harness };
        SampleMapGrid grid { model, sounds, harness.getKeyboardState(), &groups };
        std::vector<std::unique_ptr<SamplerSoundControlComponent>> controls;

    private:
        std::atomic<bool> stop { false };
        std::thread audio, midi;

    public:
        std::atomic<bool> realtime { false }; // whether the audio thread got real-time scheduling
    private:
        std::mutex statsLock; // the test thread takes the figures between runs only
        BlockStats stats;

        static double threadCpuMicros() noexcept
        {
            timespec t {};
            clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
            return (double) t.tv_sec * 1.0e6 + (double) t.tv_nsec / 1.0e3;
        }

        static long voluntarySwitches() noexcept
        {
            rusage u {};
            getrusage (RUSAGE_THREAD, &u);
            return u.ru_nvcsw;
        }

        void runAudio()
        {
            // As an audio device's thread runs: real-time scheduling where the
            // system grants it (otherwise the wall times include preemption).
            sched_param param {};
            param.sched_priority = 50;
            realtime = pthread_setschedparam (pthread_self(), SCHED_FIFO, &param) == 0;

            juce::AudioBuffer<float> buffer (2, blockSize);
            const auto period = std::chrono::nanoseconds ((long long) (1.0e9 * blockSize / rate));
            const double periodMicros = 1.0e6 * blockSize / rate;
            auto next = std::chrono::steady_clock::now();
            BlockStats local;
            while (! stop.load())
            {
                const long switches = voluntarySwitches();
                const auto wall0 = std::chrono::steady_clock::now();
                const double cpu0 = threadCpuMicros();
                harness.getNextAudioBlock ({ &buffer, 0, blockSize });
                const double cpu = threadCpuMicros() - cpu0;
                const double wall = std::chrono::duration<double, std::micro> (std::chrono::steady_clock::now() - wall0).count();
                const long waited = voluntarySwitches() - switches;

                local.cpuMicros.push_back (cpu);
                local.wallMicros.push_back (wall);
                local.waits += waited;
                local.cpuOverruns += cpu > periodMicros ? 1 : 0;
                local.wallOverruns += wall > periodMicros ? 1 : 0;
                if (local.cpuMicros.size() >= 64)
                    flush (local);

                next += period;
                std::this_thread::sleep_until (next);
                if (std::chrono::steady_clock::now() > next + 10 * period)
                    next = std::chrono::steady_clock::now(); // fell far behind: start afresh
            }
            flush (local);
        }

        void flush (BlockStats& local)
        {
            const std::lock_guard<std::mutex> sl (statsLock);
            stats.cpuMicros.insert (stats.cpuMicros.end(), local.cpuMicros.begin(), local.cpuMicros.end());
            stats.wallMicros.insert (stats.wallMicros.end(), local.wallMicros.begin(), local.wallMicros.end());
            stats.waits += local.waits;
            stats.cpuOverruns += local.cpuOverruns;
            stats.wallOverruns += local.wallOverruns;
            local = {};
            local.cpuMicros.reserve (64);
            local.wallMicros.reserve (64);
        }

        void runMidi()
        {
            // Chords of three, a new one every 40 ms, each held for 120 ms.
            for (int i = 0; ! stop.load(); ++i)
            {
                const int root = 30 + (i * 5) % 60;
                for (int k : { 0, 4, 7 })
                    harness.addMidiInputMessage (juce::MidiMessage::noteOn (1, root + k, (juce::uint8) (20 + (i * 13) % 100)));
                if (i >= 3)
                {
                    const int old = 30 + ((i - 3) * 5) % 60;
                    for (int k : { 0, 4, 7 })
                        harness.addMidiInputMessage (juce::MidiMessage::noteOff (1, old + k));
                }
                std::this_thread::sleep_for (std::chrono::milliseconds (40));
            }
        }
    };
}
