#include <gtest/gtest.h>
#include "engine/ModelSounds.h"
#include "TestFixtures.h"

#include <chrono>

using namespace zelvotest;

namespace
{
    /** Two velocity layers and three round robins on samples that play, and
        zones whose samples cannot be read (missing, not a full path, not audio). */
    struct Instrument
    {
        TempFolder temp;
        juce::File soft = temp.getFile ("Piano_C4_p.wav"), loud = temp.getFile ("Piano_C4_f.wav"),
                   rr1 = temp.getFile ("Snare_rr1.wav"), rr2 = temp.getFile ("Snare_rr2.wav"), rr3 = temp.getFile ("Snare_rr3.wav"),
                   gone = temp.getFile ("gone.wav"), broken = temp.getFile ("broken.wav");

        Instrument()
        {
            for (auto& f : { soft, loud, rr1, rr2, rr3 })
                writeRampWav (f, 300);
            broken.replaceWithText ("RIFF, but not audio");
        }

        juce::File write (const juce::String& body) const
        {
            auto f = temp.getFile ("inst.sml");
            f.replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Instrument><Group GROUP_NAME=\"Drums\" GROUP_ID=\"g1\"/>"
                               + body + "</Instrument>\n");
            return f;
        }

        static juce::String region (const juce::File& f, int lo, int hi, int loVel, int hiVel, const juce::String& more = {})
        {
            return "<Region sample=\"" + f.getFullPathName() + "\" lokey=\"" + juce::String (lo) + "\" hikey=\"" + juce::String (hi)
                + "\" lovel=\"" + juce::String (loVel) + "\" hivel=\"" + juce::String (hiVel) + "\"" + more + "/>";
        }

        juce::File standard() const
        {
            juce::String body;
            body << region (soft, 58, 62, 1, 64) << region (loud, 58, 62, 65, 127) << region (gone, 70, 72, 1, 127);
            for (int i = 1; i <= 3; ++i)
                body << region (temp.getFile ("Snare_rr" + juce::String (i) + ".wav"), 38, 38, 1, 127,
                                " seq_length=\"3\" seq_position=\"" + juce::String (i) + "\" GROUP_ID=\"g1\"");
            body << "<Region sample=\"relative/Snare_rr1.wav\" lokey=\"40\" hikey=\"41\"/>" << region (broken, 42, 43, 1, 127);
            return write (body);
        }
    };

    /** Counts the model's notices of operations. */
    struct EditCounter : InstrumentModel::Listener
    {
        int edits = 0;
        void instrumentEdited() override { ++edits; }
    };

    /** The model with its sounds and an engine that plays them. */
    struct Fixture
    {
        Instrument files;
        InstrumentModel model;
        SamplerEngine engine;
        ModelSounds sounds { model, &engine };
        EditCounter counter;

        Fixture() { model.addListener (&counter); }
        ~Fixture() { model.removeListener (&counter); }

        juce::ValueTree zone (int i) const { return model.getZone (i); }

        /** Every zone's sound object now (null for a silent zone). */
        std::vector<const StreamingSamplerSound*> soundObjects() const
        {
            std::vector<const StreamingSamplerSound*> all;
            for (int i = 0; i < model.getNumZones(); ++i)
                all.push_back (sounds.getSound (zone (i)));
            return all;
        }
    };

    /** The engine plays exactly the sounding zones' sounds, in model order, and
        each sound plays its zone's record. */
    void expectEngineFollowsModel (const Fixture& f)
    {
        int next = 0;
        for (int i = 0; i < f.model.getNumZones(); ++i)
        {
            auto* sound = f.sounds.getSound (f.zone (i));
            EXPECT_EQ (sound, f.sounds.getSound (i));
            if (sound == nullptr)
                continue;
            ASSERT_LT (next, f.engine.getNumSounds()) << "zone " << i;
            EXPECT_EQ (f.engine.getSound (next++), sound) << "zone " << i;
            const auto r = InstrumentModel::getRanges (f.zone (i));
            const auto& p = sound->getParameters();
            EXPECT_EQ (juce::Array<int> ({ p.lowKey.get(), p.highKey.get(), p.lowVelocity.get(), p.highVelocity.get(), p.rootKey.get() }),
                       juce::Array<int> ({ r.lowKey, r.highKey, r.lowVelocity, r.highVelocity, r.rootKey }))
                << "zone " << i;
        }
        EXPECT_EQ (next, f.engine.getNumSounds());
    }
}

TEST (ModelSounds, LoadedInstrumentSoundsInModelOrderAndNamesWhatCannotBeRead)
{
    Fixture f;
    ASSERT_TRUE (f.model.load (f.files.standard()).wasOk());
    EXPECT_EQ (f.sounds.getNumSetsPublished(), 1) << "one set for the whole load";
    EXPECT_EQ (f.sounds.getNumSoundsBuilt(), 8);
    EXPECT_EQ (f.engine.getNumSounds(), 5);
    expectEngineFollowsModel (f);

    for (int silent : { 2, 6, 7 })
        EXPECT_EQ (f.sounds.getSound (f.zone (silent)), nullptr) << silent;
    EXPECT_EQ (f.sounds.getUnreadableSamples(),
               juce::StringArray (f.files.gone.getFullPathName(), "relative/Snare_rr1.wav", f.files.broken.getFullPathName()));
    EXPECT_EQ (f.sounds.getSound (juce::ValueTree ("Region")), nullptr) << "a record of no zone has no sound";

    // Made for a model that already holds zones, the sounds are there at once.
    SamplerEngine second;
    ModelSounds late (f.model, &second);
    EXPECT_EQ (second.getNumSounds(), 5);
    EXPECT_EQ (late.getNumSetsPublished(), 1);
}

// Each operation hands the engine one new set (none when only silent zones
// changed), and rebuilds the sounds of exactly the zones whose records changed
// or that came back; every other zone keeps its sound object.
TEST (ModelSounds, EachEditRebuildsOnlyTheZonesItChanged)
{
    Fixture f;
    ASSERT_TRUE (f.model.load (f.files.standard()).wasOk());

    struct Step
    {
        const char* what;
        std::function<void (Fixture&)> edit;
        int sets; // sets handed over by the edit
        std::vector<int> rebuilt; // zones (indices after the edit) with new sound objects
        int numZones;
    };
    const Step steps[] = {
        { "move the soft layer", [] (Fixture& x) { x.model.moveZones ({ x.zone (0) }, 2, 0); }, 1, { 0 }, 8 },
        { "resize the loud layer", [] (Fixture& x) { x.model.resizeZone (x.zone (1), { 60, 50, 70, 90, 100 }); }, 1, { 1 }, 8 },
        { "a knob on two round robins",
          [] (Fixture& x) { x.model.setParameter ({ x.zone (3), x.zone (5) }, "ampeg_attack", "0.25"); },
          1,
          { 3, 5 },
          8 },
        { "delete the first round robin", [] (Fixture& x) { x.model.deleteZones ({ x.zone (3) }); }, 1, {}, 7 },
        { "undo the delete", [] (Fixture& x) { x.model.undo(); }, 1, { 3 }, 8 },
        { "redo the delete", [] (Fixture& x) { x.model.redo(); }, 1, {}, 7 },
        { "undo it again", [] (Fixture& x) { x.model.undo(); }, 1, { 3 }, 8 },
        { "undo the knob", [] (Fixture& x) { x.model.undo(); }, 1, { 3, 5 }, 8 },
        { "move a silent zone", [] (Fixture& x) { x.model.moveZones ({ x.zone (2) }, 1, 0); }, 0, {}, 8 },
        { "a move that cannot go anywhere", [] (Fixture& x) { x.model.moveZones ({ x.zone (1) }, 0, 0); }, 0, {}, 8 },
        { "file a layer under the group", [] (Fixture& x) { x.model.setGroup ({ x.zone (0) }, "g1"); }, 1, { 0 }, 8 },
        { "drop a readable and a missing sample",
          [] (Fixture& x) { x.model.dropFiles ({ x.files.rr1.getFullPathName(), x.files.gone.getFullPathName() }, 80); },
          1,
          { 8 },
          10 },
        { "copy and paste both layers",
          [] (Fixture& x) {
              x.model.deselectAll();
              x.model.select (x.zone (0));
              x.model.select (x.zone (1));
              x.model.copySelection();
              x.model.paste();
          },
          1,
          { 10, 11 },
          12 },
        { "change the sample of a silent zone to one that plays",
          [] (Fixture& x) { x.model.setParameter ({ x.zone (2) }, "sample", x.files.rr2.getFullPathName()); },
          1,
          { 2 },
          12 },
    };

    for (auto& step : steps)
    {
        SCOPED_TRACE (step.what);
        const auto objectsBefore = f.soundObjects();
        const int setsBefore = f.sounds.getNumSetsPublished(), editsBefore = f.counter.edits;

        step.edit (f);

        ASSERT_EQ (f.model.getNumZones(), step.numZones);
        EXPECT_EQ (f.sounds.getNumSetsPublished() - setsBefore, step.sets);
        // One notice per operation that changed anything, however many zones it touched.
        EXPECT_EQ (f.counter.edits - editsBefore, std::string (step.what) == "a move that cannot go anywhere" ? 0 : 1);
        expectEngineFollowsModel (f);

        // Which zones got new sound objects: compared by zone, not by index,
        // since deletes and undone deletes shift the indices.
        std::vector<int> rebuilt;
        const auto objectsAfter = f.soundObjects();
        for (int i = 0; i < f.model.getNumZones(); ++i)
        {
            if (objectsAfter[(size_t) i] == nullptr)
                continue;
            if (std::find (objectsBefore.begin(), objectsBefore.end(), objectsAfter[(size_t) i]) == objectsBefore.end())
                rebuilt.push_back (i);
        }
        EXPECT_EQ (rebuilt, step.rebuilt);
    }

    // The knob's value is what the rebuilt sound plays.
    f.model.setParameter ({ f.zone (0) }, "ampeg_attack", "0.5");
    EXPECT_DOUBLE_EQ (f.sounds.getSound (f.zone (0))->getParameters().ampAttack.get(), 0.5);
    EXPECT_DOUBLE_EQ (f.sounds.getSound (f.zone (1))->getParameters().ampAttack.get(), 0.0);
}

TEST (ModelSounds, AutoMapImportAndLoadAreOneSetEach)
{
    Fixture f;
    ASSERT_TRUE (f.model.load (f.files.standard()).wasOk());
    juce::Array<juce::ValueTree> all;
    for (int i = 0; i < f.model.getNumZones(); ++i)
        all.add (f.zone (i));

    const struct
    {
        const char* what;
        std::function<void()> edit;
    } operations[] = {
        { "auto-map", [&] { f.model.autoMap (all); } },
        { "SFZ import",
          [&] {
              auto sfz = f.files.temp.getFile ("more.sfz");
              sfz.replaceWithText ("<group> seq_length=2 key=50\n<region> sample=Snare_rr1.wav seq_position=1\n"
                                   "<region> sample=Snare_rr2.wav seq_position=2\n<region> sample=gone.wav key=51\n");
              ASSERT_TRUE (f.model.importSfzFile (sfz).wasOk());
          } },
        { "a second load", [&] { ASSERT_TRUE (f.model.load (f.files.write (Instrument::region (f.files.soft, 10, 20, 1, 127))).wasOk()); } },
        { "undo after a load (nothing to undo)", [&] { f.model.undo(); } },
    };
    const int expectedSets[] = { 1, 1, 1, 0 };
    for (int i = 0; i < 4; ++i)
    {
        SCOPED_TRACE (operations[i].what);
        const int sets = f.sounds.getNumSetsPublished();
        operations[i].edit();
        EXPECT_EQ (f.sounds.getNumSetsPublished() - sets, expectedSets[i]);
        expectEngineFollowsModel (f);
    }
    EXPECT_EQ (f.engine.getNumSounds(), 1);
    EXPECT_TRUE (f.sounds.getUnreadableSamples().isEmpty());
}

// A move of one zone among the 1,408 of a large library rebuilds one sound,
// not 1,408: the others keep their sound objects and preloaded frames.
TEST (ModelSounds, MovingOneZoneOfALargeInstrumentRebuildsOneSound)
{
    Fixture f;
    juce::String body;
    const juce::File samples[] = { f.files.soft, f.files.loud, f.files.rr1, f.files.rr2, f.files.rr3 };
    for (int i = 0; i < 1408; ++i)
        body << Instrument::region (samples[i % 5], i % 128, i % 128, 1 + (i / 128) * 11, 11 + (i / 128) * 11);
    ASSERT_TRUE (f.model.load (f.files.write (body)).wasOk());
    ASSERT_EQ (f.engine.getNumSounds(), 1408);

    const int built = f.sounds.getNumSoundsBuilt();
    const auto before = f.soundObjects();
    const auto t0 = std::chrono::steady_clock::now();
    f.model.moveZones ({ f.zone (700) }, 0, 1);
    const auto took = std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - t0).count();
    EXPECT_EQ (f.sounds.getNumSoundsBuilt() - built, 1);
    const auto after = f.soundObjects();
    int kept = 0;
    for (size_t i = 0; i < after.size(); ++i)
        kept += after[i] == before[i] ? 1 : 0;
    EXPECT_EQ (kept, 1407);
    EXPECT_EQ (f.engine.getSound (700), after[700]);
    std::cout << "moving one zone of 1408 with its sounds: " << took << " ms\n";
}

// The refresher writes what each zone's sound plays (loop points and offsets
// beyond the end of the sample brought inside it); a silent zone is left to the
// model (its ranges from the record).
TEST (ModelSounds, RefresherWritesWhatTheSoundsPlay)
{
    Fixture f;
    const auto file = f.files.write (Instrument::region (f.files.soft, 40, 50, 1, 127, " loop_start=\"100\" loop_end=\"5000\"")
                                     + Instrument::region (f.files.loud, 51, 52, 1, 127, " offset=\"5000\"")
                                     + Instrument::region (f.files.gone, 53, 54, 1, 127));
    ASSERT_TRUE (f.model.load (file).wasOk());

    auto document = f.model.createDocument (f.sounds.getRefresher());
    auto* looped = document->getChildElement (1);
    ASSERT_NE (looped, nullptr);
    EXPECT_EQ (looped->getIntAttribute ("loop_start"), 100);
    EXPECT_EQ (looped->getIntAttribute ("loop_end"), 300);
    EXPECT_EQ (document->getChildElement (2)->getIntAttribute ("offset"), 300);
    EXPECT_EQ (document->getChildElement (3)->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader()),
               "<Region sample=\"" + f.files.gone.getFullPathName()
                   + "\" lokey=\"53\" hikey=\"54\" lovel=\"1\" hivel=\"127\" pitch_keycenter=\"54\"/>");
    EXPECT_EQ (f.sounds.getSampleLimitNotes().joinIntoString ("\n"),
               "region 1: loop_end 5000 lies beyond the end of the sample: 300 used\n"
               "region 2: offset 5000 lies beyond the end of the sample: 300 used");

    // A refresher asked about regions out of the model's order, or about a zone
    // edited since the sounds were last brought up to date, answers from the
    // region itself, and says the same.
    const auto expected = InstrumentXml::toText (*document);
    const auto format = juce::XmlElement::TextFormat().singleLine().withoutHeader();
    const auto outOfOrder = f.sounds.getRefresher();
    for (int i : { 1, 0, 2 })
    {
        auto region = InstrumentModel::createRegion (f.zone (i));
        EXPECT_EQ (outOfOrder (*region), i != 2) << i;
        if (i != 2)
        {
            EXPECT_EQ (region->toString (format), document->getChildElement (i + 1)->toString (format));
        }
    }
    f.model.getZonesTree().getChild (1).setProperty ("offset", "7", nullptr); // behind the model's back: no publish
    auto stale = f.model.createDocument (f.sounds.getRefresher());
    EXPECT_EQ (stale->getChildElement (2)->getIntAttribute ("offset"), 7);
    f.model.getZonesTree().getChild (1).setProperty ("offset", "5000", nullptr);
    EXPECT_EQ (InstrumentXml::toText (*f.model.createDocument (f.sounds.getRefresher())), expected);
}

// Edits of every kind at random, with undo and redo among them: after each,
// every zone's sound plays what a sound made afresh from its record plays, the
// engine holds exactly the sounding zones' sounds in order, and no operation
// hands the engine more than one set.
TEST (ModelSounds, SoundsMatchTheRecordsAfterRandomEditsUndoAndRedo)
{
    Fixture f;
    ASSERT_TRUE (f.model.load (f.files.standard()).wasOk());
    const juce::StringArray samples { f.files.soft.getFullPathName(), f.files.rr2.getFullPathName(), f.files.gone.getFullPathName() };
    juce::Random random (20261213);
    auto anyZone = [&] { return f.zone (random.nextInt (f.model.getNumZones())); };

    for (int step = 0; step < 600; ++step)
    {
        const int sets = f.sounds.getNumSetsPublished();
        const int kind = f.model.getNumZones() == 0 ? 0 : random.nextInt (9);
        switch (kind)
        {
            case 0: f.model.dropFiles ({ samples[random.nextInt (samples.size())] }, random.nextInt (126)); break;
            case 1: f.model.moveZones ({ anyZone(), anyZone() }, random.nextInt (9) - 4, random.nextInt (9) - 4); break;
            case 2: f.model.resizeZone (anyZone(), { random.nextInt (128), random.nextInt (128), random.nextInt (128), random.nextInt (128), random.nextInt (128) }); break;
            case 3: f.model.setParameter ({ anyZone() }, "offset", random.nextBool() ? juce::String (random.nextInt (1000)) : juce::String()); break;
            case 4: f.model.setParameter ({ anyZone() }, "sample", samples[random.nextInt (samples.size())]); break;
            case 5: f.model.deleteZones ({ anyZone() }); break;
            case 6: f.model.undo(); break;
            case 7: f.model.redo(); break;
            default:
                f.model.deselectAll();
                f.model.select (anyZone());
                f.model.copySelection();
                f.model.paste();
                break;
        }
        ASSERT_LE (f.sounds.getNumSetsPublished() - sets, 1) << "step " << step << " kind " << kind;

        const auto format = juce::XmlElement::TextFormat().singleLine().withoutHeader();
        for (int i = 0; i < f.model.getNumZones(); ++i)
        {
            auto region = InstrumentModel::createRegion (f.zone (i));
            auto fresh = ModelSounds::createSound (*region);
            auto* kept = f.sounds.getSound (i);
            ASSERT_EQ (fresh == nullptr, kept == nullptr) << "step " << step << " zone " << i;
            if (fresh == nullptr)
                continue;
            juce::XmlElement a (*region), b (*region);
            fresh->getParameters().writeTo (a);
            kept->getParameters().writeTo (b);
            ASSERT_EQ (b.toString (format), a.toString (format)) << "step " << step << " zone " << i;
        }
        expectEngineFollowsModel (f);
        if (HasFatalFailure() || HasFailure())
            break;
    }
}
