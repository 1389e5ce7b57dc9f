// What a short zelvomap-cli render costs as a process, against what no render can
// avoid: starting a JUCE console program and loading the instrument.
//
//   plain     a JUCE console program that does nothing
//   start     zelvomap-cli with no command (it prints its usage): its own start
//   info      zelvomap-cli info on the instrument: start plus load
//   render    zelvomap-cli render of one 10 ms note with no tail
//
// Each is run many times in turn; the medians are compared, of the wall-clock time
// and of the CPU time the process used (steadier on a busy machine). The
// instrument's load is what info costs beyond zelvomap-cli's start; a render
// should cost no more than the plain program's start plus that load.
//
//   bench_cli_start [RUNS]

#include <juce_core/juce_core.h>
#include <juce_audio_basics/juce_audio_basics.h>
#include "TestFixtures.h"
#include "ProcessTiming.h"

#include <iostream>

using namespace benchtiming;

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
    const juce::StringArray start { bin.getChildFile ("zelvomap-cli").getFullPathName() };
    const juce::StringArray info { bin.getChildFile ("zelvomap-cli").getFullPathName(), "info", sml.getFullPathName() };
    const juce::StringArray render { bin.getChildFile ("zelvomap-cli").getFullPathName(), "render", sml.getFullPathName(),
                                     mid.getFullPathName(), temp.getFile ("out.wav").getFullPathName(), "--tail", "0" };

    constexpr int numCommands = 4;
    std::vector<double> wall[numCommands], cpu[numCommands];
    const juce::StringArray* commands[numCommands] = { &plain, &start, &info, &render };
    const int exitCodes[numCommands] = { 0, 2, 0, 0 }; // no command: the usage, exit code 2
    for (int i = 0; i < runs; ++i)
    {
        for (int k = 0; k < numCommands; ++k)
        {
            const auto r = run (*commands[k], exitCodes[k]);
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
        const double p = median (v[0]), s = median (v[1]), i = median (v[2]), r = median (v[3]);
        const double load = juce::jmax (0.0, i - s), budget = p + load;
        std::cout << name << ":\n"
                  << "  plain JUCE console program:      " << juce::String (p, 2) << " ms\n"
                  << "  zelvomap-cli start (no command): " << juce::String (s, 2) << " ms (" << juce::String (s / p, 2) << " x plain)\n"
                  << "  zelvomap-cli info (start+load):  " << juce::String (i, 2) << " ms: the load is " << juce::String (load, 2) << " ms\n"
                  << "  baseline, plain start + load:    " << juce::String (budget, 2) << " ms\n"
                  << "  zelvomap-cli render, 10 ms note: " << juce::String (r, 2) << " ms (" << juce::String (r / budget, 2)
                  << " x baseline, " << juce::String (r / i, 2) << " x info)\n";
    }
    return 0;
}
