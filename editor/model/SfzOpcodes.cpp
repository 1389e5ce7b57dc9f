/*
 * Answers the import's questions about an opcode from the opcode table. findPlayed maps a written
 * name to its row through the N pattern, and every other query builds on it, so an opcode whose
 * row is not played is never reported as played, partly played or missing a part.
 */
#include "SfzOpcodes.h"

namespace
{
    bool listed (const char* values, const juce::String& value)
    {
        juce::StringArray words;
        // The values are listed with spaces between them; the value is trimmed before the
        // comparison, which is case-sensitive.
        words.addTokens (values, " ", "");
        return words.contains (value.trim());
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
            // Stopping at the first value over 127 keeps the sum from overflowing:
            // "set_cc999999999999" returns true at its third digit.
            value = value * 10 + (int) (name[i] - '0');
            if (value > 127)
                return true;
        }
        return false;
    }
}

juce::String SfzOpcodes::patternOf (const juce::String& opcode)
{
    return OpcodeTable::patternOf (opcode);
}

const SfzOpcodes::Played* SfzOpcodes::findPlayed (const juce::String& opcode)
{
    const auto* row = OpcodeTable::findPattern (opcode);
    if (row == nullptr || ! row->played)
        return nullptr;
    // A name that matches a row only through its pattern must end in a number of at most 127; the
    // row's exact name, with its literal N, passes.
    if (row->name != opcode && trailingNumberAbove127 (opcode))
        return nullptr;
    return row;
}

bool SfzOpcodes::isPlayed (const juce::String& opcode, const juce::String& value)
{
    const auto* entry = findPlayed (opcode);
    return entry != nullptr && ! isPlayedOnlyInPart (opcode, value);
}

bool SfzOpcodes::isPlayedOnlyInPart (const juce::String& opcode, const juce::String& value)
{
    const auto* entry = findPlayed (opcode);
    return entry != nullptr && ! entry->playsValue (value);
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
    const auto* row = OpcodeTable::find (patternOf (opcode));
    return row != nullptr && row->underControl;
}
