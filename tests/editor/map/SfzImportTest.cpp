#include <gtest/gtest.h>
#include "map/SfzImport.h"
#include "model/SfzReader.h"
#include "model/SfzWriter.h"
#include "TestInstrument.h"

using namespace zelvotest;

namespace
{
    struct SfzImportTest : ::testing::Test
    {
        TempFolder temp;

        void SetUp() override
        {
            temp.getFile ("samples").createDirectory();
            for (int i = 0; i < 4; ++i)
                ASSERT_TRUE (writeRampWav (temp.getFile ("samples/s" + juce::String (i) + ".wav"), 400));
        }

        /** Two groups of 100 regions each, every region with its own values. */
        juce::File writeTwoGroups()
        {
            juce::String text ("<control> default_path=samples\\\n<global> amp_velcurve_127=1\n");
            for (int g = 0; g < 2; ++g)
            {
                text << "<group> group_label=" << (g == 0 ? "Soft layer" : "Loud layer") << " off_by=" << g << "\n";
                for (int r = 0; r < 100; ++r)
                {
                    const int key = 10 + r;
                    text << "<region> sample=s" << (r % 4) << ".wav lokey=" << key << " hikey=" << key + 2
                         << " lovel=" << (g == 0 ? 1 : 65) << " hivel=" << (g == 0 ? 64 : 127)
                         << " pitch_keycenter=" << key + 1 << " tune=" << r - 50 << " volume=" << -0.25 * r
                         << " pan=" << r * 2 - 100 << " ampeg_attack=" << r * 0.01 << " ampeg_sustain=" << r
                         << " ampeg_release=" << 0.1 + r * 0.05 << " pitchlfo_shape=" << lfoShapeName (r % 5)
                         << " amplfo_freq=" << r * 0.1 << " pitch_keytrack=" << 100 - r
                         << " loop_start=" << r << " loop_end=" << (r % 2 == 0 ? 300 : 0)
                         << " xfade=" << r / 2 << " bend_up=" << 100 + r << " seq_position=" << r % 3 + 1 << "\n";
                }
            }
            auto file = temp.getFile ("two.sfz");
            file.replaceWithText (text);
            return file;
        }

        static juce::String groupName (TestInstrument& inst, const juce::String& id)
        {
            for (int i = 0; i < inst.groups.getNumGroups(); ++i)
                if (inst.groups.getGroup (i).id == id)
                    return inst.groups.getGroup (i).name;
            return "-";
        }
    };
}

TEST_F (SfzImportTest, ImportExportImportGivesTheSameZonesParametersAndGroups)
{
    TestInstrument first;
    ASSERT_TRUE (SfzImport::importFile (first.grid, writeTwoGroups()).wasOk());
    ASSERT_EQ (first.grid.getNumZones(), 200);
    ASSERT_EQ (first.groups.getNumGroups(), 2);
    EXPECT_EQ (first.groups.getGroup (0).name, "Soft layer");

    // The values reached the sounds the engine plays, in the editor's units.
    auto* z = first.grid.getZones()[150];
    ASSERT_NE (z->getSound(), nullptr);
    const auto& p = z->getSound()->getParameters();
    EXPECT_EQ (z->getLowKey(), 60);
    EXPECT_EQ (z->getHighKey(), 62);
    EXPECT_EQ (z->getRootKey(), 61);
    EXPECT_EQ (z->getLowVelocity(), 65);
    EXPECT_EQ (p.tune.get(), 0);
    EXPECT_DOUBLE_EQ (p.ampSustain.get(), 0.5);
    EXPECT_DOUBLE_EQ (p.ampAttack.get(), 0.5);
    EXPECT_EQ (p.pitchLfo.shape.get(), 0);
    EXPECT_EQ (p.loopEnd.get(), 300);
    EXPECT_EQ (z->getSampleFile(), temp.getFile ("samples/s2.wav"));

    auto sfz = temp.getFile ("out/again.sfz");
    sfz.getParentDirectory().createDirectory();
    ASSERT_TRUE (SfzImport::exportFile (first.grid, sfz).wasOk());
    EXPECT_TRUE (sfz.loadFileAsString().contains ("sample=../samples/s0.wav")) << "relative sample paths";

    TestInstrument second;
    ASSERT_TRUE (SfzImport::importFile (second.grid, sfz).wasOk());
    ASSERT_EQ (second.grid.getNumZones(), 200);

    auto a = first.grid.getDocument().createInstrumentXml();
    auto b = second.grid.getDocument().createInstrumentXml();
    auto regionsA = a->getChildWithTagNameIterator ("Region");
    auto regionsB = b->getChildWithTagNameIterator ("Region");
    auto ia = regionsA.begin(), ib = regionsB.begin();
    for (int i = 0; i < 200; ++i, ++ia, ++ib)
    {
        SCOPED_TRACE ("zone " + std::to_string (i));
        auto& ra = **ia;
        auto& rb = **ib;
        EXPECT_EQ (groupName (first, ra.getStringAttribute ("GROUP_ID")), groupName (second, rb.getStringAttribute ("GROUP_ID")));
        ra.removeAttribute ("GROUP_ID");
        rb.removeAttribute ("GROUP_ID");
        EXPECT_TRUE (ra.isEquivalentTo (&rb, true)) << ra.toString().toStdString() << "\n"
                                                    << rb.toString().toStdString();
    }
}

TEST_F (SfzImportTest, ImportIsOneUndoStepAndMarksTheDocumentChanged)
{
    TestInstrument inst;
    inst.addZone (temp.getFile ("samples/s0.wav"), 0, 2);
    inst.grid.getDocument().setChangedFlag (false);
    inst.grid.getUndoManager().clearUndoHistory();

    ASSERT_TRUE (SfzImport::importFile (inst.grid, writeTwoGroups()).wasOk());
    pumpMessages();
    EXPECT_EQ (inst.grid.getNumZones(), 201);
    EXPECT_TRUE (inst.grid.getDocument().hasChangedSinceSaved());
    EXPECT_EQ (inst.grid.getUndoManager().getUndoDescription(), SfzImport::undoDescription);

    ASSERT_TRUE (inst.grid.undo());
    EXPECT_EQ (inst.grid.getNumZones(), 1);
    EXPECT_FALSE (inst.grid.getUndoManager().canUndo());
    ASSERT_TRUE (inst.grid.redo());
    EXPECT_EQ (inst.grid.getNumZones(), 201);
    EXPECT_EQ (inst.synth.getNumSounds(), 201);
}

TEST_F (SfzImportTest, FailedImportTouchesNothingAndMissingSamplesGiveSilentZones)
{
    TestInstrument inst;
    inst.addZone (temp.getFile ("samples/s0.wav"), 0, 2);
    inst.grid.getUndoManager().clearUndoHistory();

    auto damaged = temp.getFile ("damaged.sfz");
    damaged.replaceWithText ("<group> group_label=G\n<region> sample=samples/s1.wav\n<region> sample=samples/s2.wav volume=x\n");
    auto result = SfzImport::importFile (inst.grid, damaged);
    ASSERT_TRUE (result.failed());
    EXPECT_TRUE (result.getErrorMessage().contains (damaged.getFullPathName() + ", line 3")) << result.getErrorMessage();
    EXPECT_EQ (inst.grid.getNumZones(), 1);
    EXPECT_EQ (inst.groups.getNumGroups(), 0);
    EXPECT_FALSE (inst.grid.getUndoManager().canUndo());

    auto missing = temp.getFile ("missing.sfz");
    missing.replaceWithText ("<region> sample=gone.wav key=40\n<region> sample=samples/s1.wav key=41");
    ASSERT_TRUE (SfzImport::importFile (inst.grid, missing).wasOk());
    ASSERT_EQ (inst.grid.getNumZones(), 3);
    auto* silent = inst.grid.getZones()[1];
    EXPECT_EQ (silent->getSound(), nullptr);
    EXPECT_EQ (silent->getLowKey(), 40);
    EXPECT_NE (inst.grid.getZones()[2]->getSound(), nullptr);

    // The silent zone keeps its region, so an export still names its sample.
    auto out = temp.getFile ("missing-out.sfz");
    ASSERT_TRUE (SfzImport::exportFile (inst.grid, out).wasOk());
    EXPECT_TRUE (out.loadFileAsString().contains ("sample=gone.wav lokey=40")) << out.loadFileAsString();
}

TEST (SfzWriter, SamplePathsAreRelativeWhereTheyShareAFolder)
{
    const std::tuple<const char*, const char*, const char*> paths[] = {
        { "/data/inst/a.wav", "/data/inst", "a.wav" },
        { "/data/inst/sub/a b.wav", "/data/inst", "sub/a b.wav" },
        { "/data/samples/a.wav", "/data/inst", "../samples/a.wav" },
        { "/media/disk/a.wav", "/data/inst", "/media/disk/a.wav" },
        { "/data/inst/*takes/*a.wav", "/data/inst", "*takes\\*a.wav" }, // "/*" would open a comment
        { "/*disk/a.wav", "/data/inst", "\\*disk/a.wav" },
    };
    for (auto& [sample, folder, expected] : paths)
        EXPECT_EQ (SfzWriter::samplePath (juce::File (sample), juce::File (folder)), expected) << sample;
}

TEST (SfzWriter, UngroupedRegionsComeFirstThenOneGroupEach)
{
    auto doc = juce::parseXML ("<Instrument><Group GROUP_NAME=\"A\" GROUP_ID=\"1\"/><Group GROUP_NAME=\"B\" GROUP_ID=\"2\"/>"
                               "<Region sample=\"/d/x.wav\" lokey=\"1\" GROUP_ID=\"2\"/><Region sample=\"/d/y.wav\" lokey=\"2\"/>"
                               "<Region sample=\"/d/z.wav\" lokey=\"3\" loop_start=\"0\" loop_end=\"9\" GROUP_ID=\"1\"/>"
                               "<Region sample=\"/d/w.wav\" lokey=\"4\" GROUP_ID=\"9\" odd=\"two&#10;lines\"/></Instrument>");
    const auto text = SfzWriter::createText (*doc, juce::File ("/d/i.sfz"));
    EXPECT_EQ (text.fromFirstOccurrenceOf ("\n\n", false, false),
               "<region> sample=y.wav lokey=2\n"
               "<region> sample=w.wav lokey=4 odd=two lines\n"
               "\n<group> group_label=A\n"
               "<region> sample=z.wav lokey=3 loop_start=0 loop_end=9 loop_mode=loop_continuous\n"
               "\n<group> group_label=B\n"
               "<region> sample=x.wav lokey=1\n");
}

TEST_F (SfzImportTest, ExportAndReimportKeepEveryOpcodeAndControlDefaults)
{
    // What libraries use: controller defaults, round robins, crossfades, release
    // triggers, choke groups, keyswitches, filters, a bend down, a region that
    // no key plays; the editor plays some, keeps the rest as the file wrote them.
    const juce::String library = "<control> default_path=samples/ set_cc7=100 set_cc10=64 label_cc7=Volume note_offset=12 octave_offset=-1\n"
                                 "<global> amplitude_oncc7=100 pan_oncc10=100 volume_oncc7=6 ampeg_release_oncc72=2 sw_lokey=24 sw_hikey=26 sw_default=24\n"
                                 "<group> group_label=Sustain seq_length=2 xf_velcurve=power group=1 off_by=2 polyphony=4 sw_last=24\n"
                                 "<region> sample=s0.wav lokey=40 hikey=45 pitch_keycenter=42 seq_position=1 lorand=0 hirand=0.5 xfin_lovel=1 xfin_hivel=64 "
                                 "amp_velcurve_100=0.9 transpose=12 cutoff=1000 resonance=3 fil_type=lpf_2p bend_down=-300 loop_mode=one_shot end=399\n"
                                 "<region> sample=s1.wav lokey=40 hikey=45 seq_position=2 xfout_lovel=64 xfout_hivel=127 xf_keycurve=gain "
                                 "loop_mode=loop_continuous loop_start=10 loop_end=300\n"
                                 "<group> group_label=Release trigger=release rt_decay=6\n"
                                 "<region> sample=s2.wav lokey=40 hikey=45\n"
                                 "<region> sample=s3.wav hikey=-1 on_locc64=64 on_hicc64=127\n";
    auto sfz = temp.getFile ("library.sfz");
    sfz.replaceWithText (library);

    TestInstrument first;
    SfzImportReport report;
    ASSERT_TRUE (SfzImport::importFile (first.grid, sfz, &report).wasOk());
    ASSERT_EQ (first.grid.getNumZones(), 4);
    for (auto* opcode : { "trigger", "amplitude_oncc7", "pan_oncc10", "on_locc64" })
        EXPECT_GT (report.countOf (opcode), 0) << opcode;
    for (auto* opcode : { "lokey", "bend_down", "loop_start", "group_label", "default_path", "set_cc7", "seq_position",
                          "xfin_lovel", "amp_velcurve_100", "transpose", "cutoff", "sw_last" })
        EXPECT_EQ (report.countOf (opcode), 0) << opcode;

    // Through the editor's own document, as a user saves and opens it again.
    auto sml = temp.getFile ("library.sml");
    ASSERT_EQ (first.saveAs (sml), juce::FileBasedDocument::savedOk);
    TestInstrument reopened;
    ASSERT_TRUE (reopened.load (sml).wasOk());
    pumpMessages();

    auto out = temp.getFile ("out/library.sfz");
    out.getParentDirectory().createDirectory();
    ASSERT_TRUE (SfzImport::exportFile (reopened.grid, out).wasOk());
    const auto text = out.loadFileAsString();
    // The note offsets are played by moving the regions' keys, so they are not written again.
    EXPECT_TRUE (text.contains ("\n<control> set_cc7=100 set_cc10=64 label_cc7=Volume\n")) << text;
    EXPECT_FALSE (text.contains ("default_path")) << "sample paths already hold it:\n"
                                                  << text;
    EXPECT_EQ (text.indexOf ("set_cc7"), text.lastIndexOf ("set_cc7")) << text;
    EXPECT_TRUE (text.contains (" bend_down=-300 ")) << text;
    EXPECT_TRUE (text.contains (" bend_down=-200 ")) << "the default bend, in the format's sign:\n"
                                                     << text;
    EXPECT_TRUE (text.contains ("sample=../samples/s3.wav lokey=0 hikey=-1 ")) << text;
    EXPECT_FALSE (text.contains ("keyless")) << text;
    EXPECT_TRUE (text.contains (" loop_start=10 loop_end=300 ")) << text;
    EXPECT_EQ (text.indexOf ("loop_start"), text.lastIndexOf ("loop_start")) << "no loop points where the zone has none:\n"
                                                                             << text;

    TestInstrument second;
    ASSERT_TRUE (SfzImport::importFile (second.grid, out).wasOk());
    auto a = reopened.grid.getDocument().createInstrumentXml();
    auto b = second.grid.getDocument().createInstrumentXml();
    ASSERT_EQ (a->getNumChildElements(), b->getNumChildElements());
    auto regionsB = b->getChildWithTagNameIterator ("Region");
    auto ib = regionsB.begin();
    for (auto* ra : a->getChildWithTagNameIterator ("Region"))
    {
        auto& rb = **ib;
        ++ib;
        SCOPED_TRACE (ra->getStringAttribute ("sample").toStdString());
        EXPECT_EQ (ra->getNumAttributes(), rb.getNumAttributes()) << ra->toString() << "\n"
                                                                  << rb.toString();
        for (int i = 0; i < ra->getNumAttributes(); ++i)
        {
            const auto name = ra->getAttributeName (i);
            if (name != "GROUP_ID")
            {
                EXPECT_EQ (ra->getAttributeValue (i), rb.getStringAttribute (name, "(absent)")) << name;
            }
        }
    }
}

TEST_F (SfzImportTest, ARegionThatNoKeyPlaysStaysSilentOnEveryKey)
{
    auto sfz = temp.getFile ("pedal.sfz");
    sfz.replaceWithText ("<region> sample=samples/s0.wav hikey=-1 on_locc64=64\n<region> sample=samples/s1.wav lokey=40 hikey=41\n");
    TestInstrument inst;
    ASSERT_TRUE (SfzImport::importFile (inst.grid, sfz).wasOk());
    pumpMessages();
    ASSERT_EQ (inst.grid.getNumZones(), 2);
    auto* keyless = inst.grid.getZones()[0]->getSound();
    auto* keyed = inst.grid.getZones()[1]->getSound();
    ASSERT_NE (keyless, nullptr);
    ASSERT_NE (keyed, nullptr);

    // The sounds a note-on looks at, key by key, as the engine finds them.
    int keyedNotes = 0;
    for (int key = 0; key < 128; ++key)
        inst.synth.getSoundSet().forEachSoundOnKey (key, [&] (StreamingSamplerSound& sound, int) {
            EXPECT_NE (&sound, keyless) << "key " << key;
            keyedNotes += &sound == keyed ? 1 : 0;
        });
    EXPECT_EQ (keyedNotes, 2);

    // Saved and opened again, it still plays on no key.
    auto sml = temp.getFile ("pedal.sml");
    ASSERT_EQ (inst.saveAs (sml), juce::FileBasedDocument::savedOk);
    TestInstrument reopened;
    ASSERT_TRUE (reopened.load (sml).wasOk());
    ASSERT_NE (reopened.grid.getZones()[0]->getSound(), nullptr);
    EXPECT_TRUE (reopened.grid.getZones()[0]->getSound()->isKeyless());
    for (int key = 0; key < 128; ++key)
        EXPECT_FALSE (reopened.grid.getZones()[0]->getSound()->appliesToNote (key));
}

TEST_F (SfzImportTest, ValuesBroughtIntoRangeAreReportedByOpcode)
{
    auto sfz = temp.getFile ("loud.sfz");
    sfz.replaceWithText ("<region> sample=samples/s0.wav volume=20 pan=-300\n<region> sample=samples/s1.wav volume=12\n");
    TestInstrument inst;
    SfzImportReport report;
    ASSERT_TRUE (SfzImport::importFile (inst.grid, sfz, &report).wasOk());
    EXPECT_EQ (report.countOf ("volume"), 2);
    EXPECT_EQ (report.countOf ("pan"), 1);
    // Not lovel: its default, 0, plays as 1 without a difference anyone hears.
    EXPECT_EQ (report.getOpcodes(), juce::StringArray ({ "volume", "pan" })) << report.createText();
    EXPECT_TRUE (report.createText().contains ("volume (2): out of range")) << report.createText();
}

TEST_F (SfzImportTest, TheReportIsOneDialogAfterTheImportAndNoneWhenAllPlays)
{
    const auto reportWindows = [] {
        juce::Array<juce::TopLevelWindow*> found;
        for (int i = 0; i < juce::TopLevelWindow::getNumTopLevelWindows(); ++i)
            if (auto* w = juce::TopLevelWindow::getTopLevelWindow (i); w->getName() == SfzImportReport::title)
                found.add (w);
        return found;
    };

    const std::pair<const char*, int> cases[] = {
        { "<region> sample=samples/s0.wav key=60 volume=-3\n", 0 },
        { "Title line\n<region> sample=samples/s0.wav seq_position=1 xfin_lovel=3\n<region> sample=samples/s1.wav seq_position=2\n", 1 },
    };
    for (auto& [text, dialogs] : cases)
    {
        SCOPED_TRACE (text);
        auto sfz = temp.getFile ("dialog.sfz");
        sfz.replaceWithText (text);
        TestInstrument inst;
        SfzImportReport report;
        ASSERT_TRUE (SfzImport::importFile (inst.grid, sfz, &report).wasOk());
        SfzImport::showReport (report);
        pumpMessages();
        auto shown = reportWindows();
        EXPECT_EQ (shown.size(), dialogs);
        for (auto* w : shown)
            w->exitModalState (0);
        pumpMessages();
        EXPECT_TRUE (reportWindows().isEmpty());
    }
}
