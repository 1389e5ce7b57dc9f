/*
 * Derives each sample's root key, velocity layer, round-robin take and loop points from its file
 * name and from the metadata of a JUCE AudioFormatReader. It then lays the samples out as key and
 * velocity ranges. The calls go in this order: readFacts for each file, optionally
 * setAsideUniformChunks over the whole set, place, then summarise with the same two vectors. place
 * and summarise treat the samples and placements as parallel vectors: index i in one is index i in
 * the other. The name scanners test single characters at fixed offsets, and a match needs a
 * non-letter or non-digit boundary on each side.
 */
#include "AutoMapper.h"
#include <algorithm>
#include <map>

namespace AutoMapper
{
    namespace
    {
        bool isLetter (juce::juce_wchar c) { return juce::CharacterFunctions::isLetter (c); }
        bool isDigit (juce::juce_wchar c) { return juce::CharacterFunctions::isDigit (c); }

        /** "C#3" at position i: letter A-G not preceded by a letter, optional # or b,
        octave -1 to 9 not followed by another digit. */
        std::optional<int> noteAt (const juce::String& s, int i, int middleCOctave)
        {
            // Indexed by letter - 'A', so 'A' gives 9 and 'C' gives 0.
            static const int semitones[] = { 9, 11, 0, 2, 4, 5, 7 }; // A B C D E F G
            const auto letter = juce::CharacterFunctions::toUpperCase (s[i]);
            if (letter < 'A' || letter > 'G' || (i > 0 && isLetter (s[i - 1])))
                return {};

            int key = semitones[letter - 'A'];
            int j = i + 1;
            if (s[j] == '#')
            {
                ++key;
                ++j;
            }
            else if (s[j] == 'b' && (isDigit (s[j + 1]) || s[j + 1] == '-'))
            {
                --key;
                ++j;
            }

            int octave;
            // Octave -1 must be written "-1" with no further digit, and any other octave is a
            // single digit with no digit after it, so "C10" is not a note.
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

            // With middleCOctave 4, "C4" gives (4+5-4)*12+0 = 60 and "A0" gives 1*12+9 = 21. With
            // middleCOctave 3, "C3" gives (3+2)*12 = 60.
            const int note = (octave + 5 - middleCOctave) * 12 + key;
            // Results off the keyboard are rejected: "Cb-1" with middleCOctave 4 gives 0*12-1 =
            // -1.
            if (note < 0 || note > 127)
                return {};
            return note;
        }

        /** Velocity numbers: "v8", "vel100", "velocity64", after a non-letter. */
        std::optional<int> velocityNumberAt (const juce::String& s, int i)
        {
            // A plain "v" is accepted as well as "vel" and "velocity". A name such as "velo5"
            // matches "el", then finds 'o' instead of a digit and gives none.
            if (juce::CharacterFunctions::toLowerCase (s[i]) != 'v' || (i > 0 && isLetter (s[i - 1])))
                return {};
            int j = i + 1;
            const auto rest = s.substring (j).toLowerCase();
            if (rest.startsWith ("elocity"))
                j += 7;
            else if (rest.startsWith ("el"))
                j += 2;
            if (! isDigit (s[j]))
                return {};
            int value = 0;
            // The cap is checked before each digit is added, so "v12345" stops at 1234. The value
            // is not limited to 127.
            while (isDigit (s[j]) && value < 1000)
                value = value * 10 + (s[j++] - '0');
            // A letter right after the digits rejects the match, as in "v8a".
            if (isLetter (s[j]))
                return {};
            return value;
        }

        // Splits the name into runs of letters and digits; every other character only separates
        // them.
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

    std::optional<int> rootKeyFromName (const juce::String& name, int middleCOctave)
    {
        // The first note name from the left wins. For "Bass_C3", 'B' fails because no octave
        // follows it, 'a' and 's' are preceded by letters, and "C3" gives 48 with middleCOctave 4.
        for (int i = 0; i < name.length(); ++i)
            if (auto note = noteAt (name, i, middleCOctave))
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
        static const std::map<juce::String, int> dynamics { { "ppp", 8 }, { "pp", 16 }, { "p", 32 }, { "mp", 48 }, { "mf", 64 }, { "f", 96 }, { "ff", 112 }, { "fff", 120 } };
        // Dynamics are matched as whole words, ignoring case, and take precedence over velocity
        // numbers. "Piano_C4_mf" gives 64, and "Piano" does not match "p".
        for (auto& w : words (name))
            if (auto it = dynamics.find (w.toLowerCase()); it != dynamics.end())
                return it->second;

        for (int i = 0; i < name.length(); ++i)
            if (auto v = velocityNumberAt (name, i))
                return v;
        return {};
    }

    std::optional<int> roundRobinFromName (const juce::String& name)
    {
        const auto lower = name.toLowerCase();
        // The search restarts one character after each hit, so overlapping candidates such as
        // "rrr2" are each tried.
        for (int i = lower.indexOf ("rr"); i >= 0; i = lower.indexOf (i + 1, "rr"))
        {
            // "rr" inside a word, as in "Burr3", is skipped.
            if (i > 0 && isLetter (lower[i - 1]))
                continue;
            int j = i + 2;
            if (lower[j] == '_' || lower[j] == '-')
                ++j;
            if (! isDigit (lower[j]))
                continue;
            int value = 0;
            while (isDigit (lower[j]) && value < 1000)
                value = value * 10 + (lower[j++] - '0');
            // "Snare_rr_2" gives 2, while "rr2x" is rejected and the search goes on.
            if (! isLetter (lower[j]))
                return value;
        }
        return {};
    }

    SampleFacts readFacts (const juce::File& file, juce::AudioFormatManager& formats, int middleCOctave)
    {
        SampleFacts facts;
        const auto name = file.getFileNameWithoutExtension();
        // Name facts are always filled in, so a file the reader cannot open still gives what its
        // name tells.
        facts.layer = layerFromName (name);
        facts.roundRobin = roundRobinFromName (name);
        facts.nameRootKey = rootKeyFromName (name, middleCOctave);

        if (std::unique_ptr<juce::AudioFormatReader> reader { formats.createReaderFor (file) })
        {
            const auto& meta = reader->metadataValues;
            if (meta.containsKey ("MidiUnityNote"))
                facts.chunkRootKey = juce::jlimit (0, 127, meta["MidiUnityNote"].getIntValue());

            // WAV "smpl" loops are in frames; AIFF loops point at markers instead.
            if (meta.getValue ("NumSampleLoops", "0").getIntValue() > 0 && meta.containsKey ("Loop0Start"))
            {
                const auto start = meta["Loop0Start"].getLargeIntValue();
                const auto end = meta["Loop0End"].getLargeIntValue();
                // A loop whose end is not after its start is ignored.
                if (end > start)
                    facts.loop = juce::Range<juce::int64> (start, end);
            }
        }

        // A chunk root beats a name root.
        facts.rootKey = facts.chunkRootKey ? facts.chunkRootKey : facts.nameRootKey;
        return facts;
    }

    std::optional<int> setAsideUniformChunks (std::vector<SampleFacts>& samples)
    {
        std::optional<int> common;
        int withChunk = 0;
        for (auto& f : samples)
            if (f.chunkRootKey)
            {
                // The function returns as soon as two chunks disagree, before any rootKey is
                // changed.
                if (common && *common != *f.chunkRootKey)
                    return {};
                common = f.chunkRootKey;
                ++withChunk;
            }
        if (withChunk < 2)
            return {};

        // Only samples that have a name root are changed; the rest keep their chunk value. For
        // three samples whose chunks all give 60 and whose names are C3, D3 and E3, the roots
        // become 48, 50 and 52 and 60 is returned.
        for (auto& f : samples)
            if (f.nameRootKey)
                f.rootKey = f.nameRootKey;
        return common;
    }

    Summary summarise (const std::vector<SampleFacts>& samples, const std::vector<std::optional<Placement>>& placements)
    {
        Summary s;
        for (size_t i = 0; i < placements.size(); ++i)
        {
            if (! placements[i])
            {
                ++s.unplaced;
                continue;
            }
            ++s.placed;
            const auto& a = *placements[i];
            // The comparison runs over every pair. The break counts each placed sample as
            // overlapping at most once.
            for (size_t j = 0; j < placements.size(); ++j)
            {
                if (j == i || ! placements[j])
                    continue;
                const auto& b = *placements[j];
                // Round robins are exempt only when both are marked and their placements are
                // identical.
                const bool takesOfOneLayer = samples[i].roundRobin && samples[j].roundRobin && a == b;
                // Ranges are inclusive at both ends, so zones that share one key count as
                // overlapping.
                if (! takesOfOneLayer && a.lowKey <= b.highKey && b.lowKey <= a.highKey
                    && a.lowVelocity <= b.highVelocity && b.lowVelocity <= a.highVelocity)
                {
                    ++s.overlapping;
                    break;
                }
            }
        }
        return s;
    }

    juce::String Summary::describe() const
    {
        // The total is placed plus unplaced.
        juce::String text ("placed " + juce::String (placed) + " of " + juce::String (placed + unplaced) + " zones ("
                           + juce::String (overlapping) + " overlapping, " + juce::String (unplaced) + " unplaced)");
        if (setAsideUnityNote)
            text << "\nevery sample's chunk gives unity note " << *setAsideUnityNote
                 << ", which says nothing about the keys: the file names decided";
        return text;
    }

    std::vector<std::optional<Placement>> place (const std::vector<SampleFacts>& samples)
    {
        std::vector<std::optional<Placement>> result (samples.size());

        // std::map keeps the roots in ascending order, so each root's key range ends just below
        // the next root's range.
        std::map<int, std::vector<size_t>> byRoot;
        for (size_t i = 0; i < samples.size(); ++i)
            if (samples[i].rootKey)
                byRoot[*samples[i].rootKey].push_back (i);

        for (auto it = byRoot.begin(); it != byRoot.end(); ++it)
        {
            const int root = it->first;
            const auto next = std::next (it);
            const int lowKey = it == byRoot.begin() ? 0 : root;
            // Roots 48, 60 and 72 give 0-59, 60-71 and 72-127.
            const int highKey = next == byRoot.end() ? 127 : next->first - 1;

            // One velocity band per layer: round robins of one layer share theirs;
            // other samples, marked alike or not, get one each.
            auto members = it->second;
            // A stable sort by layer puts unmarked samples (INT_MAX) last and keeps their input
            // order.
            std::stable_sort (members.begin(), members.end(), [&] (size_t a, size_t b) {
                const auto la = samples[a].layer.value_or (std::numeric_limits<int>::max());
                const auto lb = samples[b].layer.value_or (std::numeric_limits<int>::max());
                return la < lb;
            });
            std::vector<std::vector<size_t>> bands;
            for (auto m : members)
            {
                const auto& f = samples[m];
                // After the sort, takes of one layer are adjacent, so a round robin only needs to
                // compare itself with the first member of the last band. Unmarked round robins of
                // one root count as one layer, because two empty optionals compare equal.
                const bool joinsLast = ! bands.empty() && f.roundRobin && samples[bands.back().front()].roundRobin
                    && samples[bands.back().front()].layer == f.layer;
                if (joinsLast)
                    bands.back().push_back (m);
                else
                    bands.push_back ({ m });
            }

            const int n = (int) bands.size();
            for (int j = 0; j < n; ++j)
            {
                // More layers than velocities: the last ones share the top velocity.
                const int lowVelocity = juce::jmin (127, 1 + 127 * j / n);
                const int highVelocity = juce::jmax (lowVelocity, 127 * (j + 1) / n);
                for (auto m : bands[(size_t) j])
                    result[m] = Placement { root, lowKey, highKey, lowVelocity, highVelocity };
            }
        }
        return result;
    }
}
