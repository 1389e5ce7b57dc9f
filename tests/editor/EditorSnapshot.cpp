// Writes a PNG of the editor window with a few zones on the map, one selected:
// a picture to look at, not a test.
//
//   editor_snapshot OUT.png

#include "app/ZelvoMapApplication.h"
#include "app/MainComponent.h"
#include "TestFixtures.h"

namespace { juce::JUCEApplicationBase* noApplication() { return nullptr; } }

int main (int argc, char** argv)
{
    if (argc < 2)
        return 2;
    juce::JUCEApplicationBase::createInstance = &noApplication;
    juce::ScopedJuceInitialiser_GUI juceInit;
    {
        zelvotest::TempFolder temp;
        setenv ("XDG_CONFIG_HOME", temp.get().getFullPathName().toRawUTF8(), 1);
        EditorSession session;
        auto* main = session.getWindow()->getMainComponent();
        auto& grid = main->getGrid();

        const char* names[] = { "Piano C3 soft.wav", "Piano C3 loud.wav", "Piano E3.wav", "Strings C4.wav" };
        struct { int lo, hi, loVel, hiVel; } ranges[] = { { 48, 51, 1, 63 }, { 48, 51, 64, 127 }, { 52, 55, 1, 127 }, { 60, 66, 20, 100 } };
        SampleZone* last = nullptr;
        for (int i = 0; i < 4; ++i)
        {
            auto f = temp.getFile (names[i]);
            zelvotest::writeAudioFile (f, 1, 44100.0, 16, 2000, [] (int, int n) { return 0.3f * std::sin (0.05f * (float) n); });
            last = new SampleZone (&grid, f.getFullPathName(), ranges[i].lo, ranges[i].hi, ranges[i].loVel, ranges[i].hiVel);
            grid.addZone (last);
            grid.updateZoneBounds (last);
        }
        grid.selectOnly (last);
        main->getKeyboardState().noteOn (1, 50, 0.7f);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (300);

        auto image = session.getWindow()->createComponentSnapshot (session.getWindow()->getLocalBounds());
        juce::File out (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
        out.deleteFile();
        juce::FileOutputStream stream (out);
        juce::PNGImageFormat().writeImageToStream (image, stream);
    }
    juce::DeletedAtShutdown::deleteAll();
    return 0;
}
