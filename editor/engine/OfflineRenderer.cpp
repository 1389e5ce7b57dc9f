#include "OfflineRenderer.h"
#include "StreamingSamplerVoice.h"
#include <chrono>
#include <ctime>

namespace
{
    juce::int64 nowNanos() noexcept
    {
        return std::chrono::duration_cast<std::chrono::nanoseconds> (
                   std::chrono::steady_clock::now().time_since_epoch()).count();
    }

    juce::int64 threadCpuNanos() noexcept
    {
        timespec t {};
        clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
        return (juce::int64) t.tv_sec * 1000000000 + t.tv_nsec;
    }
}

void OfflineRenderer::waitForVoices (int frames)
{
    const auto started = nowNanos();
    for (int i = 0; i < harness.getNumVoices(); ++i)
    {
        if (auto* v = dynamic_cast<StreamingSamplerVoice*> (harness.getVoice (i)))
        {
            const int needed = v->getRingFramesNeeded (frames);
            if (needed > 0 && ! v->waitForRing (needed, timeoutMs))
                ++ringTimeouts;
        }
    }
    waitNanos += nowNanos() - started;
}

void OfflineRenderer::renderStretch (juce::AudioBuffer<float>& buffer, int start, int count, const juce::MidiBuffer& midi)
{
    if (count > 0)
        waitForVoices (count);

    const auto wall = nowNanos();
    const auto cpu = threadCpuNanos();
    harness.renderBlock (buffer, start, count, midi);
    renderNanos += nowNanos() - wall;
    renderCpuNanos += threadCpuNanos() - cpu;
}

void OfflineRenderer::renderBlock (juce::AudioBuffer<float>& buffer, int start, int count, const juce::MidiBuffer& midi)
{
    static const juce::MidiBuffer none;
    int done = 0;
    auto it = midi.cbegin();

    while (it != midi.cend())
    {
        const int at = juce::jlimit (0, count, (*it).samplePosition);
        renderStretch (buffer, start + done, at - done, none);
        done = at;

        // Every event at this position starts (or stops) its notes before any of
        // their frames are waited for.
        events.clear();
        while (it != midi.cend() && juce::jlimit (0, count, (*it).samplePosition) == at)
        {
            const auto m = *it;
            events.addEvent (m.data, m.numBytes, 0);
            ++it;
        }
        harness.renderBlock (buffer, start + done, 0, events);
    }

    renderStretch (buffer, start + done, count - done, none);
}
