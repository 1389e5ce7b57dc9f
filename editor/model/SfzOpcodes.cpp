#include "SfzOpcodes.h"
#include <unordered_map>

namespace
{
    using SfzOpcodes::Played;

    // One row per opcode the editor plays; a new one is one more row.
    const Played played[] = {
        { "sample" },
        { "default_path" },
        { "group_label" },
        { "key" },
        { "lokey" },
        { "hikey" },
        { "lovel" },
        { "hivel" },
        { "pitch_keycenter", nullptr, "sample" },
        { "pitch_keytrack" },
        { "pitch_veltrack" },
        { "tune" },
        { "bend_up" },
        { "bend_down" },
        { "offset" },
        { "delay" },
        { "volume" },
        { "pan" },
        { "loop_start" },
        { "loop_end" },
        { "loop_mode", "loop_continuous" },
        { "xfade" },
        { "trigger", "attack" },
        { "amp_veltrack" },
        { "ampeg_vel2attack" },
        { "ampeg_delay" },
        { "ampeg_attack" },
        { "ampeg_hold" },
        { "ampeg_decay" },
        { "ampeg_sustain" },
        { "ampeg_release" },
        { "pitchlfo_shape" },
        { "pitchlfo_delay" },
        { "pitchlfo_fade" },
        { "pitchlfo_freq" },
        { "pitchlfo_depth" },
        { "amplfo_shape" },
        { "amplfo_delay" },
        { "amplfo_fade" },
        { "amplfo_freq" },
        { "amplfo_depth" },
    };

    const char* const controlOpcodes[] = {
        "set_ccN", "set_hdccN", "set_realccN", "label_ccN", "label_keyN", "note_offset", "octave_offset",
    };

    bool listed (const char* values, const juce::String& value)
    {
        juce::StringArray words;
        words.addTokens (values, " ", "");
        return words.contains (value.trim());
    }

    const std::unordered_map<juce::String, const Played*>& playedByName()
    {
        static const auto table = []
        {
            std::unordered_map<juce::String, const Played*> byName;
            for (auto& p : played)
                byName.emplace (p.name, &p);
            return byName;
        }();
        return table;
    }
}

juce::String SfzOpcodes::patternOf (const juce::String& opcode)
{
    juce::String pattern;
    pattern.preallocateBytes (opcode.getNumBytesAsUTF8());
    bool inNumber = false;
    for (auto c : opcode)
    {
        const bool digit = juce::CharacterFunctions::isDigit (c);
        if (! digit)
            pattern += juce::String::charToString (c);
        else if (! inNumber)
            pattern += "N";
        inNumber = digit;
    }
    return pattern;
}

const Played* SfzOpcodes::findPlayed (const juce::String& opcode)
{
    const auto& table = playedByName();
    auto found = table.find (opcode);
    if (found == table.end() && opcode.containsAnyOf ("0123456789"))
        found = table.find (patternOf (opcode));
    return found == table.end() ? nullptr : found->second;
}

bool SfzOpcodes::isPlayed (const juce::String& opcode, const juce::String& value)
{
    const auto* entry = findPlayed (opcode);
    return entry != nullptr && ! isPlayedOnlyInPart (opcode, value);
}

bool SfzOpcodes::isPlayedOnlyInPart (const juce::String& opcode, const juce::String& value)
{
    const auto* entry = findPlayed (opcode);
    if (entry == nullptr)
        return false;
    return (entry->playedValues != nullptr && ! listed (entry->playedValues, value))
        || (entry->unplayedValues != nullptr && listed (entry->unplayedValues, value));
}

bool SfzOpcodes::isControlOpcode (const juce::String& opcode)
{
    const auto pattern = patternOf (opcode);
    for (auto* name : controlOpcodes)
        if (pattern == name)
            return true;
    return false;
}
