/*
 * Builds the fixed lookup tables of a sound list: which keys act as keyswitches, and which sounds
 * each key plays. The constructor first counts key entries. It fills per-key index lists only if
 * that total stays within a bound; otherwise forEachSoundOnKey scans every sound. Round-robin
 * counts start at 1 per sound.
 */
#include "SoundSet.h"

namespace
{
    int firstKey (const StreamingSamplerSound& s) noexcept { return juce::jmax (0, s.getParameters().lowKey.get()); }
    int lastKey (const StreamingSamplerSound& s) noexcept
    {
        // A keyless sound gives -1, so a loop from firstKey (at least 0) to lastKey runs zero
        // times and the sound gets no key entries.
        return s.isKeyless() ? -1 : juce::jmin (127, s.getParameters().highKey.get());
    }
}

SoundSet::SoundSet (std::vector<StreamingSamplerSound::Ptr> s) : sounds (std::move (s)), roundRobins (sounds.size(), 1)
{
    for (auto& sound : sounds)
    {
        const auto& p = sound->getParameters();
        if (p.swLoKey.get() >= 0 && p.swHiKey.get() >= p.swLoKey.get())
            for (int key = p.swLoKey.get(); key <= juce::jmin (127, p.swHiKey.get()); ++key)
                switchKeys[(size_t) key] = true;
        if (p.swLast.get() >= 0)
            switchKeys[(size_t) p.swLast.get()] = true;
    }

    // Exact counts per key let each list reserve once before filling. For example, 10 sounds allow
    // at most 8 × 10 + 4096 = 4176 entries.
    std::array<size_t, 128> counts {};
    size_t total = 0;
    for (auto& sound : sounds)
        for (int key = firstKey (*sound); key <= lastKey (*sound); ++key)
            ++counts[(size_t) key], ++total;

    // Zones that each span many keys would make the lists many times the size
    // of the set; a note-on then looks at every sound instead.
    indexed = total <= 8 * sounds.size() + 4096;
    if (! indexed)
        return;

    for (size_t key = 0; key < byKey.size(); ++key)
        byKey[key].reserve (counts[key]);
    for (size_t i = 0; i < sounds.size(); ++i)
        for (int key = firstKey (*sounds[i]); key <= lastKey (*sounds[i]); ++key)
            byKey[(size_t) key].push_back ((juce::uint32) i);
}
