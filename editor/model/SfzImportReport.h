#pragma once

#include <juce_core/juce_core.h>
#include <unordered_map>
#include <vector>

/** What an SFZ import could not carry as the file means it: each opcode that
    is dropped or played only in part, with how many regions (or headers) carry
    it, and the warnings of lines the reader skipped or mended.

    The editor shows it in one dialog after an import; zelvomap-cli prints it.
*/
class SfzImportReport
{
public:
    static constexpr const char* title = "SFZ import";
    /** How many warnings are kept; the rest are only counted. */
    static constexpr int maxWarnings = 1000;

    /** Counts one more region or header carrying the opcode; how says what
        became of it ("not played, kept for export"). */
    void addOpcode (const juce::String& opcode, const juce::String& how);

    /** A line of the file that was skipped or mended; the message names the
        file and line. */
    void addWarning (const juce::String& message);

    bool isEmpty() const noexcept { return entries.empty() && numWarnings == 0; }

    /** How many regions or headers carry the opcode, summed over every way it
        was not honoured; 0 when it was. */
    int countOf (const juce::String& opcode) const;

    /** The opcodes reported, in the order they were first met. */
    juce::StringArray getOpcodes() const;

    const juce::StringArray& getWarnings() const noexcept { return warnings; }
    int getNumWarnings() const noexcept { return numWarnings; }

    /** The report as lines of text; maxLines (when positive) cuts a long one
        short with a line that says how much more there is. */
    juce::String createText (int maxLines = 0) const;

private:
    struct Entry
    {
        juce::String opcode, how;
        int count = 0;
    };
    std::vector<Entry> entries;
    std::unordered_map<juce::String, size_t> entryIndex; // by opcode and how
    juce::StringArray warnings;
    int numWarnings = 0;
};
