// Edits of a whole large instrument on the map with its tree beside it, as
// the editor's window has them: Select All, Delete, Undo, then a new empty
// instrument. Each is timed at three sizes, against the load of the same
// instrument in the same run (a load's time grows with the zones and nothing
// else). A ratio to the load that stays put as the instrument grows shows an
// edit that grows no faster than the instrument; one that doubles with each
// doubling of the zones is an edit whose time grows with their square.
//
//   bench_whole_instrument_edits [N ...]     (default: 8000 16000 32000)
#include "browser/SampleTreeView.h"
#include "map/SampleMapGrid.h"
#include "TestFixtures.h"

#include <cstdio>

namespace
{
    double now() { return juce::Time::getMillisecondCounterHiRes(); }

    struct Figures
    {
        double load, selectAll, remove, undo, clear;
    };

    Figures run (const juce::File& wav, const juce::File& scratch, int zones)
    {
        juce::MemoryOutputStream xml;
        xml << "<Instrument>";
        for (int i = 0; i < zones; ++i)
            xml << "<Region sample=\"" << wav.getFullPathName() << "\" lokey=\"" << (i % 128) << "\" hikey=\"" << (i % 128)
                << "\" lovel=\"1\" hivel=\"127\"/>";
        xml << "</Instrument>";
        scratch.replaceWithText (xml.toString());

        SamplerEngine synth;
        InstrumentModel model;
        ModelSounds sounds { model, &synth };
        juce::MidiKeyboardState keyboard;
        SampleTreeView tree;
        auto grid = std::make_unique<SampleMapGrid> (model, sounds, keyboard, &tree);
        grid->setSize (1152, 508);
        tree.setSize (256, 300);
        tree.setGrid (grid.get());

        Figures f {};
        auto t = now();
        if (grid->getDocument().loadFrom (scratch, false, false).failed() || grid->getNumZones() != zones)
            return {};
        f.load = now() - t;
        t = now();
        grid->selectAllZones();
        f.selectAll = now() - t;
        t = now();
        grid->deleteSelected();
        f.remove = now() - t;
        t = now();
        grid->undo();
        f.undo = now() - t;
        if (grid->getNumZones() != zones || grid->getNumSelected() != zones)
            return {};
        t = now();
        grid->clearMap();
        f.clear = now() - t;
        tree.setGrid (nullptr);
        return f;
    }
}

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juceInit;
    juce::Array<int> sizes;
    for (int i = 1; i < argc; ++i)
        sizes.add (juce::String (argv[i]).getIntValue());
    if (sizes.isEmpty())
        sizes = { 8000, 16000, 32000 };

    zelvotest::TempFolder temp;
    const auto wav = temp.getFile ("k.wav");
    zelvotest::writeRampWav (wav, 200);
    std::printf ("zones    load (baseline)   select all        delete            undo              new\n");
    for (int zones : sizes)
    {
        const auto f = run (wav, temp.getFile ("i.sml"), zones);
        if (f.load <= 0.0)
        {
            std::printf ("%-8d the instrument did not come back whole\n", zones);
            return 1;
        }
        auto cell = [&] (double ms) { std::printf ("%8.0f ms %5.2fx ", ms, ms / f.load); };
        std::printf ("%-8d %8.0f ms        ", zones, f.load);
        cell (f.selectAll);
        cell (f.remove);
        cell (f.undo);
        cell (f.clear);
        std::printf ("\n");
    }
    return 0;
}
