/*
 * Gathers what an SFZ import could not honour. Entries are keyed by opcode and outcome, counted on
 * each add and kept in the order first met. Warnings are counted in full but stored only up to
 * maxWarnings. createText joins both into lines.
 */
#include "SfzImportReport.h"

void SfzImportReport::addOpcode (const juce::String& opcode, const juce::String& how)
{
    const auto key = opcode + "\n" + how;
    // The key pairs opcode and outcome, so one opcode reported two ways gets two entries; the map
    // holds each entry's index in entries, which keeps their first-met order.
    auto [found, added] = entryIndex.try_emplace (key, entries.size());
    if (added)
        entries.push_back ({ opcode, how, 0 });
    ++entries[found->second].count;
}

void SfzImportReport::addWarning (const juce::String& message)
{
    if (numWarnings++ < maxWarnings)
        warnings.add (message);
}

int SfzImportReport::countOf (const juce::String& opcode) const
{
    int count = 0;
    for (auto& e : entries)
        if (e.opcode == opcode)
            count += e.count;
    return count;
}

juce::StringArray SfzImportReport::getOpcodes() const
{
    juce::StringArray names;
    for (auto& e : entries)
        names.addIfNotAlreadyThere (e.opcode);
    return names;
}

juce::String SfzImportReport::createText (int maxLines) const
{
    juce::StringArray lines;
    if (! entries.empty())
    {
        lines.add ("Opcodes not played as the file means them (how many regions or headers carry each):");
        for (auto& e : entries)
            lines.add ("  " + e.opcode + " (" + juce::String (e.count) + "): " + e.how);
    }
    if (numWarnings > 0)
    {
        lines.add ("Lines skipped or mended:");
        for (auto& w : warnings)
            lines.add ("  " + w);
        if (numWarnings > warnings.size())
            lines.add ("  ... and " + juce::String (numWarnings - warnings.size()) + " more");
    }

    if (maxLines > 0 && lines.size() > maxLines)
    {
        // With maxLines 10 and 14 lines, the lines from index 9 on are removed and "... 5 more
        // lines" is added, so exactly 10 lines remain.
        const int more = lines.size() - (maxLines - 1);
        lines.removeRange (maxLines - 1, lines.size());
        lines.add ("... " + juce::String (more) + " more lines");
    }
    return lines.joinIntoString ("\n");
}
