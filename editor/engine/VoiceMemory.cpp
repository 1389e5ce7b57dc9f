/*
 * Hands out page-rounded blocks carved from anonymous memory mappings, keeping one free list per
 * rounded size under a single mutex. take rounds the request up to whole pages, maps sixteen
 * blocks in one call when that size's list is empty, and pops one off; give pushes a block back
 * onto its size's list, unmapping it only when the list cannot grow.
 */
#include "VoiceMemory.h"
#include <algorithm>
#include <map>
#include <mutex>
#include <new>
#include <vector>
#include <sys/mman.h>
#include <unistd.h>

namespace
{
    constexpr int blocksPerMapping = 16;

    struct FreeBlocks
    {
        std::mutex lock;
        std::map<std::size_t, std::vector<void*>> bySize; // page-rounded size -> blocks
    };

    FreeBlocks& freeBlocks()
    {
        static auto* blocks = new FreeBlocks(); // never destroyed: voices may outlive static destruction
        return *blocks;
    }

    std::size_t roundToPages (std::size_t bytes) noexcept
    {
        static const auto page = (std::size_t)::sysconf (_SC_PAGESIZE);
        // With 4096-byte pages, 5000 bytes becomes 8192 and 0 bytes becomes 4096, so every key in
        // the map is a nonzero page multiple.
        return (std::max<std::size_t> (bytes, 1) + page - 1) / page * page;
    }
}

void* VoiceMemory::take (std::size_t bytes)
{
    const auto size = roundToPages (bytes);
    auto& blocks = freeBlocks();
    const std::lock_guard<std::mutex> sl (blocks.lock);
    auto& list = blocks.bySize[size];
    if (list.empty())
    {
        list.reserve (blocksPerMapping);
        void* pages = ::mmap (nullptr, size * blocksPerMapping, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (pages == MAP_FAILED)
            throw std::bad_alloc();
        // Pushed from the last block down, so the first pop_back hands out the block at the start
        // of the mapping.
        for (int i = blocksPerMapping; --i >= 0;)
            list.push_back (static_cast<char*> (pages) + (std::size_t) i * size);
    }
    void* block = list.back();
    list.pop_back();
    return block;
}

void VoiceMemory::give (void* block, std::size_t bytes) noexcept
{
    if (block == nullptr)
        return;
    auto& blocks = freeBlocks();
    const std::lock_guard<std::mutex> sl (blocks.lock);
    try
    {
        // The key must match the rounding in take, so the block lands on the list of the size it
        // was mapped at.
        blocks.bySize[roundToPages (bytes)].push_back (block);
    }
    catch (...)
    {
        ::munmap (block, roundToPages (bytes)); // no room to keep it: back to the system
    }
}
