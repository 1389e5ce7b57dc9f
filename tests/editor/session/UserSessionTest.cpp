// A user's session through the real main window on a JACK device, every step by
// mouse or menu command: six samples chosen in the browser's Documents folder and
// dragged onto the map, auto-mapped by their note names, three of them grouped,
// their attack set with the knob, saved, the window closed, the file opened in a
// new window, and a key played: every zone, group and attack value is back and
// the right zone sounds.
#include <gtest/gtest.h>
#include <juce_audio_utils/juce_audio_utils.h>
#include "../engine/EngineTestSupport.h"
#include "app/MainComponent.h"
#include "app/ZelvoWindow.h"
#include "map/CommandIDs.h"
#include "controls/SamplerSoundControlComponent.h"
#include "JackServer.h"
#include "JuceTestSupport.h"

using namespace zelvotest;

namespace
{
    /** Mouse events sent through the window's peer, as the system sends them. */
    struct Mouse
    {
        juce::Component& window;
        juce::int64 time = juce::Time::currentTimeMillis();

        void at (juce::Point<int> screen, juce::ModifierKeys mods)
        {
            // The display's own pointer goes along: an event the display sends on
            // its own (a window mapped or unmapped under the pointer) then lands
            // where the test's pointer is, not in the middle of a drag elsewhere.
            juce::Desktop::setMousePosition (screen);
            time += 50;
            juce::ModifierKeys::currentModifiers = mods;
            auto* peer = window.getPeer();
            peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, peer->globalToLocal (screen.toFloat()),
                                    mods, juce::MouseInputSource::defaultPressure, 0.0f, time);
        }

        void drag (juce::Component& c, juce::Point<int> from, juce::Point<int> by)
        {
            dragOnScreen (c.localPointToGlobal (from), by);
        }

        void dragOnScreen (juce::Point<int> start, juce::Point<int> by)
        {
            const juce::ModifierKeys down (juce::ModifierKeys::leftButtonModifier);
            at (start, {});
            at (start, down);
            for (int i = 1; i <= 6; ++i)
            {
                at (start + by * i / 6, down);
                pumpMessages (2);
            }
            at (start + by, {});
            pumpMessages (10);
        }

        /** A press and release without moving, with keys held (shift, ctrl). */
        void click (juce::Component& c, juce::Point<int> local, juce::ModifierKeys keys = {})
        {
            const auto p = c.localPointToGlobal (local);
            at (p, keys);
            at (p, keys.withFlags (juce::ModifierKeys::leftButtonModifier));
            pumpMessages (2);
            at (p, keys);
            pumpMessages (10);
            juce::ModifierKeys::currentModifiers = {};
        }
    };

    bool waitFor (const std::function<bool()>& condition, int limitMs = 10000)
    {
        for (int waited = 0; waited < limitMs && ! condition(); waited += 20)
            pumpMessages (20);
        return condition();
    }

    /** Points the home folder somewhere else for the life of the object. */
    struct ScopedHome
    {
        juce::String previous { getenv ("HOME") };
        explicit ScopedHome (const juce::File& home) { setenv ("HOME", home.getFullPathName().toRawUTF8(), 1); }
        ~ScopedHome() { setenv ("HOME", previous.toRawUTF8(), 1); }
    };

    /** The part of a zone the map's view shows, in screen coordinates. */
    juce::Rectangle<int> shownPartOf (SampleZone& zone, juce::Viewport& view)
    {
        const juce::Rectangle<int> shown (view.getViewWidth(), view.getViewHeight());
        return zone.getScreenBounds().getIntersection (view.localAreaToGlobal (shown));
    }

    int playingZoneKey (SamplerEngine& engine)
    {
        for (int i = 0; i < engine.getNumVoices(); ++i)
            if (auto sound = engine.getVoice (i)->getCurrentlyPlayingSound())
                return dynamic_cast<StreamingSamplerSound&> (*sound).getParameters().lowKey.get();
        return -1;
    }
}

TEST (UserSession, ChooseDragAutoMapGroupShapeSaveReopenAndPlay)
{
    TempFolder config;
    setenv ("XDG_CONFIG_HOME", config.get().getFullPathName().toRawUTF8(), 1);

    // The home's Documents folder, as the user-dirs file names it, holds the samples.
    TempFolder home;
    const auto samples = home.getFile ("Samples");
    ASSERT_TRUE (samples.createDirectory());
    ASSERT_TRUE (home.getFile (".config").createDirectory());
    ASSERT_TRUE (home.getFile (".config/user-dirs.dirs").replaceWithText ("XDG_DOCUMENTS_DIR=\"$HOME/Samples\"\n"));

    // Note names in the file names give auto-map the root keys (C4 = 60): each
    // zone reaches from its root to the key below the next root, the lowest one
    // down to 0, the highest up to 127.
    struct Sample
    {
        const char* name;
        int root, low, high;
    };
    const Sample table[] = { { "tone_C3", 48, 0, 51 }, { "tone_E3", 52, 52, 54 }, { "tone_G3", 55, 55, 59 }, { "tone_C4", 60, 60, 63 }, { "tone_E4", 64, 64, 66 }, { "tone_G4", 67, 67, 127 } };
    juce::Array<juce::File> files;
    for (auto& t : table)
    {
        files.add (samples.getChildFile (juce::String (t.name) + ".wav"));
        ASSERT_TRUE (writeSineWav (files.getLast(), juce::MidiMessage::getMidiNoteInHertz (t.root), 48000.0, 48000, 2));
    }
    auto placementOf = [&] (SampleZone& z) -> const Sample& {
        return table[files.indexOf (z.getSampleFile())];
    };
    TempFolder temp;
    auto saved = temp.getFile ("session.sml");

    ZELVO_OPEN_JACK_DEVICE (jack);
    auto& deviceManager = jack.deviceManager;
    ScopedHome scopedHome (home.get());

    juce::String groupId;
    juce::Array<juce::File> groupedSamples;
    double attack = 0.0;
    {
        ZelvoWindow window (deviceManager);
        auto& main = *window.getMainComponent();
        auto& grid = main.getGrid();
        auto& browser = main.getBrowser();
        Mouse mouse { window };

        // The Documents root button lists the sample folder.
        ASSERT_TRUE (waitFor ([&] { return browser.getNumRootButtons() > 0; }));
        const int documents = browser.getRootNames().indexOf ("Documents");
        ASSERT_GE (documents, 0) << browser.getRootNames().joinIntoString ("|");
        auto& documentsButton = *browser.getRootButton (documents);
        mouse.click (documentsButton, documentsButton.getLocalBounds().getCentre());
        ASSERT_TRUE (waitFor ([&] { return ! browser.isListing() && ! browser.getFileRowBounds (files[5]).isEmpty(); }));

        // The first row clicked, the sixth shift-clicked: all six are chosen.
        auto inRowOrder = files;
        for (auto& f : files)
            ASSERT_FALSE (browser.getFileRowBounds (f).isEmpty()) << f.getFileName();
        std::sort (inRowOrder.begin(), inRowOrder.end(), [&] (auto& a, auto& b) { return browser.getFileRowBounds (a).getY() < browser.getFileRowBounds (b).getY(); });
        mouse.click (browser, browser.getFileRowBounds (inRowOrder.getFirst()).getCentre());
        mouse.click (browser, browser.getFileRowBounds (inRowOrder.getLast()).getCentre(), juce::ModifierKeys::shiftModifier);

        // Dragged from a chosen row onto the map: six zones, one for each file.
        auto& view = main.getMapPanel().getView();
        const auto from = browser.localPointToGlobal (browser.getFileRowBounds (inRowOrder[2]).getCentre());
        const auto to = view.getScreenBounds().getCentre();
        mouse.dragOnScreen (from, to - from);
        ASSERT_TRUE (waitFor ([&] { return grid.getNumZones() == 6; })) << grid.getNumZones() << " zones";
        for (auto* z : grid.getZones())
            ASSERT_TRUE (files.contains (z->getSampleFile())) << z->getSampleFile().getFullPathName();

        // All six chosen with a lasso drawn across them on the map's empty ground.
        juce::Rectangle<int> dropped;
        for (auto* z : grid.getZones())
            dropped = dropped.isEmpty() ? shownPartOf (*z, view) : dropped.getUnion (shownPartOf (*z, view));
        ASSERT_FALSE (dropped.isEmpty());
        mouse.dragOnScreen ({ dropped.getX() - 20, dropped.getCentreY() }, { dropped.getWidth() + 40, 10 });
        ASSERT_EQ (grid.getNumSelected(), 6);

        // Auto-map, as the Edit menu invokes it, places them by their note names.
        auto* commands = ZelvoWindow::getCommandManager();
        ASSERT_NE (commands, nullptr);
        juce::ApplicationCommandTarget::InvocationInfo autoMap (CommandIDs::editAutoMap);
        autoMap.invocationMethod = juce::ApplicationCommandTarget::InvocationInfo::fromMenu;
        ASSERT_TRUE (commands->invoke (autoMap, false));
        pumpMessages();
        for (auto* z : grid.getZones())
        {
            const auto& expected = placementOf (*z);
            EXPECT_EQ (z->getRootKey(), expected.root) << expected.name;
            EXPECT_EQ (z->getLowKey(), expected.low) << expected.name;
            EXPECT_EQ (z->getHighKey(), expected.high) << expected.name;
        }

        // The three lowest zones chosen on the map (a click, then ctrl-clicks) and
        // grouped with the tree's Group button.
        juce::Array<SampleZone*> lowest;
        for (auto* z : grid.getZones())
            if (placementOf (*z).root < 60)
                lowest.add (z);
        ASSERT_EQ (lowest.size(), 3);
        for (int i = 0; i < 3; ++i)
        {
            const auto shown = shownPartOf (*lowest[i], view);
            ASSERT_FALSE (shown.isEmpty()) << placementOf (*lowest[i]).name << " is off the view";
            mouse.click (*lowest[i], lowest[i]->getLocalPoint (nullptr, shown.getCentre()),
                         i == 0 ? juce::ModifierKeys() : juce::ModifierKeys (juce::ModifierKeys::ctrlModifier));
        }
        ASSERT_EQ (grid.getNumSelected(), 3);
        auto& tree = main.getTree();
        auto& groupButton = tree.getButton ("Group Samples");
        ASSERT_TRUE (groupButton.isEnabled());
        mouse.click (groupButton, groupButton.getLocalBounds().getCentre());
        ASSERT_EQ (tree.getNumGroups(), 1);
        groupId = tree.getGroupItem (0)->groupId;
        ASSERT_TRUE (groupId.isNotEmpty());
        for (auto* z : grid.getZones())
        {
            EXPECT_EQ (z->getGroupId(), lowest.contains (z) ? groupId : juce::String()) << placementOf (*z).name;
            if (lowest.contains (z))
                groupedSamples.add (z->getSampleFile());
        }

        // The group's zones are selected: the attack knob dragged up by mouse.
        auto* ahdsr = dynamic_cast<SamplerSoundControlComponent*> (main.getControlPanel().getDocument (0));
        ASSERT_NE (ahdsr, nullptr);
        EXPECT_EQ (ahdsr->getNumSelected(), 3);
        auto& knob = *ahdsr->findKnob ("ampeg_attack");
        mouse.drag (knob, { 28, 20 }, { 0, -40 });
        attack = knob.getValue();
        ASSERT_GT (attack, 0.0);
        for (auto* z : grid.getZones())
            EXPECT_EQ (z->getSound()->getParameters().ampAttack.get(), lowest.contains (z) ? attack : 0.0);

        ASSERT_TRUE (main.getDocument().hasChangedSinceSaved());
        ASSERT_EQ (main.getDocument().saveAs (saved, false, false, false, false), juce::FileBasedDocument::savedOk);
    }

    ZelvoWindow window (deviceManager);
    auto& main = *window.getMainComponent();
    auto& grid = main.getGrid();
    ASSERT_TRUE (main.getDocument().loadFrom (saved, false, false).wasOk());
    pumpMessages();
    ASSERT_EQ (grid.getNumZones(), 6);
    ASSERT_EQ (grid.getModel().getGroups().size(), 1);
    EXPECT_EQ (grid.getModel().getGroups()[0].id, groupId);
    EXPECT_EQ (grid.getModel().getGroups()[0].name, "New Group");
    for (auto* z : grid.getZones())
    {
        ASSERT_TRUE (files.contains (z->getSampleFile())) << z->getSampleFile().getFullPathName();
        const auto& expected = placementOf (*z);
        EXPECT_EQ (z->getRootKey(), expected.root) << expected.name;
        EXPECT_EQ (z->getLowKey(), expected.low) << expected.name;
        EXPECT_EQ (z->getHighKey(), expected.high) << expected.name;
        const bool grouped = groupedSamples.contains (z->getSampleFile());
        EXPECT_EQ (z->getGroupId(), grouped ? groupId : juce::String()) << expected.name;
        EXPECT_EQ (z->getSound()->getParameters().ampAttack.get(), grouped ? attack : 0.0) << expected.name;
    }

    // A key of the E4 zone sounds through the device, from that zone.
    SampleZone* fifth = nullptr;
    for (auto* z : grid.getZones())
        if (placementOf (*z).root == 64)
            fifth = z;
    ASSERT_NE (fifth, nullptr);
    auto output = deviceManager.getOutputLevelGetter();
    for (int i = 0; i < 100 && main.getAuditionEngine().getNumVoices() == 0; ++i)
        juce::Thread::sleep (20);
    main.getKeyboardState().noteOn (1, fifth->getLowKey(), 1.0f);
    for (int i = 0; i < 250 && output->getCurrentLevel() < 0.01; ++i)
        juce::Thread::sleep (20);
    EXPECT_GT (output->getCurrentLevel(), 0.01);
    EXPECT_EQ (playingZoneKey (main.getSynthesiser()), fifth->getLowKey());
    main.getKeyboardState().noteOff (1, fifth->getLowKey(), 0.0f);
}
