// The ways the editor used to lose a user's work, each judged by the file on disk:
// New kept the old file name (Save overwrote the previous document), groups of an
// earlier document were written into the next one, the close box quit without
// asking, a silent zone's move was never saved, and a run that could not open the
// saved audio device wiped the device choice.
#include <gtest/gtest.h>
#include "app/ZelvoMapApplication.h"
#include "app/MainComponent.h"
#include "map/CommandIDs.h"
#include "TestFixtures.h"
#include "JuceTestSupport.h"

using namespace zelvotest;

namespace
{
    // The same settings redirection as in the app tests, so a test's settings never touch the
    // user's own.
    struct SettingsHome
    {
        TempFolder temp;
        juce::String previous = juce::SystemStats::getEnvironmentVariable ("XDG_CONFIG_HOME", {});

        SettingsHome() { setenv ("XDG_CONFIG_HOME", temp.get().getFullPathName().toRawUTF8(), 1); }
        ~SettingsHome()
        {
            if (previous.isEmpty())
                unsetenv ("XDG_CONFIG_HOME");
            else
                setenv ("XDG_CONFIG_HOME", previous.toRawUTF8(), 1);
        }
        juce::File settingsFile() const { return temp.getFile ("ZelvoMap/ZelvoMap.zvms"); }
    };

    /** Once the save prompt is up, notes its title and presses the named button. */
    void answerPrompt (const juce::String& button, juce::String* seenTitle)
    {
        // The prompt runs its own modal loop, which dispatches this callback; until an AlertWindow
        // is modal the callback posts itself again, so it keeps polling until the prompt is up.
        juce::MessageManager::callAsync ([button, seenTitle] {
            auto* box = dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent());
            if (box == nullptr)
                return answerPrompt (button, seenTitle);
            *seenTitle = box->getName();
            // Clicks the first text button whose caption matches; when none matches, the box is
            // dismissed with result 0 instead.
            for (auto* child : box->getChildren())
                if (auto* b = dynamic_cast<juce::TextButton*> (child); b != nullptr && b->getButtonText() == button)
                    return b->triggerClick();
            box->exitModalState (0);
        });
    }

    // The id is the last digit of n repeated 32 times, so n = 2 gives "Layer 2" with an id of
    // thirty-two 2s.
    juce::String groupLine (int n)
    {
        return "<Group GROUP_NAME=\"Layer " + juce::String (n) + "\" GROUP_ID=\""
            + juce::String::repeatedString (juce::String (n % 10), 32) + "\"/>";
    }

    /** An instrument with one group holding one zone of this sample. */
    juce::String groupedInstrument (const juce::File& sample, int n, const juce::String& extra = {})
    {
        // The region carries the same group id as the group line, so its zone is loaded into that
        // group.
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Instrument>" + groupLine (n)
            + "<Region sample=\"" + sample.getFullPathName() + "\" lokey=\"60\" hikey=\"62\" lovel=\"1\" hivel=\"127\""
                                                               " GROUP_ID=\""
            + juce::String::repeatedString (juce::String (n % 10), 32) + "\"/>" + extra
            + "</Instrument>";
    }

    struct LostWork : ::testing::Test
    {
        SettingsHome home;
        TempFolder temp;
        juce::File wav = temp.getFile ("a.wav");
        // Declared after home and temp, so the session is destroyed before the settings folder and
        // the sample go.
        std::unique_ptr<EditorSession> session;
        MainComponent* main = nullptr;

        void SetUp() override
        {
            ASSERT_TRUE (writeRampWav (wav, 1000));
            // Made only after the sample exists on disk.
            session = std::make_unique<EditorSession>();
            main = session->getWindow()->getMainComponent();
        }

        juce::File write (const juce::String& name, const juce::String& text)
        {
            auto f = temp.getFile (name);
            f.replaceWithText (text);
            return f;
        }

        /** A sample dropped from the browser at this key. */
        void drop (int key)
        {
            auto& grid = main->getGrid();
            // The drag's description is the sample path, there is no source component, and the
            // point lies inside the key's 9-pixel column, e.g. key 40 gives x = 364.
            juce::DragAndDropTarget::SourceDetails d { wav.getFullPathName(), nullptr, { key * 9 + 4, 10 } };
            // Enter comes before the drop, as in a real drag from the browser.
            grid.itemDragEnter (d);
            grid.itemDropped (d);
            pumpMessages();
        }

        // With asynchronously false the command runs before this returns, and the result says
        // whether a target handled it.
        bool invoke (juce::CommandID id) { return ZelvoWindow::getCommandManager()->invokeDirectly (id, false); }
    };
}

TEST_F (LostWork, SaveAfterNewNeverOverwritesThePreviousDocument)
{
    auto previous = write ("big.sml", groupedInstrument (wav, 1));
    const auto before = previous.loadFileAsString();
    auto& doc = main->getDocument();
    ASSERT_TRUE (doc.loadFrom (previous, false, false).wasOk());
    doc.setChangedFlag (false);

    // New must forget the file that was just open.
    ASSERT_TRUE (invoke (CommandIDs::fileNew));
    drop (40);
    EXPECT_TRUE (doc.hasChangedSinceSaved());
    // The new document has no file, so a plain save cannot reach big.sml.
    EXPECT_EQ (doc.getFile(), juce::File());

    // Ctrl+S without a file asks for one; here the answer is "no name".
    EXPECT_NE (doc.save (false, false), juce::FileBasedDocument::savedOk);
    // The document from before New is still byte for byte what was written.
    EXPECT_EQ (previous.loadFileAsString(), before);
}

TEST_F (LostWork, NewAndOpenStartWithOnlyTheirOwnGroups)
{
    auto first = write ("first.sml", groupedInstrument (wav, 1));
    auto second = write ("second.sml", groupedInstrument (wav, 2));
    auto& doc = main->getDocument();

    struct Case
    {
        const char* name;
        std::function<void()> replaceDocument;
        juce::StringArray groupsSaved;
    };
    // After New and a drop no group may be saved; after opening second.sml only its own group,
    // never Layer 1 from first.sml.
    const Case cases[] = {
        { "New", [&] { invoke (CommandIDs::fileNew); drop (70); }, {} },
        { "Open", [&] { ASSERT_TRUE (doc.loadFrom (second, false, false).wasOk()); }, { "Layer 2" } },
    };

    for (auto& c : cases)
    {
        // Each case starts from first.sml, so its group is there to leak into what follows.
        ASSERT_TRUE (doc.loadFrom (first, false, false).wasOk()) << c.name;
        doc.setChangedFlag (false);
        c.replaceDocument();

        auto out = temp.getFile (juce::String (c.name) + ".sml");
        ASSERT_EQ (doc.saveAs (out, false, false, false, false), juce::FileBasedDocument::savedOk) << c.name;
        auto root = juce::parseXML (out);
        ASSERT_NE (root, nullptr);
        juce::StringArray saved;
        for (auto* g : root->getChildWithTagNameIterator ("Group"))
            saved.add (g->getStringAttribute ("GROUP_NAME"));
        EXPECT_EQ (saved, c.groupsSaved) << c.name;
        // The tree must show the same groups as the file that was saved.
        EXPECT_EQ (main->getTree().getNumGroups(), c.groupsSaved.size()) << c.name;
    }
}

TEST_F (LostWork, EveryEditThatAddsOrRemovesZonesIsAChange)
{
    auto& doc = main->getDocument();
    auto& grid = main->getGrid();
    auto& undo = grid.getUndoManager();
    // A first zone gives the undo and paste cases something to work on.
    drop (30);
    ASSERT_EQ (grid.getNumZones(), 1);

    struct Case
    {
        const char* name;
        std::function<void()> edit;
        int zonesAfter;
    };
    // Paste copies both selected zones (2 to 4), delete removes all four, and undoing the delete
    // brings back four.
    const Case cases[] = {
        { "drop", [&] { drop (50); }, 2 },
        { "undo the drop", [&] { undo.undo(); }, 1 },
        { "redo the drop", [&] { undo.redo(); }, 2 },
        { "paste", [&] { grid.selectAllZones(); grid.copy(); grid.paste(); }, 4 },
        { "delete", [&] { grid.selectAllZones(); grid.deleteSelected(); }, 0 },
        { "undo a delete", [&] { undo.undo(); }, 4 },
    };
    for (auto& c : cases)
    {
        // Cleared before each edit, so every edit must set the change itself.
        doc.setChangedFlag (false);
        c.edit();
        pumpMessages();
        EXPECT_EQ (grid.getNumZones(), c.zonesAfter) << c.name;
        EXPECT_TRUE (doc.hasChangedSinceSaved()) << c.name << " must enable Save and be asked about on quit";
    }
}

TEST_F (LostWork, CloseBoxAsksAboutUnsavedChanges)
{
    auto file = write ("work.sml", groupedInstrument (wav, 1));
    auto& doc = main->getDocument();
    ASSERT_TRUE (doc.loadFrom (file, false, false).wasOk());
    doc.setChangedFlag (false);
    bool quit = false;
    // Records the quit instead of ending the session.
    main->onQuitRequested = [&] { quit = true; };

    auto* zone = main->getGrid().getZone (0);
    // Twelve keys to the right moves the region from 60 to 72, the low key read back below.
    zone->setTopLeftPosition (zone->getX() + 9 * 12, zone->getY());
    pumpMessages();
    ASSERT_TRUE (doc.hasChangedSinceSaved());

    juce::String title;
    // Queued before the close, because the prompt is answered from inside closeButtonPressed.
    answerPrompt ("Cancel", &title);
    session->getWindow()->closeButtonPressed();
    EXPECT_EQ (title, "Closing document...");
    // Cancel keeps the window and the unsaved change.
    EXPECT_FALSE (quit);
    EXPECT_TRUE (doc.hasChangedSinceSaved());

    title.clear();
    answerPrompt ("Save", &title);
    session->getWindow()->closeButtonPressed();
    EXPECT_EQ (title, "Closing document...");
    // Save writes the file and then lets the quit go ahead.
    EXPECT_TRUE (quit);
    auto saved = juce::parseXML (file);
    ASSERT_NE (saved, nullptr);
    EXPECT_EQ (saved->getChildByName ("Region")->getIntAttribute ("lokey"), 72);
}

TEST_F (LostWork, MovingASilentZoneIsAChangeThatIsSaved)
{
    // Never written, so the zone loads without a sound.
    auto missing = temp.getFile ("gone.wav");
    auto file = write ("silent.sml", groupedInstrument (missing, 3));
    auto& doc = main->getDocument();
    ASSERT_TRUE (doc.loadFrom (file, false, false).wasOk());
    pumpMessages();
    doc.setChangedFlag (false);

    auto* zone = main->getGrid().getZone (0);
    ASSERT_NE (zone, nullptr);
    ASSERT_EQ (zone->getSound(), nullptr);
    // Twenty keys to the left moves keys 60 to 62 down to 40 to 42.
    zone->setTopLeftPosition (zone->getX() - 9 * 20, zone->getY());
    pumpMessages();
    EXPECT_TRUE (doc.hasChangedSinceSaved());

    ASSERT_EQ (doc.save (false, false), juce::FileBasedDocument::savedOk);
    auto saved = juce::parseXML (file);
    ASSERT_NE (saved, nullptr);
    auto* region = saved->getChildByName ("Region");
    EXPECT_EQ (region->getIntAttribute ("lokey"), 40);
    EXPECT_EQ (region->getIntAttribute ("hikey"), 42);
    // The missing sample's path is written back as it was read.
    EXPECT_EQ (region->getStringAttribute ("sample"), missing.getFullPathName());
}

TEST (LostWorkSettings, ARunWithoutTheSavedDeviceKeepsItForTheNextRun)
{
    // No sound server runs here, so the saved JACK output cannot be opened.
    const juce::String jack ("<DEVICESETUP deviceType=\"JACK\" audioOutputDeviceName=\"system\" audioInputDeviceName=\"\""
                             " audioDeviceRate=\"48000.0\"/>");
    struct Case
    {
        const char* name;
        juce::String stored;
        juce::String expectedOutput;
    };
    const Case cases[] = {
        { "saved JACK device", jack, "system" },
        { "empty element from an older run", "<DEVICESETUP/>", {} },
    };

    for (auto& c : cases)
    {
        // A fresh settings folder for each case.
        SettingsHome home;
        auto file = home.settingsFile();
        file.getParentDirectory().createDirectory();
        // Written with the editor's own options so the session reads it as it would its own
        // settings.
        juce::PropertiesFile props (file, EditorSettings::getOptions());
        props.setValue (EditorSettings::audioSettingsKey, c.stored);
        ASSERT_TRUE (props.saveIfNeeded());

        {
            // Destroyed at the end of this block, so its settings are on disk before they are read
            // back.
            EditorSession session;
            pumpMessages();
        }

        // A second PropertiesFile on the same path reads what the session left.
        juce::PropertiesFile after (file, EditorSettings::getOptions());
        auto state = after.getXmlValue (EditorSettings::audioSettingsKey);
        if (c.expectedOutput.isEmpty())
        {
            EXPECT_EQ (state, nullptr) << c.name; // the next start picks the default output
        }
        else
        {
            ASSERT_NE (state, nullptr) << c.name;
            EXPECT_EQ (state->getStringAttribute ("deviceType"), "JACK") << c.name;
            EXPECT_EQ (state->getStringAttribute ("audioOutputDeviceName"), c.expectedOutput) << c.name;
        }
    }
}
