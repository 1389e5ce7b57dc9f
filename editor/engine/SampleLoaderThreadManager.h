#pragma once

#include <juce_events/juce_events.h>
#include "SampleLoaderThread.h"

/** The pool of loader threads: one per processor, created with the first voice and
    deleted when the program shuts down. Voice i is served by thread i mod count. */
class SampleLoaderThreadManager : public juce::DeletedAtShutdown
{
public:
    /** A pool of its own (the process-wide one is getInstance()); tests use
        startThreads = false to drive rounds by hand. */
    explicit SampleLoaderThreadManager (int numThreads = juce::SystemStats::getNumCpus(), bool startThreads = true);
    ~SampleLoaderThreadManager() override;

    JUCE_DECLARE_SINGLETON (SampleLoaderThreadManager, false)

    int getNumThreads() const noexcept  { return threads.size(); }
    SampleLoaderThread* getThread (int index) const noexcept  { return threads[index]; }

    /** Appends the voice to its thread's list and wakes the thread; returns the thread. */
    SampleLoaderThread& registerVoice (StreamingSamplerVoice&);
    void unregisterVoice (StreamingSamplerVoice&);

private:
    juce::OwnedArray<SampleLoaderThread> threads;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SampleLoaderThreadManager)
};
