#include "AutoMapper.h"
#include <algorithm>
#include <map>

namespace AutoMapper
{
namespace
{
    bool isLetter (juce::juce_wchar c)  { return juce::CharacterFunctions::isLetter (c); }
    bool isDigit (juce::juce_wchar c)   { return juce::CharacterFunctions::isDigit (c); }

    /** "C#3" at position i: letter A-G not preceded by a letter, optional # or b,
        octave -1 to 9 not followed by another digit. */
    std::optional<int> noteAt (const juce::String& s, int i)
    {
        static const int semitones[] = { 9, 11, 0, 2, 4, 5, 7 };   // A B C D E F G
        const auto letter = juce::CharacterFunctions::toUpperCase (s[i]);
        if (letter < 'A' || letter > 'G' || (i > 0 && isLetter (s[i - 1])))
            return {};

        int key = semitones[letter - 'A'];
        int j = i + 1;
        if (s[j] == '#')       { ++key; ++j; }
        else if (s[j] == 'b' && (isDigit (s[j + 1]) || s[j + 1] == '-'))  { --key; ++j; }

        int octave;
        if (s[j] == '-' && s[j + 1] == '1' && ! isDigit (s[j + 2]))
        {
            octave = -1;
            j += 2;
        }
        else if (isDigit (s[j]) && ! isDigit (s[j + 1]))
        {
            octave = s[j] - '0';
            ++j;
        }
        else
            return {};

        const int note = (octave + 1) * 12 + key;
        if (note < 0 || note > 127)
            return {};
        return note;
    }

    /** Velocity numbers: "v8", "vel100", "velocity64", after a non-letter. */
    std::optional<int> velocityNumberAt (const juce::String& s, int i)
    {
        if (juce::CharacterFunctions::toLowerCase (s[i]) != 'v' || (i > 0 && isLetter (s[i - 1])))
            return {};
        int j = i + 1;
        const auto rest = s.substring (j).toLowerCase();
        if (rest.startsWith ("elocity"))  j += 7;
        else if (rest.startsWith ("el"))  j += 2;
        if (! isDigit (s[j]))
            return {};
        int value = 0;
        while (isDigit (s[j]) && value < 1000)
            value = value * 10 + (s[j++] - '0');
        if (isLetter (s[j]))
            return {};
        return value;
    }

    juce::StringArray words (const juce::String& name)
    {
        juce::StringArray tokens;
        juce::String current;
        for (auto p = name.getCharPointer(); ! p.isEmpty(); ++p)
        {
            if (juce::CharacterFunctions::isLetterOrDigit (*p))
                current += *p;
            else if (current.isNotEmpty())
            {
                tokens.add (current);
                current.clear();
            }
        }
        if (current.isNotEmpty())
            tokens.add (current);
        return tokens;
    }
}

std::optional<int> rootKeyFromName (const juce::String& name)
{
    for (int i = 0; i < name.length(); ++i)
        if (auto note = noteAt (name, i))
            return note;

    // No note name: a number standing alone (not a velocity number).
    for (auto& w : words (name))
        if (w.containsOnly ("0123456789") && w.length() <= 3)
            if (const int n = w.getIntValue(); n <= 127)
                return n;
    return {};
}

std::optional<int> layerFromName (const juce::String& name)
{
    // Dynamics as the velocities a player would give them.
    static const std::map<juce::String, int> dynamics { { "pp", 16 }, { "p", 32 }, { "mp", 48 },
                                                        { "mf", 64 }, { "f", 96 }, { "ff", 112 } };
    for (auto& w : words (name))
        if (auto it = dynamics.find (w.toLowerCase()); it != dynamics.end())
            return it->second;

    for (int i = 0; i < name.length(); ++i)
        if (auto v = velocityNumberAt (name, i))
            return v;
    return {};
}

SampleFacts readFacts (const juce::File& file, juce::AudioFormatManager& formats)
{
    SampleFacts facts;
    const auto name = file.getFileNameWithoutExtension();
    facts.layer = layerFromName (name);

    if (std::unique_ptr<juce::AudioFormatReader> reader { formats.createReaderFor (file) })
    {
        const auto& meta = reader->metadataValues;
        if (meta.containsKey ("MidiUnityNote"))
            facts.rootKey = juce::jlimit (0, 127, meta["MidiUnityNote"].getIntValue());

        // WAV "smpl" loops are in frames; AIFF loops point at markers instead.
        if (meta.getValue ("NumSampleLoops", "0").getIntValue() > 0 && meta.containsKey ("Loop0Start"))
        {
            const auto start = meta["Loop0Start"].getLargeIntValue();
            const auto end = meta["Loop0End"].getLargeIntValue();
            if (end > start)
                facts.loop = juce::Range<juce::int64> (start, end);
        }
    }

    if (! facts.rootKey)
        facts.rootKey = rootKeyFromName (name);
    return facts;
}

std::vector<std::optional<Placement>> place (const std::vector<SampleFacts>& samples)
{
    std::vector<std::optional<Placement>> result (samples.size());

    std::map<int, std::vector<size_t>> byRoot;
    for (size_t i = 0; i < samples.size(); ++i)
        if (samples[i].rootKey)
            byRoot[*samples[i].rootKey].push_back (i);

    for (auto it = byRoot.begin(); it != byRoot.end(); ++it)
    {
        const int root = it->first;
        const auto next = std::next (it);
        const int lowKey = it == byRoot.begin() ? 0 : root;
        const int highKey = next == byRoot.end() ? 127 : next->first - 1;

        auto layers = it->second;
        std::stable_sort (layers.begin(), layers.end(), [&] (size_t a, size_t b)
        {
            const auto la = samples[a].layer.value_or (std::numeric_limits<int>::max());
            const auto lb = samples[b].layer.value_or (std::numeric_limits<int>::max());
            return la < lb;
        });

        const int n = (int) layers.size();
        for (int j = 0; j < n; ++j)
        {
            // More layers than velocities: the last ones share the top velocity.
            const int lowVelocity = juce::jmin (127, 1 + 127 * j / n);
            const int highVelocity = juce::jmax (lowVelocity, 127 * (j + 1) / n);
            result[layers[(size_t) j]] = Placement { root, lowKey, highKey, lowVelocity, highVelocity };
        }
    }
    return result;
}
}
