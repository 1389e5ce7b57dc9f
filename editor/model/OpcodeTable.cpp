/*
 * Builds, once, the table of every opcode the editor knows: its name, kind and range, and where it
 * has one, how it reads and writes a field of ZoneParameters, where a refresh writes it, and how
 * players treat it. Rows are written as chains of Row modifiers, each returning a changed copy.
 * buildRows then inserts the controller modulation rows (_onccN, _ccN) after each row a controller
 * moves, adds those of gain, and flattens everything to OpcodeSpec. rows() keeps the result in a
 * static that is never changed afterwards, so the pointers handed out by find, findPattern and
 * inRefreshOrder stay valid. An opcode containing numbers is looked up by its pattern, in which
 * each run of digits becomes N.
 */
#include "OpcodeTable.h"
#include "ZoneParameters.h"
#include <algorithm>
#include <limits>
#include <unordered_map>

namespace
{
    using Type = OpcodeSpec::Type;
    using Saved = OpcodeSpec::Saved;
    using Modulates = OpcodeSpec::Modulates;

    // The upper bound of the frame, group and note-off rows: the largest int, so any value in
    // their range fits in an int.
    constexpr double maxFrame = (double) std::numeric_limits<int>::max();

    /** A row as it is written in the table: the name, kind and range first,
        then what else the opcode has. */
    struct Row
    {
        // The spec being built; controllers below sits beside it and is dropped when buildRows
        // flattens the rows.
        OpcodeSpec spec;

        // Every modifier copies *this and returns the changed copy, so a chain can start from a
        // temporary and one named Row can be the base of several rows.
        Row field (OpcodeSpec::Reader get, OpcodeSpec::Writer set) const
        {
            auto r = *this;
            r.spec.get = get;
            r.spec.set = set;
            return r;
        }
        /** Written by every refresh, at this place. */
        Row always (int place) const { return saved (place, Saved::always); }
        /** Written by a refresh, at this place, only where a zone sets it. */
        Row whereSet (int place) const { return saved (place, Saved::whereSet); }
        // The place is the sort key of inRefreshOrder, so places, not the order of the table,
        // decide the order in which a refresh writes opcodes; rows that never call this keep
        // OpcodeSpec's own defaults.
        Row saved (int place, Saved how) const
        {
            auto r = *this;
            r.spec.refreshPlace = place;
            r.spec.saved = how;
            return r;
        }
        Row inNewRegion() const { return with ([] (OpcodeSpec& s) { s.inNewRegion = true; }); }
        /** An imported region starts with this value instead (the SFZ format's default). */
        Row sfzDefault (double value) const { return with ([=] (OpcodeSpec& s) { s.sfzFallback = value; }); }
        Row loopPoint() const { return with ([] (OpcodeSpec& s) { s.isLoopPoint = true; }); }
        Row percentOfFraction() const { return with ([] (OpcodeSpec& s) { s.percentOfFraction = true; }); }
        Row plays() const { return with ([] (OpcodeSpec& s) { s.played = true; }); }
        Row anyWordPlays() const { return with ([] (OpcodeSpec& s) { s.anyWordPlays = true; }); }
        Row underControl() const { return with ([] (OpcodeSpec& s) { s.underControl = true; }); }
        Row headerLevel() const { return with ([] (OpcodeSpec& s) { s.headerLevel = true; }); }
        // Both are pointers to string literals, which live for the whole program; values, when
        // given, lists the written words the note concerns, separated by spaces, as in the trigger
        // row.
        Row partly (const char* missing, const char* values = nullptr) const
        {
            auto r = *this;
            r.spec.partly = missing;
            r.spec.partlyValues = values;
            return r;
        }
        // numberOfWord and playsValue consult these spellings only after the row's own words; the
        // number is the word index the spelling stands for.
        Row alsoSpelled (const char* word, int number) const
        {
            auto r = *this;
            r.spec.otherSpellings.emplace_back (word, number);
            return r;
        }
        // Marks the row itself as a modulation of the target; the generated _onccN and _ccN rows
        // carry this, while movedByControllers marks the row being modulated.
        Row modulates (Modulates target) const
        {
            auto r = *this;
            r.spec.modulates = target;
            return r;
        }
        /** Controllers move it: the table gains its *_onccN and *_ccN rows. */
        Row movedByControllers (Modulates target) const
        {
            auto r = *this;
            r.controllers = target;
            return r;
        }
        // Left at nothing, buildRows adds no modulation rows after this row.
        Modulates controllers = Modulates::nothing;

        // The shared form of the flag modifiers: the change runs on a copy of the spec, never on
        // this row.
        template <typename Change>
        Row with (Change change) const
        {
            auto r = *this;
            change (r.spec);
            return r;
        }
    };

    // Every row starts here; whatever the modifiers do not set keeps the default of OpcodeSpec.
    Row ranged (const juce::String& name, Type type, double lowest, double highest, double fallback)
    {
        Row r;
        r.spec.name = name;
        r.spec.type = type;
        r.spec.lowest = lowest;
        r.spec.highest = highest;
        r.spec.fallback = fallback;
        return r;
    }
    Row integer (const char* name, double lowest, double highest, double fallback) { return ranged (name, Type::integer, lowest, highest, fallback); }
    Row key (const char* name, double lowest, double highest, double fallback) { return ranged (name, Type::key, lowest, highest, fallback); }
    Row number (const char* name, double lowest, double highest, double fallback) { return ranged (name, Type::number, lowest, highest, fallback); }
    // Text and path values are not numbers, so their range and fallback are all zero.
    Row text (const juce::String& name) { return ranged (name, Type::text, 0, 0, 0); }
    Row path (const char* name) { return ranged (name, Type::path, 0, 0, 0); }
    // A word row stores the index of its word: the range runs from 0 to the last index and the
    // fallback is an index, so trigger with four words has range 0 to 3 and falls back to
    // "attack".
    Row words (const char* name, juce::StringArray values, int fallback)
    {
        auto r = ranged (name, Type::word, 0, values.size() - 1, fallback);
        r.spec.words = std::move (values);
        return r;
    }

    // Header levels are read as the region's own volume is.
    Row volume (const char* name) { return number (name, -144, 6, 0); }

    // The one note shared by every controller modulation row, saying how far such rows are played.
    const char* const atDefaultValue = "played at the controller's default value (set_ccN), not followed as the controller moves";

    /** The rows of a controller modulation of the target, in both spellings libraries use. */
    void addModulation (std::vector<Row>& rows, const juce::String& target, Modulates what)
    {
        // Each target gives two played text rows, so "pan" gives "pan_onccN" and "pan_ccN"; their
        // names already hold N, so findPattern reaches them from "pan_oncc10".
        for (auto* spelling : { "_onccN", "_ccN" })
            rows.push_back (text (target + spelling).plays().partly (atDefaultValue).modulates (what));
    }

// A row's reading and writing of one field of the zone record.
#define ZONE_FIELD(expr)                                            \
    [] (const ZoneParameters& p) { return (double) p.expr.get(); }, \
        [] (ZoneParameters& p, double v) { p.expr = static_cast<decltype (p.expr.get())> (v); }

    // Builds the table once; only rows() calls it.
    std::vector<OpcodeSpec> buildRows()
    {
        // One list for both LFO shape rows, so a shape's index means the same word in each.
        const juce::StringArray lfoShapes { "sine", "rectangle", "triangle", "sawtooth", "random" };
        // Among the rows with a field, the order is the order in which a loading
        // document's values are checked, and so the order of its load notes.
        std::vector<Row> rows {
            path ("sample").plays(),
            path ("default_path").plays(),
            text ("group_label").plays(),
            key ("key", 0, 127, 0).plays(),
            key ("lokey", 0, 127, 0).field (ZONE_FIELD (lowKey)).always (1).inNewRegion().plays(),
            key ("hikey", 0, 127, 127).field (ZONE_FIELD (highKey)).always (2).inNewRegion().plays(),
            integer ("lovel", 1, 127, 1).field (ZONE_FIELD (lowVelocity)).always (3).inNewRegion().plays(),
            integer ("hivel", 1, 127, 127).field (ZONE_FIELD (highVelocity)).always (4).inNewRegion().plays(),
            key ("pitch_keycenter", 0, 127, 0).field (ZONE_FIELD (rootKey)).always (5).inNewRegion().plays(),
            integer ("loop_start", 0, maxFrame, 0).field (ZONE_FIELD (loopStart)).always (6).inNewRegion().loopPoint().plays(),
            integer ("loop_end", 0, maxFrame, 0).field (ZONE_FIELD (loopEnd)).always (7).inNewRegion().loopPoint().plays(),
            integer ("xfade", 0, maxFrame, 0).field (ZONE_FIELD (crossfade)).always (8).inNewRegion().plays(),
            integer ("offset", 0, maxFrame, 0).field (ZONE_FIELD (offset)).always (11).plays(),
            integer ("tune", -9600, 9600, 0).field (ZONE_FIELD (tune)).always (9).inNewRegion().plays(),
            integer ("pitch_keytrack", -1200, 1200, 100).field (ZONE_FIELD (pitchKeytrack)).always (33).inNewRegion().plays(),
            integer ("pitch_veltrack", -9600, 9600, 0).field (ZONE_FIELD (pitchVeltrack)).always (34).inNewRegion().plays(),
            integer ("bend_up", -9600, 9600, 200).field (ZONE_FIELD (bendUp)).always (31).inNewRegion().plays(),
            integer ("bend_down", -9600, 9600, 200).field (ZONE_FIELD (bendDown)).always (32).inNewRegion().plays(),
            number ("delay", 0, 100, 0).field (ZONE_FIELD (delay)).always (10).inNewRegion().plays(),
            volume ("volume").field (ZONE_FIELD (volume)).always (12).inNewRegion().plays().movedByControllers (Modulates::volume),
            number ("pan", -100, 100, 0).field (ZONE_FIELD (pan)).always (13).inNewRegion().plays().movedByControllers (Modulates::pan),
            number ("ampeg_vel2attack", -100, 100, 0).field (ZONE_FIELD (ampVelToAttack)).always (14).inNewRegion().plays(),
            number ("ampeg_delay", 0, 100, 0).field (ZONE_FIELD (ampDelay)).plays().movedByControllers (Modulates::ampegDelay),
            number ("ampeg_attack", 0, 100, 0).field (ZONE_FIELD (ampAttack)).always (15).inNewRegion().plays().movedByControllers (Modulates::ampegAttack),
            number ("ampeg_hold", 0, 100, 0).field (ZONE_FIELD (ampHold)).always (16).inNewRegion().plays().movedByControllers (Modulates::ampegHold),
            number ("ampeg_decay", 0, 100, 0.5).field (ZONE_FIELD (ampDecay)).always (17).inNewRegion().sfzDefault (0).plays().movedByControllers (Modulates::ampegDecay),
            number ("ampeg_sustain", 0, 100, 100).field (ZONE_FIELD (ampSustain)).percentOfFraction().always (18).inNewRegion().plays().movedByControllers (Modulates::ampegSustain),
            number ("ampeg_release", 0, 100, 0.3).field (ZONE_FIELD (ampRelease)).always (19).inNewRegion().sfzDefault (0.001).plays().movedByControllers (Modulates::ampegRelease),
            number ("amp_veltrack", -1000, 1000, 100).field (ZONE_FIELD (ampVeltrack)).always (20).inNewRegion().plays(),
            number ("pitchlfo_delay", 0, 100, 0).field (ZONE_FIELD (pitchLfo.delay)).always (22).inNewRegion().plays(),
            number ("pitchlfo_fade", 0, 100, 0).field (ZONE_FIELD (pitchLfo.fade)).always (23).inNewRegion().plays(),
            number ("pitchlfo_freq", 0, 100, 0).field (ZONE_FIELD (pitchLfo.freq)).always (24).inNewRegion().plays(),
            number ("pitchlfo_depth", -1200, 1200, 0).field (ZONE_FIELD (pitchLfo.depth)).always (25).inNewRegion().plays(),
            number ("amplfo_delay", 0, 100, 0).field (ZONE_FIELD (ampLfo.delay)).always (27).inNewRegion().plays(),
            number ("amplfo_fade", 0, 100, 0).field (ZONE_FIELD (ampLfo.fade)).always (28).inNewRegion().plays(),
            number ("amplfo_freq", 0, 100, 0).field (ZONE_FIELD (ampLfo.freq)).always (29).inNewRegion().plays(),
            number ("amplfo_depth", -20, 20, 0).field (ZONE_FIELD (ampLfo.depth)).always (30).inNewRegion().plays(),

            // What real SFZ libraries use beyond the editor's own knobs: saved
            // only where a zone sets them, so that documents of zones that do
            // not look as they always have.
            integer ("seq_length", 1, 100, 1).field (ZONE_FIELD (seqLength)).whereSet (35).plays(),
            integer ("seq_position", 1, 100, 1).field (ZONE_FIELD (seqPosition)).whereSet (36).plays(),
            number ("lorand", 0, 1, 0).field (ZONE_FIELD (loRand)).whereSet (37).plays(),
            number ("hirand", 0, 1, 1).field (ZONE_FIELD (hiRand)).whereSet (38).plays(),
            integer ("transpose", -127, 127, 0).field (ZONE_FIELD (transpose)).whereSet (39).plays(),
            number ("rt_decay", 0, 200, 0).field (ZONE_FIELD (rtDecay)).whereSet (40).plays(),
            integer ("end", -1, maxFrame, -1).field (ZONE_FIELD (end)).whereSet (41).plays(),
            integer ("xfin_lovel", 0, 127, 0).field (ZONE_FIELD (xfinLoVel)).whereSet (42).plays(),
            integer ("xfin_hivel", 0, 127, 0).field (ZONE_FIELD (xfinHiVel)).whereSet (43).plays(),
            integer ("xfout_lovel", 0, 127, 127).field (ZONE_FIELD (xfoutLoVel)).whereSet (44).plays(),
            integer ("xfout_hivel", 0, 127, 127).field (ZONE_FIELD (xfoutHiVel)).whereSet (45).plays(),
            key ("xfin_lokey", 0, 127, 0).field (ZONE_FIELD (xfinLoKey)).whereSet (46).plays(),
            key ("xfin_hikey", 0, 127, 0).field (ZONE_FIELD (xfinHiKey)).whereSet (47).plays(),
            key ("xfout_lokey", 0, 127, 127).field (ZONE_FIELD (xfoutLoKey)).whereSet (48).plays(),
            key ("xfout_hikey", 0, 127, 127).field (ZONE_FIELD (xfoutHiKey)).whereSet (49).plays(),
            number ("cutoff", -1, 100000, -1).field (ZONE_FIELD (cutoff)).whereSet (50).plays(),
            number ("resonance", 0, 40, 0).field (ZONE_FIELD (resonance)).whereSet (51).plays(),
            integer ("group", 0, maxFrame, 0).field (ZONE_FIELD (group)).whereSet (52).plays(),
            integer ("off_by", 0, maxFrame, 0).field (ZONE_FIELD (offBy)).whereSet (53).plays(),
            integer ("polyphony", 0, 256, 0).field (ZONE_FIELD (polyphony)).whereSet (54).plays()
                .partly ("limits the notes of the zone's group (group=), not of a zone without one"),
            key ("sw_lokey", -1, 127, -1).field (ZONE_FIELD (swLoKey)).whereSet (55).plays(),
            key ("sw_hikey", -1, 127, -1).field (ZONE_FIELD (swHiKey)).whereSet (56).plays(),
            key ("sw_last", -1, 127, -1).field (ZONE_FIELD (swLast)).whereSet (57).plays(),
            key ("sw_default", -1, 127, -1).field (ZONE_FIELD (swDefault)).whereSet (58).plays(),
            number ("amplitude", 0, 100, 100).field (ZONE_FIELD (amplitude)).whereSet (59).plays().movedByControllers (Modulates::amplitude),

            words ("trigger", { "attack", "release", "first", "legato" }, 0).field (ZONE_FIELD (trigger)).whereSet (60)
                .alsoSpelled ("release_key", (int) TriggerMode::release).plays()
                .partly ("release triggers start once per note-off", "release release_key"),
            words ("loop_mode", { "", "no_loop", "one_shot", "loop_continuous", "loop_sustain" }, 0).field (ZONE_FIELD (loopMode)).whereSet (61)
                .alsoSpelled ("loop_none", (int) LoopMode::noLoop).plays()
                .partly ("loop_sustain leaves its loop at the first loop end a ring's read-ahead (16384 frames) after the release", "loop_sustain"),
            // A filter type chosen before its cutoff is kept for when the cutoff comes.
            words ("fil_type", { "lpf_2p", "hpf_2p", "bpf_2p", "lpf_1p", "hpf_1p" }, 0).field (ZONE_FIELD (filterType)).whereSet (62).plays(),
            words ("xf_velcurve", { "power", "gain" }, 0).field (ZONE_FIELD (xfVelCurve)).whereSet (63).plays(),
            words ("xf_keycurve", { "power", "gain" }, 0).field (ZONE_FIELD (xfKeyCurve)).whereSet (64).plays(),
            words ("level_law", { "editor", "sfz" }, 0).field (ZONE_FIELD (levelLaw)).whereSet (65).sfzDefault ((int) LevelLaw::sfz).anyWordPlays().plays(),
            words ("pitchlfo_shape", lfoShapes, 0).field (ZONE_FIELD (pitchLfo.shape)).always (21).inNewRegion().anyWordPlays().plays(),
            words ("amplfo_shape", lfoShapes, 0).field (ZONE_FIELD (ampLfo.shape)).always (26).inNewRegion().anyWordPlays().plays(),

            // Played, but not kept in the record: the region element keeps them as read.
            integer ("octave_offset", 0, 0, 0).underControl().plays(),
            integer ("note_offset", 0, 0, 0).underControl().plays(),
            volume ("group_volume").headerLevel().plays(),
            volume ("master_volume").headerLevel().plays(),
            volume ("global_volume").headerLevel().plays(),
            number ("amp_velcurve_N", 0, 1, 0).plays(),
            number ("set_ccN", 0, 127, 0).underControl().plays(),
            number ("set_hdccN", 0, 1, 0).underControl().plays(),
            text ("set_realccN").underControl(),
            text ("label_ccN").underControl(),
            text ("label_keyN").underControl(),
        };
        // Each played row that a controller moves brings the rows of its modulation.
        std::vector<Row> all;
        // A row's modulation rows follow it at once: "volume" is followed by "volume_onccN" and
        // "volume_ccN", and these sit before "pan".
        for (auto& row : rows)
        {
            all.push_back (row);
            // Only rows marked by movedByControllers bring modulation rows; "gain" has no row of
            // its own and gets its pair after the loop.
            if (row.controllers != Modulates::nothing)
                addModulation (all, row.spec.name, row.controllers);
        }
        // Libraries also spell a volume modulation as one of the gain.
        addModulation (all, "gain", Modulates::volume);

        // Flattening drops the controllers member of each Row, which has done its work.
        std::vector<OpcodeSpec> specs;
        for (auto& r : all)
            specs.push_back (r.spec);
        return specs;
    }
#undef ZONE_FIELD
}

juce::String OpcodeSpec::textOf (double value) const
{
    if (type == Type::word)
        return wordOf ((int) value);
    return isIntegral() ? juce::String ((int) value) : formatOpcodeDouble (value);
}

// An index outside the words gives the fallback word instead of failing: trigger with 9 gives
// "attack".
juce::String OpcodeSpec::wordOf (int value) const
{
    return words[juce::isPositiveAndBelow (value, words.size()) ? value : (int) fallback];
}

// Reading is lenient: the text is trimmed and compared without case, first with the row's words,
// then with its other spellings, and anything unknown gives the fallback index. " Release_Key "
// matches no word, then matches the spelling "release_key" and gives TriggerMode::release. Entries
// of words that are empty are never matched.
int OpcodeSpec::numberOfWord (const juce::String& written) const
{
    const auto text = written.trim();
    for (int i = 0; i < words.size(); ++i)
        if (words[i].isNotEmpty() && text.equalsIgnoreCase (words[i]))
            return i;
    for (auto& [spelling, number] : otherSpellings)
        if (text.equalsIgnoreCase (spelling))
            return number;
    return (int) fallback;
}

// Rows that are not words, and word rows marked anyWordPlays, play whatever is written.
bool OpcodeSpec::playsValue (const juce::String& value) const
{
    if (type != Type::word || anyWordPlays)
        return true;
    // Players match the words as written, in this case.
    const auto text = value.trim();
    // Unlike numberOfWord this match is case-sensitive, so trigger=Release is read as release yet
    // reported as not played.
    if (text.isEmpty())
        return false;
    if (words.contains (text))
        return true;
    for (auto& [spelling, number] : otherSpellings)
        if (text == spelling)
            return true;
    return false;
}

// Turns each maximal run of digits into one N and keeps every other character, so
// "amp_velcurve_127" becomes "amp_velcurve_N" and "label_key60" becomes "label_keyN".
juce::String OpcodeTable::patternOf (const juce::String& opcode)
{
    juce::String pattern;
    // The pattern is never longer than the opcode, since one N replaces at least one digit, so
    // this reserve is always enough.
    pattern.preallocateBytes (opcode.getNumBytesAsUTF8());
    bool inNumber = false;
    for (auto c : opcode)
    {
        const bool digit = juce::CharacterFunctions::isDigit (c);
        if (! digit)
            pattern += juce::String::charToString (c);
        else if (! inNumber)
            pattern += "N";
        // inNumber remembers whether the previous character was a digit, so the digits after the
        // first in a run add nothing.
        inNumber = digit;
    }
    return pattern;
}

// Built on the first call; C++ makes the initialisation of a function-local static happen once
// even when threads race to it.
const std::vector<OpcodeSpec>& OpcodeTable::rows()
{
    static const auto table = buildRows();
    return table;
}

namespace
{
    // Name to row, built once on first use, pointing into the static vector of rows().
    const std::unordered_map<juce::String, const OpcodeSpec*>& rowsByName()
    {
        static const auto byName = [] {
            std::unordered_map<juce::String, const OpcodeSpec*> map;
            for (auto& row : OpcodeTable::rows())
            {
                // Of two rows with the same name the map keeps the first; debug builds stop here
                // instead.
                const bool added = map.emplace (row.name, &row).second;
                jassert (added); // one row per name
                juce::ignoreUnused (added);
            }
            return map;
        }();
        return byName;
    }
}

// An exact, case-sensitive lookup of the name; an unknown name gives null.
const OpcodeSpec* OpcodeTable::find (const juce::String& name)
{
    const auto& byName = rowsByName();
    const auto found = byName.find (name);
    return found == byName.end() ? nullptr : found->second;
}

// The exact lookup comes first, so a name written in table form such as "set_ccN" is found
// directly, and a name without digits never has its pattern built.
const OpcodeSpec* OpcodeTable::findPattern (const juce::String& opcode)
{
    if (const auto* row = find (opcode))
        return row;
    // "volume_oncc7" becomes "volume_onccN" and finds the modulation row; an opcode whose pattern
    // is unknown gives null.
    return opcode.containsAnyOf ("0123456789") ? find (patternOf (opcode)) : nullptr;
}

// The rows a refresh writes, sorted by refresh place and built once; rows marked Saved::never are
// left out.
const std::vector<const OpcodeSpec*>& OpcodeTable::inRefreshOrder()
{
    static const auto ordered = [] {
        std::vector<const OpcodeSpec*> written;
        for (auto& row : rows())
            if (row.saved != OpcodeSpec::Saved::never)
                written.push_back (&row);
        // The places given in buildRows are all distinct, so the unstable std::sort still gives
        // one order: "offset", listed before "tune", is written after "delay" because its place is
        // 11.
        std::sort (written.begin(), written.end(), [] (auto* a, auto* b) { return a->refreshPlace < b->refreshPlace; });
        return written;
    }();
    return ordered;
}
