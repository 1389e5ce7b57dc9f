/*
 * Exercises the parameter controls inside a SamplerSoundControlPanel, hosted on screen by
 * ControlsHost over a TestInstrument's grid. Zones are added and selected through the grid. Knobs
 * are then either set directly with synchronous notification, standing in for typed text, or
 * dragged with mouse events sent through the window's peer. Results are read from the zones'
 * ZoneParameters, from the regions the zones create, from the undo manager and the document flag,
 * and from the windows' positions. The panel stores those positions in a PropertiesFile when one
 * is given and restores them on the next host.
 */
#include <gtest/gtest.h>
#include "controls/ParameterControls.h"
#include "controls/SamplerSoundControlPanel.h"
#include "TestInstrument.h"

using namespace zelvotest;

namespace
{
    /** The ten controls in their panel, in a window on screen, over a laid-out map. */
    struct ControlsHost
    {
        // Declared first, so the temporary folder is destroyed last and outlives every member that
        // uses its files.
        TempFolder temp;
        TestInstrument inst;
        juce::File wav = temp.getFile ("s.wav");
        // Created only when a settings file is given. Otherwise the panel is handed a null
        // position store.
        std::unique_ptr<juce::PropertiesFile> settings;
        std::unique_ptr<juce::Component> window;
        SamplerSoundControlPanel* panel = nullptr;
        std::vector<SamplerSoundControlComponent*> controls;
        // Event timestamp, advanced by 50 ms before each mouse event is sent so that every event
        // has a later time than the one before.
        juce::int64 time = juce::Time::currentTimeMillis();

        explicit ControlsHost (const juce::File& settingsFile = {}, juce::Rectangle<int> panelArea = { 0, 0, 896, 273 })
        {
            writeRampWav (wav, 300);
            if (settingsFile != juce::File())
                settings = std::make_unique<juce::PropertiesFile> (settingsFile, juce::PropertiesFile::Options());
            window = std::make_unique<juce::Component>();
            // The window is as large as the panel area's bottom-right corner, so a panel area
            // placed at the origin fills it.
            window->setSize (panelArea.getRight(), panelArea.getBottom());
            auto p = std::make_unique<SamplerSoundControlPanel>();
            panel = p.get();
            // Set before any control is added and before the panel's bounds are set.
            panel->setPositionStore (settings.get());
            for (auto& c : createParameterControls (inst.grid))
            {
                controls.push_back (c.get());
                panel->addControl (std::move (c));
            }
            // The window takes the panel only as a raw child. The destructor deletes the panel
            // itself, through the pointer kept in panel.
            window->addAndMakeVisible (p.release());
            panel->setBounds (panelArea);
            window->addToDesktop (0);
            window->setVisible (true);
            pumpMessages (20);
        }

        ~ControlsHost()
        {
            window->removeFromDesktop();
            // The panel is deleted before the settings are saved. The settings object is still
            // alive here, because members are destroyed only after this body runs.
            delete panel;
            if (settings != nullptr)
                settings->saveIfNeeded();
        }

        // Finds a control by its component name, which is its window title. An unknown title
        // throws, so a wrong name fails the test instead of producing a bad reference.
        SamplerSoundControlComponent& control (const juce::String& title)
        {
            for (auto* c : controls)
                if (c->getName() == title)
                    return *c;
            throw std::runtime_error ("no control " + title.toStdString());
        }

        SampleZone* zone (int lo, bool readable = true)
        {
            // An unreadable zone points at a file that was never written. Its sound is null, as
            // one test asserts.
            return inst.addZone (readable ? wav : temp.getFile ("gone.wav"), lo, lo + 2);
        }

        void select (std::initializer_list<SampleZone*> zones)
        {
            inst.grid.deselectAll();
            for (auto* z : zones)
                inst.grid.addToSelection (z);
            pumpMessages();
        }

        static const ZoneParameters& params (SampleZone* z) { return z->getSound()->getParameters(); }

        // Sends one raw mouse event through the window's peer, converting the point from c's local
        // coordinates to the peer's. currentModifiers is set to match, so code that reads it sees
        // the same buttons.
        void send (juce::Component& c, juce::Point<int> local, juce::ModifierKeys mods)
        {
            time += 50;
            juce::ModifierKeys::currentModifiers = mods;
            auto peerPoint = window->getPeer()->globalToLocal (c.localPointToGlobal (local).toFloat());
            window->getPeer()->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, peerPoint, mods,
                                                 juce::MouseInputSource::defaultPressure, 0.0f, time);
        }

        /** Press at `from` on c, move by `by` in steps, release: one gesture. Points
            stay in the screen coordinates c had at the press. */
        void drag (juce::Component& c, juce::Point<int> from, juce::Point<int> by)
        {
            // The origin is fixed at the press. If c moves during the drag, as a dragged window
            // does, the later points still follow the intended screen path.
            const auto origin = c.localPointToGlobal (juce::Point<int>());
            auto at = [&] (juce::Point<int> p) {
                time += 50;
                const juce::ModifierKeys down (juce::ModifierKeys::leftButtonModifier);
                juce::ModifierKeys::currentModifiers = down;
                window->getPeer()->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse,
                                                     window->getPeer()->globalToLocal ((origin + p).toFloat()), down,
                                                     juce::MouseInputSource::defaultPressure, 0.0f, time);
            };
            // A move with no buttons held comes first, so the press lands on a component that is
            // already under the mouse.
            send (c, from, {});
            at (from);
            // Four steps of a quarter of by each, pumping messages between them; e.g. by (0, -60)
            // gives offsets -15, -30, -45 and -60.
            for (int i = 1; i <= 4; ++i)
            {
                at (from + by * i / 4);
                pumpMessages (2);
            }
            // The release comes at the end point with no buttons held, which ends the gesture.
            time += 50;
            juce::ModifierKeys::currentModifiers = {};
            window->getPeer()->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse,
                                                 window->getPeer()->globalToLocal ((origin + from + by).toFloat()), {},
                                                 juce::MouseInputSource::defaultPressure, 0.0f, time);
            pumpMessages (5);
        }
    };

    // One expected knob: its range, interval, skew and modes, a value set on it, and the text the
    // region must then hold for the opcode.
    struct KnobRow
    {
        const char* control;
        const char* caption;
        const char* opcode;
        double minimum, maximum, interval, skew;
        bool velocityMode, textBox;
        double typed; // the value typed into the knob
        const char* written; // the opcode's text in the saved region
    };

    // The tune and pitch rows expect whole numbers in the region, with the fraction dropped toward
    // zero: 12.7 gives 12 and -12.7 gives -12. The shape rows expect a name instead of a number,
    // and sustain is written as 75 for a set value of 75.
    const KnobRow knobRows[] = {
        { "AHDSR", "Attack", "ampeg_attack", 0, 15, 0.001, 0.5, false, true, 1.5, "1.5" },
        { "AHDSR", "Hold", "ampeg_hold", 0, 15, 0.001, 0.5, false, true, 0.25, "0.25" },
        { "AHDSR", "Decay", "ampeg_decay", 0, 25, 0.01, 0.5, false, true, 2.5, "2.5" },
        { "AHDSR", "Sustain", "ampeg_sustain", 0, 100, 0.1, 1.0, false, true, 75, "75" },
        { "AHDSR", "Release", "ampeg_release", 0, 25, 0.01, 0.5, false, true, 1.25, "1.25" },
        { "Volume", "Volume", "volume", -144, 6, 0.01, 8.0, false, true, -6.5, "-6.5" },
        { "Pan", "Pan", "pan", -100, 100, 0.01, 1.0, false, true, 25.5, "25.5" },
        { "Tune", "Cents", "tune", -100, 100, 0.01, 1.0, true, true, 12.7, "12" },
        { "Tune", "Cents", "tune", -100, 100, 0.01, 1.0, true, true, -12.7, "-12" },
        { "Delay", "Delay", "delay", 0, 3, 0.001, 0.5, false, true, 0.125, "0.125" },
        { "Amp Vel Track", "Amp Vel Track", "amp_veltrack", -100, 100, 0.01, 1.0, false, true, -50, "-50" },
        { "Pitch Keytrack", "Pitch Keytrack", "pitch_keytrack", -1200, 1200, 0.01, 1.1306, true, true, 50.7, "50" },
        { "Pitch Vel Track", "Pitch Vel Track", "pitch_veltrack", -9600, 9600, 0.01, 1.0, true, true, -1200.5, "-1200" },
        { "Pitch LFO", "Delay", "pitchlfo_delay", 0, 3, 0.001, 0.5, false, true, 0.5, "0.5" },
        { "Pitch LFO", "Fade", "pitchlfo_fade", 0, 5, 0.001, 0.5, false, true, 1.25, "1.25" },
        { "Pitch LFO", "Freq Hz", "pitchlfo_freq", 0, 20, 0.001, 0.5, false, true, 5.5, "5.5" },
        { "Pitch LFO", "Depth", "pitchlfo_depth", 0, 1200, 0.1, 1.0, false, true, 100.5, "100.5" },
        { "Pitch LFO", "Shape", "pitchlfo_shape", 0, 4, 1, 1.0, false, false, 2, "triangle" },
        { "Amp LFO", "Delay", "amplfo_delay", 0, 3, 0.001, 0.5, false, true, 2.75, "2.75" },
        { "Amp LFO", "Fade", "amplfo_fade", 0, 5, 0.001, 0.5, false, true, 4.5, "4.5" },
        { "Amp LFO", "Freq Hz", "amplfo_freq", 0, 20, 0.001, 0.5, false, true, 0.75, "0.75" },
        { "Amp LFO", "Depth", "amplfo_depth", 0, 20, 0.1, 1.0, false, true, 6.5, "6.5" },
        { "Amp LFO", "Shape", "amplfo_shape", 0, 4, 1, 1.0, false, false, 4, "random" },
    };
}

TEST (ParameterControls, EveryKnobEditsItsOpcodeInItsUnitOnEverySelectedZone)
{
    ControlsHost host;
    auto* a = host.zone (40);
    auto* b = host.zone (50);
    host.select ({ a, b });

    for (auto& row : knobRows)
    {
        SCOPED_TRACE (juce::String (row.control) + " / " + row.caption);
        // Knobs are looked up within their control by opcode.
        auto* knob = host.control (row.control).findKnob (row.opcode);
        ASSERT_NE (knob, nullptr);
        EXPECT_EQ (knob->getName(), row.caption);
        EXPECT_EQ (knob->getSliderStyle(), juce::Slider::RotaryVerticalDrag);
        EXPECT_EQ (knob->getMinimum(), row.minimum);
        EXPECT_EQ (knob->getMaximum(), row.maximum);
        EXPECT_EQ (knob->getInterval(), row.interval);
        EXPECT_NEAR (knob->getSkewFactor(), row.skew, 1e-4);
        EXPECT_EQ (knob->getVelocityBasedMode(), row.velocityMode);
        EXPECT_EQ (knob->getTextBoxPosition(), row.textBox ? juce::Slider::TextBoxBelow : juce::Slider::NoTextBox);
        EXPECT_TRUE (knob->isEnabled());

        knob->setValue (row.typed, juce::sendNotificationSync); // what the text box does with typed text
        // Both selected zones must hold the value, each in its own region's text.
        for (auto* z : { a, b })
            EXPECT_EQ (z->createRegion()->getStringAttribute (row.opcode), row.written);
    }

    // The region shows sustain as 75 while the parameter holds 0.75, which is the knob's
    // percentage divided by 100.
    EXPECT_DOUBLE_EQ (ControlsHost::params (a).ampSustain.get(), 0.75) << "the sound keeps sustain as a fraction";
    EXPECT_EQ (host.control ("Amp LFO").getShapeLabel()->getText(), "Random");
    EXPECT_EQ (host.control ("Pitch LFO").getShapeLabel()->getText(), "Triangle");
}

TEST (ParameterControls, ShowTheLastSelectedZoneAndCountTheSelection)
{
    ControlsHost host;
    auto& ahdsr = host.control ("AHDSR");
    EXPECT_EQ (ahdsr.getNumSelected(), 0);

    // Each zone gets a different attack and only the last one a sustain of 0.5. The knobs must
    // show zone 2's values, 2.0 and 50.
    SampleZone* zones[] = { host.zone (10), host.zone (20), host.zone (30) };
    const double attacks[] = { 0.1, 0.5, 2.0 };
    for (int i = 0; i < 3; ++i)
        zones[i]->editParameters ([&] (ZoneParameters& p) { p.ampAttack = attacks[i]; });
    zones[2]->editParameters ([&] (ZoneParameters& p) { p.ampSustain = 0.5; });
    host.select ({ zones[0], zones[1], zones[2] });

    auto& attack = *ahdsr.findKnob ("ampeg_attack");
    EXPECT_EQ (attack.getValue(), 2.0);
    EXPECT_EQ (ahdsr.findKnob ("ampeg_sustain")->getValue(), 50.0);
    for (auto* c : host.controls)
        EXPECT_EQ (c->getNumSelected(), 3) << c->getName();
    EXPECT_DOUBLE_EQ (ControlsHost::params (zones[0]).ampAttack.get(), 0.1) << "showing writes nothing";

    // The count box reads "3x": white italic text on the accent colour.
    auto image = ahdsr.createComponentSnapshot (ahdsr.getLocalBounds(), true, 1.0f);
    int whitePixels = 0;
    // Counts near-white pixels in the 50 by 22 area at the control's top right, where the count
    // box is drawn. More than 10 means text is there.
    for (int x = ahdsr.getWidth() - 50; x < ahdsr.getWidth(); ++x)
        for (int y = 0; y < 22; ++y)
            whitePixels += image.getPixelAt (x, y).getBrightness() > 0.9f ? 1 : 0;
    EXPECT_GT (whitePixels, 10);
    // Two pixels in from the left edge of that area and two down from the top, the pixel must be
    // exactly the accent colour.
    EXPECT_EQ (image.getPixelAt (ahdsr.getWidth() - 48, 2), ahdsr.getAccentColour());

    // Setting the knob writes to all three selected zones and replaces their different attacks.
    attack.setValue (1.0, juce::sendNotificationSync);
    for (auto* z : zones)
        EXPECT_DOUBLE_EQ (ControlsHost::params (z).ampAttack.get(), 1.0);

    // A value outside the knob's range is shown clamped and kept by the zone.
    auto* slow = host.zone (60);
    slow->editParameters ([&] (ZoneParameters& p) { p.ampAttack = 20.0; });
    host.select ({ slow });
    // 20 is beyond the knob's maximum of 15. The knob shows 15 while the zone's parameter stays at
    // 20.
    EXPECT_EQ (attack.getValue(), 15.0);
    EXPECT_DOUBLE_EQ (ControlsHost::params (slow).ampAttack.get(), 20.0);

    // Two shapes: the knob and label follow the last zone; the first keeps its own.
    auto* tri = host.zone (70);
    auto* square = host.zone (80);
    tri->editParameters ([&] (ZoneParameters& p) { p.pitchLfo.shape = (int) LfoShape::triangle; });
    square->editParameters ([&] (ZoneParameters& p) { p.pitchLfo.shape = (int) LfoShape::rectangle; });
    host.select ({ tri, square });
    auto& lfo = host.control ("Pitch LFO");
    // For the last zone's rectangle shape, the knob reads 1 and the label reads Square. The
    // triangle zone keeps shape 2.
    EXPECT_EQ (lfo.findKnob ("pitchlfo_shape")->getValue(), 1.0);
    EXPECT_EQ (lfo.getShapeLabel()->getText(), "Square");
    EXPECT_EQ (ControlsHost::params (tri).pitchLfo.shape.get(), 2);
}

TEST (ParameterControls, NoSelectionDisablesEveryKnobAndKeepsTheValues)
{
    ControlsHost host;
    for (auto* c : host.controls)
        for (int i = 0; i < c->getNumKnobs(); ++i)
            EXPECT_FALSE (c->getKnob (i).isEnabled()) << "at start: " << c->getName();

    auto* z = host.zone (40);
    z->editParameters ([&] (ZoneParameters& p) { p.volume = -12.0; });
    host.select ({ z });
    auto& volume = *host.control ("Volume").findKnob ("volume");
    EXPECT_TRUE (volume.isEnabled());
    EXPECT_TRUE (volume.getTextFromValue (volume.getValue()).startsWith ("-12")) << "a selected zone's value is shown";

    // An empty selection disables every knob and shape label and blanks their text, but does not
    // reset the values the knobs hold.
    host.select ({});
    for (auto* c : host.controls)
    {
        EXPECT_EQ (c->getNumSelected(), 0);
        for (int i = 0; i < c->getNumKnobs(); ++i)
        {
            auto& knob = c->getKnob (i);
            EXPECT_FALSE (knob.isEnabled()) << c->getName() << " " << c->getKnobSpec (i).caption;
            // Blank, not a zero that reads like the value of something.
            EXPECT_EQ (knob.getTextFromValue (knob.getValue()), "") << c->getName() << " " << c->getKnobSpec (i).caption;
        }
        if (auto* label = c->getShapeLabel())
        {
            EXPECT_FALSE (label->isEnabled());
            EXPECT_EQ (label->getText(), "");
        }
    }
    EXPECT_EQ (volume.getValue(), -12.0) << "the knob still holds the last value for the next selection";

    // A zone whose sample cannot be read has no parameters: the controls show the
    // last selected zone that has them and leave the silent zone out of edits.
    auto* silent = host.zone (60, false);
    // The zone's file was never written, so it has no sound and so no parameters.
    ASSERT_EQ (silent->getSound(), nullptr);
    host.select ({ silent });
    EXPECT_FALSE (volume.isEnabled());
    // With z and silent both selected, the controls show z and an edit changes only z.
    host.select ({ z, silent });
    EXPECT_TRUE (volume.isEnabled());
    volume.setValue (-3.0, juce::sendNotificationSync);
    EXPECT_DOUBLE_EQ (ControlsHost::params (z).volume.get(), -3.0);
}

TEST (ParameterControls, AKnobGestureIsOneUndoStepThatMarksTheDocumentChanged)
{
    ControlsHost host;
    auto* a = host.zone (40);
    auto* b = host.zone (50);
    a->editParameters ([&] (ZoneParameters& p) { p.ampRelease = 0.3; });
    b->editParameters ([&] (ZoneParameters& p) { p.ampRelease = 4.0; });
    host.select ({ a, b });
    auto& undo = host.inst.grid.getUndoManager();
    // The history and the changed flag are cleared so that only the drag's effects are measured.
    undo.clearUndoHistory();
    host.inst.grid.getDocument().setChangedFlag (false);

    // A drag upwards on the release knob, many value changes, one step.
    auto& release = *host.control ("AHDSR").findKnob ("ampeg_release");
    // Presses at (28, 20) inside the knob and drags 60 pixels up in four steps, each step firing
    // value changes.
    host.drag (release, { 28, 20 }, { 0, -60 });
    const double dragged = ControlsHost::params (a).ampRelease.get();
    EXPECT_GT (dragged, 4.0);
    EXPECT_EQ (ControlsHost::params (b).ampRelease.get(), dragged);
    EXPECT_TRUE (host.inst.grid.getDocument().hasChangedSinceSaved());
    // No transaction is left open: the end of the gesture closed it into one undo step.
    EXPECT_EQ (undo.getNumActionsInCurrentTransaction(), 0);
    EXPECT_TRUE (undo.canUndo());

    ASSERT_TRUE (undo.undo());
    // The undo restores each zone's own release, 0.3 and 4.0, rather than one shared value.
    EXPECT_EQ (ControlsHost::params (a).ampRelease.get(), 0.3) << "each zone gets its own value back";
    EXPECT_EQ (ControlsHost::params (b).ampRelease.get(), 4.0);
    EXPECT_FALSE (undo.canUndo()) << "the whole drag was one step";
    pumpMessages();
    // After messages are pumped, the knob shows 4.0, the restored value of b, which was the last
    // zone selected.
    EXPECT_EQ (release.getValue(), 4.0) << "the knob shows the restored value";
    ASSERT_TRUE (undo.redo());
    EXPECT_EQ (ControlsHost::params (a).ampRelease.get(), dragged);

    // A typed value is a step of its own; undo restores integer fields exactly.
    a->editParameters ([&] (ZoneParameters& p) { p.tune = 7; });
    b->editParameters ([&] (ZoneParameters& p) { p.tune = -30; });
    undo.clearUndoHistory();
    host.inst.grid.getDocument().setChangedFlag (false);
    // 12.7 is stored as 12 in the integer tune field, as in the knob rows above.
    host.control ("Tune").findKnob ("tune")->setValue (12.7, juce::sendNotificationSync);
    EXPECT_EQ (ControlsHost::params (b).tune.get(), 12);
    EXPECT_TRUE (host.inst.grid.getDocument().hasChangedSinceSaved());
    // A single undo puts back the two different values, 7 and -30, exactly.
    ASSERT_TRUE (undo.undo());
    EXPECT_EQ (ControlsHost::params (a).tune.get(), 7);
    EXPECT_EQ (ControlsHost::params (b).tune.get(), -30);
}

TEST (ParameterControls, TheTitleAndBodyMoveTheWindowAKnobDoesNot)
{
    ControlsHost host;
    auto& volume = host.control ("Volume");
    // The panel wraps each control in a window of its own, and dragging the control's title or
    // body moves that window.
    auto* window = host.panel->getWindowOf (&volume);
    ASSERT_NE (window, nullptr);
    host.select ({ host.zone (40) });
    const auto start = window->getPosition();

    host.drag (*volume.findKnob ("volume"), { 28, 20 }, { 40, -30 });
    EXPECT_EQ (window->getPosition(), start);

    host.drag (volume, { 10, 10 }, { 40, 30 }); // the title strip
    EXPECT_EQ (window->getPosition(), start + juce::Point<int> (40, 30));

    // This drag starts from the already moved window: (40, 30) plus (-20, 10) gives (20, 40) from
    // the start.
    host.drag (volume, { 5, 90 }, { -20, 10 }); // the body under the knob
    EXPECT_EQ (window->getPosition(), start + juce::Point<int> (20, 40));

    // Never out of the panel.
    host.drag (volume, { 10, 10 }, { 2000, 2000 });
    // A drag far past the corner is clamped, so the window's bottom-right corner meets the
    // panel's.
    EXPECT_EQ (window->getBounds().getBottomRight(), host.panel->getLocalBounds().getBottomRight());
}

TEST (ParameterControlPanel, PositionsAreStoredAndRestoredInsideThePanel)
{
    TempFolder temp;
    auto settingsFile = temp.getFile ("ZelvoMap.zvms");
    const char* titles[] = { "AHDSR", "Volume", "Pan", "Tune", "Delay", "Amp Vel Track", "Pitch Keytrack",
                             "Pitch Vel Track", "Pitch LFO", "Amp LFO" };
    juce::Array<juce::Point<int>> moved;
    {
        // The first host gets a settings file. Its scope ends before the file is read, so the
        // destructor saves the positions first.
        ControlsHost host (settingsFile);
        // First start: the windows side by side, none on top of another.
        for (size_t i = 0; i < host.controls.size(); ++i)
        {
            EXPECT_EQ (host.controls[i]->getName(), titles[i]);
            auto bounds = host.panel->getWindowOf (host.controls[i])->getBounds();
            EXPECT_TRUE (host.panel->getLocalBounds().contains (bounds)) << titles[i];
            for (size_t j = 0; j < i; ++j)
                EXPECT_FALSE (bounds.intersects (host.panel->getWindowOf (host.controls[j])->getBounds())) << titles[i];
        }
        // The first window starts at the panel's top-left corner.
        EXPECT_EQ (host.panel->getWindowOf (host.controls[0])->getPosition(), juce::Point<int> (0, 0));

        for (size_t i = 0; i < host.controls.size(); ++i)
        {
            auto* w = host.panel->getWindowOf (host.controls[i]);
            // Window i moves to (50 i, 15 i); e.g. the last one, i = 9, moves to (450, 135).
            moved.add ({ (int) i * 50, (int) i * 15 });
            w->setTopLeftPosition (moved.getLast());
        }
    }

    // Read from disk through a fresh PropertiesFile after the first host is gone.
    auto stored = juce::PropertiesFile (settingsFile, {}).getXmlValue ("SamplerControlPositions");
    ASSERT_NE (stored, nullptr);
    ASSERT_EQ (stored->getNumChildElements(), 10);
    // Child 9 is the tenth and last control, Amp LFO, in the order the controls were created.
    auto* amp = stored->getChildElement (9);
    EXPECT_EQ (amp->getTagName(), "Control");
    EXPECT_EQ (amp->getStringAttribute ("NAME"), "Amp LFO");
    EXPECT_EQ (amp->getStringAttribute ("ID"), SamplerSoundControlPanel::identifierFor ("Amp LFO"));
    EXPECT_EQ (amp->getStringAttribute ("ID"), "b695f800000000000000000000000000"); // a,m: 10 * 16 | 22; p,l: (25 * 16 | 21) & 255; f,o
    juce::StringArray ids;
    for (auto* c : stored->getChildIterator())
        ids.addIfNotAlreadyThere (c->getStringAttribute ("ID"));
    // addIfNotAlreadyThere drops duplicates, so a count of 10 means every title has its own ID.
    EXPECT_EQ (ids.size(), 10) << "ten titles, ten identifiers";

    {
        ControlsHost host (settingsFile);
        for (size_t i = 0; i < host.controls.size(); ++i)
            EXPECT_EQ (host.panel->getWindowOf (host.controls[i])->getPosition(), moved[(int) i]) << titles[i];
    }

    // Stored by a larger window: every window is placed inside the smaller panel.
    {
        // Every stored position is set to X 1500 and Y -40, outside a 700 by 250 panel. The
        // PropertiesFile saves itself when it is destroyed at the end of the block.
        juce::PropertiesFile settings (settingsFile, {});
        auto xml = settings.getXmlValue ("SamplerControlPositions");
        for (auto* c : xml->getChildIterator())
        {
            c->setAttribute ("X", 1500);
            c->setAttribute ("Y", -40);
        }
        settings.setValue ("SamplerControlPositions", xml.get());
    }
    ControlsHost small (settingsFile, { 0, 0, 700, 250 });
    for (auto* c : small.controls)
    {
        auto bounds = small.panel->getWindowOf (c)->getBounds();
        // Each window is clamped into the panel: X 1500 pulls its right edge to 700, and Y -40
        // moves it down to the top edge.
        EXPECT_EQ (bounds.getRight(), 700) << c->getName().toStdString();
        EXPECT_EQ (bounds.getY(), 0) << c->getName().toStdString();
    }
}
