#pragma once

#include <juce_core/juce_core.h>
#include <limits>
#include <utility>
#include <vector>

struct ZoneParameters;

/** One opcode as the editor knows it: how its value is written, the values it
    may take, where the zone record keeps it and how a saved region shows it,
    and what the editor plays of it. */
struct OpcodeSpec
{
    /** How a value is written: a whole number, a whole number that SFZ may also
        spell as a note name, any number, one of a set of words, free text, or a
        file path. */
    enum class Type
    {
        integer,
        key,
        number,
        word,
        text,
        path
    };

    /** How the record writes the opcode into a region element when it refreshes it. */
    enum class Saved
    {
        never,
        always,
        whereSet // where the element has it already or the zone leaves the default
    };

    /** The part of the record that a controller modulation (*_onccN) moves. */
    enum class Modulates
    {
        nothing,
        amplitude,
        volume,
        pan,
        ampegDelay,
        ampegAttack,
        ampegHold,
        ampegDecay,
        ampegSustain,
        ampegRelease
    };

    using Reader = double (*) (const ZoneParameters&);
    using Writer = void (*) (ZoneParameters&, double);

    juce::String name; // "N" stands for a number ("amp_velcurve_N")
    Type type = Type::text;
    double lowest = 0, highest = 0, fallback = 0; // in the units the element holds
    juce::StringArray words; // for a word: by the number the record keeps; "" is a value not set
    std::vector<std::pair<const char*, int>> otherSpellings; // players' other names for a word
    bool anyWordPlays = false; // an unknown word plays as the default instead of being reported

    Reader get = nullptr; // the record's field, null when the record keeps none
    Writer set = nullptr;
    bool percentOfFraction = false; // the field keeps a fraction of the element's percent

    int refreshPlace = 0; // where the record writes it among the others (1 first; 0: never)
    Saved saved = Saved::never;
    bool inNewRegion = false; // a new zone's element starts with it, at its default
    double sfzFallback = std::numeric_limits<double>::quiet_NaN(); // where an imported region's default differs
    bool isLoopPoint = false; // left out when the loop is the sample file's own

    bool played = false;
    const char* partly = nullptr; // what is missing where it plays only in part
    const char* partlyValues = nullptr; // the values partly applies to (null: every value)
    bool underControl = false; // belongs under <control>: every region carries it
    Modulates modulates = Modulates::nothing;
    bool headerLevel = false; // a header's volume on top of the region's own

    bool isNumeric() const noexcept { return type == Type::integer || type == Type::key || type == Type::number; }
    bool isIntegral() const noexcept { return type == Type::integer || type == Type::key; }
    bool hasField() const noexcept { return get != nullptr; }
    /** A name with a number at its end: the part before it ("set_cc" of "set_ccN"). */
    bool endsInNumber() const noexcept { return name.endsWithChar ('N'); }
    juce::String prefix() const { return name.dropLastCharacters (endsInNumber() ? 1 : 0); }
    /** The text the element holds for a value of the record. */
    juce::String textOf (double value) const;
    /** The word for a number the record keeps; the default's for one it cannot hold. */
    juce::String wordOf (int value) const;
    /** The number the record keeps for a written word (any case, trimmed). */
    int numberOfWord (const juce::String& text) const;
    /** Whether the editor plays this value: a word it knows, or any value. */
    bool playsValue (const juce::String& value) const;
};

/** Every opcode the editor reads, writes, plays or keeps under <control>: one
    row each, and the one place their kinds, ranges and defaults are written.
    Code that treats an opcode specially names it; everything else reads the
    rows. A new opcode is one more row. */
namespace OpcodeTable
{
    /** Every row, in the order in which values are checked when a document loads. */
    const std::vector<OpcodeSpec>& rows();

    /** The row of exactly this name, or null. */
    const OpcodeSpec* find (const juce::String& name);

    /** The row an opcode of a file falls under: its own, or the one whose name
        writes its numbers as N ("eq1_freq" under "eqN_freq"); null for none. */
    const OpcodeSpec* findPattern (const juce::String& opcode);

    /** The opcode's name with each run of digits written as N: the name the
        rows use ("set_cc64" is "set_ccN", "eq1_freq" is "eqN_freq"). */
    juce::String patternOf (const juce::String& opcode);

    /** The rows the record writes, in the order it writes them. */
    const std::vector<const OpcodeSpec*>& inRefreshOrder();
}
