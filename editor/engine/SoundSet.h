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

    int size() const noexcept  { return (int) sounds.size(); }
    StreamingSamplerSound* operator[] (int index) const noexcept  { return sounds[(size_t) index].get(); }
    const std::vector<StreamingSamplerSound::Ptr>& getSounds() const noexcept  { return sounds; }

    /** Calls f for each sound whose key range holds the key, in the set's order. */
    template <typename Function>
    void forEachSoundOnKey (int key, Function&& f) const
    {
        if (indexed)
        {
            if (key >= 0 && key < 128)
                for (auto* s : byKey[(size_t) key])
                    f (*s);
            return;
        }
        for (auto& s : sounds)
            if (s->appliesToNote (key))
                f (*s);
    }

private:
    std::vector<StreamingSamplerSound::Ptr> sounds;
    std::array<std::vector<StreamingSamplerSound*>, 128> byKey;
    bool indexed = false;
};
