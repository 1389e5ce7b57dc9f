// What a short zelvomap-cli render costs as a process, against what no render can
// avoid: starting a JUCE console program and loading the instrument.
//
//   plain     the baseline: a JUCE console program that does nothing
//   info      zelvomap-cli info on the instrument: start plus load
//   render    zelvomap-cli render of one 10 ms note with no tail
//
// Each is run many times in turn; the medians are compared. A render should cost
// no more than the info run (start plus load), give or take the note itself.
//
//   bench_cli_start [RUNS]

#include <juce_core/juce_core.h>
#include <juce_audio_basics/juce_audio_basics.h>
#include "TestFixtures.h"

#include <algorithm>
#include <iostream>

namespace
{
    double runMs (const juce::StringArray& args)
    {
        juce::ChildProcess p;
        const auto t0 = juce::Time::getMillisecondCounterHiRes();
        if (! p.start (args, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
            return -1;
        p.readAllProcessOutput();
        p.waitForProcessToFinish (60000);
        const auto ms = juce::Time::getMillisecondCounterHiRes() - t0;
        return p.getExitCode() == 0 ? ms : -1;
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

    std::vector<double> plainMs, infoMs, renderMs;
    for (int i = 0; i < runs; ++i)
    {
        plainMs.push_back (runMs (plain));
        infoMs.push_back (runMs (info));
        renderMs.push_back (runMs (render));
        if (plainMs.back() < 0 || infoMs.back() < 0 || renderMs.back() < 0)
        {
            std::cerr << "a run failed\n";
            return 1;
        }
    }

    const double p = median (plainMs), i = median (infoMs), r = median (renderMs);
    std::cout << "runs:                          " << runs << " (medians)\n"
              << "plain JUCE console program:    " << juce::String (p, 2) << " ms (baseline)\n"
              << "zelvomap-cli info (start+load): " << juce::String (i, 2) << " ms (" << juce::String (i / p, 2) << " x baseline)\n"
              << "zelvomap-cli render, 10 ms note: " << juce::String (r, 2) << " ms (" << juce::String (r / p, 2) << " x baseline, "
              << juce::String (r / i, 2) << " x start+load)\n";
    return 0;
}
