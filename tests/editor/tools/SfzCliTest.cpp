/*
 * Runs the zelvomap-cli program as a child process and checks its SFZ commands from outside:
 * import-sfz turns an SFZ file into an instrument document, and export-sfz turns one back into SFZ
 * text. Each test builds its inputs in a TempFolder, calls runCli, then reads the written file
 * with juce::parseXML or as plain text. Success is exit code 0, and every message the checks look
 * for, errors included, is read from out.
 */
#include <gtest/gtest.h>
#include "TestFixtures.h"

using namespace zelvotest;

namespace
{
    // Puts the program's full path in front of the arguments and returns the exit code from
    // runProcess.
    int runCli (juce::StringArray args, juce::String& out)
    {
        args.insert (0, programFolder().getChildFile ("zelvomap-cli").getFullPathName());
        return runProcess (args, out);
    }
}

TEST (SfzCli, ImportThenExportThroughTheEditorsCode)
{
    TempFolder temp;
    ASSERT_TRUE (writeRampWav (temp.getFile ("a.wav"), 300));
    auto sfz = temp.getFile ("in.sfz");
    // One group and two regions. The first gives its key as a note name and carries a real opcode
    // and the unknown opcode xyz; the second names a sample that does not exist and sets only
    // lokey.
    sfz.replaceWithText ("<group> group_label=Keys\n<region> sample=a.wav key=c4 ampeg_attack=0.25 xyz=1\n<region> sample=gone.wav lokey=70");

    juce::String out;
    auto sml = temp.getFile ("inst.sml");
    ASSERT_EQ (runCli ({ "import-sfz", sfz.getFullPathName(), sml.getFullPathName() }, out), 0) << out;
    auto doc = juce::parseXML (sml);
    ASSERT_NE (doc, nullptr);
    auto* group = doc->getChildByName ("Group");
    ASSERT_NE (group, nullptr);
    EXPECT_EQ (group->getStringAttribute ("GROUP_NAME"), "Keys");
    auto* region = doc->getChildByName ("Region");
    ASSERT_NE (region, nullptr);
    EXPECT_EQ (region->getStringAttribute ("sample"), temp.getFile ("a.wav").getFullPathName());
    // key=c4 comes out as pitch_keycenter 60, and the unknown xyz is kept as an attribute with its
    // text.
    EXPECT_EQ (region->getIntAttribute ("pitch_keycenter"), 60);
    EXPECT_EQ (region->getStringAttribute ("ampeg_attack"), "0.25");
    EXPECT_EQ (region->getStringAttribute ("xyz"), "1");
    EXPECT_EQ (region->getStringAttribute ("GROUP_ID"), group->getStringAttribute ("GROUP_ID"));
    // There are three children, one Group and two Regions, so the region whose gone.wav is missing
    // is still imported.
    EXPECT_EQ (doc->getNumChildElements(), 3);

    auto back = temp.getFile ("back.sfz");
    ASSERT_EQ (runCli ({ "export-sfz", sml.getFullPathName(), back.getFullPathName() }, out), 0) << out;
    const auto text = back.loadFileAsString();
    // On export the single key becomes lokey=60 hikey=60, and the sample is written relative to
    // back.sfz, which sits beside a.wav.
    EXPECT_TRUE (text.contains ("<group> group_label=Keys\n<region> sample=a.wav lokey=60 hikey=60")) << text;
    EXPECT_TRUE (text.contains ("ampeg_attack=0.25")) << text;
    EXPECT_TRUE (text.contains (" xyz=1")) << text;
}

TEST (SfzCli, ErrorsGoToStandardErrorAndWriteNothing)
{
    TempFolder temp;
    auto bad = temp.getFile ("bad.sfz");
    bad.replaceWithText ("<region> sample=a.wav\n<region> sample=b.wav lokey=q9\n");
    auto notSml = temp.getFile ("x.sml");
    notSml.replaceWithText ("<region> sample=a.wav");
    auto target = temp.getFile ("t.out");

    // Each case pairs arguments with part of the expected message; the last case gives export-sfz
    // one path too few.
    const std::pair<juce::StringArray, const char*> cases[] = {
        { { "import-sfz", bad.getFullPathName(), target.getFullPathName() }, "bad.sfz, line 2: cannot read the key \"q9\"" },
        { { "import-sfz", temp.getFile ("none.sfz").getFullPathName(), target.getFullPathName() }, "no such file" },
        { { "export-sfz", notSml.getFullPathName(), target.getFullPathName() }, "is not an instrument document" },
        { { "export-sfz", bad.getFullPathName() }, "usage" },
    };
    for (auto& [args, message] : cases)
    {
        juce::String out;
        EXPECT_NE (runCli (args, out), 0) << args.joinIntoString (" ");
        EXPECT_TRUE (out.contains (message)) << out;
        // Every case shares the same target, so a file left by any failing command would also fail
        // the cases after it.
        EXPECT_FALSE (target.exists());
    }
}

TEST (SfzCli, ImportReportsWhatItDoesNotPlayOnStandardError)
{
    TempFolder temp;
    temp.getFile ("Samples").createDirectory();
    ASSERT_TRUE (writeRampWav (temp.getFile ("Samples/A.wav"), 300));
    auto sfz = temp.getFile ("in.sfz");
    // A title line, a header and opcodes in capitals, a sample path in another
    // case, round robins (played) beside opcodes that are not, an escape
    // sequence in a skipped line.
    sfz.replaceWithText ("A0 bankname: jRhodes3d\n<Group> SEQ_LENGTH=2 OFFSET_RANDOM=10\n<Region> sample=samples/a.WAV seq_position=1 Hikey=61 pitch_random=5\n"
                         "<region> sample=samples/a.wav seq_position=2 hikey=-1 pitch_random=5\n"
                         "\x1b[31mred\n");

    juce::String out;
    auto sml = temp.getFile ("inst.sml");
    ASSERT_EQ (runCli ({ "import-sfz", sfz.getFullPathName(), sml.getFullPathName() }, out), 0) << out;
    // Both counts are 2: pitch_random is on each region, and offset_random appears once on the
    // group that holds both.
    EXPECT_TRUE (out.contains ("  offset_random (2): not played")) << out;
    EXPECT_TRUE (out.contains ("  pitch_random (2): not played")) << out;
    EXPECT_FALSE (out.contains ("seq_")) << out;
    EXPECT_TRUE (out.contains (sfz.getFullPathName() + ", line 1: skipped \"A0 bankname: jRhodes3d\": not an opcode")) << out;
    // The skipped line is quoted with its escape byte spelled out as the four characters \x1b, and
    // the check below it shows no raw escape byte reaches the output.
    EXPECT_TRUE (out.contains (", line 5: skipped \"\\x1b[31mred\"")) << out;
    EXPECT_FALSE (out.containsChar (0x1b)) << out;

    auto doc = juce::parseXML (sml);
    ASSERT_NE (doc, nullptr);
    auto regions = doc->getChildWithTagNameIterator ("Region");
    auto it = regions.begin();
    // samples/a.WAV matches Samples/A.wav on disk, and the stored path takes the disk's spelling;
    // the capitalised Hikey is read as hikey.
    EXPECT_EQ ((*it)->getStringAttribute ("sample"), temp.getFile ("Samples/A.wav").getFullPathName());
    EXPECT_EQ ((*it)->getIntAttribute ("hikey"), 61);
    ++it;
    // The second region's hikey=-1 leaves it keyless.
    EXPECT_EQ ((*it)->getStringAttribute ("keyless"), "1");

    // A file the editor plays whole says nothing.
    auto plain = temp.getFile ("plain.sfz");
    plain.replaceWithText ("<region> sample=Samples/A.wav key=60\n");
    ASSERT_EQ (runCli ({ "import-sfz", plain.getFullPathName(), sml.getFullPathName() }, out), 0) << out;
    EXPECT_TRUE (out.trim().isEmpty()) << out;
}
