/*
 * Exercises saving and loading an instrument document through TestInstrument, whose grid holds the
 * zones and the SampleMapGridFile document and whose group list holds the groups. Saved files are
 * parsed back to check element order, which regions carry GROUP_ID, that unknown attributes and
 * children survive, and that out-of-range values are clamped the same way in the zone, its sound
 * and the file, with a note for each. A failed load or save leaves the open instrument, its file
 * and the bytes on disk as they were. pumpMessages is called wherever zone changes must reach
 * their sounds before a check or a save.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <csignal>
#include "TestInstrument.h"
#include "XmlChecker.h"
#include <sys/stat.h>
#include <unistd.h>

using namespace zelvotest;

namespace
{
    // Each test gets a fresh temporary folder with two ramp samples of 1000 frames; that length is
    // the "1000 used" in the clamping notes below.
    struct DocumentTest : ::testing::Test
    {
        TempFolder temp;
        // temp is declared before these members so it already exists when they are initialised
        // from it.
        juce::File wavA = temp.getFile ("a.wav"), wavB = temp.getFile ("b.wav");
        TestInstrument inst;

        void SetUp() override
        {
            // A fatal assertion in SetUp stops the test before its body runs if a sample cannot be
            // written.
            ASSERT_TRUE (writeRampWav (wavA, 1000));
            ASSERT_TRUE (writeRampWav (wavB, 1000));
        }

        juce::File write (const juce::String& name, const juce::String& text)
        {
            auto f = temp.getFile (name);
            f.replaceWithText (text);
            return f;
        }

        // Uses the framework parser rather than InstrumentXml, so saved files are read by a parser
        // other than the one the document uses.
        std::unique_ptr<juce::XmlElement> readBack (const juce::File& f) { return juce::parseXML (f); }
    };
}

TEST_F (DocumentTest, SaveWritesGroupsFirstThenRegionsAndOnlyGroupedRegionsHaveGroupId)
{
    inst.groups.addGroup ("0123456789abcdef0123456789abcdef", "Strings");
    inst.groups.addGroup ("fedcba9876543210fedcba9876543210", "Brass");
    inst.addZone (wavA, 60, 62);
    // Only the middle zone gets a group, so the first and last saved regions must carry no
    // GROUP_ID even though groups exist.
    auto* grouped = inst.addZone (wavB, 63, 65);
    inst.addZone (wavA, 66, 68);
    grouped->setGroup ("fedcba9876543210fedcba9876543210");

    auto file = temp.getFile ("out.sml");
    ASSERT_EQ (inst.saveAs (file), juce::FileBasedDocument::savedOk);

    const auto text = file.loadFileAsString();
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));

    auto root = readBack (file);
    ASSERT_NE (root, nullptr);
    EXPECT_EQ (root->getTagName(), "Instrument");
    // Two Group elements and three Region elements, with both groups written before any region.
    ASSERT_EQ (root->getNumChildElements(), 5);
    const char* tags[] = { "Group", "Group", "Region", "Region", "Region" };
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ (root->getChildElement (i)->getTagName(), tags[i]);

    auto* g = root->getChildElement (0);
    // A group carries exactly two attributes, its name first and its id second.
    EXPECT_EQ (g->getNumAttributes(), 2);
    EXPECT_EQ (g->getAttributeName (0), "GROUP_NAME");
    EXPECT_EQ (g->getAttributeName (1), "GROUP_ID");
    EXPECT_EQ (g->getStringAttribute ("GROUP_NAME"), "Strings");

    EXPECT_FALSE (root->getChildElement (2)->hasAttribute ("GROUP_ID"));
    EXPECT_EQ (root->getChildElement (3)->getStringAttribute ("GROUP_ID"), "fedcba9876543210fedcba9876543210");
    EXPECT_FALSE (root->getChildElement (4)->hasAttribute ("GROUP_ID"));

    // A saved zone was refreshed from its sound, so "offset" now stands last.
    auto* r = root->getChildElement (2);
    EXPECT_EQ (r->getAttributeName (0), "sample");
    EXPECT_EQ (r->getAttributeName (r->getNumAttributes() - 1), "offset");
    // A successful save clears the changed flag.
    EXPECT_FALSE (inst.grid.getDocument().hasChangedSinceSaved());
}

TEST_F (DocumentTest, LoadRestoresZonesGroupsAndRootKeysAndResavesUnknownAttributes)
{
    auto file = write ("in.sml",
                       "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Instrument>"
                       "<Group GROUP_NAME=\"Keys\" GROUP_ID=\"aaaabbbbccccddddeeeeffff00001111\"/>"
                       "<Group GROUP_NAME=\"\" GROUP_ID=\"99990000999900009999000099990000\"/>"
                       "<Something/>"
                       "<Region sample=\""
                           + wavA.getFullPathName() + "\" lokey=\"40\" hikey=\"47\" lovel=\"0\" hivel=\"127\""
                                                      " pitch_keycenter=\"60\" vendor_colour=\"#ff00ff\" GROUP_ID=\"aaaabbbbccccddddeeeeffff00001111\">"
                                                      "<filter type=\"lowpass\" freq=\"800\" gain=\"1\"/></Region>"
                                                      "<Region sample=\""
                           + wavB.getFullPathName() + "\" lokey=\"10\" hikey=\"12\" lovel=\"64\" hivel=\"64\""
                                                      " GROUP_ID=\"99990000999900009999000099990000\"/>"
                                                      "</Instrument>");

    ASSERT_TRUE (inst.load (file).wasOk());
    EXPECT_EQ (inst.grid.getDocument().getFile(), file);
    EXPECT_FALSE (inst.grid.getDocument().hasChangedSinceSaved());

    ASSERT_EQ (inst.groups.getNumGroups(), 1); // the unnamed group is ignored
    EXPECT_EQ (inst.groups.getGroup (0).name, "Keys");
    ASSERT_EQ (inst.grid.getNumZones(), 2);

    auto* a = inst.grid.getZone (0);
    EXPECT_EQ (a->getRootKey(), 60);
    EXPECT_EQ (a->getLowKey(), 40);
    EXPECT_EQ (a->getLowVelocity(), 1); // clamped on the zone, in the record and in the file
    ASSERT_NE (a->getSound(), nullptr);
    EXPECT_EQ (a->getSound()->getParameters().lowVelocity, 1);
    // The clamp gives the only note, numbered from 1 in file order; the unnamed group,
    // <Something/> and the second region add nothing.
    EXPECT_EQ (inst.grid.getDocument().getLoadNotes(), juce::StringArray ("region 1: lovel \"0\" is out of range: 1 used"));
    EXPECT_EQ (a->getSound()->getFilters().size(), 1);
    // findZone looks a zone up by its id text and returns the same pointer.
    EXPECT_EQ (inst.grid.findZone (a->getIdText()), a);

    auto* b = inst.grid.getZone (1);
    EXPECT_EQ (b->getRootKey(), 11); // middle of 10..12 without pitch_keycenter
    EXPECT_EQ (b->getGroupId(), "99990000999900009999000099990000");
    // A zone of one velocity keeps it through layout.
    EXPECT_EQ (b->getLowVelocity(), 64);
    EXPECT_EQ (b->getHighVelocity(), 64);

    // Lets pending zone updates reach the sounds before saving, since a save refreshes each zone
    // from its sound.
    pumpMessages();
    auto out = temp.getFile ("out.sml");
    ASSERT_EQ (inst.saveAs (out), juce::FileBasedDocument::savedOk);
    auto root = readBack (out);
    // Only the named group is written back and <Something/> is dropped, leaving one group and two
    // regions.
    ASSERT_EQ (root->getNumChildElements(), 3);
    auto* ra = root->getChildElement (1);
    EXPECT_EQ (ra->getStringAttribute ("pitch_keycenter"), "60");
    EXPECT_EQ (ra->getStringAttribute ("vendor_colour"), "#ff00ff");
    EXPECT_EQ (ra->getStringAttribute ("lovel"), "1");
    // The filter child survives the round trip with its own attributes.
    EXPECT_EQ (ra->getChildByName ("filter")->getStringAttribute ("freq"), "800");
    auto* rb = root->getChildElement (2);
    EXPECT_EQ (rb->getStringAttribute ("GROUP_ID"), "99990000999900009999000099990000");
    EXPECT_EQ (rb->getStringAttribute ("lovel"), "64");
    EXPECT_EQ (rb->getStringAttribute ("hivel"), "64");
}

TEST_F (DocumentTest, MovingAZoneMarksTheDocumentChangedAndReachesTheSound)
{
    auto* z = inst.addZone (wavA, 60, 62);
    pumpMessages();
    // Clearing the flag after the add and its pumped updates makes the later check see only the
    // move.
    inst.grid.getDocument().setChangedFlag (false);

    // Translating by 9 * 12 pixels moves the zone 12 keys, so here a key is 9 pixels wide: 60..62
    // becomes 72..74.
    z->setBounds (z->getBounds().translated (9 * 12, 0)); // one octave up
    EXPECT_EQ (z->getLowKey(), 72);
    // Pumping gives any queued update from the zone time to reach the sound and the changed flag
    // before they are checked.
    pumpMessages();
    EXPECT_TRUE (inst.grid.getDocument().hasChangedSinceSaved());
    EXPECT_EQ (z->getSound()->getParameters().lowKey, 72);
    EXPECT_EQ (z->getSound()->getParameters().highKey, 74);
}

TEST_F (DocumentTest, ARootOtherThanInstrumentLoadsEmpty)
{
    inst.addZone (wavA, 60, 62);
    auto file = write ("other.sml", "<Orchestra><Region sample=\"x.wav\"/></Orchestra>");
    // A well-formed file with another root is not an error: the load succeeds, drops the existing
    // zone, and still takes the file as the document's file.
    ASSERT_TRUE (inst.load (file).wasOk());
    EXPECT_EQ (inst.grid.getNumZones(), 0);
    EXPECT_EQ (inst.grid.getDocument().getFile(), file);
}

TEST_F (DocumentTest, AFileThatIsNotXmlFailsAndLosesNothing)
{
    auto good = temp.getFile ("good.sml");
    inst.addZone (wavA, 60, 62);
    ASSERT_EQ (inst.saveAs (good), juce::FileBasedDocument::savedOk);

    auto bad = write ("bad.sml", "this is not an instrument");
    auto result = inst.load (bad);
    // The load fails before anything is replaced, so the zone and the file set by the earlier save
    // stay, and the bad file is not rewritten.
    EXPECT_TRUE (result.failed());
    EXPECT_TRUE (result.getErrorMessage().isNotEmpty());
    EXPECT_EQ (inst.grid.getDocument().getFile(), good); // Save still goes to the previous file
    EXPECT_EQ (inst.grid.getNumZones(), 1); // and the open instrument is still there
    EXPECT_EQ (bad.loadFileAsString(), "this is not an instrument");
}

TEST_F (DocumentTest, LoadingASecondDocumentStartsWithOnlyItsOwnGroups)
{
    auto one = write ("one.sml", "<Instrument><Group GROUP_NAME=\"A\" GROUP_ID=\"11111111111111111111111111111111\"/></Instrument>");
    auto two = write ("two.sml", "<Instrument><Group GROUP_NAME=\"B\" GROUP_ID=\"22222222222222222222222222222222\"/>"
                                 "<Group GROUP_NAME=\"A again\" GROUP_ID=\"11111111111111111111111111111111\"/></Instrument>");
    ASSERT_TRUE (inst.load (one).wasOk());
    // Group A's id comes back in the second file under a new name; the list holds only the second
    // file's groups in file order, not a merge of both.
    ASSERT_TRUE (inst.load (two).wasOk());
    ASSERT_EQ (inst.groups.getNumGroups(), 2);
    EXPECT_EQ (inst.groups.getGroup (0).name, "B");
    EXPECT_EQ (inst.groups.getGroup (1).name, "A again");

    // A file that cannot be read keeps the open instrument's groups with its zones.
    auto bad = write ("bad.sml", "not xml");
    EXPECT_TRUE (inst.load (bad).failed());
    EXPECT_EQ (inst.groups.getNumGroups(), 2);
}

TEST_F (DocumentTest, TitleFollowsLoadsOnly)
{
    auto& doc = inst.grid.getDocument();
    // A new document has no file.
    EXPECT_EQ (doc.getFile(), juce::File());
    auto f = write ("piano.sml", "<Instrument/>");
    // The save sets x.sml as the document's file, and the following load replaces it with the
    // loaded file.
    ASSERT_EQ (inst.saveAs (temp.getFile ("x.sml")), juce::FileBasedDocument::savedOk);
    ASSERT_TRUE (inst.load (f).wasOk());
    EXPECT_EQ (doc.getFile().getFileName(), "piano.sml");
}

TEST_F (DocumentTest, AFailedSaveReportsAndLeavesThePreviousFileByteForByte)
{
    auto file = temp.getFile ("keep.sml");
    inst.addZone (wavA, 60, 62);
    ASSERT_EQ (inst.saveAs (file), juce::FileBasedDocument::savedOk);
    juce::MemoryBlock before;
    file.loadFileAsData (before);

    // Twenty extra zones lengthen the text so that a limit of the old size plus 100 bytes stops
    // the write part-way.
    for (int i = 0; i < 20; ++i)
        inst.addZone (wavB, i, i);
    // Marks the document modified, so the check after the failed save can show that it stays
    // modified.
    inst.grid.getDocument().changed();

    // A file-size limit makes the write fail part-way, whoever runs the test.
    std::signal (SIGXFSZ, SIG_IGN);
    // The current limit is kept so it can be restored right after the save, before the test reads
    // or writes any other file.
    rlimit old {};
    getrlimit (RLIMIT_FSIZE, &old);
    rlimit small = old;
    small.rlim_cur = (rlim_t) before.getSize() + 100;
    setrlimit (RLIMIT_FSIZE, &small);
    const auto result = inst.saveAs (file);
    setrlimit (RLIMIT_FSIZE, &old);

    EXPECT_EQ (result, juce::FileBasedDocument::failedToWriteToFile);
    juce::MemoryBlock after;
    file.loadFileAsData (after);
    // Identical bytes show that the partial write never replaced the target.
    EXPECT_EQ (after, before);
    EXPECT_TRUE (inst.grid.getDocument().hasChangedSinceSaved());
    EXPECT_EQ (temp.get().getNumberOfChildFiles (juce::File::findFiles, "*"), 3); // a.wav, b.wav, keep.sml: no temporary left

    // A target that is a folder cannot be replaced either.
    ASSERT_TRUE (temp.getFile ("folder.sml").createDirectory().wasOk());
    // A folder at the target path gives the same failure result.
    EXPECT_EQ (inst.saveAs (temp.getFile ("folder.sml")), juce::FileBasedDocument::failedToWriteToFile);
}

TEST_F (DocumentTest, SaveDocumentReturnsTheErrorText)
{
    // Lifts the constructor, loadDocument and saveDocument to public so the document methods can
    // be called directly.
    struct Exposed : SampleMapGridFile
    {
        using SampleMapGridFile::loadDocument;
        using SampleMapGridFile::SampleMapGridFile;
        using SampleMapGridFile::saveDocument;
    };
    // With no grid attached, loading reports that the grid is missing.
    Exposed detached (nullptr);
    EXPECT_EQ (detached.loadDocument (temp.getFile ("none.sml")).getErrorMessage(),
               "Error loading file, MapGrid not found!");

    Exposed doc (&inst.grid);
    // A path under folders that do not exist cannot be written, and saveDocument returns a fixed
    // message.
    EXPECT_EQ (doc.saveDocument (temp.getFile ("no/such/folder/x.sml")).getErrorMessage(), "Error saving file!");
}

TEST_F (DocumentTest, PasteCopyHasCopiedRangesAndDefaultParameters)
{
    // The last two arguments give the velocity range; 100 is checked on the copy.
    auto* z = inst.addZone (wavA, 60, 62, 10, 100);
    z->setRootKey (70);
    pumpMessages();
    z->editParameters ([] (ZoneParameters& p) { p.volume = -12.0; p.ampDecay = 3.0; });
    z->setGroup ("aaaabbbbccccddddeeeeffff00001111");

    inst.grid.selectOnly (z);
    inst.grid.copy();
    inst.grid.paste();
    ASSERT_EQ (inst.grid.getNumZones(), 2);
    auto* copy = inst.grid.getZone (1);
    // The copy keeps the keys, the velocity range and root key 70, gets a new id and no group, and
    // its volume and amp decay return to 0 and 0.5 instead of -12 and 3.
    EXPECT_EQ (copy->getRootKey(), 70);
    EXPECT_EQ (copy->getLowKey(), 60);
    EXPECT_EQ (copy->getHighVelocity(), 100);
    EXPECT_NE (copy->getIdText(), z->getIdText());
    EXPECT_TRUE (copy->getGroupId().isEmpty());
    EXPECT_EQ (copy->createRegion()->getStringAttribute ("volume"), "0");
    EXPECT_EQ (copy->createRegion()->getStringAttribute ("ampeg_decay"), "0.5");
    EXPECT_EQ (copy->createRegion()->getStringAttribute ("pitch_keycenter"), "70");
}

TEST_F (DocumentTest, MapSoundAndSavedFileAgreeOnEveryValueThatWasChanged)
{
    // The first region combines a key out of range, infinite and huge floats, positions past the
    // 1000-frame end and lokey given twice; the third names a sample that does not exist.
    auto file = write ("hostile.sml",
                       "<Instrument>"
                       "<Region sample=\""
                           + wavA.getFullPathName() + "\" lokey=\"40\" hikey=\"500\" pan=\"inf\" tune=\"1e308\""
                                                      " offset=\"2147483647\" loop_start=\"100\" loop_end=\"2147000000\" xfade=\"2147483647\" lokey=\"0\"/>"
                                                      "<Region sample=\""
                           + wavB.getFullPathName() + "\" lokey=\"36\" hikey=\"47\"/>"
                                                      "<Region sample=\""
                           + temp.getFile ("gone.wav").getFullPathName() + "\" lokey=\"50\" hikey=\"52\" volume=\"-inf\"/>"
                                                                           "</Instrument>");
    ASSERT_TRUE (inst.load (file).wasOk());
    ASSERT_EQ (inst.grid.getNumZones(), 3);

    const auto notes = inst.grid.getDocument().getLoadNotes().joinIntoString ("\n");
    // Each numbered note gives the region from 1, the attribute, the value read and the value
    // used; the duplicate lokey is reported without a region number.
    for (auto* expected : { "lokey of <Region> given twice", "region 1: hikey \"500\" is out of range: 127 used",
                            "region 1: pan \"inf\" is out of range: 100 used", "region 1: tune \"1e308\" is out of range: 9600 used",
                            "region 1: offset 2147483647 lies beyond the end of the sample: 1000 used",
                            "region 1: loop_end 2147000000 lies beyond the end of the sample: 1000 used",
                            "region 3: volume \"-inf\" is out of range: -144 used" })
        EXPECT_TRUE (notes.contains (expected)) << expected << " missing from:\n"
                                                << notes;

    auto* a = inst.grid.getZone (0);
    auto& pa = a->getSound()->getParameters();
    // The first lokey, 40, is kept, so the range becomes 40..127.
    EXPECT_EQ (a->getHighKey(), 127);
    EXPECT_EQ (pa.highKey, 127);
    EXPECT_EQ (pa.pan, 100.0);
    // offset and loop_end are cut to the 1000 frames of the loaded sample.
    EXPECT_EQ (pa.offset, 1000);
    EXPECT_EQ (pa.loopEnd, 1000);
    EXPECT_EQ (pa.crossfade, 100);

    // Without pitch_keycenter the zone, its sound and the saved file all take the middle key.
    auto* b = inst.grid.getZone (1);
    // With keys 36 and 47 the middle 41.5 becomes 42, taken up to the next key.
    EXPECT_EQ (b->getRootKey(), 42);
    EXPECT_EQ (b->getSound()->getParameters().rootKey, 42);

    pumpMessages();
    auto out = temp.getFile ("out.sml");
    ASSERT_EQ (inst.saveAs (out), juce::FileBasedDocument::savedOk);
    // The clamped values must still give a file that the independent checker accepts.
    EXPECT_EQ (checkWellFormed (out), "");
    auto root = readBack (out);
    ASSERT_NE (root, nullptr);
    auto* ra = root->getChildElement (0);
    const struct
    {
        const char* name;
        const char* value;
    } saved[] = {
        { "lokey", "40" }, { "hikey", "127" }, { "pan", "100" }, { "tune", "9600" }, { "offset", "1000" }, { "loop_start", "100" }, { "loop_end", "1000" }, { "xfade", "100" }
    };
    for (auto& v : saved)
        EXPECT_EQ (ra->getStringAttribute (v.name), v.value) << v.name;
    EXPECT_EQ (root->getChildElement (1)->getStringAttribute ("pitch_keycenter"), "42");
    // A zone whose sample is gone is saved with the values it was changed to.
    EXPECT_EQ (root->getChildElement (2)->getStringAttribute ("volume"), "-144");

    // Reloading the saved file changes nothing more.
    ASSERT_TRUE (inst.load (out).wasOk());
    // An empty notes list shows that every clamped value was written back in range.
    EXPECT_TRUE (inst.grid.getDocument().getLoadNotes().isEmpty()) << inst.grid.getDocument().getLoadNotes().joinIntoString ("\n");
}

TEST_F (DocumentTest, SavingThroughASymbolicLinkWritesItsTargetAndKeepsPermissions)
{
    inst.addZone (wavA, 60, 62);
    auto target = temp.getFile ("real.sml");
    ASSERT_TRUE (target.replaceWithText ("old"));
    ASSERT_EQ (::chmod (target.getFullPathName().toRawUTF8(), 0640), 0);
    auto link = temp.getFile ("link.sml");
    // The link stores a relative target, which is resolved against the link's own folder.
    ASSERT_EQ (::symlink ("real.sml", link.getFullPathName().toRawUTF8()), 0);

    // Saving to the link follows it: the link stays a link and its target receives the text.
    ASSERT_EQ (inst.saveAs (link), juce::FileBasedDocument::savedOk);
    EXPECT_TRUE (link.isSymbolicLink());
    EXPECT_TRUE (target.loadFileAsString().contains ("<Instrument>"));
    struct stat info;
    ASSERT_EQ (::stat (target.getFullPathName().toRawUTF8(), &info), 0);
    // Masking with 07777 keeps the permission and special bits and drops the file-type bits of
    // st_mode.
    EXPECT_EQ (info.st_mode & 07777, 0640u);

    // A read-only file stays read-only when it is replaced.
    ASSERT_EQ (::chmod (target.getFullPathName().toRawUTF8(), 0444), 0);
    // The save succeeds even though the file has no write permission.
    ASSERT_EQ (inst.saveAs (target), juce::FileBasedDocument::savedOk);
    ASSERT_EQ (::stat (target.getFullPathName().toRawUTF8(), &info), 0);
    EXPECT_EQ (info.st_mode & 07777, 0444u);
}
