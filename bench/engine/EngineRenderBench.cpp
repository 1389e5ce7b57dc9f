// 60 seconds of 16 streaming voices at 48 kHz in blocks of 512 frames, rendered
// offline through the audition engine. The figure that matters is the audio
// thread's cost per voice-frame; the baseline is the least any sampler must do
// per voice-frame (read two floats, scale, add), measured in the same run.
#include <juce_gui_basics/juce_gui_basics.h>
#include "engine/TestHarness.h"
#include "engine/OfflineRenderer.h"
#include "engine/StreamingSamplerSound.h"
#include "TestFixtures.h"
#include <algorithm>
#include <atomic>
#include <thread>
#include <chrono>
#include <vector>
#include <sys/resource.h>
#include <cstdio>
#include <cstdlib>

namespace
{
    constexpr double rate = 48000.0;
    constexpr int block = 512, voices = 16;
    // ZELVO_BENCH_SECONDS shortens the run, for profiling under valgrind.
    const int seconds = juce::jlimit (1, 60, juce::SystemStats::getEnvironmentVariable ("ZELVO_BENCH_SECONDS", "60").getIntValue());
    const juce::int64 frames = (juce::int64) rate * seconds;

    struct Result
    {
        double cpuNs, wallNs, waitNs, totalNs;
    };

    Result run (const juce::File& sample, const juce::String& extra, const juce::String& filters, bool transposed)
    {
        TestHarness harness;
        harness.prepareToPlay (block, rate);
        auto region = juce::parseXML ("<Region lokey='0' hikey='127' pitch_keycenter='60' loop_start='48000' "
                                      "loop_end='470000' xfade='4800' "
                                      + extra + ">" + filters + "</Region>");
        harness.addSound (new StreamingSamplerSound (sample, *region));

        OfflineRenderer renderer (harness);
        renderer.setTiming (true);
        juce::AudioBuffer<float> out (2, block);
        juce::MidiBuffer midi;
        for (int i = 0; i < voices; ++i)
            midi.addEvent (juce::MidiMessage::noteOn (1 + (transposed ? 0 : i), transposed ? 60 + i : 60, 0.9f), 0);

        const auto start = std::chrono::steady_clock::now();
        for (juce::int64 done = 0; done < frames; done += block)
        {
            renderer.renderBlock (out, 0, block, midi);
            midi.clear();
        }
        const double total = (double) std::chrono::duration_cast<std::chrono::nanoseconds> (std::chrono::steady_clock::now() - start).count();
        int playing = 0;
        for (int i = 0; i < harness.getNumVoices(); ++i)
            playing += harness.getVoice (i)->isVoiceActive() ? 1 : 0;
        if (playing != voices || renderer.getRingTimeouts() != 0)
            std::printf ("warning: %d voices playing at the end, %d ring timeouts\n", playing, renderer.getRingTimeouts());
        return { (double) renderer.getRenderCpuNanoseconds(), (double) renderer.getRenderNanoseconds(),
                 (double) renderer.getWaitNanoseconds(), total };
    }

    // CPU of the whole process (audio and loader threads), in nanoseconds.
    double processCpuNanos()
    {
        rusage u {};
        getrusage (RUSAGE_SELF, &u);
        return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e9 + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e3;
    }

    // Many short notes: 2,000 notes of 100 ms spread over 60 s on 16 zones of
    // 10-second stereo samples, release 0.3 s, against the same number of
    // voice-seconds held by 16 notes that start once. The difference, per note,
    // is what starting a note costs (the loader's work for it included).
    //
    // Both runs render the same 60 s from the same zones. The zones loop (from
    // 1 s to the end, well past where a short note stops), so that a held note
    // reads and decodes its file for its whole length as the short notes do,
    // rather than streaming silence once its sample has run out.
    constexpr int shortNotes = 2000, zones = 16;
    constexpr double shortNoteSeconds = 0.1, shortRelease = 0.3, songSeconds = 60.0;

    struct NotesResult
    {
        double processCpuNs, renderCpuNs, contextSwitches;
    };

    // Context switches of the whole process: each is a thread that slept and was woken.
    double processContextSwitches()
    {
        rusage u {};
        getrusage (RUSAGE_SELF, &u);
        return (double) (u.ru_nvcsw + u.ru_nivcsw);
    }

    NotesResult runNotes (const juce::Array<juce::File>& samples, bool held)
    {
        TestHarness harness;
        harness.prepareToPlay (block, rate);
        for (int z = 0; z < zones; ++z)
            harness.addSound (new StreamingSamplerSound (samples[z], *juce::parseXML ("<Region lokey='" + juce::String (40 + z) + "' hikey='" + juce::String (40 + z) + "' pitch_keycenter='" + juce::String (40 + z) + "' ampeg_release='" + juce::String (shortRelease) + "' loop_start='48000' loop_end='470000' xfade='0'/>")));

        const auto length = (juce::int64) (rate * songSeconds);
        juce::Array<std::pair<juce::int64, juce::MidiMessage>> events;
        if (held)
        {
            // 16 notes sounding, release included, the voice-seconds of the short notes.
            const double heldSeconds = shortNotes * (shortNoteSeconds + shortRelease) / zones;
            for (int z = 0; z < zones; ++z)
            {
                events.add ({ 0, juce::MidiMessage::noteOn (1, 40 + z, 0.9f) });
                events.add ({ (juce::int64) ((heldSeconds - shortRelease) * rate), juce::MidiMessage::noteOff (1, 40 + z) });
            }
        }
        else
        {
            const double spacing = (songSeconds - shortNoteSeconds - shortRelease) / shortNotes;
            for (int n = 0; n < shortNotes; ++n)
            {
                const auto on = (juce::int64) (n * spacing * rate);
                const int note = 40 + (n * 7) % zones;
                events.add ({ on, juce::MidiMessage::noteOn (1, note, 0.9f) });
                events.add ({ on + (juce::int64) (shortNoteSeconds * rate), juce::MidiMessage::noteOff (1, note) });
            }
        }
        std::stable_sort (events.begin(), events.end(), [] (const auto& a, const auto& b) { return a.first < b.first; });

        OfflineRenderer renderer (harness);
        renderer.setTiming (true);
        juce::AudioBuffer<float> out (2, block);
        juce::MidiBuffer midi;
        int next = 0;
        const double cpu0 = processCpuNanos(), switches0 = processContextSwitches();
        for (juce::int64 done = 0; done < length; done += block)
        {
            midi.clear();
            while (next < events.size() && events[next].first < done + block)
            {
                midi.addEvent (events[next].second, (int) (events[next].first - done));
                ++next;
            }
            renderer.renderBlock (out, 0, block, midi);
        }
        const double cpu = processCpuNanos() - cpu0, switches = processContextSwitches() - switches0;
        if (renderer.getRingTimeouts() != 0)
            std::printf ("warning: %d ring timeouts\n", renderer.getRingTimeouts());
        return { cpu, (double) renderer.getRenderCpuNanoseconds(), switches };
    }

    double median (std::vector<double> v)
    {
        std::sort (v.begin(), v.end());
        return v[v.size() / 2];
    }

    // The two runs alternate, several times; each figure is the median over the
    // pairs, and each pair's difference is taken within the pair.
    void reportNotes (const juce::Array<juce::File>& samples)
    {
        const int pairs = juce::jlimit (1, 50, juce::SystemStats::getEnvironmentVariable ("ZELVO_BENCH_REPEATS", "5").getIntValue());
        std::vector<double> notesCpu, heldCpu, ratio, perNote, perNoteAudio, switchesPerNote;
        for (int p = 0; p < pairs; ++p)
        {
            const auto held = runNotes (samples, true);
            const auto notes = runNotes (samples, false);
            notesCpu.push_back (notes.processCpuNs);
            heldCpu.push_back (held.processCpuNs);
            ratio.push_back (notes.processCpuNs / held.processCpuNs);
            perNote.push_back ((notes.processCpuNs - held.processCpuNs) / shortNotes);
            perNoteAudio.push_back ((notes.renderCpuNs - held.renderCpuNs) / shortNotes);
            switchesPerNote.push_back ((notes.contextSwitches - held.contextSwitches) / shortNotes);
        }
        std::printf ("%-34s process CPU %.3f s against %.3f s held (%.2fx); per note start %.1f us "
                     "(audio thread alone %.1f us), %.2f more context switches; medians of %d pairs\n",
                     "2000 short notes, 16 zones", median (notesCpu) / 1e9, median (heldCpu) / 1e9,
                     median (ratio), median (perNote) / 1e3, median (perNoteAudio) / 1e3, median (switchesPerNote), pairs);
    }

    // Short offline renders (a second of four held notes from streamed zones),
    // first on a quiet machine, then while busy threads keep every processor
    // occupied. A render that waited out the ring's timeout would take seconds
    // where the others take milliseconds: the longest under load against the
    // quiet median shows it, beside the timeouts counted.
    void reportUnderLoad (const juce::Array<juce::File>& samples)
    {
        const int renders = juce::jlimit (10, 2000, juce::SystemStats::getEnvironmentVariable ("ZELVO_BENCH_RENDERS", "300").getIntValue());
        TestHarness harness;
        harness.prepareToPlay (block, rate);
        for (int z = 0; z < 4; ++z)
            harness.addSound (new StreamingSamplerSound (samples[z], *juce::parseXML ("<Region lokey='" + juce::String (40 + z) + "' hikey='"
                                                                                        + juce::String (40 + z) + "' pitch_keycenter='"
                                                                                        + juce::String (40 + z) + "' loop_start='1000' loop_end='400000'/>")));
        auto once = [&harness] (int& timeouts) {
            const auto start = std::chrono::steady_clock::now();
            OfflineRenderer renderer (harness);
            juce::AudioBuffer<float> out (2, block);
            juce::MidiBuffer midi;
            for (int z = 0; z < 4; ++z)
                midi.addEvent (juce::MidiMessage::noteOn (1, 40 + z, 0.8f), z * 100);
            for (int done = 0; done < (int) rate; done += block)
            {
                renderer.renderBlock (out, 0, block, midi);
                midi.clear();
            }
            if (out.getMagnitude (0, block) < 0.01f)
                std::printf ("warning: a render ended in silence\n");
            harness.allNotesOff (0, false);
            timeouts += renderer.getRingTimeouts();
            return std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count();
        };
        int quietTimeouts = 0, loadedTimeouts = 0;
        std::vector<double> quiet, loaded;
        for (int i = 0; i < renders; ++i)
            quiet.push_back (once (quietTimeouts));
        {
            std::atomic<bool> stop { false };
            std::vector<std::thread> burners;
            for (unsigned t = 0; t < juce::jmax (1u, std::thread::hardware_concurrency()); ++t)
                burners.emplace_back ([&stop] { while (! stop.load (std::memory_order_relaxed)) {} });
            for (int i = 0; i < renders; ++i)
                loaded.push_back (once (loadedTimeouts));
            stop = true;
            for (auto& b : burners)
                b.join();
        }
        const double base = median (quiet);
        std::printf ("%-34s quiet median %.1f ms (1.0x); under load median %.2fx, longest %.2fx (quiet longest %.2fx); "
                     "ring timeouts %d quiet, %d under load; %d renders each\n",
                     "1 s of 4 notes, busy processors", base, median (loaded) / base,
                     *std::max_element (loaded.begin(), loaded.end()) / base,
                     *std::max_element (quiet.begin(), quiet.end()) / base, quietTimeouts, loadedTimeouts, renders);
    }

    double baselineNsPerVoiceFrame()
    {
        juce::AudioBuffer<float> source (2 * voices, 1 << 16), out (2, block);
        juce::Random r (1);
        for (int c = 0; c < source.getNumChannels(); ++c)
            for (int i = 0; i < source.getNumSamples(); ++i)
                source.setSample (c, i, r.nextFloat() - 0.5f);

        const auto start = std::chrono::steady_clock::now();
        float sink = 0;
        for (juce::int64 done = 0; done < frames; done += block)
        {
            out.clear();
            const int at = (int) (done % (source.getNumSamples() - block));
            for (int v = 0; v < voices; ++v)
            {
                const float* l = source.getReadPointer (2 * v, at);
                const float* rr = source.getReadPointer (2 * v + 1, at);
                float* ol = out.getWritePointer (0);
                float* orr = out.getWritePointer (1);
                const float g = 0.1f + 0.01f * (float) v;
                for (int i = 0; i < block; ++i)
                {
                    ol[i] += l[i] * g;
                    orr[i] += rr[i] * g;
                }
            }
            sink += out.getSample (0, 7);
        }
        const double ns = (double) std::chrono::duration_cast<std::chrono::nanoseconds> (std::chrono::steady_clock::now() - start).count();
        if (sink == 12345.0f) std::printf (" ");
        return ns / (double) (frames * voices);
    }

    void report (const char* name, const Result& r, double baseline)
    {
        const double voiceFrames = (double) frames * voices;
        const double nsPerVoiceFrame = r.cpuNs / voiceFrames;
        std::printf ("%-34s %6.2f ns/voice-frame (%5.1fx baseline)  real-time factor %6.0fx (render CPU), %6.0fx (render wall), "
                     "%5.0fx (whole offline run incl. waiting for the loaders)\n",
                     name, nsPerVoiceFrame, nsPerVoiceFrame / baseline,
                     seconds * 1e9 / r.cpuNs, seconds * 1e9 / r.wallNs, seconds * 1e9 / r.totalNs);
    }
}

int main (int argc, char** argv)
{
    // "bench_engine_render plain", "... lfo" or "... notes" runs that case only
    // ("notes" includes the renders under load);
    // "... notes-held" or "... notes-short" runs one of the two notes runs once
    // (for profiling).
    const juce::String only = argc > 1 ? juce::String (argv[1]) : juce::String();
    juce::ScopedJuceInitialiser_GUI juceInit;
    zelvotest::TempFolder temp;
    setenv ("XDG_CONFIG_HOME", temp.get().getFullPathName().toRawUTF8(), 1); // no master filters

    auto sample = temp.getFile ("ten-seconds.wav");
    zelvotest::writeAudioFile (sample, 2, rate, 16, 480000, [] (int c, int n) {
        return 0.3f * std::sin (0.0131f * (float) n * (1.0f + 0.1f * (float) c)) + 0.1f * std::sin (0.173f * (float) n);
    });

    const juce::String lfos = "pitchlfo_freq='5' pitchlfo_depth='20' amplfo_freq='3' amplfo_depth='2' amplfo_shape='triangle'";
    const juce::String fourFilters = "<filter type='lowpass' freq='8000' gain='1'/><filter type='highpass' freq='40' gain='1'/>"
                                     "<filter type='lowshelf' freq='200' q='0.7' gain='1.5'/><filter type='highshelf' freq='6000' q='0.7' gain='0.8'/>";

    std::printf ("16 voices, 60 s at 48 kHz, blocks of 512, a 10 s stereo sample looped (%d CPUs)\n", juce::SystemStats::getNumCpus());
    const double baseline = baselineNsPerVoiceFrame();
    std::printf ("%-34s %6.2f ns/voice-frame (1.0x baseline)\n", "baseline: read, scale, add", baseline);
    if (only.isEmpty() || only == "plain")
        report ("plain, 16 pitches (interpolated)", run (sample, {}, {}, true), baseline);
    if (only.isEmpty())
        report ("plain, untransposed (ratio 1)", run (sample, {}, {}, false), baseline);
    if (only.isEmpty() || only == "lfo")
        report ("both LFOs + 4 filters, 16 pitches", run (sample, lfos, fourFilters, true), baseline);

    if (only.isEmpty() || only.startsWith ("notes"))
    {
        juce::Array<juce::File> samples;
        for (int z = 0; z < zones; ++z)
        {
            samples.add (temp.getFile ("zone" + juce::String (z) + ".wav"));
            const float w = 0.01f + 0.002f * (float) z;
            zelvotest::writeAudioFile (samples.getReference (z), 2, rate, 16, 480000,
                                       [w] (int c, int n) { return 0.3f * std::sin (w * (float) n * (1.0f + 0.1f * (float) c)); });
        }
        if (only == "notes-held" || only == "notes-short")
        {
            const auto r = runNotes (samples, only == "notes-held");
            std::printf ("%s: process CPU %.3f s, audio thread %.3f s, %.0f context switches\n", only.toRawUTF8(),
                         r.processCpuNs / 1e9, r.renderCpuNs / 1e9, r.contextSwitches);
        }
        else
        {
            reportNotes (samples);
            reportUnderLoad (samples);
        }
    }

    juce::DeletedAtShutdown::deleteAll();
    return 0;
}
