#pragma once

#include "SampleLoaderThread.h"
#include "SampleLoaderThreadManager.h"

#include "SamplerEngine.h"
#include <limits>

/** Drives a SamplerEngine faster than real time, for bounces and benchmarks.

    The loader threads still do all the reading; before each stretch of frames the
    renderer waits until every sounding voice's ring holds what the stretch will
    consume, so nothing underruns and the output does not depend on timing. Blocks
    are split at MIDI events so that notes starting inside a block are waited for
    too.

    The renderer wakes the loaders itself, at most once per loader round's worth
    of rendered frames and only when a voice will read from its ring within a
    round: each wake then tops up every ring at once, however many notes started
    meanwhile (a note plays its preload, longer than that, while its ring fills),
    and a note that ends inside its preload is never read from disk.
*/
class OfflineRenderer
{
public:
    /** The seed every render starts the random oscillator shape from: two renders
        of the same input are the same, bit for bit. */
    static constexpr juce::int64 defaultRandomSeed = 0x5a17e11;

    explicit OfflineRenderer (SamplerEngine& h, int ringTimeoutMs = 10000, juce::int64 randomSeed = defaultRandomSeed)
        : engine (h), timeoutMs (ringTimeoutMs), offline (h.getLoaders())
    {
        engine.setRandomSeed (randomSeed);
    }

    /** Renders count frames into buffer from start; event positions in midi are
        relative to start. */
    void renderBlock (juce::AudioBuffer<float>& buffer, int start, int count, const juce::MidiBuffer& midi);

    /** Measures the time spent rendering and waiting from now on (two clock
        reads a block, one of them a system call: off unless a benchmark asks). */
    void setTiming (bool on) noexcept { timing = on; }

    /** Time spent rendering (waits excluded): wall clock and this thread's CPU,
        while timing is on. */
    juce::int64 getRenderNanoseconds() const noexcept { return renderNanos; }
    juce::int64 getRenderCpuNanoseconds() const noexcept { return renderCpuNanos; }
    juce::int64 getWaitNanoseconds() const noexcept { return waitNanos; }
    /** Waits for a loader that ran into the timeout. A correct render has none:
        the waits ask only for frames the loaders will deliver. */
    int getRingTimeouts() const noexcept { return ringTimeouts; }
    /** Those of the timed-out waits after which frames were rendered without
        their data (silence in their place): the render is not what it should be. */
    int getStarvedWaits() const noexcept { return starvedWaits; }

private:
    SamplerEngine& engine;
    const int timeoutMs;
    juce::int64 renderNanos = 0, renderCpuNanos = 0, waitNanos = 0, waitCpuNanos = 0;
    int ringTimeouts = 0, starvedWaits = 0;
    bool timing = false;
    juce::MidiBuffer events;
    SampleLoaderThreadManager::OfflineRendering offline;

    juce::Array<StreamingSamplerVoice*> voices; // the engine's streaming voices
    juce::Array<SampleLoaderThread*> loaders; // and the threads that serve them
    int numEngineVoices = -1;
    int framesSinceWake = std::numeric_limits<int>::max();

    bool loadersStarted = false;

    void findVoices();
    void startLoaders();
    bool anyVoiceNeedsFrames (int frames) const noexcept;
    void wakeLoadersIfDue();
    void waitForVoices (int frames);
    void renderStretch (juce::AudioBuffer<float>&, int start, int count, const juce::MidiBuffer&);
};
