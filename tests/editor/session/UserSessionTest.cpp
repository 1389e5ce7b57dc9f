// A user's session through the real main window on a JACK device: samples
// dropped on the map, three of them grouped, their attack set with the knob by
// mouse, saved, the window closed, the file opened in a new window, and a key
// played: every zone, group and attack value is back and the right zone sounds.
#include <gtest/gtest.h>
#include <juce_audio_utils/juce_audio_utils.h>
#include "../engine/EngineTestSupport.h"
#include "app/MainComponent.h"
#include "app/ZelvoWindow.h"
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
            time += 50;
            juce::ModifierKeys::currentModifiers = mods;
            auto* peer = window.getPeer();
            peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, peer->globalToLocal (screen.toFloat()),
                                    mods, juce::MouseInputSource::defaultPressure, 0.0f, time);
        }

        void drag (juce::Component& c, juce::Point<int> from, juce::Point<int> by)
        {
            const auto start = c.localPointToGlobal (from);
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
    };

    int playingZoneKey (juce::Synthesiser& engine)
    {
        for (int i = 0; i < engine.getNumVoices(); ++i)
            if (auto sound = engine.getVoice (i)->getCurrentlyPlayingSound())
                return dynamic_cast<StreamingSamplerSound&> (*sound).getParameters().lowKey.get();
        return -1;
    }
}

TEST (UserSession, MapGroupShapeSaveReopenAndPlay)
{
    TempFolder config;
    setenv ("XDG_CONFIG_HOME", config.get().getFullPathName().toRawUTF8(), 1);
    TempFolder temp;
    juce::StringArray files;
    for (int i = 0; i < 6; ++i)
    {
        auto f = temp.getFile ("tone" + juce::String (i) + ".wav");
        ASSERT_TRUE (writeSineWav (f, 110.0 * (i + 1), 48000.0, 48000, 2));
        files.add (f.getFullPathName());
    }
    auto saved = temp.getFile ("session.sml");

    ZELVO_OPEN_JACK_DEVICE (jack);
    auto& deviceManager = jack.deviceManager;

    const juce::String groupId = juce::Uuid().toString();
    juce::StringArray attackedSamples;
    double attack = 0.0;
    {
        ZelvoWindow window (deviceManager);
        auto& main = *window.getMainComponent();
        auto& grid = main.getGrid();

        // Six files dropped on the map, spread over the keys.
        for (int i = 0; i < 6; ++i)
            grid.filesDropped ({ files[i] }, (36 + i * 6) * 9 + 4, 200);
        pumpMessages();
        ASSERT_EQ (grid.getNumZones(), 6);

        // Three of them grouped and selected; the attack knob dragged up by mouse.
        grid.getInstrumentTree()->addGroup (groupId, "Pads");
        grid.deselectAll();
        for (int i = 0; i < 3; ++i)
        {
            auto* z = grid.getZones()[i];
            z->setGroup (groupId);
            grid.addToSelection (z);
            attackedSamples.add (z->getSampleFile().getFullPathName());
        }
        pumpMessages();

        auto* ahdsr = dynamic_cast<SamplerSoundControlComponent*> (main.getControlPanel().getDocument (0));
        ASSERT_NE (ahdsr, nullptr);
        EXPECT_EQ (ahdsr->getNumSelected(), 3);
        auto& knob = *ahdsr->findKnob ("ampeg_attack");
        Mouse mouse { window };
        mouse.drag (knob, { 28, 20 }, { 0, -40 });
        attack = knob.getValue();
        ASSERT_GT (attack, 0.0);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ (grid.getZones()[i]->getSound()->getParameters().ampAttack.get(), attack);
        EXPECT_EQ (grid.getZones()[3]->getSound()->getParameters().ampAttack.get(), 0.0);

        ASSERT_TRUE (main.getDocument().hasChangedSinceSaved());
        ASSERT_EQ (main.getDocument().saveAs (saved, false, false, false, false), juce::FileBasedDocument::savedOk);
    }

    ZelvoWindow window (deviceManager);
    auto& main = *window.getMainComponent();
    auto& grid = main.getGrid();
    ASSERT_TRUE (main.getDocument().loadFrom (saved, false, false).wasOk());
    pumpMessages();
    ASSERT_EQ (grid.getNumZones(), 6);
    ASSERT_EQ (grid.getInstrumentTree()->getNumGroups(), 1);
    EXPECT_EQ (grid.getInstrumentTree()->getGroup (0).name, "Pads");
    for (auto* z : grid.getZones())
    {
        const bool attacked = attackedSamples.contains (z->getSampleFile().getFullPathName());
        EXPECT_EQ (z->getGroupId(), attacked ? groupId : juce::String());
        EXPECT_EQ (z->getSound()->getParameters().ampAttack.get(), attacked ? attack : 0.0);
    }

    // A key of the fifth zone sounds through the device, from that zone.
    auto* fifth = grid.getZones()[4];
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
