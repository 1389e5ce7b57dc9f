// Writes a PNG of the whole editor window: a folder of samples listed in the
// browser, one of them chosen in the preview with its waveform, the instrument
// tree with two groups and their zones, the zones on the map, the Piano group
// chosen so that the ten parameter windows below the map show its values. A
// picture to look at, not a test.
//
//   editor_snapshot OUT.png

#include "app/ZelvoMapApplication.h"
#include "app/MainComponent.h"
#include "TestFixtures.h"

namespace
{
    juce::JUCEApplicationBase* noApplication() { return nullptr; }

    void pump (int ms) { juce::MessageManager::getInstance()->runDispatchLoopUntil (ms); }

    bool waitFor (const std::function<bool()>& condition, int limitMs = 10000)
    {
        for (int waited = 0; waited < limitMs && ! condition(); waited += 20)
            pump (20);
        return condition();
    }

    void group (SampleTreeView& tree, SampleMapGrid& grid, const juce::Array<SampleZone*>& zones, const juce::String& name)
    {
        grid.deselectAll();
        for (auto* z : zones)
            grid.addToSelection (z);
        pump (20);
        tree.getButton ("Group Samples").triggerClick();
        pump (50);
        tree.getGroupItem (tree.getNumGroups() - 1)->groupName = name;
    }
}

int main (int argc, char** argv)
{
    if (argc < 2)
        return 2;
    juce::JUCEApplicationBase::createInstance = &noApplication;
    juce::ScopedJuceInitialiser_GUI juceInit;
    {
        zelvotest::TempFolder temp;
        setenv ("XDG_CONFIG_HOME", temp.get().getFullPathName().toRawUTF8(), 1);
        auto samples = temp.getFile ("Samples");
        samples.createDirectory();
        samples.getChildFile ("Loops").createDirectory();
        const char* names[] = { "Piano_C3_p.wav", "Piano_C3_f.wav", "Piano_E3_p.wav", "Piano_E3_f.wav",
                                "Piano_G3_p.wav", "Piano_G3_f.wav", "Strings_C4.wav", "Strings_G4.wav", "Strings_C5.wav" };
        juce::Array<juce::File> files;
        for (auto* name : names)
        {
            auto f = samples.getChildFile (name);
            zelvotest::writeAudioFile (f, 2, 44100.0, 16, 44100, [] (int c, int n) {
                const float decay = std::exp (-(float) n / 9000.0f);
                return decay * (0.6f * std::sin (0.031f * (float) n) + 0.25f * std::sin (0.173f * (float) n + (float) c));
            });
            files.add (f);
        }

        EditorSession session;
        auto* main = session.getWindow()->getMainComponent();
        auto& grid = main->getGrid();
        auto& browser = main->getBrowser();
        auto& tree = main->getTree();

        waitFor ([&] { return browser.getNumRootButtons() > 0; });
        browser.getDirectoryList().setDirectory (samples, true, true);
        waitFor ([&] { return ! browser.isListing(); });
        pump (200);

        juce::Array<SampleZone*> zones;
        for (auto& f : files)
        {
            auto* z = grid.addZoneForSample (f.getFullPathName(), 0, 2, 1, 127);
            grid.updateZoneBounds (z);
            zones.add (z);
        }
        grid.autoMap (zones);
        pump (100);
        group (tree, grid, { zones[0], zones[1], zones[2], zones[3], zones[4], zones[5] }, "Piano");
        group (tree, grid, { zones[6], zones[7], zones[8] }, "Strings");
        tree.getGroupItem (0)->selectAlone();

        // Choose a file in the tree, as a click would.
        const int chosenRow = browser.getDirectoryList().indexOf (samples.getChildFile ("Piano_E3_f.wav"));
        if (chosenRow >= 0)
            browser.getFileTree().selectRow (chosenRow);
        main->getPreview().loadFile (samples.getChildFile ("Piano_E3_f.wav"));
        waitFor ([&] { return main->getPreview().getThumbnail().isFullyLoaded(); });
        main->getKeyboardState().noteOn (1, 52, 0.7f);
        pump (300);

        auto image = session.getWindow()->createComponentSnapshot (session.getWindow()->getLocalBounds());
        juce::File out (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
        out.deleteFile();
        juce::FileOutputStream stream (out);
        juce::PNGImageFormat().writeImageToStream (image, stream);
    }
    juce::DeletedAtShutdown::deleteAll();
    return 0;
}
