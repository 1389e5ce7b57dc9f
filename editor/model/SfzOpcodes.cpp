#include "SfzOpcodes.h"
#include <unordered_map>

namespace
{
    using SfzOpcodes::Played;

    // One row per opcode the editor plays; a new one is one more row.
    const char* const atDefaultValue = "played at the controller's default value (set_ccN), not followed as the controller moves";

    // One row per opcode the editor plays; a new one is one more row. Digits in
    // a name are written N (amp_velcurve_N stands for amp_velcurve_1 and up).
    const Played played[] = {
        { "sample" },
        { "default_path" },
        { "group_label" },
        { "key" },
        { "lokey" },
        { "hikey" },
        { "lovel" },
        { "hivel" },
        { "pitch_keycenter" },
        { "pitch_keytrack" },
        { "pitch_veltrack" },
        { "tune" },
        { "transpose" },
        { "octave_offset" },
        { "note_offset" },
        { "bend_up" },
        { "bend_down" },
        { "offset" },
        { "end" },
        { "delay" },
        { "volume" },
        { "group_volume" },
        { "master_volume" },
        { "global_volume" },
        { "amplitude" },
        { "pan" },
        { "loop_start" },
        { "loop_end" },
        { "loop_mode", "no_loop loop_none one_shot loop_continuous loop_sustain", nullptr,
          "loop_sustain leaves its loop at the first loop end a ring's read-ahead (16384 frames) after the release",
          "loop_sustain" },
        { "xfade" },
        { "trigger", "attack release release_key first legato", nullptr, "release triggers start once per note-off",
          "release release_key" },
        { "rt_decay" },
        { "seq_length" },
        { "seq_position" },
        { "lorand" },
        { "hirand" },
        { "xfin_lovel" },
        { "xfin_hivel" },
        { "xfout_lovel" },
        { "xfout_hivel" },
        { "xfin_lokey" },
        { "xfin_hikey" },
        { "xfout_lokey" },
        { "xfout_hikey" },
        { "xf_velcurve", "power gain" },
        { "xf_keycurve", "power gain" },
        { "amp_velcurve_N" },
        { "amp_veltrack" },
        { "cutoff" },
        { "resonance" },
        { "fil_type", "lpf_2p hpf_2p bpf_2p lpf_1p hpf_1p" },
        { "group" },
        { "off_by" },
        { "polyphony", nullptr, nullptr, "limits the notes of the zone's group (group=), not of a zone without one" },
        { "sw_lokey" },
        { "sw_hikey" },
        { "sw_last" },
        { "sw_default" },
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
        { "level_law" },
        { "set_ccN" },
        { "set_hdccN" },
        // Controller modulations, in both spellings libraries use.
        { "amplitude_onccN", nullptr, nullptr, atDefaultValue },
        { "amplitude_ccN", nullptr, nullptr, atDefaultValue },
        { "volume_onccN", nullptr, nullptr, atDefaultValue },
        { "volume_ccN", nullptr, nullptr, atDefaultValue },
        { "gain_onccN", nullptr, nullptr, atDefaultValue },
        { "gain_ccN", nullptr, nullptr, atDefaultValue },
        { "pan_onccN", nullptr, nullptr, atDefaultValue },
        { "pan_ccN", nullptr, nullptr, atDefaultValue },
        { "ampeg_delay_onccN", nullptr, nullptr, atDefaultValue },
        { "ampeg_delay_ccN", nullptr, nullptr, atDefaultValue },
        { "ampeg_attack_onccN", nullptr, nullptr, atDefaultValue },
        { "ampeg_attack_ccN", nullptr, nullptr, atDefaultValue },
        { "ampeg_hold_onccN", nullptr, nullptr, atDefaultValue },
        { "ampeg_hold_ccN", nullptr, nullptr, atDefaultValue },
        { "ampeg_decay_onccN", nullptr, nullptr, atDefaultValue },
        { "ampeg_decay_ccN", nullptr, nullptr, atDefaultValue },
        { "ampeg_sustain_onccN", nullptr, nullptr, atDefaultValue },
        { "ampeg_sustain_ccN", nullptr, nullptr, atDefaultValue },
        { "ampeg_release_onccN", nullptr, nullptr, atDefaultValue },
        { "ampeg_release_ccN", nullptr, nullptr, atDefaultValue },
    };

    const char* const controlOpcodes[] = {
        "set_ccN",
        "set_hdccN",
        "set_realccN",
        "label_ccN",
        "label_keyN",
        "note_offset",
        "octave_offset",
    };

    bool listed (const char* values, const juce::String& value)
    {
        juce::StringArray words;
        words.addTokens (values, " ", "");
        return words.contains (value.trim());
    }

    const std::unordered_map<juce::String, const Played*>& playedByName()
    {
        static const auto table = [] {
            std::unordered_map<juce::String, const Played*> byName;
            for (auto& p : played)
                byName.emplace (p.name, &p);
            return byName;
        }();
        return table;
    }

    /** The number at the end of a name is over 127. Read digit by digit: a name
        from a file may end in any number of digits. */
    bool trailingNumberAbove127 (const juce::String& name)
    {
        int value = 0;
        int start = name.length();
        while (start > 0 && juce::CharacterFunctions::isDigit (name[start - 1]))
            --start;
        for (int i = start; i < name.length(); ++i)
        {
            value = value * 10 + (int) (name[i] - '0');
            if (value > 127)
                return true;
        }
        return false;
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
    {
        found = table.find (patternOf (opcode));
        if (found != table.end() && trailingNumberAbove127 (opcode))
            return nullptr;
    }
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

juce::String SfzOpcodes::missingPart (const juce::String& opcode, const juce::String& value)
{
    const auto* entry = findPlayed (opcode);
    if (entry == nullptr || entry->partly == nullptr || isPlayedOnlyInPart (opcode, value))
        return {};
    if (entry->partlyValues != nullptr && ! listed (entry->partlyValues, value))
        return {};
    return entry->partly;
}

bool SfzOpcodes::isControlOpcode (const juce::String& opcode)
{
    const auto pattern = patternOf (opcode);
    for (auto* name : controlOpcodes)
        if (pattern == name)
            return true;
    return false;
}
