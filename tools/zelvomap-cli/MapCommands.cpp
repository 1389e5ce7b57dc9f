// zelvomap-cli-map: the zelvomap-cli commands that work on the map itself
// (auto-map, SFZ import and export). They build the map's components, still
// without a window; zelvomap-cli hands these commands over to this program.

#include "CliCommon.h"
#include "HeadlessInstrument.h"
#include "SfzCommands.h"
#include "map/SampleMapGrid.h"
#include <juce_gui_basics/juce_gui_basics.h>

#include <iostream>

namespace
{
    /** Places every zone by its sample, as the editor's Auto-map does, and saves.
        Auto-map works on the map itself, so this command builds the map's
        components (still without a window). */
    int automap (const juce::File& in, const juce::File& out, int middleCOctave)
    {
        {
            HeadlessInstrument check;   // reports a file that is not an instrument, like the other commands
            auto result = check.load (in);
            if (result.failed())
                return fail (result.getErrorMessage());
        }
        if (out.isDirectory() || ! out.getParentDirectory().isDirectory())
            return fail ("cannot write " + out.getFullPathName() + ": " + (out.isDirectory() ? "it is a folder" : "its folder does not exist"));

        juce::ScopedJuceInitialiser_GUI gui;
        SamplerEngine synth;
        juce::MidiKeyboardState keyboard;
        InstrumentGroupList groups;
        SampleMapGrid grid { synth, keyboard, &groups };
        grid.setSize (1152, 127 * 4);   // the editor's geometry: 9 pixels a key, 4 a velocity step
        grid.setMiddleCOctave (middleCOctave);

        auto loaded = grid.getDocument().loadFrom (in, false, false);
        if (loaded.failed())
            return fail ("cannot load " + in.getFullPathName() + ": " + loaded.getErrorMessage());
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);

        grid.autoMap (juce::Array<SampleZone*> (grid.getZones().begin(), grid.getZones().size()));
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);

        auto saved = grid.getDocument().saveAs (out, false, false, false, false);
        if (saved != juce::FileBasedDocument::savedOk)
            return fail ("cannot write " + out.getFullPathName() + ": " + SampleMapGridFile::saveErrorText);
        std::cout << grid.getLastAutoMapSummary().describe() << "\n";
        return 0;
    }
}

int main (int argc, char** argv)
{
    const auto args = commandArguments (argc, argv);

    int rc;
    if (args.size() >= 3 && args[0] == "automap")
    {
        // --middle-c C3|C4: how the library's names count octaves (key 60 is C4 unless told).
        int middleC = AutoMapper::defaultMiddleCOctave;
        bool understood = args.size() == 3;
        if (args.size() == 5 && args[3] == "--middle-c" && (args[4].equalsIgnoreCase ("C3") || args[4].equalsIgnoreCase ("C4")))
        {
            middleC = args[4].getTrailingIntValue();
            understood = true;
        }
        rc = understood ? automap (argumentFile (args[1]), argumentFile (args[2]), middleC) : printUsage();
    }
    else if (args.size() >= 1 && (args[0] == "import-sfz" || args[0] == "export-sfz"))
        rc = runSfzCommand (args);
    else
        rc = printUsage();

    juce::DeletedAtShutdown::deleteAll();
    return rc;
}
