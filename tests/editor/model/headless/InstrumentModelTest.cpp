#include <gtest/gtest.h>
#include "ModelFixtures.h"
#include "model/SfzReader.h"
#include "model/SfzWriter.h"
#include "model/ZoneParameters.h"

using namespace modeltest;
using Ranges = InstrumentModel::Ranges;

void PrintTo (const Ranges& r, std::ostream* os)
{
    *os << "root " << r.rootKey << " keys " << r.lowKey << "-" << r.highKey << " vel " << r.lowVelocity << "-" << r.highVelocity;
}

namespace
{
    juce::File writeDocument (const zelvotest::TempFolder& temp, const juce::String& body)
    {
        auto f = temp.getFile ("inst.sml");
        f.replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Instrument>" + body + "</Instrument>\n");
        return f;
    }

    const juce::String layered = "<Group GROUP_NAME=\"Soft\" GROUP_ID=\"g1\"/><Group GROUP_NAME=\"Loud\" GROUP_ID=\"g2\"/>"
                                 "<Region sample=\"/s/a.wav\" lokey=\"36\" hikey=\"47\" lovel=\"1\" hivel=\"64\" GROUP_ID=\"g1\" mine=\"x&amp;y\">"
                                 "<filter type=\"lpf\"/></Region>"
                                 "<Region sample=\"/s/b.wav\" lokey=\"36\" hikey=\"47\" lovel=\"65\" hivel=\"127\" pitch_keycenter=\"40\" GROUP_ID=\"g2\"/>"
                                 "<Region sample=\"/s/c.wav\" lokey=\"200\" hikey=\"50\" lovel=\"1\" hivel=\"127\" volume=\"loud\"/>";
}

// What the model saves is what the document reader's own save gives for the
// same file, attribute order, children and normalised values included.
TEST (InstrumentModel, SavesTheDocumentAsReadByteForByte)
{
    zelvotest::TempFolder temp;
    const auto file = writeDocument (temp, layered);
    InstrumentModel model;
    ASSERT_TRUE (model.load (file).wasOk());
    EXPECT_EQ (model.getNumZones(), 3);
    EXPECT_FALSE (model.getLoadNotes().isEmpty()) << "the out-of-range key and the text volume are noted";

    InstrumentFile direct;
    ASSERT_TRUE (direct.read (file).wasOk());
    std::vector<InstrumentFile::SavedRegion> regions;
    for (auto* r : direct.getRegions())
        regions.push_back ({ r, r->getStringAttribute ("GROUP_ID") });
    const auto expected = InstrumentXml::toText (*InstrumentFile::createDocument (direct.getGroups(), regions));

    EXPECT_EQ (InstrumentXml::toText (*model.createDocument ([] (juce::XmlElement&) { return true; })), expected);
    // Without a sound to ask, the ranges come from the record; loaded ones are unchanged.
    EXPECT_EQ (InstrumentXml::toText (*model.createDocument()), expected);

    // A zone without a sound is saved with all its ranges, as the map saves one.
    InstrumentModel bare;
    ASSERT_TRUE (bare.load (writeDocument (temp, "<Region sample=\"/s/d.wav\" lokey=\"10\" hikey=\"20\"/>")).wasOk());
    const auto bareDocument = bare.createDocument();
    const auto* bareRegion = bareDocument->getChildElement (0);
    ASSERT_NE (bareRegion, nullptr);
    EXPECT_EQ (bareRegion->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader()),
               "<Region sample=\"/s/d.wav\" lokey=\"10\" hikey=\"20\" pitch_keycenter=\"15\" lovel=\"1\" hivel=\"127\"/>");

    auto saved = temp.getFile ("saved.sml");
    ASSERT_TRUE (model.save (saved).wasOk());
    EXPECT_EQ (saved.loadFileAsString(), expected);
}

TEST (InstrumentModel, AFailedLoadLeavesTheInstrumentAsItWas)
{
    zelvotest::TempFolder temp;
    InstrumentModel model;
    ASSERT_TRUE (model.load (writeDocument (temp, layered)).wasOk());
    const auto before = snapshotOf (model);

    auto other = temp.getFile ("other.sml");
    other.replaceWithText ("<Orchestra/>");
    auto broken = temp.getFile ("broken.sml");
    broken.replaceWithText ("<Instrument><Region");
    for (auto& f : { other, broken, temp.getFile ("missing.sml"), temp.get() })
    {
        EXPECT_TRUE (model.load (f).failed()) << f.getFullPathName();
        EXPECT_EQ (snapshotOf (model), before);
    }
}

// Dropped files become the editor's new zones side by side, with the loop the
// sample file carries; one undo step takes them all away.
TEST (InstrumentModel, DroppedFilesBecomeNewZonesWithTheirOwnLoops)
{
    zelvotest::TempFolder temp;
    auto looped = temp.getFile ("looped.wav");
    ASSERT_TRUE (zelvotest::writeLoopedWav (looped, 100, 10, 50));
    auto plain = temp.getFile ("plain.wav");
    ASSERT_TRUE (zelvotest::writeRampWav (plain, 100));
    auto forty = temp.getFile ("forty.wav");
    ASSERT_TRUE (zelvotest::writeLoopedWav (forty, 100, 10, 49));

    InstrumentModel model;
    auto zones = model.dropFiles ({ looped.getFullPathName(), plain.getFullPathName(), "/nowhere.wav" }, 125);
    ASSERT_EQ (zones.size(), 3);
    EXPECT_EQ (InstrumentModel::getRanges (zones[0]), (Ranges { 126, 125, 127, 1, 127 }));
    EXPECT_EQ (InstrumentModel::getRanges (zones[1]), (Ranges { 127, 127, 127, 1, 127 })) << "kept on the keyboard";
    EXPECT_EQ (zones[0]["loop_start"].toString() + "-" + zones[0]["loop_end"].toString(), "10-51") << "the chunk's last frame is 50";
    EXPECT_EQ (zones[1]["loop_start"].toString() + "-" + zones[1]["loop_end"].toString(), "0-0");
    EXPECT_EQ (zones[2]["ampeg_release"].toString(), "0.3") << "every other value a new zone's";
    ASSERT_TRUE (model.undo());
    EXPECT_EQ (model.getNumZones(), 0);

    // A loop of 40 frames, as the chunk says, in what a save writes.
    model.dropFiles ({ forty.getFullPathName() }, 60);
    const auto document = model.createDocument();
    const auto* region = document->getChildByName ("Region");
    ASSERT_NE (region, nullptr);
    EXPECT_EQ (region->getIntAttribute ("loop_start"), 10);
    EXPECT_EQ (region->getIntAttribute ("loop_end"), 50);
}

// A set of zones moves by one step, shrunk so that none leaves the map.
TEST (InstrumentModel, MoveKeepsTheWholeSetOnTheMap)
{
    struct Case
    {
        int keys, velocities;
        std::pair<int, int> taken;
        Ranges first, second;
    } cases[] = {
        { 5, 0, { 5, 0 }, { 16, 15, 17, 1, 127 }, { 106, 105, 107, 20, 60 } },
        { 100, 0, { 25, 0 }, { 36, 35, 37, 1, 127 }, { 126, 125, 127, 20, 60 } }, // the higher zone stops at 127
        { -50, 0, { -10, 0 }, { 1, 0, 2, 1, 127 }, { 91, 90, 92, 20, 60 } }, // the lower one stops at 0
        { 0, 10, { 0, 0 }, { 11, 10, 12, 1, 127 }, { 101, 100, 102, 20, 60 } }, // full velocity cannot move
    };
    for (auto& c : cases)
    {
        InstrumentModel model;
        auto zones = model.dropFiles ({ "/s/a.wav" }, 10);
        zones.addArray (model.dropFiles ({ "/s/b.wav" }, 100));
        model.resizeZone (zones[1], { 101, 100, 102, 20, 60 });
        EXPECT_EQ (model.moveZones (zones, c.keys, c.velocities), c.taken);
        EXPECT_EQ (InstrumentModel::getRanges (zones[0]), c.first) << c.keys;
        EXPECT_EQ (InstrumentModel::getRanges (zones[1]), c.second) << c.keys;
    }
}

TEST (InstrumentModel, ResizeClampsAndOrdersEveryRange)
{
    struct Case
    {
        Ranges asked, kept;
    } cases[] = {
        { { 60, 50, 70, 10, 100 }, { 60, 50, 70, 10, 100 } },
        { { 60, 70, 50, 100, 10 }, { 60, 50, 70, 10, 100 } },
        { { 200, -5, 300, 0, 500 }, { 127, 0, 127, 1, 127 } },
    };
    for (auto& c : cases)
    {
        InstrumentModel model;
        auto zone = model.dropFiles ({ "/s/a.wav" }, 10)[0];
        model.resizeZone (zone, c.asked);
        EXPECT_EQ (InstrumentModel::getRanges (zone), c.kept);
        ASSERT_TRUE (model.undo());
        EXPECT_EQ (InstrumentModel::getRanges (zone), (Ranges { 11, 10, 12, 1, 127 })) << "one undo step";
    }
}

// An undone delete brings back the same zones at their places, so references
// kept elsewhere (a selection, a view) still name them.
TEST (InstrumentModel, UndoneDeleteBringsBackTheSameZonesInPlace)
{
    InstrumentModel model;
    auto zones = model.dropFiles ({ "/s/a.wav", "/s/b.wav", "/s/c.wav", "/s/d.wav" }, 0);
    model.select (zones[1]);
    model.select (zones[3]);
    model.deleteSelection();
    EXPECT_EQ (model.getNumZones(), 2);
    EXPECT_TRUE (model.getSelection().isEmpty());
    EXPECT_EQ (model.getHistory().getUndoDescription(), "delete zone(s).");
    // Undone, redone and undone again: each zone comes back once.
    ASSERT_TRUE (model.undo());
    ASSERT_TRUE (model.redo());
    EXPECT_EQ (model.getNumZones(), 2);
    EXPECT_TRUE (model.getSelection().isEmpty());
    ASSERT_TRUE (model.undo());
    ASSERT_EQ (model.getNumZones(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (model.getZone (i), zones[i]);
    EXPECT_EQ (model.getSelection(), juce::Array<juce::ValueTree> (zones[1], zones[3])) << "back, selected";
    ASSERT_TRUE (model.undo());
    EXPECT_EQ (model.getNumZones(), 0) << "the drop was one step";
}

// A paste puts a new zone on each copied zone as that zone is at the paste:
// its sample and place; its sound and group are a new zone's.
TEST (InstrumentModel, PasteMakesNewZonesOnTheCopiedOnes)
{
    InstrumentModel model;
    model.addGroup ("g1", "Strings");
    auto original = model.dropFiles ({ "/s/a.wav" }, 40)[0];
    model.setParameter ({ original }, "volume", "-6");
    model.setGroup ({ original }, "g1");
    model.select (original);
    model.copySelection();
    model.moveZones ({ original }, 12, 0);

    auto pasted = model.paste();
    ASSERT_EQ (pasted.size(), 1);
    EXPECT_NE (pasted[0], original);
    EXPECT_EQ (InstrumentModel::getRanges (pasted[0]), (Ranges { 53, 52, 54, 1, 127 }));
    EXPECT_EQ (pasted[0]["sample"].toString(), "/s/a.wav");
    EXPECT_EQ (pasted[0]["volume"].toString(), "0");
    EXPECT_FALSE (pasted[0].hasProperty ("GROUP_ID"));
    EXPECT_EQ (model.getSelection(), pasted) << "only the new zones are selected";

    ASSERT_TRUE (model.undo());
    EXPECT_EQ (model.getNumZones(), 1);
    EXPECT_TRUE (model.getSelection().isEmpty()) << "the undone paste's zones are no longer selected";
    ASSERT_TRUE (model.redo());
    EXPECT_EQ (model.getNumZones(), 2);

    zelvotest::TempFolder temp;
    ASSERT_TRUE (model.load (writeDocument (temp, layered)).wasOk());
    EXPECT_EQ (model.getClipboardSize(), 0) << "zones of the instrument before are not pasted into the next";
}

// Copying is no step; the paste of several zones is one, each new zone on its
// source with the source's velocities, and undo and redo take away and bring
// back the very same new zones.
TEST (InstrumentModel, APasteOfSeveralZonesIsOneStep)
{
    InstrumentModel model;
    auto a = model.dropFiles ({ "/s/a.wav" }, 60)[0];
    auto b = model.dropFiles ({ "/s/b.wav" }, 70)[0];
    model.resizeZone (a, { 61, 60, 62, 10, 90 });
    model.editParameters ({ a }, [] (ZoneParameters& p) { p.volume = -20.0; });
    model.select (a);
    model.select (b);

    auto& history = model.getHistory();
    const auto steps = history.getUndoDescriptions();
    model.copySelection();
    EXPECT_EQ (history.getUndoDescriptions(), steps) << "copying is no step";

    const auto pasted = model.paste();
    ASSERT_EQ (pasted.size(), 2);
    EXPECT_EQ (history.getUndoDescriptions().size(), steps.size() + 1);
    EXPECT_EQ (history.getUndoDescription(), "paste zone(s).");
    EXPECT_EQ (model.getSelection(), pasted);
    const juce::ValueTree sources[] = { a, b };
    for (int i = 0; i < 2; ++i)
    {
        EXPECT_EQ (model.getZone (2 + i), pasted[i]);
        EXPECT_EQ (InstrumentModel::getRanges (pasted[i]), InstrumentModel::getRanges (sources[i]));
        EXPECT_EQ (pasted[i]["sample"].toString(), sources[i]["sample"].toString());
    }
    EXPECT_EQ (a["volume"].toString(), "-20");
    EXPECT_EQ (pasted[0]["volume"].toString(), "0") << "the sound is a new zone's";

    ASSERT_TRUE (model.undo());
    EXPECT_EQ (model.getNumZones(), 2);
    ASSERT_TRUE (model.redo());
    ASSERT_EQ (model.getNumZones(), 4);
    EXPECT_EQ (model.getZone (2), pasted[0]);
    EXPECT_EQ (model.getZone (3), pasted[1]);
    ASSERT_TRUE (model.undo());
    EXPECT_EQ (model.getNumZones(), 2);
}

// A redone step finds the zone it edited even where the step that made the
// zone was undone and redone in between: a paste brings back the same record.
TEST (InstrumentModel, RedoneStepsFindTheZonesTheyEdited)
{
    InstrumentModel model;
    auto original = model.dropFiles ({ "/s/a.wav" }, 60)[0];
    model.select (original);
    model.copySelection();
    const auto copy = model.paste()[0];
    model.moveZones ({ copy }, 10, 0);
    const auto moved = InstrumentModel::getRanges (copy);

    ASSERT_TRUE (model.undo()); // the move
    ASSERT_TRUE (model.undo()); // the paste
    EXPECT_EQ (model.getNumZones(), 1);
    ASSERT_TRUE (model.redo());
    ASSERT_TRUE (model.redo());
    ASSERT_EQ (model.getNumZones(), 2);
    EXPECT_EQ (model.getZone (1), copy);
    EXPECT_EQ (InstrumentModel::getRanges (copy), moved);
    EXPECT_FALSE (model.getHistory().canRedo());
    EXPECT_TRUE (model.getHistory().canUndo());

    // A new, empty instrument starts a new history: no undo reaches into the old one.
    model.beginLoad ({}, {});
    model.finishLoad();
    EXPECT_FALSE (model.getHistory().canUndo());
    EXPECT_FALSE (model.undo());
    EXPECT_EQ (model.getNumZones(), 0);
}

// By default the history keeps three hundred one-zone steps; older ones are let
// go and what they did stays.
TEST (InstrumentModel, TheHistoryKeepsThreeHundredSteps)
{
    InstrumentModel model;
    juce::ValueTree zone;
    {
        InstrumentModel::Unrecorded setUp (model);
        zone = model.dropFiles ({ "/s/a.wav" }, 0)[0];
        model.resizeZone (zone, { 0, 0, 0, 1, 2 });
    }
    ASSERT_FALSE (model.getHistory().canUndo());
    model.select (zone);
    for (int i = 0; i < 320; ++i)
    {
        model.copySelection();
        model.paste();
    }
    int steps = 0;
    while (model.undo())
        ++steps;
    EXPECT_EQ (steps, 300);
    EXPECT_EQ (model.getNumZones(), 21) << "the first 20 pastes are beyond the history";
}

TEST (InstrumentModel, ZonesGoOnlyToGroupsThatExist)
{
    InstrumentModel model;
    auto zones = model.dropFiles ({ "/s/a.wav", "/s/b.wav" }, 0);
    EXPECT_FALSE (model.setGroup (zones, "nowhere"));
    EXPECT_FALSE (zones[0].hasProperty ("GROUP_ID"));

    model.addGroup ("g1", "Strings");
    model.addGroup ("g1", "Again");
    ASSERT_EQ (model.getGroups().size(), 1);
    EXPECT_TRUE (model.setGroup (zones, "g1"));
    EXPECT_EQ (model.createDocument()->getChildElement (1)->getStringAttribute ("GROUP_ID"), "g1");
    EXPECT_TRUE (model.setGroup ({ zones[1] }, {}));
    EXPECT_FALSE (model.createDocument()->getChildElement (2)->hasAttribute ("GROUP_ID"));

    ASSERT_TRUE (model.undo() && model.undo() && model.undo());
    EXPECT_TRUE (model.getGroups().isEmpty());
}

// The placement of the editor's Auto-map, as one undo step; a zone whose name
// tells nothing stays where it was.
TEST (InstrumentModel, AutoMapPlacesByNamesAsOneStep)
{
    SampleFolder samples;
    InstrumentModel model;
    auto zones = model.dropFiles ({ samples.paths[0], samples.paths[1], samples.paths[2], samples.paths[6] }, 100);
    const auto noName = InstrumentModel::getRanges (zones[3]);
    const auto summary = model.autoMap (zones, 3);
    EXPECT_EQ (summary.describe().upToFirstOccurrenceOf ("\n", false, false), "placed 3 of 4 zones (0 overlapping, 1 unplaced)");

    // Middle C is C3: Pad_C3 is key 60, Pad_G3 key 67; p below f on one key.
    EXPECT_EQ (InstrumentModel::getRanges (zones[0]), (Ranges { 60, 0, 66, 1, 63 }));
    EXPECT_EQ (InstrumentModel::getRanges (zones[1]), (Ranges { 60, 0, 66, 64, 127 }));
    EXPECT_EQ (InstrumentModel::getRanges (zones[2]), (Ranges { 67, 67, 127, 1, 127 }));
    EXPECT_EQ (InstrumentModel::getRanges (zones[3]), noName);

    ASSERT_TRUE (model.undo());
    EXPECT_EQ (InstrumentModel::getRanges (zones[0]).lowKey, 100);
    EXPECT_EQ (InstrumentModel::getRanges (zones[2]).lowKey, 106);
}

// An SFZ import brings groups and zones as one step; values brought into range
// are reported (the format's velocity 0 is not: it plays as 1 everywhere).
TEST (InstrumentModel, SfzImportIsOneStepAndReportsWhatItChanged)
{
    SampleFolder samples;
    InstrumentModel model;
    model.dropFiles ({ "/s/before.wav" }, 0);

    auto sfz = samples.temp.getFile ("lib.sfz");
    sfz.replaceWithText ("<group> group_label=Soft lovel=0 hivel=63\n<region> sample=Pad_C3_p.wav key=c4\n"
                         "<group> group_label=Loud lovel=64\n<region> sample=Pad_C3_f.wav lokey=40 hikey=200\n");
    SfzImportReport report;
    ASSERT_TRUE (model.importSfzFile (sfz, &report).wasOk());
    ASSERT_EQ (model.getNumZones(), 3);
    ASSERT_EQ (model.getGroups().size(), 2);
    EXPECT_EQ (model.getZone (1)["GROUP_ID"].toString(), model.getGroups()[0].id);
    EXPECT_EQ (InstrumentModel::getRanges (model.getZone (1)), (Ranges { 60, 60, 60, 1, 63 }));
    EXPECT_EQ (InstrumentModel::getRanges (model.getZone (2)).highKey, 127);
    EXPECT_TRUE (report.createText().contains ("hikey")) << report.createText();
    EXPECT_FALSE (report.createText().contains ("lovel")) << report.createText();

    ASSERT_TRUE (model.undo());
    EXPECT_EQ (model.getNumZones(), 1);
    EXPECT_TRUE (model.getGroups().isEmpty());

    const auto before = snapshotOf (model);
    auto bad = samples.temp.getFile ("bad.sfz");
    bad.replaceWithText ("<region> sample=Pad_C3_p.wav lokey=70 hikey=60\n");
    EXPECT_TRUE (model.importSfzFile (bad).failed());
    EXPECT_EQ (snapshotOf (model), before);
}

// Export writes what SfzWriter writes for the document a save would write.
TEST (InstrumentModel, SfzExportWritesTheSavedDocument)
{
    zelvotest::TempFolder temp;
    InstrumentModel model;
    ASSERT_TRUE (model.load (writeDocument (temp, layered)).wasOk());
    auto out = temp.getFile ("out.sfz");
    ASSERT_TRUE (model.exportSfz (out).wasOk());
    EXPECT_EQ (out.loadFileAsString(), SfzWriter::createText (*model.createDocument(), out));
    EXPECT_TRUE (out.loadFileAsString().contains ("group_label=Soft")) << out.loadFileAsString();
}

namespace
{
    /** Counts what a view of the model is told. */
    struct CountingView : InstrumentModel::Listener
    {
        explicit CountingView (InstrumentModel& m) : model (m) { model.addListener (this); }
        ~CountingView() override { model.removeListener (this); }
        void instrumentEdited() override { ++edits; }
        void selectionChanged() override { ++selections; }
        std::pair<int, int> take() { return { std::exchange (edits, 0), std::exchange (selections, 0) }; }

        InstrumentModel& model;
        int edits = 0, selections = 0;
    };
}

// A view redraws and the engine takes new sounds once per operation, however
// many records the operation touches; a no-op tells nobody.
TEST (InstrumentModel, ViewsAreToldOncePerOperation)
{
    zelvotest::TempFolder temp;
    InstrumentModel model;
    CountingView view (model);
    using Told = std::pair<int, int>;

    ASSERT_TRUE (model.load (writeDocument (temp, layered)).wasOk());
    EXPECT_EQ (view.take(), Told (1, 1)) << "load";
    const juce::Array<juce::ValueTree> all { model.getZone (0), model.getZone (1), model.getZone (2) };

    struct Case
    {
        const char* what;
        std::function<void()> operation;
        Told told;
    };
    const Case cases[] = {
        { "move of three zones", [&] { model.moveZones (all, 2, 0); }, { 1, 0 } },
        { "move off the map", [&] { model.moveZones (all, -127, 0); }, { 1, 0 } },
        { "move by nothing", [&] { model.moveZones (all, 0, 0); }, { 0, 0 } },
        { "parameter of three zones", [&] { model.setParameter (all, "volume", "-3"); }, { 1, 0 } },
        { "the same parameter again", [&] { model.setParameter (all, "volume", "-3"); }, { 0, 0 } },
        { "a knob's drag", [&] {
              model.beginGesture ("'change parameter.'");
              for (double a : { 0.1, 0.2, 0.3 })
                  model.editParameters (all, [a] (ZoneParameters& p) { p.ampAttack = a; });
              model.endGesture(); }, { 3, 0 } },
        { "select one", [&] { model.select (all[0]); }, { 0, 1 } },
        { "select it again", [&] { model.select (all[0]); }, { 0, 0 } },
        { "delete the selection", [&] { model.deleteSelection(); }, { 1, 1 } },
        { "undo of the delete", [&] { model.undo(); }, { 1, 1 } },
        { "redo of the delete", [&] { model.redo(); }, { 1, 1 } },
        { "undo with the selection unchanged", [&] { model.undo(); model.deselectAll(); view.take(); model.undo(); }, { 1, 0 } },
        { "deselect nothing", [&] { model.deselectAll(); }, { 0, 0 } },
        { "paste", [&] { model.select (all[1]); model.copySelection(); view.take(); model.paste(); }, { 1, 1 } },
    };
    for (auto& c : cases)
    {
        c.operation();
        EXPECT_EQ (view.take(), c.told) << c.what;
    }
}

// A parameter edit goes through the zone's parameter record: the value lands in
// the opcode the record is saved with, ranges stay in order, and a drag of many
// steps is one undo step back to the value before it.
TEST (InstrumentModel, ParameterEditsWriteTheSavedOpcodesAndADragIsOneStep)
{
    InstrumentModel model;
    auto zone = model.dropFiles ({ "/s/a.wav" }, 40)[0];
    const auto before = snapshotOf (model);

    model.beginGesture ("'change parameter.'");
    for (double attack : { 0.05, 0.5, 1.25 })
        model.editParameters ({ zone }, [attack] (ZoneParameters& p) { p.ampAttack = attack; });
    model.endGesture();
    EXPECT_EQ (zone["ampeg_attack"].toString(), "1.25");

    model.editParameters ({ zone }, [] (ZoneParameters& p) { p.lowKey = 100; });
    EXPECT_EQ (InstrumentModel::getRanges (zone), (Ranges { 41, 42, 100, 1, 127 })) << "low and high put in order";

    model.setSample ({ zone }, "/s/b.wav");
    EXPECT_EQ (zone["sample"].toString(), "/s/b.wav");

    ASSERT_TRUE (model.undo());
    ASSERT_TRUE (model.undo());
    EXPECT_EQ (zone["ampeg_attack"].toString(), "1.25");
    ASSERT_TRUE (model.undo());
    EXPECT_EQ (snapshotOf (model), before) << "the whole drag in one step";

    // Where sounds are made, the edit starts from what the sound plays.
    model.setParameterSource ([] (const juce::ValueTree&) {
        ZoneParameters played;
        played.rootKey = 72;
        played.lowKey = 60;
        played.highKey = 80;
        return played;
    });
    model.editParameters ({ zone }, [] (ZoneParameters& p) { p.pan = 25.0; });
    EXPECT_EQ (InstrumentModel::getRanges (zone).rootKey, 72);
    EXPECT_EQ (zone["pan"].toString(), "25");
}

// A load in slices makes the same records as a load in one piece, starts a new
// history, and tells views of each slice.
TEST (InstrumentModel, ALoadInSlicesEqualsALoadInOnePiece)
{
    zelvotest::TempFolder temp;
    const auto file = writeDocument (temp, layered);
    InstrumentModel whole, sliced;
    ASSERT_TRUE (whole.load (file).wasOk());

    sliced.dropFiles ({ "/s/old.wav" }, 10);
    sliced.select (sliced.getZone (0));
    CountingView view (sliced);
    InstrumentFile document;
    ASSERT_TRUE (document.readInstrument (file).wasOk());
    sliced.beginLoad (document.getGroups(), document.getNotes());
    EXPECT_TRUE (sliced.isLoading());
    const auto& regions = document.getRegions();
    sliced.addLoadedRegions (regions.getRawDataPointer(), 2);
    sliced.addLoadedRegions (regions.getRawDataPointer() + 2, regions.size() - 2);
    sliced.finishLoad();

    EXPECT_FALSE (sliced.isLoading());
    EXPECT_EQ (snapshotOf (sliced), snapshotOf (whole));
    EXPECT_EQ (sliced.getLoadNotes(), whole.getLoadNotes());
    EXPECT_EQ (view.take(), (std::pair<int, int> (4, 1))) << "the start, two slices and the end; the old selection went";
    EXPECT_FALSE (sliced.undo()) << "a load is not undoable";
}

// After a load in slices, a delete of grouped zones is undone back to the
// document as it was loaded, byte for byte: each zone in its place and group.
TEST (InstrumentModel, ADeleteAfterALoadInSlicesUndoesToTheLoadedDocument)
{
    // Zones over the map in two groups and none, some with edited parameters.
    const int count = 1500;
    juce::XmlElement root ("Instrument");
    const juce::String ids[] = { "0000000000000000000000000000000a", "0000000000000000000000000000000b" };
    for (int g = 0; g < 2; ++g)
    {
        auto* e = root.createNewChildElement ("Group");
        e->setAttribute ("GROUP_NAME", g == 0 ? "Soft" : "Loud");
        e->setAttribute ("GROUP_ID", ids[g]);
    }
    for (int i = 0; i < count; ++i)
    {
        const int key = i % 128, layer = (i / 128) % 127;
        auto r = createDefaultRegion ("/s/s.wav", key, key, layer + 1, layer + 1, key);
        if (i % 3 != 2)
            r->setAttribute ("GROUP_ID", ids[i % 3]);
        if (i % 7 == 0)
            r->setAttribute ("ampeg_release", 1.25);
        root.addChildElement (r.release());
    }
    zelvotest::TempFolder temp;
    const auto file = temp.getFile ("grouped.sml");
    ASSERT_TRUE (root.writeTo (file));

    InstrumentFile document;
    ASSERT_TRUE (document.readInstrument (file).wasOk());
    InstrumentModel model;
    model.beginLoad (document.getGroups(), document.getNotes());
    const auto& regions = document.getRegions();
    for (int i = 0; i < regions.size(); i += 100)
        model.addLoadedRegions (regions.getRawDataPointer() + i, juce::jmin (100, regions.size() - i));
    model.finishLoad();
    ASSERT_EQ (model.getNumZones(), count);
    const auto loaded = InstrumentXml::toText (*model.createDocument());

    for (int i = 0; i < 256; ++i)
        model.select (model.getZone (i));
    model.deleteSelection();
    EXPECT_EQ (model.getNumZones(), count - 256);
    ASSERT_TRUE (model.undo());
    EXPECT_EQ (InstrumentXml::toText (*model.createDocument()), loaded);
}

// A region naming no root key plays from the middle of its keys: the model's
// ranges must name the same root the sound plays, or a move of such a zone
// shifts its pitch by a key.
TEST (InstrumentModel, ARegionWithoutARootKeyHasTheRootItsSoundPlays)
{
    for (auto [low, high] : { std::pair (55, 62), std::pair (36, 47), std::pair (60, 60), std::pair (0, 127) })
    {
        juce::XmlElement region ("Region");
        region.setAttribute ("sample", "/s/a.wav");
        region.setAttribute ("lokey", low);
        region.setAttribute ("hikey", high);
        InstrumentModel model;
        auto zone = model.addRegions ({ &region }, "add")[0];
        ZoneParameters played;
        played.readFrom (region);
        EXPECT_EQ (InstrumentModel::getRanges (zone).rootKey, played.rootKey.get()) << low << ".." << high;

        model.moveZones ({ zone }, low < 60 ? 5 : -5, 0);
        EXPECT_EQ (InstrumentModel::getRanges (zone).rootKey - InstrumentModel::getRanges (zone).lowKey,
                   played.rootKey.get() - low) << "a move keeps the root's place in the zone";
    }
}

// A value the player would not play as written is brought into range and counted
// by opcode, in the order the opcodes first came.
TEST (InstrumentModel, SfzValuesBroughtIntoRangeAreReportedByOpcode)
{
    zelvotest::TempFolder temp;
    auto sfz = temp.getFile ("loud.sfz");
    sfz.replaceWithText ("<region> sample=samples/s0.wav volume=20 pan=-300\n<region> sample=samples/s1.wav volume=12\n");
    InstrumentModel model;
    SfzImportReport report;
    ASSERT_TRUE (model.importSfzFile (sfz, &report).wasOk());
    EXPECT_EQ (report.countOf ("volume"), 2);
    EXPECT_EQ (report.countOf ("pan"), 1);
    // Not lovel: its default, 0, plays as 1 without a difference anyone hears.
    EXPECT_EQ (report.getOpcodes(), juce::StringArray ({ "volume", "pan" })) << report.createText();
    EXPECT_TRUE (report.createText().contains ("volume (2): out of range")) << report.createText();
}

// A file that cannot be read is named by file and line and changes nothing; a
// region whose sample is missing is kept, so that an export still names it.
TEST (InstrumentModel, AFailedSfzImportNamesTheLineAndAMissingSampleKeepsItsRegion)
{
    zelvotest::TempFolder temp;
    InstrumentModel model;
    model.dropFiles ({ temp.getFile ("samples/s0.wav").getFullPathName() }, 0);
    model.getHistory().clearUndoHistory();
    const auto before = snapshotOf (model);

    auto damaged = temp.getFile ("damaged.sfz");
    damaged.replaceWithText ("<group> group_label=G\n<region> sample=samples/s1.wav\n<region> sample=samples/s2.wav volume=x\n");
    const auto result = model.importSfzFile (damaged);
    ASSERT_TRUE (result.failed());
    EXPECT_TRUE (result.getErrorMessage().contains (damaged.getFullPathName() + ", line 3")) << result.getErrorMessage();
    EXPECT_EQ (snapshotOf (model), before) << "no zone and no group came";
    EXPECT_FALSE (model.getHistory().canUndo());

    auto missing = temp.getFile ("missing.sfz");
    missing.replaceWithText ("<region> sample=gone.wav key=40\n<region> sample=samples/s1.wav key=41");
    ASSERT_TRUE (model.importSfzFile (missing).wasOk());
    ASSERT_EQ (model.getNumZones(), 3);
    EXPECT_EQ (InstrumentModel::getRanges (model.getZone (1)).lowKey, 40);
    EXPECT_EQ (model.getZone (1)["sample"].toString(), temp.getFile ("gone.wav").getFullPathName());

    auto out = temp.getFile ("missing-out.sfz");
    ASSERT_TRUE (model.exportSfz (out).wasOk());
    EXPECT_TRUE (out.loadFileAsString().contains ("sample=gone.wav lokey=40")) << out.loadFileAsString();
}

namespace
{
    /** What a zone's sound writes into its region before a save or an export:
        the parameters read from the region, offsets and loop points limited to
        its sample's length, as the engine's sounds play them. A region whose
        sample cannot be read has no sound and is left as it is. */
    bool writePlayedParameters (juce::XmlElement& region)
    {
        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (juce::File (region.getStringAttribute ("sample"))));
        if (reader == nullptr)
            return false;
        ZoneParameters played;
        played.readFrom (region);
        played.limitToSample (reader->lengthInSamples);
        played.writeTo (region);
        return true;
    }

    struct SfzRoundTrip : ::testing::Test
    {
        zelvotest::TempFolder temp;

        void SetUp() override
        {
            temp.getFile ("samples").createDirectory();
            for (int i = 0; i < 4; ++i)
                ASSERT_TRUE (zelvotest::writeRampWav (temp.getFile ("samples/s" + juce::String (i) + ".wav"), 400));
        }

        /** Two groups of 100 regions each over the four samples, every region with its own values. */
        juce::File writeTwoGroups() { return modeltest::writeTwoGroupLibrary (temp.getFile ("two.sfz")); }

        static juce::String groupName (const InstrumentModel& model, const juce::String& id)
        {
            for (auto& g : model.getGroups())
                if (g.id == id)
                    return g.name;
            return "-";
        }
    };
}

TEST_F (SfzRoundTrip, ImportExportImportGivesTheSameZonesParametersAndGroups)
{
    InstrumentModel first;
    ASSERT_TRUE (first.importSfzFile (writeTwoGroups()).wasOk());
    ASSERT_EQ (first.getNumZones(), 200);
    ASSERT_EQ (first.getGroups().size(), 2);
    EXPECT_EQ (first.getGroups()[0].name, "Soft layer");

    // The values in the editor's units, as a sound reads them from the record.
    const auto zone = first.getZone (150);
    EXPECT_EQ (InstrumentModel::getRanges (zone), (Ranges { 61, 60, 62, 65, 127 }));
    EXPECT_EQ (groupName (first, zone["GROUP_ID"].toString()), "Loud layer");
    EXPECT_EQ (zone["sample"].toString(), temp.getFile ("samples/s2.wav").getFullPathName());
    ZoneParameters p;
    p.readFrom (*InstrumentModel::createRegion (zone));
    EXPECT_EQ (p.tune.get(), 0);
    EXPECT_DOUBLE_EQ (p.ampSustain.get(), 0.5);
    EXPECT_DOUBLE_EQ (p.ampAttack.get(), 0.5);
    EXPECT_EQ (p.pitchLfo.shape.get(), 0);
    EXPECT_EQ (p.loopEnd.get(), 300);

    // Exported and compared as the editor writes the zones: as their sounds play them.
    {
        const InstrumentModel::RegionRefresher refresh (writePlayedParameters);
        auto sfz = temp.getFile ("out/again.sfz");
        sfz.getParentDirectory().createDirectory();
        ASSERT_TRUE (first.exportSfz (sfz, refresh).wasOk());
        EXPECT_TRUE (sfz.loadFileAsString().contains ("sample=../samples/s0.wav")) << "relative sample paths";

        InstrumentModel second;
        ASSERT_TRUE (second.importSfzFile (sfz).wasOk());
        ASSERT_EQ (second.getNumZones(), 200);

        const auto a = first.createDocument (refresh);
        const auto b = second.createDocument (refresh);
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
}

TEST_F (SfzRoundTrip, ExportAndReimportKeepEveryOpcodeAndControlDefaults)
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

    InstrumentModel first;
    SfzImportReport report;
    ASSERT_TRUE (first.importSfzFile (sfz, &report).wasOk());
    ASSERT_EQ (first.getNumZones(), 4);
    for (auto* opcode : { "trigger", "amplitude_oncc7", "pan_oncc10", "on_locc64" })
        EXPECT_GT (report.countOf (opcode), 0) << opcode;
    for (auto* opcode : { "lokey", "bend_down", "loop_start", "group_label", "default_path", "set_cc7", "seq_position",
                          "xfin_lovel", "amp_velcurve_100", "transpose", "cutoff", "sw_last" })
        EXPECT_EQ (report.countOf (opcode), 0) << opcode;

    // Saved as the editor saves it (each region as its sound plays it) and opened again.
    const InstrumentModel::RegionRefresher played (writePlayedParameters);
    auto sml = temp.getFile ("library.sml");
    ASSERT_TRUE (first.save (sml, played).wasOk());
    InstrumentModel reopened;
    ASSERT_TRUE (reopened.load (sml).wasOk());

    auto out = temp.getFile ("out/library.sfz");
    out.getParentDirectory().createDirectory();
    ASSERT_TRUE (reopened.exportSfz (out, played).wasOk());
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

    InstrumentModel second;
    ASSERT_TRUE (second.importSfzFile (out).wasOk());
    const auto a = reopened.createDocument (played);
    const auto b = second.createDocument (played);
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
