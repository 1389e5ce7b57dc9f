#pragma once

#include <juce_events/juce_events.h>
#include "SampleLoaderThread.h"

/** The pool of loader threads: one per processor, created with the first voice and
    deleted when the program shuts down. Voice i is served by thread i mod count. */
class SampleLoaderThreadManager : public juce::DeletedAtShutdown
{
public:
    /** A pool of its own (the process-wide one is getInstance()). With
        startThreads = false the threads wait for startThreads() (tests that
        drive rounds by hand never call it). */
    explicit SampleLoaderThreadManager (int numThreads = getNumProcessors(), bool start = true);

    /** The processors this process may run on (from its affinity mask, which
        costs a system call where the framework's count reads /proc/cpuinfo). */
    static int getNumProcessors() noexcept;
    ~SampleLoaderThreadManager() override;

    JUCE_DECLARE_SINGLETON (SampleLoaderThreadManager, false)

    /** Starts the threads that are not running yet (not from the audio thread). */
    void startThreads();

    int getNumThreads() const noexcept { return threads.size(); }
    SampleLoaderThread* getThread (int index) const noexcept { return threads[index]; }

    /** Appends the voice to its thread's list (a voice with no note asks for nothing, so
        the thread is not woken); returns the thread. */
    SampleLoaderThread& registerVoice (StreamingSamplerVoice&);
    void unregisterVoice (StreamingSamplerVoice&);

    /** While one of these exists an offline render drives the pool's threads
        (SampleLoaderThread::isOfflineRendering). A null pool is left alone. */
    struct OfflineRendering
    {
        explicit OfflineRendering (SampleLoaderThreadManager* m) noexcept : pool (m)
        {
            if (pool != nullptr)
                for (auto* t : pool->threads)
                    t->beginOfflineRendering();
        }
        ~OfflineRendering()
        {
            if (pool != nullptr)
                for (auto* t : pool->threads)
                    t->endOfflineRendering();
        }
        OfflineRendering (const OfflineRendering&) = delete;
        OfflineRendering& operator= (const OfflineRendering&) = delete;
        SampleLoaderThreadManager* const pool;
    };

private:
    juce::OwnedArray<SampleLoaderThread> threads;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SampleLoaderThreadManager)
};
