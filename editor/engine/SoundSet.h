#pragma once

#include "StreamingSamplerSound.h"
#include <array>
#include <vector>

/** Every sound of an instrument as the engine plays it, fixed once made: the
    engine is handed a new set whenever a zone is added, moved, removed or
    edited, and a note takes the sounds of the set current at its note-on.

    The sounds keep their order (the order their layers start in), and each key
    lists the sounds that take it, so that a note-on looks only at those.
*/
class SoundSet
{
public:
    SoundSet() = default;
    explicit SoundSet (std::vector<StreamingSamplerSound::Ptr> sounds);

    int size() const noexcept { return (int) sounds.size(); }
    StreamingSamplerSound* operator[] (int index) const noexcept { return sounds[(size_t) index].get(); }
    const std::vector<StreamingSamplerSound::Ptr>& getSounds() const noexcept { return sounds; }

    /** Calls f (sound, index in the set) for each sound whose key range holds
        the key, in the set's order. */
    template <typename Function>
    void forEachSoundOnKey (int key, Function&& f) const
    {
        if (indexed)
        {
            if (key >= 0 && key < 128)
                for (auto i : byKey[(size_t) key])
                    f (*sounds[(size_t) i], (int) i);
            return;
        }
        for (size_t i = 0; i < sounds.size(); ++i)
            if (sounds[i]->appliesToNote (key))
                f (*sounds[i], (int) i);
    }

    /** Whether some zone takes the key as a keyswitch (sw_lokey..sw_hikey). */
    bool isSwitchKey (int key) const noexcept { return key >= 0 && key < 128 && switchKeys[(size_t) key]; }

    /** Where the round robin of the sound at this index stands (1 = its first
        note): the audio thread's own count, kept with the set it counts in. */
    int& roundRobinCount (int index) const noexcept { return roundRobins[(size_t) index]; }

private:
    std::vector<StreamingSamplerSound::Ptr> sounds;
    std::array<std::vector<juce::uint32>, 128> byKey;
    std::array<bool, 128> switchKeys {};
    mutable std::vector<int> roundRobins;
    bool indexed = false;
};
