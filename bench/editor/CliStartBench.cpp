// What a short zelvomap-cli render costs as a process, against what no render can
// avoid: starting a JUCE console program and loading the instrument.
//
//   plain     the baseline: a JUCE console program that does nothing
//   info      zelvomap-cli info on the instrument: start plus load
//   render    zelvomap-cli render of one 10 ms note with no tail
//
// Each is run many times in turn; the medians are compared, of the wall-clock time
// and of the CPU time the process used (steadier on a busy machine). A render
// should cost no more than the info run (start plus load), give or take the note.
//
//   bench_cli_start [RUNS]

#include <juce_core/juce_core.h>
#include <juce_audio_basics/juce_audio_basics.h>
#include "TestFixtures.h"

#include <algorithm>
#include <iostream>
#include <sys/resource.h>

namespace
{
    struct Run { double wallMs, cpuMs; };

    double childrenCpuMs()
    {
        rusage u {};
        getrusage (RUSAGE_CHILDREN, &u);
        return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-3;
    }

    /** Wall-clock and CPU milliseconds of one run; negative when it failed. */
    Run run (const juce::StringArray& args)
    {
        juce::ChildProcess p;
        const auto cpu0 = childrenCpuMs();
        const auto t0 = juce::Time::getMillisecondCounterHiRes();
        if (! p.start (args, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
            return { -1, -1 };
        p.readAllProcessOutput();
        p.waitForProcessToFinish (60000);
        const auto ms = juce::Time::getMillisecondCounterHiRes() - t0;
        const bool ok = p.getExitCode() == 0;     // the process has been waited for: its CPU is counted
        return ok ? Run { ms, childrenCpuMs() - cpu0 } : Run { -1, -1 };
    }

    double median (std::vector<double> v)
    {
        std::sort (v.begin(), v.end());
        return v[v.size() / 2];
    }
}

int main (int argc, char** argv)
{
    const int runs = argc > 1 ? juce::jmax (3, juce::String (argv[1]).getIntValue()) : 30;
    zelvotest::TempFolder temp;
    const auto bin = zelvotest::programFolder();

    auto wav = temp.getFile ("a.wav");
    zelvotest::writeRampWav (wav, 44100);
    auto sml = temp.getFile ("a.sml");
    sml.replaceWithText ("<Instrument><Region sample=\"" + wav.getFullPathName()
                         + "\" lokey=\"0\" hikey=\"127\" pitch_keycenter=\"60\"/></Instrument>");

    // One note of 10 ms: 480 ticks a quarter at 120 bpm, so about 10 ticks.
    juce::MidiMessageSequence track;
    track.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0.0);
    track.addEvent (juce::MidiMessage::noteOff (1, 60), 10.0);
    juce::MidiFile midi;
    midi.setTicksPerQuarterNote (480);
    midi.addTrack (track);
    auto mid = temp.getFile ("note.mid");
    {
        juce::FileOutputStream out (mid);
        midi.writeTo (out);
    }

    const juce::StringArray plain { bin.getSiblingFile ("bench").getChildFile ("bench_plain_juce_console").getFullPathName() };
    const juce::StringArray info { bin.getChildFile ("zelvomap-cli").getFullPathName(), "info", sml.getFullPathName() };
    const juce::StringArray render { bin.getChildFile ("zelvomap-cli").getFullPathName(), "render", sml.getFullPathName(),
                                     mid.getFullPathName(), temp.getFile ("out.wav").getFullPathName(), "--tail", "0" };

    std::vector<double> wall[3], cpu[3];
    const juce::StringArray* commands[3] = { &plain, &info, &render };
    for (int i = 0; i < runs; ++i)
    {
        for (int k = 0; k < 3; ++k)
        {
            const auto r = run (*commands[k]);
            if (r.wallMs < 0)
            {
                std::cerr << "a run failed: " << commands[k]->joinIntoString (" ") << "\n";
                return 1;
            }
            wall[k].push_back (r.wallMs);
            cpu[k].push_back (r.cpuMs);
        }
    }

    std::cout << "runs: " << runs << " (medians)\n";
    for (auto [name, v] : { std::pair { "wall clock", wall }, std::pair { "CPU", cpu } })
    {
        const double p = median (v[0]), i = median (v[1]), r = median (v[2]);
        std::cout << name << ":\n"
                  << "  plain JUCE console program:      " << juce::String (p, 2) << " ms (baseline)\n"
                  << "  zelvomap-cli info (start+load):  " << juce::String (i, 2) << " ms (" << juce::String (i / p, 2) << " x baseline)\n"
                  << "  zelvomap-cli render, 10 ms note: " << juce::String (r, 2) << " ms (" << juce::String (r / p, 2) << " x baseline, "
                  << juce::String (r / i, 2) << " x start+load)\n";
    }
    return 0;
}
