#include <gtest/gtest.h>
#include "engine/VoiceMemory.h"
#include "engine/StreamingSamplerVoice.h"
#include "engine/SamplerEngine.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <set>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{
    struct Block
    {
        unsigned char* p;
        std::size_t bytes;
        unsigned char mark;
    };

    void fill (const Block& b) { std::memset (b.p, b.mark, b.bytes); }

    bool intact (const Block& b)
    {
        return std::all_of (b.p, b.p + b.bytes, [&] (unsigned char c) { return c == b.mark; });
    }
}

TEST (VoiceMemory, BlocksAreWholePagesOfTheirOwnAndComeBackForReuse)
{
    // The sizes an engine asks for (its voices and their rings) and an odd one,
    // more of each than one mapping holds.
    const std::size_t page = (std::size_t)::sysconf (_SC_PAGESIZE);
    const std::size_t sizes[] = { sizeof (StreamingSamplerVoice),
                                  (std::size_t) SamplerEngine::ringCapacity * 2 * sizeof (float), 1000 };
    std::vector<Block> blocks;
    unsigned char mark = 1;
    for (auto bytes : sizes)
        for (int i = 0; i < 40; ++i)
            blocks.push_back ({ static_cast<unsigned char*> (VoiceMemory::take (bytes)), bytes, mark++ });

    for (auto& b : blocks)
    {
        EXPECT_EQ ((std::uintptr_t) b.p % page, 0u);
        fill (b);
    }
    for (auto& b : blocks)
        ASSERT_TRUE (intact (b)) << "blocks overlap";

    // Given back, they are what the next takes of the same sizes get.
    std::set<unsigned char*> given;
    for (auto& b : blocks)
    {
        VoiceMemory::give (b.p, b.bytes);
        given.insert (b.p);
    }
    for (auto& b : blocks)
    {
        b.p = static_cast<unsigned char*> (VoiceMemory::take (b.bytes));
        EXPECT_EQ (given.erase (b.p), 1u) << "a block given back was not reused, or was handed out twice";
    }
    for (auto& b : blocks)
        VoiceMemory::give (b.p, b.bytes);
}

TEST (VoiceMemory, EnginesMadeOnSeveralThreadsNeverShareABlock)
{
    // Each thread makes and ends engines of 16 voices and writes its own mark
    // over blocks it holds; another thread's block in its hands would show.
    std::vector<std::thread> threads;
    std::vector<int> failures (4, 0);
    for (int t = 0; t < 4; ++t)
    {
        threads.emplace_back ([t, &failures] {
            for (int round = 0; round < 20; ++round)
            {
                SamplerEngine engine;
                engine.prepareToPlay (512, 44100.0);
                Block b { static_cast<unsigned char*> (VoiceMemory::take (5000)), 5000, (unsigned char) (t + 1) };
                fill (b);
                std::this_thread::yield();
                if (! intact (b) || engine.getNumVoices() != SamplerEngine::numVoices)
                    ++failures[(size_t) t];
                VoiceMemory::give (b.p, b.bytes);
            }
        });
    }
    for (auto& th : threads)
        th.join();
    EXPECT_EQ (failures, std::vector<int> (4, 0));
}
