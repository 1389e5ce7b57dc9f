#include "SampleLoaderThreadManager.h"
#include "StreamingSamplerVoice.h"

JUCE_IMPLEMENT_SINGLETON (SampleLoaderThreadManager)

SampleLoaderThreadManager::SampleLoaderThreadManager (int numThreads, bool startThreads)
{
    for (int i = 0; i < juce::jmax (1, numThreads); ++i)
    {
        auto* t = threads.add (new SampleLoaderThread());
        if (startThreads)
            t->startThread (juce::Thread::Priority::low);
    }
}

SampleLoaderThreadManager::~SampleLoaderThreadManager()
{
    for (int i = threads.size(); --i >= 0;)
        threads.remove (i);
    clearSingletonInstance();
}

SampleLoaderThread& SampleLoaderThreadManager::registerVoice (StreamingSamplerVoice& voice)
{
    auto& t = *threads[voice.getVoiceIndex() % threads.size()];
    t.addVoice (&voice);
    return t;
}

void SampleLoaderThreadManager::unregisterVoice (StreamingSamplerVoice& voice)
{
    if (auto* t = voice.getLoaderThread())
        t->removeVoice (&voice);
}
