/*
 * Builds the pool of loader threads (at least one), optionally starts them, and spreads voices
 * over them by voice index; unregistering removes a voice from whatever thread the voice itself
 * reports.
 */
#include "SampleLoaderThreadManager.h"
#include "StreamingSamplerVoice.h"

#include <sched.h>

JUCE_IMPLEMENT_SINGLETON (SampleLoaderThreadManager)

int SampleLoaderThreadManager::getNumProcessors() noexcept
{
    cpu_set_t set;
    CPU_ZERO (&set);
    // Counts only processors this process may run on; if the call fails or reports none, the
    // framework's count is used, floored at one.
    if (sched_getaffinity (0, sizeof (set), &set) == 0 && CPU_COUNT (&set) > 0)
        return CPU_COUNT (&set);
    return juce::jmax (1, juce::SystemStats::getNumCpus());
}

SampleLoaderThreadManager::SampleLoaderThreadManager (int numThreads, bool start)
{
    for (int i = 0; i < juce::jmax (1, numThreads); ++i)
        threads.add (new SampleLoaderThread());
    if (start)
        startThreads();
}

void SampleLoaderThreadManager::startThreads()
{
    for (auto* t : threads)
        t->startIfStopped();
}

SampleLoaderThreadManager::~SampleLoaderThreadManager()
{
    for (int i = threads.size(); --i >= 0;)
        threads.remove (i);
    clearSingletonInstance();
}

SampleLoaderThread& SampleLoaderThreadManager::registerVoice (StreamingSamplerVoice& voice)
{
    // Example: with 4 threads, voice index 6 goes to thread 2; the constructor guarantees at least
    // one thread.
    auto& t = *threads[voice.getVoiceIndex() % threads.size()];
    t.addVoice (&voice);
    return t;
}

void SampleLoaderThreadManager::unregisterVoice (StreamingSamplerVoice& voice)
{
    if (auto* t = voice.getLoaderThread())
        t->removeVoice (&voice);
}
