/*
 * Checks the opcode table's rows against each other, against the zone record that reads and writes
 * them, and against the SFZ import queries. Small helpers pick rows by a predicate, list an
 * element's attribute names in order, and build a record with every field away from its default.
 * With that record every row that can be written shows up, so the written attribute list can be
 * compared with the refresh order. The other tests cover uniqueness and ranges, clamping of
 * out-of-range text with a note, reading words in any case, and the import report's per-opcode
 * answers.
 */
#include <gtest/gtest.h>
#include "model/OpcodeTable.h"
#include "model/SfzOpcodes.h"
#include "model/ZoneParameters.h"
#include <cmath>
#include <set>

namespace
{
    using Type = OpcodeSpec::Type;
    using Saved = OpcodeSpec::Saved;

    // Collects the address of each row the predicate accepts, in the order rows() yields them.
    std::vector<const OpcodeSpec*> rowsWhere (bool (*wanted) (const OpcodeSpec&))
    {
        std::vector<const OpcodeSpec*> found;
        for (auto& row : OpcodeTable::rows())
            if (wanted (row))
                found.push_back (&row);
        return found;
    }

    // The rows clamping applies to: stored in the record and read as numbers.
    bool isRecordNumber (const OpcodeSpec& row) { return row.hasField() && row.isNumeric(); }

    // Keeps the element's attribute order, so a joined comparison checks the order as well as the
    // set.
    juce::StringArray attributeNames (const juce::XmlElement& e)
    {
        juce::StringArray names;
        for (int i = 0; i < e.getNumAttributes(); ++i)
            names.add (e.getAttributeName (i));
        return names;
    }

    /** A record with every field away from its default, so that a refresh
        writes the opcodes it writes only where a zone sets them. */
    ZoneParameters recordOffDefaults()
    {
        ZoneParameters p;
        // Starts from what readFrom makes of an element with no attributes, then overwrites each
        // field row.
        p.readFrom (juce::XmlElement ("Region"));
        for (auto& row : OpcodeTable::rows())
        {
            if (! row.hasField())
                continue;
            // Word rows take 1 when their default is 0 and 0 otherwise; numeric rows take the top
            // of the range unless that is the default, then the bottom. For example, range 0..100
            // with default 100 gives 0.
            const double value = row.type == Type::word ? (row.fallback == 0 ? 1 : 0)
                                                        : (row.fallback == row.highest ? row.lowest : row.highest);
            // Percent rows keep a fraction in the record, so a table value of 100 is stored as
            // 1.0.
            row.set (p, row.percentOfFraction ? value * 0.01 : value);
        }
        return p;
    }
}

TEST (OpcodeTable, EachNameHasOneRowAndEachDefaultLiesInItsRange)
{
    std::set<juce::String> names;
    for (auto& row : OpcodeTable::rows())
    {
        SCOPED_TRACE (row.name.toStdString());
        EXPECT_TRUE (names.insert (row.name).second) << "two rows of one name";
        // findPattern must return this very row, so no other row's pattern also matches this name.
        EXPECT_EQ (OpcodeTable::findPattern (row.name), &row) << "a name that another row's pattern hides";
        if (row.isNumeric() || row.type == Type::word)
        {
            EXPECT_LE (row.lowest, row.highest);
            EXPECT_GE (row.fallback, row.lowest);
            EXPECT_LE (row.fallback, row.highest);
        }
        if (row.type == Type::word)
        {
            // Word numbers run from 0 to the last word's index, so the range top equals the word
            // count minus one.
            EXPECT_EQ (row.highest, row.words.size() - 1) << "one number per word";
            EXPECT_EQ (row.fallback, std::floor (row.fallback));
        }
        // A NaN here means the row has no separate SFZ default to check.
        if (! std::isnan (row.sfzFallback))
        {
            EXPECT_GE (row.sfzFallback, row.lowest);
            EXPECT_LE (row.sfzFallback, row.highest);
        }
        if (row.isIntegral())
        {
            EXPECT_EQ (row.fallback, std::floor (row.fallback)) << "a whole number's default is whole";
        }
        // What the record keeps is written back where it was read.
        if (row.hasField())
        {
            EXPECT_TRUE (row.type != Type::text && row.type != Type::path);
        }
        if (row.inNewRegion)
        {
            EXPECT_TRUE (row.saved == Saved::always) << "a new region holds only what every refresh writes";
        }
        // A refresh place of 0 marks a row that is never saved, and only such rows have place 0.
        EXPECT_EQ (row.saved == Saved::never, row.refreshPlace == 0);
        if (row.saved != Saved::never)
        {
            EXPECT_TRUE (row.hasField()) << "only the record's fields are written";
        }
    }
}

TEST (OpcodeTable, TheRecordWritesEveryRowInRefreshOrderAndNothingElse)
{
    const auto ordered = OpcodeTable::inRefreshOrder();
    std::set<int> places;
    juce::StringArray expected;
    for (auto* row : ordered)
    {
        // Two rows sharing a place would make the written order depend on something other than the
        // place.
        EXPECT_TRUE (places.insert (row->refreshPlace).second) << row->name << ": two rows at one place";
        expected.add (row->name);
    }

    juce::XmlElement written ("Region");
    // Because every field is off its default, rows written only when set appear too, so this
    // compares the full written list.
    recordOffDefaults().writeTo (written);
    EXPECT_EQ (attributeNames (written).joinIntoString (" "), expected.joinIntoString (" "));

    // The order is the layout of every saved document: documents saved before
    // must come back byte for byte.
    EXPECT_EQ (expected.joinIntoString (" "),
               "lokey hikey lovel hivel pitch_keycenter loop_start loop_end xfade tune delay offset volume pan "
               "ampeg_vel2attack ampeg_attack ampeg_hold ampeg_decay ampeg_sustain ampeg_release amp_veltrack "
               "pitchlfo_shape pitchlfo_delay pitchlfo_fade pitchlfo_freq pitchlfo_depth "
               "amplfo_shape amplfo_delay amplfo_fade amplfo_freq amplfo_depth bend_up bend_down pitch_keytrack pitch_veltrack "
               "seq_length seq_position lorand hirand transpose rt_decay end xfin_lovel xfin_hivel xfout_lovel xfout_hivel "
               "xfin_lokey xfin_hikey xfout_lokey xfout_hikey cutoff resonance group off_by polyphony "
               "sw_lokey sw_hikey sw_last sw_default amplitude trigger loop_mode fil_type xf_velcurve xf_keycurve level_law");

    // A new zone's element: every attribute has a row, in refresh order, at its
    // default, and reads back as the zone it was made for.
    auto fresh = createDefaultRegion ("/s/a.wav", 10, 20, 30, 40, 15);
    // Written rows have places above 0, so the first checked attribute must exceed 0.
    int lastPlace = 0;
    // Attribute 0 is not held to a row; each later one must be an inNewRegion row at a strictly
    // higher place than the one before.
    for (int i = 1; i < fresh->getNumAttributes(); ++i)
    {
        const auto* row = OpcodeTable::find (fresh->getAttributeName (i));
        ASSERT_NE (row, nullptr) << fresh->getAttributeName (i);
        EXPECT_TRUE (row->inNewRegion) << row->name;
        EXPECT_GT (row->refreshPlace, lastPlace) << row->name;
        lastPlace = row->refreshPlace;
    }
    ZoneParameters read;
    read.readFrom (*fresh);
    EXPECT_EQ (read.lowKey.get(), 10);
    EXPECT_EQ (read.highKey.get(), 20);
    EXPECT_EQ (read.lowVelocity.get(), 30);
    EXPECT_EQ (read.highVelocity.get(), 40);
    EXPECT_EQ (read.rootKey.get(), 15);
    // The places up to 5 hold the rows filled from the call's key, velocity and root arguments, so
    // only later rows are expected at their defaults.
    for (auto& row : OpcodeTable::rows())
        if (row.inNewRegion && row.refreshPlace > 5)
        {
            EXPECT_EQ (fresh->getStringAttribute (row.name), row.textOf (row.fallback)) << row.name;
        }
}

TEST (OpcodeTable, ValuesOutsideARowsRangeAreBroughtToItsLimitsWithANote)
{
    for (auto* row : rowsWhere (isRecordNumber))
    {
        struct Case
        {
            juce::String text;
            double limit;
        };
        // Four inputs per row: 1000.5 below the lowest, 1000.5 above the highest (so lowest 0
        // gives "-1000.5"), and two extremes. "-1e300" must clamp low and "inf" must clamp high.
        for (auto& c : { Case { juce::String (row->lowest - 1000.5, 1), row->lowest }, Case { juce::String (row->highest + 1000.5, 1), row->highest },
                         Case { "-1e300", row->lowest }, Case { "inf", row->highest } })
        {
            SCOPED_TRACE ((row->name + "=" + c.text).toStdString());
            juce::XmlElement region ("Region");
            // A full key range is set so that the one note returned comes from the tested opcode.
            region.setAttribute ("lokey", 0);
            region.setAttribute ("hikey", 127);
            region.setAttribute (row->name, c.text);

            const auto notes = normaliseRegion (region);
            ASSERT_EQ (notes.size(), 1);
            // The note quotes the text as given and names the limit in the row's own formatting.
            EXPECT_EQ (notes[0], row->name + " \"" + c.text + "\" is out of range: " + row->textOf (c.limit) + " used");
            EXPECT_EQ (region.getStringAttribute (row->name), row->textOf (c.limit));

            // The record reads the limit whether or not the element was mended
            // first (a crossfade it limits further, to the loop).
            if (row->name == "xfade")
                continue;
            juce::XmlElement unmended ("Region");
            unmended.setAttribute (row->name, c.text);
            ZoneParameters p;
            p.readFrom (unmended);
            const double field = row->get (p);
            // Percent rows hold a fraction, so the field is scaled back by 100 before comparing
            // with the table's limit.
            EXPECT_EQ (row->percentOfFraction ? field * 100.0 : field, c.limit);
        }
    }
}

TEST (OpcodeTable, WordsReadInAnyCaseAndOtherSpellingsAndWriteBackAsTheTableSpellsThem)
{
    for (auto& row : OpcodeTable::rows())
    {
        if (row.type != Type::word || ! row.hasField())
            continue;
        SCOPED_TRACE (row.name.toStdString());
        for (int number = 0; number < row.words.size(); ++number)
        {
            if (row.words[number].isEmpty())
                continue;
            juce::XmlElement region ("Region");
            // Padding and upper case together check that reading trims the text and ignores case.
            region.setAttribute (row.name, " " + row.words[number].toUpperCase() + " ");
            ZoneParameters p;
            p.readFrom (region);
            EXPECT_EQ ((int) row.get (p), number);
            juce::XmlElement written ("Region");
            p.writeTo (written);
            // A word equal to the default need not be written unless the row is always saved, so
            // it is checked only where it must appear.
            if (number != (int) row.fallback || row.saved == Saved::always)
            {
                EXPECT_EQ (written.getStringAttribute (row.name), row.words[number]);
            }
        }
        for (auto& [spelling, number] : row.otherSpellings)
        {
            EXPECT_EQ (row.numberOfWord (spelling), number) << spelling;
        }
        // Unknown words read as the default's number.
        EXPECT_EQ (row.numberOfWord ("no_such_word"), (int) row.fallback);
        // A number past the last word writes the default's word.
        EXPECT_EQ (row.wordOf (row.words.size()), row.words[(int) row.fallback]) << "a number no word has";
    }
}

TEST (OpcodeTable, TheImportReportsQueriesFollowTheRows)
{
    struct Case
    {
        const char* opcode;
        const char* value;
        bool played, onlyInPart, underControl;
    };
    // Each case lists whether the editor plays the opcode, plays it only in part, and treats it as
    // a control opcode.
    const Case cases[] = {
        { "ampeg_attack", "0.1", true, false, false },
        { "set_cc64", "10", true, false, true },
        { "set_realcc3", "0.2", false, false, true },
        { "label_key60", "C", false, false, true },
        { "note_offset", "1", true, false, true },
        { "amp_velcurve_127", "1", true, false, false },
        { "amp_velcurve_128", "1", false, false, false },
        { "eq1_freq", "100", false, false, false },
        { "fil_type", "lpf_4p", false, true, false },
        { "fil_type", "LPF_2P", false, true, false }, // players match the words as written
        { "trigger", "release_key", true, false, false },
        { "loop_mode", "loop_none", true, false, false },
        { "loop_mode", "", false, true, false },
        { "level_law", "anything", true, false, false },
        { "pitchlfo_shape", "3", true, false, false },
        { "ampeg_release_cc64", "1", true, false, false },
    };
    for (auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.opcode) + "=" + c.value);
        EXPECT_EQ (SfzOpcodes::isPlayed (c.opcode, c.value), c.played);
        EXPECT_EQ (SfzOpcodes::isPlayedOnlyInPart (c.opcode, c.value), c.onlyInPart);
        EXPECT_EQ (SfzOpcodes::isControlOpcode (c.opcode), c.underControl);
    }

    // Every modulation row moves something, and its target is an opcode the
    // editor plays (or gain, the other name of volume).
    for (auto& row : OpcodeTable::rows())
    {
        if (row.modulates == OpcodeSpec::Modulates::nothing)
            continue;
        // Modulation rows must end in a number so that a concrete opcode can be formed from the
        // name for the query below.
        EXPECT_TRUE (row.endsInNumber()) << row.name;
        EXPECT_NE (SfzOpcodes::missingPart (row.name.replace ("N", "7"), "1"), juce::String()) << row.name;
    }
}
