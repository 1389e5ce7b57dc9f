// Counts heap use on the rendering thread by standing in for the C allocator.
// ThreadSanitizer has its own allocator, so the count is only made without it.
#include <gtest/gtest.h>
#include "EngineTestSupport.h"
#include "engine/TestHarness.h"
#include "engine/OfflineRenderer.h"

#if ! defined(__SANITIZE_THREAD__) && ! defined(__SANITIZE_ADDRESS__)
// Counting is built only when neither the thread nor the address sanitizer is present; otherwise
// this stays undefined, the preprocessor reads it as 0 below, and the test skips.
#define ZELVO_COUNT_ALLOCATIONS 1

extern "C"
{
    // glibc's own entry points, so the replacement functions below can forward to the real
    // allocator without calling themselves.
    void* __libc_malloc (size_t);
    void* __libc_calloc (size_t, size_t);
    void* __libc_realloc (void*, size_t);
    void* __libc_memalign (size_t, size_t);
    void __libc_free (void*);
}

namespace
{
    // thread_local, so only the thread that sets it is counted, and allocations made meanwhile by
    // other threads add nothing.
    thread_local bool countingThisThread = false;
    std::atomic<long> heapCalls { 0 };
    inline void count() noexcept
    {
        if (countingThisThread) heapCalls.fetch_add (1, std::memory_order_relaxed);
    }
}

extern "C"
{
    void* malloc (size_t n)
    {
        count();
        return __libc_malloc (n);
    }
    void* calloc (size_t n, size_t s)
    {
        count();
        return __libc_calloc (n, s);
    }
    void* realloc (void* p, size_t n)
    {
        count();
        return __libc_realloc (p, n);
    }
    void free (void* p)
    {
        // free (nullptr) does nothing, so it is not counted.
        if (p != nullptr) count();
        __libc_free (p);
    }
    void* memalign (size_t a, size_t n)
    {
        count();
        return __libc_memalign (a, n);
    }
    void* aligned_alloc (size_t a, size_t n)
    {
        count();
        return __libc_memalign (a, n);
    }
    int posix_memalign (void** p, size_t a, size_t n)
    {
        count();
        *p = __libc_memalign (a, n);
        return *p != nullptr ? 0 : 12;
    }
}
#endif

using namespace zelvotest;

TEST (TestHarness, SteadyStateRenderingDoesNotTouchTheHeap)
{
#if ! ZELVO_COUNT_ALLOCATIONS
    GTEST_SKIP() << "the allocator is the sanitizer's in this build";
#else
    TempFolder temp;
    auto f = temp.getFile ("long.wav");
    ASSERT_TRUE (writeAudioFile (f, 2, 48000.0, 16, 60000, [] (int c, int n) { return 0.3f * std::sin (0.01f * (float) n + (float) c); }));
    TestHarness harness;
    harness.prepareToPlay (512, 48000.0);
    harness.addSound (new StreamingSamplerSound (f, *regionXml ("lokey='0' hikey='127' pitch_keycenter='60' loop_start='1000' loop_end='50000' xfade='500' "
                                                                "pitchlfo_freq='5' pitchlfo_depth='50' amplfo_freq='3' amplfo_depth='3' amplfo_shape='random' ampeg_release='0.01'",
                                                                "<filter type='lowpass' freq='3000' gain='1'/><filter type='highpass' freq='50' gain='1'/>")));
    auto master = juce::parseXML ("<Instrument><filter type='lowshelf' freq='200' q='1' gain='2'/></Instrument>");
    harness.rebuildFilters (*master, 48000.0);

    // Warm up: every voice plays, streams past its preload and is served once.
    OfflineRenderer renderer (harness);
    juce::AudioBuffer<float> out (2, 512);
    juce::MidiBuffer none;
    // Notes 40 to 57, held while 40 blocks (20480 frames, about 0.43 s at 48 kHz) are rendered.
    for (int note = 40; note < 58; ++note) // 18 notes: two steals
        harness.getKeyboardState().noteOn (1, note, 0.8f);
    for (int block = 0; block < 40; ++block)
        renderer.renderBlock (out, 0, 512, none);

    long calls = 0;
    for (int block = 0; block < 300; ++block)
    {
        // Fires at blocks 0, 25, …, 275, twelve times in all, releasing notes 40 to 51 and
        // starting notes 70 to 81.
        if (block % 25 == 0)
        {
            harness.getKeyboardState().noteOff (1, 40 + block / 25, 0.0f); // release (and end) notes
            harness.getKeyboardState().noteOn (1, 70 + block / 25, 0.6f); // start and steal others
        }
        for (int i = 0; i < harness.getNumVoices(); ++i)
        {
            auto* v = static_cast<StreamingSamplerVoice*> (harness.getVoice (i));
            // Waits until each voice has the frames a 512-frame block needs, so the measured block
            // finds its data already buffered.
            ASSERT_TRUE (v->waitForRing (v->getRingFramesNeeded (512), 10000));
        }

        // The counter is reset and enabled only around the block itself, so the note changes and
        // waits above are not counted.
        heapCalls = 0;
        countingThisThread = true;
        harness.getNextAudioBlock ({ &out, 0, 512 });
        countingThisThread = false;
        calls += heapCalls.load();
    }
    EXPECT_EQ (calls, 0);
    // A silent block would also allocate nothing, so this checks that sound was actually rendered.
    EXPECT_GT (out.getMagnitude (0, 0, 512), 0.0f);

    // The counter does see heap use on this thread.
    countingThisThread = true;
    heapCalls = 0;
    // Constructing and destroying the block allocates and frees its storage, so at least two
    // counted calls show the replacement functions are really in use.
    std::unique_ptr<juce::MemoryBlock> block (new juce::MemoryBlock (1000));
    block.reset();
    countingThisThread = false;
    EXPECT_GE (heapCalls.load(), 2);
#endif
}
