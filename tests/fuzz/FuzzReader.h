#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstdio>

/** The contract every reader target shares: whatever the bytes, the reader returns
    (no crash, no hang, no undefined behaviour); what it accepts must satisfy the
    reader's own invariants, checked by the target and reported through fuzzCheck.
    A new reader gets a target by defining one function and naming it here:

        static void readSfz (const uint8_t* data, size_t size) { ... }
        ZELVO_FUZZ_READER (readSfz)
*/
#define ZELVO_FUZZ_READER(readerFunction)                                          \
    extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)      \
    {                                                                              \
        readerFunction (data, size);                                               \
        return 0;                                                                  \
    }

/** An accepted input broke an invariant: a crash for the fuzzer to keep. */
inline void fuzzCheck (bool condition, const char* what)
{
    if (! condition)
    {
        std::fprintf (stderr, "invariant broken: %s\n", what);
        std::abort();
    }
}
