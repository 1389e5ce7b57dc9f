#pragma once

#include <cstddef>

/** Page-aligned blocks for the voices and their rings, straight from the system.

    A voice is mostly scratch and ring that only a playing note writes, so its
    memory comes in whole pages that cost nothing until written. Blocks are mapped
    sixteen at a time (an engine's voices in one call) and a block that is given
    back is kept for the next voice of its size instead of being unmapped: engines
    are remade with the same voices, and a program that ends frees them all at
    once. A reused block is not cleared; its owner writes everything it reads.
    Thread-safe; never used on the audio thread. */
namespace VoiceMemory
{
    /** A block of at least bytes, page-aligned; throws std::bad_alloc when the
        system has no memory. */
    void* take (std::size_t bytes);

    /** Gives back a block that take returned for the same number of bytes. */
    void give (void* block, std::size_t bytes) noexcept;
}
