#include "OfflineRenderer.h"
#include "StreamingSamplerVoice.h"
#include <chrono>
#include <ctime>

namespace
{
    juce::int64 nowNanos() noexcept
    {
        return std::chrono::duration_cast<std::chrono::nanoseconds> (
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }

    juce::int64 threadCpuNanos() noexcept
    {
        timespec t {};
        clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
        return (juce::int64) t.tv_sec * 1000000000 + t.tv_nsec;
    }
}

void OfflineRenderer::findVoices()
{
    numEngineVoices = engine.getNumVoices();
    voices.clearQuick();
    loaders.clearQuick();
    for (int i = 0; i < engine.getNumVoices(); ++i)
    {
        if (auto* v = dynamic_cast<StreamingSamplerVoice*> (engine.getVoice (i)))
        {
            voices.add (v);
            if (auto* t = v->getLoaderThread())
                loaders.addIfNotAlreadyThere (t);
        }
    }
}

bool OfflineRenderer::anyVoiceNeedsFrames (int frames) const noexcept
{
    for (auto* v : voices)
        if (v->getRingFramesNeeded (frames) > v->getRingFill())
            return true;
    return false;
}

void OfflineRenderer::startLoaders()
{
    if (! loadersStarted)
        engine.startLoaders();
    loadersStarted = true;
}

void OfflineRenderer::wakeLoadersIfDue()
{
    // Only for a voice that will read from its ring within a round (shorter
    // than a preload): a note that ends inside its preload costs no reading.
    if (framesSinceWake < SampleLoaderThread::framesPerRound
        || ! anyVoiceNeedsFrames (SampleLoaderThread::framesPerRound))
        return;
    framesSinceWake = 0;
    startLoaders();
    for (auto* t : loaders)
        t->wake();
}

void OfflineRenderer::waitForVoices (int frames)
{
    for (auto* v : voices)
    {
        const int needed = v->getRingFramesNeeded (frames);
        if (needed <= 0 || v->getRingFill() >= needed)
            continue;
        startLoaders();

        // The loaders are behind: rather than waking at every round they
        // deliver, this waits for a round more than needed, so that the next
        // stretches find their frames there; but never for more than the loader
        // will deliver: a released note's stream ends where its release does.
        const int target = juce::jmax (needed, juce::jmin (needed + SampleLoaderThread::framesPerRound, v->getRingFramesDeliverable()));
        const auto wall = timing ? nowNanos() : 0;
        const auto cpu = timing ? threadCpuNanos() : 0;
        if (! v->waitForRing (target, timeoutMs))
        {
            // A correct render never gets here: the timeout only keeps a loader
            // that cannot read its file from hanging the render.
            ++ringTimeouts;
            if (v->getRingFill() < needed)
                ++starvedWaits;
        }
        if (timing)
        {
            waitNanos += nowNanos() - wall;
            waitCpuNanos += threadCpuNanos() - cpu;
        }
    }
}

void OfflineRenderer::renderStretch (juce::AudioBuffer<float>& buffer, int start, int count, const juce::MidiBuffer& midi)
{
    if (count > 0)
    {
        wakeLoadersIfDue();
        waitForVoices (count);
    }
    engine.renderBlock (buffer, start, count, midi);
    framesSinceWake = (int) juce::jmin<juce::int64> (std::numeric_limits<int>::max(), (juce::int64) framesSinceWake + count);
}

void OfflineRenderer::renderBlock (juce::AudioBuffer<float>& buffer, int start, int count, const juce::MidiBuffer& midi)
{
    if (numEngineVoices != engine.getNumVoices())
        findVoices();

    const auto wall = timing ? nowNanos() : 0;
    const auto cpu = timing ? threadCpuNanos() : 0;
    const auto waited = waitNanos, waitedCpu = waitCpuNanos;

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
        engine.renderBlock (buffer, start + done, 0, events);
    }

    renderStretch (buffer, start + done, count - done, none);

    if (timing)
    {
        renderNanos += nowNanos() - wall - (waitNanos - waited);
        renderCpuNanos += threadCpuNanos() - cpu - (waitCpuNanos - waitedCpu);
    }
}
