// How long the audio thread's blocks take while the editor works: the engine
// plays at real-time pace (blocks of 512 at 48 kHz, chords from a MIDI thread)
// first undisturbed, then while the message thread loads a 10,000-zone
// instrument, drags 200 zones 20 times, turns a knob 1,000 times and changes
// the master filters 50 times. Prints the longest and the 99.9th-percentile
// block, in processor time and in wall time, and their ratios to the
// undisturbed run in the same process.
#include "engine/EditingWhilePlaying.h"
#include <cstdio>

using namespace zelvotest;

namespace
{
    void print (const char* name, const BlockStats& s)
    {
        std::printf ("%-12s blocks %5zu  cpu: median %7.1f us  p99.9 %7.1f us  longest %7.1f us | "
                     "wall: p99.9 %7.1f us  longest %8.1f us | waits %ld  cpu overruns %d  wall overruns %d\n",
                     name, s.cpuMicros.size(), s.median(), BlockStats::percentile (s.cpuMicros, 0.999), s.longest(),
                     BlockStats::percentile (s.wallMicros, 0.999), s.longest (false), s.waits, s.cpuOverruns, s.wallOverruns);
    }
}

int main()
{
    juce::ScopedJuceInitialiser_GUI juce;
    EditingWhilePlaying session;
    if (! session.load (session.writeInstrument ("small.sml", 72)))
        return 1;
    const auto large = session.writeInstrument ("large.sml", 10000);

    session.startAudio();
    EditingWhilePlaying::idle (3.0);
    const auto idle = session.takeStats();

    const auto started = juce::Time::getMillisecondCounterHiRes();
    if (! session.load (large) || session.harness.getNumSounds() != 10000)
        return 1;
    const auto loaded = juce::Time::getMillisecondCounterHiRes();
    session.dragZones (200, 20);
    session.turnVolumeKnob (50, 1000);
    session.changeMasterFilters (50);
    const auto edited = juce::Time::getMillisecondCounterHiRes();
    const auto editing = session.takeStats();
    session.stopAudio();

    std::printf ("audio thread %s\n", session.realtime ? "with real-time scheduling" : "without real-time scheduling (wall times include preemption)");
    std::printf ("load of 10,000 zones %.0f ms, edits %.0f ms\n", loaded - started, edited - loaded);
    print ("idle", idle);
    print ("editing", editing);
    std::printf ("ratios editing/idle: cpu p99.9 %.2fx  cpu longest %.2fx  wall p99.9 %.2fx  wall longest %.2fx\n",
                 BlockStats::percentile (editing.cpuMicros, 0.999) / BlockStats::percentile (idle.cpuMicros, 0.999),
                 editing.longest() / idle.longest(),
                 BlockStats::percentile (editing.wallMicros, 0.999) / BlockStats::percentile (idle.wallMicros, 0.999),
                 editing.longest (false) / idle.longest (false));
    return 0;
}
