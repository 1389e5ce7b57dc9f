/*
 * Checks SfzReader against a table of small SFZ texts written into a temporary folder, comparing
 * each resulting Region element's attributes, or the failure message, with what the table expects.
 * Further tests cover parseKey on its own, binary and code-page input, random damage to the
 * table's snippets, the report of opcodes the editor does not play, escaping of control characters
 * in messages, and the limits on define expansion and on opcodes per region. Files on disk go
 * through readFile; text held in memory goes through readText with a base folder and a display
 * name, and both fill an SfzInstrument's regions, groups and report.
 */
#include <gtest/gtest.h>
#include <map>
#include "model/SfzReader.h"
#include "TestFixtures.h"

using namespace zelvotest;

namespace
{
    // One row of the snippet table: the files to write, the regions expected in the order the
    // reader produces them, and either an error the read must fail with or a warning its report
    // must hold.
    struct SfzCase
    {
        // Shown through SCOPED_TRACE so a failing row can be found by its sentence.
        const char* what;
        // Each pair is a path relative to the temporary folder and the file's text; later entries
        // are only reached through #include or as sample files on disk.
        std::vector<std::pair<const char*, const char*>> files; // the first one is read
        /** Per region: "sample-path-relative-to-folder attr=value ..." (only the named
            attributes are checked; "in=NAME" names the region's group, "in=-"
            none). Empty with an error expected. */
        std::vector<const char*> regions;
        const char* error = nullptr; // text the message must contain
        // Matched against all warnings joined by newlines, so the text may fall anywhere in any
        // one of them.
        const char* warning = nullptr; // text one warning of the report must contain (none: no warning)
    };

    // Rows up to the first blank line expect success and no warning; the middle block mostly names
    // a warning; the last block only fails. In an expected region "(none)" means the attribute is
    // absent. The first row traced: a.wav gets volume and release from <global>, ampeg_attack 0.5
    // from <group> over the master's 0.2 and tune 20 from itself; after the new <master>, b.wav
    // loses the group's attack and tune and falls to 0 and 0; after the new <global>, c.wav loses
    // volume and release as well, giving 0 and 0.001.
    const std::vector<SfzCase> cases {
        { "headers are inherited, later levels override, a new master drops the group's opcodes",
          { { "main.sfz", "<global> volume=-6 ampeg_release=1\n"
                          "<master> ampeg_attack=0.2\n"
                          "<group> ampeg_attack=0.5 tune=10\n"
                          "<region> sample=a.wav tune=20\n"
                          "<master>\n"
                          "<region> sample=b.wav\n"
                          "<global>\n"
                          "<region> sample=c.wav\n" } },
          { "a.wav volume=-6 ampeg_release=1 ampeg_attack=0.5 tune=20",
            "b.wav volume=-6 ampeg_release=1 ampeg_attack=0 tune=0",
            "c.wav volume=0 ampeg_release=0.001" } },
        { "format defaults: whole keyboard, root key 60",
          { { "main.sfz", "<region> sample=a.wav" } },
          { "a.wav lokey=0 hikey=127 lovel=0 hivel=127 pitch_keycenter=60 ampeg_sustain=100 in=-" } },
        { "key= sets three opcodes; whichever comes later wins",
          { { "main.sfz", "<region> sample=a.wav key=62\n"
                          "<region> sample=a.wav key=62 lokey=58\n"
                          "<group> lokey=50 key=70\n<region> sample=a.wav lokey=55\n"
                          "<group> lokey=50\n<region> sample=a.wav key=72\n" } },
          { "a.wav lokey=62 hikey=62 pitch_keycenter=62",
            "a.wav lokey=58 hikey=62 pitch_keycenter=62",
            "a.wav lokey=55 hikey=70 pitch_keycenter=70",
            "a.wav lokey=72 hikey=72 pitch_keycenter=72" } },
        { "note names wherever keys are",
          { { "main.sfz", "<region> sample=a.wav lokey=c4 hikey=f#4 pitch_keycenter=db4\n"
                          "<region> sample=a.wav lokey=c-1 hikey=G9 key=B3\n" } },
          { "a.wav lokey=60 hikey=66 pitch_keycenter=61", "a.wav lokey=59 hikey=59 pitch_keycenter=59" } },
        { "default_path, backslashes and blanks in sample paths",
          { { "main.sfz", "<control> default_path=samples\\piano\\\n"
                          "<region> sample=My Piano C4.wav lokey=60\n"
                          "<region> sample=sub\\b.wav\n" } },
          { "samples/piano/My Piano C4.wav lokey=60", "samples/piano/sub/b.wav" } },
        { "runs of slashes in sample paths are one, as a define or default_path make them",
          { { "main.sfz", "<control> default_path=samples/\n#define $D sub/\n<region> sample=$D/a.wav\n<region> sample=/b.wav" } },
          { "samples/sub/a.wav", "samples/b.wav" } },
        { "a star after a separator, as the writer writes it or a define makes it",
          { { "main.sfz", "#define $A /\n<region> sample=x$A*y\n<region> sample=takes\\*a.wav" } },
          { "x/*y", "takes/*a.wav" } },
        { "#define replaces names in later lines, the longer name first",
          { { "main.sfz", "#define $K 40\n#define $KEY 62\n<region> sample=a.wav key=$KEY lovel=$K" } },
          { "a.wav lokey=62 lovel=40" } },
        { "#include is read relative to the instrument's folder, with the includer's defines",
          { { "main.sfz", "#define $V -3\n<group> group_label=Inc\n#include \"parts\\regions.sfzh\"\n<region> sample=c.wav" },
            { "parts/regions.sfzh", "<region> sample=a.wav volume=$V\n<region> sample=b.wav" } },
          { "a.wav volume=-3 in=Inc", "b.wav in=Inc", "c.wav in=Inc" } },
        { "opcodes the editor does not play are kept under their names",
          { { "main.sfz", "<group> group=3 off_by=3\n<region> sample=a.wav amp_velcurve_127=1 fil_type=lpf_2p cutoff=1000 trigger=release" } },
          { "a.wav in=Group 1 group=3 off_by=3 amp_velcurve_127=1 fil_type=lpf_2p cutoff=1000 trigger=release" } },
        { "groups with regions become groups, named by group_label or their number",
          { { "main.sfz", "<region> sample=free.wav\n"
                          "<group> group_label=Soft\n<region> sample=a.wav\n<region> sample=b.wav\n"
                          "<group> group_label=Empty\n"
                          "<group>\n<region> sample=c.wav\n" } },
          { "free.wav in=-", "a.wav in=Soft", "b.wav in=Soft", "c.wav in=Group 2" } },
        { "comments, headers and opcodes sharing lines",
          { { "main.sfz", "// leading comment\n/* a block\n   over lines <region> sample=no.wav */ <region> sample=a.wav // tail\n"
                          "<region>sample=b.wav<region> sample=c.wav lokey=1" } },
          { "a.wav", "b.wav", "c.wav lokey=1" } },
        { "numbers in the editor's form: percent sustain, shortest doubles, truncated integers",
          { { "main.sfz", "<region> sample=a.wav ampeg_sustain=50 volume=-3.50 tune=12.7 pitchlfo_shape=triangle pitch_keycenter=sample" } },
          { "a.wav ampeg_sustain=50 volume=-3.5 tune=12 pitchlfo_shape=triangle pitch_keycenter=60" } },
        { "a continuous loop needs no opcode of its own here; other loop modes are kept",
          { { "main.sfz", "<region> sample=a.wav loop_mode=loop_continuous loop_start=10 loop_end=100\n"
                          "<region> sample=a.wav loop_mode=one_shot\n<region> sample=a.wav loop_mode=loop_continuous" } },
          { "a.wav loop_start=10 loop_end=100 loop_mode=(none)", "a.wav loop_mode=one_shot", "a.wav loop_mode=loop_continuous" } },
        { "format defaults for what a region does not set: no decay, a release of a millisecond, the format's level law",
          { { "main.sfz", "<region> sample=a.wav" } },
          { "a.wav ampeg_decay=0 ampeg_sustain=100 ampeg_release=0.001 level_law=sfz" } },
        { "controller defaults and note offsets of <control> reach every region",
          { { "main.sfz", "<control> set_cc20=96 octave_offset=1 note_offset=-2\n<region> sample=a.wav key=69 sw_last=c2" } },
          { "a.wav set_cc20=96 lokey=59 hikey=59 pitch_keycenter=59 sw_last=26" } },

        { "header and opcode names in any case; values keep theirs",
          { { "main.sfz", "<Group> Group_Label=Soft\n<REGION> SAMPLE=Kick.wav LOKEY=60 HiKey=62 Seq_Position=2" },
            { "Kick.wav", "" } },
          { "Kick.wav lokey=60 hikey=62 seq_position=2 in=Soft" } },
        { "a region no key plays: kept on the keys it names, or key 0",
          { { "main.sfz", "<region> sample=a.wav hikey=-1 on_locc64=64\n"
                          "<region> sample=a.wav lokey=36 hikey=-1\n"
                          "<region> sample=a.wav lokey=-1 hikey=40\n"
                          "<region> sample=a.wav hikey=-1 key=50\n"
                          "<region> sample=a.wav lokey=20 hikey=30\n" } },
          { "a.wav lokey=0 hikey=0 keyless=1 on_locc64=64", "a.wav lokey=36 hikey=36 keyless=1",
            "a.wav lokey=0 hikey=40 keyless=1", "a.wav lokey=50 hikey=50 keyless=(none)",
            "a.wav lokey=20 hikey=30 keyless=(none)" } },
        { "a title line that is not an opcode is skipped",
          { { "main.sfz", "A0 bankname: jRhodes3d\n<region> sample=a.wav" } },
          { "a.wav" },
          nullptr,
          "main.sfz, line 1: skipped \"A0 bankname: jRhodes3d\": not an opcode" },
        { "stray words before an opcode are skipped, the opcode read",
          { { "main.sfz", "<region> sample=a.wav\nfoo bar lokey=3\nlokey 60\n" } },
          { "a.wav lokey=3" },
          nullptr,
          "main.sfz, line 2: skipped \"foo bar\": not an opcode" },
        { "an unknown header is skipped with its opcodes",
          { { "main.sfz", "<global> volume=-2\n<foo> volume=3 cutoff=100\n<region> sample=a.wav" } },
          { "a.wav volume=-2 cutoff=(none)" },
          nullptr,
          "main.sfz, line 2: unknown header <foo> skipped, with its opcodes" },
        { "an integer beyond what any value holds is clamped",
          { { "main.sfz", "<region> sample=a.wav offset=5e12 tune=-3000000000" } },
          { "a.wav offset=2147483647 tune=-2147483647" },
          nullptr,
          "main.sfz, line 1: offset 5e12 is out of range: 2147483647 used" },
        { "a key number beyond the keyboard is clamped",
          { { "main.sfz", "<region> sample=a.wav hikey=128 lokey=-7" } },
          { "a.wav hikey=127 lokey=0" },
          nullptr,
          "line 1: hikey 128 is out of range: 127 used" },
        { "a number beyond what a double holds is skipped",
          { { "main.sfz", "<region> sample=a.wav volume=1e999" } },
          { "a.wav volume=0" },
          nullptr,
          "line 1: volume 1e999 is out of range: skipped" },
        { "bend_down is read with its sign: the zone keeps how far down",
          { { "main.sfz", "<region> sample=a.wav bend_down=-300\n<region> sample=a.wav bend_down=100\n<region> sample=a.wav" } },
          { "a.wav bend_down=300", "a.wav bend_down=-100", "a.wav bend_down=200" } },
        { "<control> controller defaults and labels reach every later region; other control opcodes do not",
          { { "main.sfz", "<control> set_cc7=100 label_cc7=Vol note_offset=12 hint_ram_based=1\n"
                          "<group> set_cc7=90\n<region> sample=a.wav\n<region> sample=b.wav set_cc10=0" } },
          { "a.wav set_cc7=90 label_cc7=Vol note_offset=(none) hint_ram_based=(none)",
            "b.wav set_cc7=90 set_cc10=0 label_cc7=Vol" } },
        { "sample paths that differ only in case find the file on disk, folder by folder",
          { { "main.sfz", "<region> sample=SAMPLES\\piano c4.wav\n<region> sample=samples/Gone.wav\n<region> sample=Samples/Piano C4.WAV" },
            { "Samples/Piano C4.WAV", "" } },
          { "Samples/Piano C4.WAV", "samples/Gone.wav", "Samples/Piano C4.WAV" } },
        { "defines nest: a value names other defines, defined before or after",
          { { "main.sfz", "#define $B $A$A-\n#define $A x\n<region> sample=$B.wav" } },
          { "xx-.wav" } },
        { "a define inside its own value stays as written",
          { { "main.sfz", "#define $A x$A\n#define $C $D\n#define $D $C\n<region> sample=$A.wav group_label=$C" } },
          { "x$A.wav group_label=$C" } },

        { "a number that cannot be read", { { "main.sfz", "<region>\nsample=a.wav volume=loud" } }, {}, "main.sfz, line 2: cannot read the number \"loud\" of volume" },
        { "a key that cannot be read", { { "main.sfz", "<region> sample=a.wav lokey=h4" } }, {}, "main.sfz, line 1: cannot read the key \"h4\"" },
        { "a misspelt header and nothing else: the warning says why no region was found",
          { { "main.sfz", "\n<regoin> sample=a.wav" } },
          {},
          "main.sfz, line 2: unknown header <regoin> skipped, with its opcodes)" },
        { "a header without its end", { { "main.sfz", "<region sample=a.wav" } }, {}, "line 1: header without closing '>'" },
        { "an opcode before any header", { { "main.sfz", "sample=a.wav\n<region>" } }, {}, "line 1: opcode sample before the first header" },
        { "a region without a sample", { { "main.sfz", "<group> sample=x.wav\n<group>\n<region> lokey=1\n<region> sample=b.wav" } }, {}, "line 3: region without sample=" },
        { "an include that is missing", { { "main.sfz", "<region> sample=a.wav\n#include \"gone.sfz\"" } }, {}, "main.sfz, line 2: cannot read the included file" },
        { "an include of itself", { { "main.sfz", "#include \"main.sfz\"\n<region> sample=a.wav" } }, {}, "main.sfz: the file includes itself" },
        { "two files that include each other", { { "main.sfz", "<region> sample=a.wav\n#include \"b.sfz\"" }, { "b.sfz", "\n#include \"main.sfz\"" } }, {}, "b.sfz, line 2: cannot include" },
        { "includes nested too deep", { { "main.sfz", "#include \"1.sfz\"" }, { "1.sfz", "#include \"2.sfz\"" }, { "2.sfz", "#include \"3.sfz\"" }, { "3.sfz", "#include \"4.sfz\"" }, { "4.sfz", "#include \"5.sfz\"" }, { "5.sfz", "#include \"6.sfz\"" }, { "6.sfz", "#include \"7.sfz\"" }, { "7.sfz", "#include \"8.sfz\"" }, { "8.sfz", "#include \"9.sfz\"" }, { "9.sfz", "#include \"10.sfz\"" }, { "10.sfz", "#include \"11.sfz\"" }, { "11.sfz", "#include \"12.sfz\"" }, { "12.sfz", "#include \"13.sfz\"" }, { "13.sfz", "#include \"14.sfz\"" }, { "14.sfz", "#include \"15.sfz\"" }, { "15.sfz", "#include \"16.sfz\"" }, { "16.sfz", "#include \"17.sfz\"" }, { "17.sfz", "<region> sample=a.wav" } }, {}, "16.sfz, line 1: #include nested deeper than 16" },
        { "a file included over and over", { { "main.sfz", "#include \"a.sfz\"\n<region> sample=a.wav" }, { "a.sfz", "#include \"b.sfz\"\n#include \"b.sfz\"\n#include \"b.sfz\"\n#include \"b.sfz\"" }, { "b.sfz", "#include \"c.sfz\"\n#include \"c.sfz\"\n#include \"c.sfz\"\n#include \"c.sfz\"" }, { "c.sfz", "#include \"d.sfz\"\n#include \"d.sfz\"\n#include \"d.sfz\"\n#include \"d.sfz\"" }, { "d.sfz", "#include \"e.sfz\"\n#include \"e.sfz\"\n#include \"e.sfz\"\n#include \"e.sfz\"" }, { "e.sfz", "// nothing" } }, {}, "more than 256 included files" },
        { "an include of a device", { { "main.sfz", "<region> sample=a.wav\n#include \"/dev/zero\"" } }, {}, "line 2: cannot include /dev/zero: a system file" },
        { "an include of a folder", { { "main.sfz", "<region> sample=a.wav\n#include \"sub\"" }, { "sub/x.sfz", "" } }, {}, "line 2: cannot read the included file" },
        { "a define that makes a comment mark in a text", { { "main.sfz", "#define $A /\n<group> group_label=a/$A\n<region> sample=a.wav" } }, {}, "line 2: the value of group_label holds a comment mark" },
        { "a key range upside down", { { "main.sfz", "<group> lokey=70\n\n<region> sample=a.wav hikey=60" } }, {}, "main.sfz, line 3: lokey 70 lies above hikey 60" },
        { "key= then a lower hikey", { { "main.sfz", "<region> sample=a.wav key=64 hikey=62" } }, {}, "line 1: lokey 64 lies above hikey 62" },
        { "a velocity range upside down", { { "main.sfz", "<region> sample=a.wav lovel=100 hivel=20" } }, {}, "line 1: lovel 100 lies above hivel 20" },
        { "an error inside an included file names that file", { { "main.sfz", "<region> sample=a.wav\n#include \"part.sfz\"" }, { "part.sfz", "\n\n<region> sample=b.wav tune=x" } }, {}, "part.sfz, line 3: cannot read the number" },
        { "an XML document", { { "main.sfz", "<?xml version=\"1.0\"?>\n<Instrument/>" } }, {}, "main.sfz, line 1: unknown header <?xml" },
        { "no region at all", { { "main.sfz", "// nothing\n<group> volume=1\n" } }, {}, "main.sfz: no <region> found" },
        { "an unknown directive", { { "main.sfz", "#import \"x\"\n<region> sample=a.wav" } }, {}, "line 1: unknown directive #import" },
    };

    // Turns a region's GROUP_ID into the text an "in=" word is compared with: the name of the
    // first group whose id matches, "-" for an empty id, which is how rows write "no group", and
    // otherwise a text no row expects, so a dangling id fails the comparison and shows in the
    // message.
    juce::String groupNameOf (const SfzInstrument& inst, const juce::String& id)
    {
        for (auto& g : inst.groups)
            if (g.id == id)
                return g.name;
        return id.isEmpty() ? "-" : "(unknown " + id + ")";
    }
}

// For each row: write its files, read the first one into an instrument that already holds one
// group, then check either the failure and that the instrument was left alone, or the success, the
// warnings and every region in order.
TEST (SfzReader, SnippetsGiveTheirRegionsOrTheirErrors)
{
    for (auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Made inside the loop, so each row's files are written into a folder of its own.
        TempFolder temp;
        for (auto& f : c.files)
        {
            auto file = temp.getFile (f.first);
            // Paths such as "parts/regions.sfzh" or "sub/x.sfz" need their folder made before the
            // text can be written.
            file.getParentDirectory().createDirectory();
            file.replaceWithText (f.second);
        }

        SfzInstrument inst;
        inst.groups.add ({ "kept", "kept" }); // an instrument already read stays as it was on failure
        // Only the first file is read; it is the instrument, and everything else must be found
        // from it.
        auto result = SfzReader::readFile (temp.getFile (c.files[0].first), inst);

        if (c.error != nullptr)
        {
            ASSERT_TRUE (result.failed());
            EXPECT_TRUE (result.getErrorMessage().contains (c.error)) << result.getErrorMessage();
            // The preloaded "kept" group must still be the only one, so a failed read neither
            // clears nor adds groups.
            EXPECT_EQ (inst.groups.size(), 1);
            EXPECT_TRUE (inst.regions.isEmpty());
            continue;
        }

        // The region count is asserted before the loop indexes into regions, so a short list stops
        // the row instead of reading out of range.
        ASSERT_TRUE (result.wasOk()) << result.getErrorMessage();
        const auto& warnings = inst.report.getWarnings();
        if (c.warning == nullptr)
            EXPECT_TRUE (warnings.isEmpty()) << warnings.joinIntoString ("\n");
        else
            EXPECT_TRUE (warnings.joinIntoString ("\n").contains (c.warning)) << warnings.joinIntoString ("\n");
        ASSERT_EQ (inst.regions.size(), (int) c.regions.size());
        for (size_t i = 0; i < c.regions.size(); ++i)
        {
            SCOPED_TRACE ("region " + std::to_string (i));
            const auto* region = inst.regions[(int) i];
            EXPECT_EQ (region->getTagName(), "Region");

            // The sample path first (it may hold blanks), then attribute=value words.
            juce::String expected (c.regions[i]);
            juce::StringArray words;
            // The path ends at the last blank before the first '='. For "samples/piano/My Piano
            // C4.wav lokey=60" the text before '=' is "samples/piano/My Piano C4.wav lokey", whose
            // last blank cuts off "lokey"; with no '=' at all, as in "xx-.wav", the whole string
            // is the path.
            const int firstOpcode = expected.indexOf ("=");
            const auto path = firstOpcode < 0 ? expected : expected.substring (0, expected.substring (0, firstOpcode).lastIndexOfChar (' '));
            words.addTokens (expected.substring (path.length()), " ", "");
            words.removeEmptyStrings();

            // The reader stores the sample as a full path under the instrument's folder, so the
            // expectation is built the same way from the temporary folder.
            EXPECT_EQ (region->getStringAttribute ("sample"), temp.getFile (path).getFullPathName());
            for (int w = 0; w < words.size(); ++w)
            {
                // For "in=Group 2" the split gives the words "in=Group" and "2", and the loop
                // below joins the second back onto the value.
                auto name = words[w].upToFirstOccurrenceOf ("=", false, false);
                auto value = words[w].fromFirstOccurrenceOf ("=", false, false);
                // Group names may hold a blank: "group=Group 2".
                while (w + 1 < words.size() && ! words[w + 1].contains ("="))
                    value << " " << words[++w];

                // "in" is checked through the group list, "(none)" demands the attribute be
                // absent, and anything else must match exactly; the "(absent)" fallback makes a
                // missing attribute readable in the failure output.
                if (name == "in")
                    EXPECT_EQ (groupNameOf (inst, region->getStringAttribute ("GROUP_ID")), value);
                else if (value == "(none)")
                    EXPECT_FALSE (region->hasAttribute (name)) << name;
                else
                    EXPECT_EQ (region->getStringAttribute (name, "(absent)"), value) << name;
            }
        }
    }
}

// parseKey gives the key number or -1 for anything that is not a key in 0..127. The table shows c4
// as 60 and c-1 as 0, so each octave adds 12; sharps and flats move one key and may cross an
// octave, as cb4 is 59 and b#3 is 60; g#9 and cb-1 fall outside the keyboard and give -1, as do
// fractions, trailing text, a bare letter and octaves too large for an int.
TEST (SfzReader, KeysFromNumbersAndNoteNames)
{
    const std::pair<const char*, int> keys[] = {
        { "0", 0 }, { "127", 127 }, { "60", 60 }, { "c4", 60 }, { "C4", 60 }, { "c#4", 61 }, { "db4", 61 }, { "f#3", 54 }, { "db2", 37 }, { "c-1", 0 }, { "g9", 127 }, { "cb4", 59 }, { "b#3", 60 }, { "128", -1 }, { "-1", -1 }, { "60.5", -1 }, { "g#9", -1 }, { "cb-1", -1 }, { "h4", -1 }, { "c", -1 }, { "c4x", -1 }, { "", -1 }, { "c-", -1 }, { "c010", -1 }, { "c52000000000", -1 }, { "c-2147483649", -1 }
    };
    for (auto& k : keys)
        EXPECT_EQ (SfzReader::parseKey (k.first), k.second) << k.first;
}

// Covers input that is not plain UTF-8: a file with control bytes must fail, single-byte code-page
// text must be read, UTF-8 with a mark must be read in both the instrument and an included file,
// and a missing file must be named.
TEST (SfzReader, BinaryFilesAndCodePageTextAreTold)
{
    TempFolder temp;
    auto binary = temp.getFile ("noise.sfz");
    // A zero byte and other control bytes sit between header characters.
    const char bytes[] = { '<', 'r', 0, 1, 2, '>' };
    binary.replaceWithData (bytes, sizeof (bytes));
    SfzInstrument inst;
    auto result = SfzReader::readFile (binary, inst);
    ASSERT_TRUE (result.failed());
    EXPECT_TRUE (result.getErrorMessage().contains ("not an SFZ text file")) << result.getErrorMessage();

    // "Klänge" in a single-byte code page.
    auto latin = temp.getFile ("latin.sfz");
    const char text[] = "<region> sample=Kl\xe4nge.wav";
    // sizeof - 1 leaves out the literal's terminating zero byte.
    latin.replaceWithData (text, sizeof (text) - 1);
    result = SfzReader::readFile (latin, inst);
    ASSERT_TRUE (result.wasOk()) << result.getErrorMessage();
    // The sample path is compared with the same name built from UTF-8, so the single byte must
    // have been read as that character.
    EXPECT_EQ (inst.regions[0]->getStringAttribute ("sample"),
               temp.getFile (juce::String (juce::CharPointer_UTF8 ("Kl\xc3\xa4nge.wav"))).getFullPathName());

    // UTF-8 with a byte-order mark, in the instrument and in a file it includes.
    const char mark[] = "\xef\xbb\xbf";
    // Writes the three mark bytes, then the content's UTF-8 bytes, into a file of the temporary
    // folder.
    const auto withMark = [&] (const char* name, const juce::String& content) {
        juce::MemoryBlock data (mark, 3);
        data.append (content.toRawUTF8(), content.getNumBytesAsUTF8());
        temp.getFile (name).replaceWithData (data.getData(), data.getSize());
    };
    withMark ("marked.sfz", "<region> sample=a.wav\n#include \"part.sfz\"");
    withMark ("part.sfz", "<region> sample=b.wav");
    // The same inst is read into again: the count of 2 after a read that earlier left 1 region
    // shows a successful read replaces the regions instead of adding to them.
    result = SfzReader::readFile (temp.getFile ("marked.sfz"), inst);
    ASSERT_TRUE (result.wasOk()) << result.getErrorMessage();
    ASSERT_EQ (inst.regions.size(), 2);
    // The second region comes from part.sfz, so its mark did not spoil the header that follows it.
    EXPECT_EQ (inst.regions[1]->getStringAttribute ("sample"), temp.getFile ("b.wav").getFullPathName());

    // Only the message is checked; it must name the file.
    result = SfzReader::readFile (temp.getFile ("missing.sfz"), inst);
    EXPECT_TRUE (result.getErrorMessage().contains ("missing.sfz: no such file")) << result.getErrorMessage();
}

TEST (SfzReader, DamagedTextGivesRegionsOrAMessageWithItsLine)
{
    // Every snippet of the table, cut, doubled and sprinkled with characters that
    // matter to the reader: the reader must answer each with regions or with a
    // message that names the text, and never lose its way.
    TempFolder temp;
    // The first file of every row, failing rows included, so the damage starts from both good and
    // bad text.
    juce::StringArray seeds;
    for (auto& c : cases)
        seeds.add (c.files[0].second);
    // Fragments that start or end headers, opcodes, directives, defines, comments, lines and
    // quoted names, plus one two-byte UTF-8 sequence.
    const char* noise[] = { "<", ">", "=", "#define ", "#include \"", "$", "/*", "//", "\n", " ", "\\", "\"", "key=", "<region>", "\xc3\xa4" };

    // A fixed seed makes every run produce the same 3000 texts, so a failure repeats.
    juce::Random random (20261212);
    for (int round = 0; round < 3000; ++round)
    {
        auto text = seeds[random.nextInt (seeds.size())];
        // Up to three edits per round: insert a noise fragment, delete up to seven characters, or
        // append a copy of the text from the cut point on.
        for (int edits = random.nextInt (4); --edits >= 0;)
        {
            const int at = random.nextInt (text.length() + 1);
            switch (random.nextInt (3))
            {
                case 0: text = text.substring (0, at) + juce::String::fromUTF8 (noise[random.nextInt (juce::numElementsInArray (noise))]) + text.substring (at); break;
                // jmin keeps the cut inside the text; nextInt (8) may also give 0, deleting
                // nothing.
                case 1: text = text.substring (0, at) + text.substring (juce::jmin (text.length(), at + random.nextInt (8))); break;
                default: text = text + text.substring (at); break;
            }
        }

        SfzInstrument inst;
        // Nothing is written into the temporary folder here, so #include lines in the text have no
        // file of the folder to find.
        auto result = SfzReader::readText (text, temp.get(), "fuzz.sfz", inst);
        if (result.failed())
        {
            // A failure must point to the text: start with the display name or name a line.
            EXPECT_TRUE (result.getErrorMessage().startsWith ("fuzz.sfz") || result.getErrorMessage().contains ("line"))
                << result.getErrorMessage() << "\n"
                << text;
            EXPECT_TRUE (inst.regions.isEmpty());
        }
        else
        {
            // A success must give at least one region, and each region must carry a sample.
            EXPECT_FALSE (inst.regions.isEmpty()) << text;
            for (auto* r : inst.regions)
                EXPECT_TRUE (r->hasAttribute ("sample"));
        }
    }
}

TEST (SfzReader, ReportListsExactlyTheOpcodesNotPlayed)
{
    // One report row: a text, the opcode names with how many regions or headers carry each, and
    // the number of warnings expected.
    struct ReportCase
    {
        const char* what;
        const char* text;
        std::map<juce::String, int> expected; // opcode: how many regions or headers carry it
        int warnings = 0;
    };
    // Worked counts: in the second row offset_random sits in a group over two regions and counts
    // 2, while the third region's new <group> drops it; the third row expects names lowercased and
    // leaves amp_velcurve_1 out while counting amp_velcurve_128; the <control> row counts
    // hint_ram_based once although two regions follow; the skipped-lines row expects three
    // warnings, for the title line, hikey=200 and offset=9e99.
    const ReportCase cases[] = {
        { "only played opcodes", "<global> volume=-3\n<group> group_label=G lovel=1 hivel=64\n"
                                 "<region> sample=a.wav key=c4 tune=5 ampeg_release=1 loop_mode=loop_continuous trigger=attack bend_down=-100",
          {} },
        { "opcodes counted by the regions that carry them",
          "<group> offset_random=100\n<region> sample=a.wav pitch_random=10\n<region> sample=a.wav pitch_random=5\n<group>\n<region> sample=a.wav",
          { { "offset_random", 2 }, { "pitch_random", 2 } } },
        { "numbered opcodes each by their own name, in any case",
          "<region> sample=a.wav AMP_VELCURVE_1=0.2 amp_velcurve_128=1 EQ1_FREQ=200 Fileg_Attack=10",
          { { "amp_velcurve_128", 1 }, { "eq1_freq", 1 }, { "fileg_attack", 1 } } },
        { "played opcodes with a value that does not play, or plays only in part",
          "<region> sample=a.wav fil_type=apf_1p\n<region> sample=a.wav loop_mode=loop_sustain\n<region> sample=a.wav trigger=release"
          "\n<region> sample=a.wav loop_mode=one_shot pitch_keycenter=sample",
          { { "fil_type", 1 }, { "loop_mode", 1 }, { "trigger", 1 } } },
        { "<control>: defaults reach each region, unknown control opcodes are dropped",
          "<control> set_cc64=127 hint_ram_based=1 default_path=s/\n<region> sample=a.wav\n<region> sample=b.wav",
          { { "hint_ram_based", 1 } } },
        { "opcodes under headers the editor skips",
          "<curve> curve_index=7 v000=0 v127=1\n<effect> type=reverb\n<bogus> x=1\n<region> sample=a.wav",
          { { "curve_index", 1 }, { "v000", 1 }, { "v127", 1 }, { "type", 1 }, { "x", 1 } },
          1 },
        { "skipped lines are warnings, not opcodes",
          "A0 bankname: jRhodes3d\n<region> sample=a.wav hikey=200 offset=9e99\n",
          {},
          3 },
        { "an opcode of a region that no key plays", "<region> sample=a.wav hikey=-1 on_locc64=64 on_hicc64=127", { { "on_locc64", 1 }, { "on_hicc64", 1 } } },
    };

    TempFolder temp;
    for (auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        SfzInstrument inst;
        // Every row here must read successfully; the report is what is under test.
        ASSERT_TRUE (SfzReader::readText (c.text, temp.get(), "r.sfz", inst).wasOk());
        std::map<juce::String, int> found;
        // Building a map from getOpcodes and comparing it whole makes an opcode reported but not
        // expected fail as surely as a missing one.
        for (auto& opcode : inst.report.getOpcodes())
            found[opcode] = inst.report.countOf (opcode);
        EXPECT_EQ (found, c.expected) << inst.report.createText();
        EXPECT_EQ (inst.report.getNumWarnings(), c.warnings) << inst.report.createText();
        // The report is empty only when it has neither opcodes nor warnings.
        EXPECT_EQ (inst.report.isEmpty(), c.expected.empty() && c.warnings == 0);
    }
}

TEST (SfzReader, ReportTextNamesEachOpcodeWithItsCountAndIsCutShortWhenAsked)
{
    TempFolder temp;
    // pitch_random appears in both regions and must count 2; fil_type appears once with a value
    // named in its line.
    juce::String text ("<region> sample=a.wav pitch_random=1 fil_type=apf_1p\n<region> sample=a.wav pitch_random=2\n");
    for (int i = 0; i < 50; ++i)
        text << "stray line " << i << "\n";
    SfzInstrument inst;
    ASSERT_TRUE (SfzReader::readText (text, temp.get(), "r.sfz", inst).wasOk());

    const auto full = inst.report.createText();
    EXPECT_TRUE (full.contains ("\n  pitch_random (2): not played")) << full;
    EXPECT_TRUE (full.contains ("\n  fil_type (1): not played with the value \"apf_1p\"")) << full;
    EXPECT_TRUE (full.contains ("r.sfz, line 52: skipped \"stray line 49\": not an opcode")) << full;
    // 54 lines in all, two of them the opcode lines and fifty the skipped lines.
    EXPECT_EQ (juce::StringArray::fromLines (full).size(), 1 + 2 + 1 + 50);

    // Asked for 10 lines, the report keeps 9 and ends with a count of the rest: 54 - 9 = 45.
    const auto cut = juce::StringArray::fromLines (inst.report.createText (10));
    ASSERT_EQ (cut.size(), 10);
    EXPECT_EQ (cut[9], "... 45 more lines");
}

TEST (SfzReader, ControlCharactersFromTheFileAreShownEscaped)
{
    TempFolder temp;
    // The escape character is built at run time so the expected texts can show it written out as
    // \x1b.
    const juce::String escape = juce::String::charToString (0x1b);
    // Each text puts control characters where the reader quotes them back, in a skipped line, a
    // key, a header, a value or an include name, with the part of the message that must show them
    // escaped.
    const std::pair<juce::String, const char*> cases[] = {
        { escape + "[2J" + escape + "]0;title\a\n<region> sample=a.wav", "skipped \"\\x1b[2J\\x1b]0;title\\x07\"" },
        { "<region> sample=a.wav lokey=" + escape + "[31m", "cannot read the key \"\\x1b[31m\"" },
        { "<" + escape + "[1m>\n<region> sample=a.wav", "unknown header <\\x1b[1m>" },
        { "<region> sample=a.wav loop_mode=" + escape + "c", "not played with the value \"\\x1bc\"" },
        { "<region> sample=a.wav\n#include \"" + escape + "[5m.sfz\"", "cannot read the included file" },
    };
    for (auto& [text, expected] : cases)
    {
        SfzInstrument inst;
        // The display name carries byte 0x9b, which failures must show as \x9b.
        auto result = SfzReader::readText (text, temp.get(), "in" + juce::String::charToString (0x9b) + ".sfz", inst);
        // A failed read is judged by its message, a successful one by its report text.
        const auto said = result.failed() ? result.getErrorMessage() : inst.report.createText();
        EXPECT_TRUE (said.contains (expected)) << said;
        EXPECT_TRUE (said.contains ("in\\x9b.sfz") || ! result.failed()) << said;
        // Neither the raw escape, 0x9b nor the bell character may reach the text.
        EXPECT_FALSE (said.containsAnyOf (juce::String::charToString (0x1b) + juce::String::charToString (0x9b) + "\a")) << said;
    }
}

TEST (SfzReader, NestedDefinesThatWouldExpandPastTheLimitFailWithTheLine)
{
    // Each name doubles the one before: the last would spell 2^40 characters.
    juce::String text ("#define $D0 ab\n");
    for (int i = 1; i <= 40; ++i)
        text << "#define $D" << i << " $D" << i - 1 << "$D" << i - 1 << "\n";
    text << "<region> sample=a.wav\n<region> sample=a.wav group_label=$D40\n";

    TempFolder temp;
    SfzInstrument inst;
    auto result = SfzReader::readText (text, temp.get(), "defines.sfz", inst);
    ASSERT_TRUE (result.failed());
    // The whole message is compared, limit included, so its wording and line are fixed.
    EXPECT_EQ (result.getErrorMessage(), "defines.sfz, line 43: #define names expand to more than " + juce::String (SfzReader::maxDefineExpansion) + " characters");
    EXPECT_TRUE (inst.regions.isEmpty());

    // Below the limit the same nesting expands in full.
    SfzInstrument small;
    // Only the region line ends with "$D40\n", so only its use changes; the deeper defines stay
    // defined but unused and the read succeeds.
    ASSERT_TRUE (SfzReader::readText (text.replace ("$D40\n", "$D10\n"), temp.get(), "defines.sfz", small).wasOk());
    // $D10 spells 2^11 = 2048 characters, written as 2 << 10.
    EXPECT_EQ (small.regions[1]->getStringAttribute ("group_label").length(), 2 << 10);
}

TEST (SfzReader, ARegionKeepsAllItPlaysAndALimitedNumberOfOtherOpcodes)
{
    const int extra = 40;
    juce::String text ("<global>");
    // The opcodes sit on <global>, so every one of them reaches the region, with
    // maxOpcodesPerRegion + 40 names x0, x1 and so on.
    for (int i = 0; i < SfzReader::maxOpcodesPerRegion + extra; ++i)
        text << " x" << i << "=" << i;
    text << "\n<region> sample=a.wav lokey=10 volume=-3\n";

    TempFolder temp;
    SfzInstrument inst;
    ASSERT_TRUE (SfzReader::readText (text, temp.get(), "many.sfz", inst).wasOk());
    const auto& region = *inst.regions[0];
    // The first maxOpcodesPerRegion of them, x0 up to x(max - 1), are kept and the next is not,
    // while lokey and volume still arrive after the limit.
    EXPECT_EQ (region.getStringAttribute ("x0"), "0");
    EXPECT_EQ (region.getStringAttribute ("x" + juce::String (SfzReader::maxOpcodesPerRegion - 1), "(absent)"),
               juce::String (SfzReader::maxOpcodesPerRegion - 1));
    EXPECT_FALSE (region.hasAttribute ("x" + juce::String (SfzReader::maxOpcodesPerRegion)));
    EXPECT_EQ (region.getIntAttribute ("lokey"), 10);
    EXPECT_EQ (region.getStringAttribute ("volume"), "-3");

    int dropped = 0;
    for (auto& opcode : inst.report.getOpcodes())
        dropped += inst.report.createText().contains ("  " + opcode + " (1): dropped (the region holds more than 512 opcodes)") ? 1 : 0;
    EXPECT_EQ (dropped, extra) << inst.report.createText();
}
