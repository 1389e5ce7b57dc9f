/*
 * Runs SFZ import and export through the map grid's own code, with no window. An Instrument
 * bundles an engine, a keyboard state and a group list with a SampleMapGrid that refers to all
 * three. runSfzCommand checks the argument count and starts JUCE's GUI side for as long as the
 * command runs. Import then fills an empty grid from the SFZ file and saves the grid's document;
 * export loads an instrument document into the grid and writes SFZ from it. Each command lets the
 * message loop run briefly before it saves or exports.
 */
#include "SfzCommands.h"
#include "CliCommon.h"
#include "map/SampleMapGrid.h"
#include "map/SfzImport.h"
#include "model/SfzImportReport.h"

#include <iostream>

namespace
{
    /** A map with the editor's geometry, without a window. */
    struct Instrument
    {
        SamplerEngine synth;
        juce::MidiKeyboardState keyboard;
        InstrumentGroupList groups;
        // The grid is declared after synth, keyboard and groups because members are built in
        // declaration order, so all three exist before the grid is given them.
        SampleMapGrid grid { synth, keyboard, &groups };

        Instrument()  { grid.setSize (1152, 127 * 4); }
    };

    int importSfz (const juce::File& in, const juce::File& out)
    {
        Instrument instrument;
        SfzImportReport report;
        auto result = SfzImport::importFile (instrument.grid, in, &report);
        if (result.failed())
            return fail (result.getErrorMessage());
        if (! report.isEmpty())
            std::cerr << report.createText() << "\n";

        // The message loop runs for about a millisecond, so messages queued during the import are
        // handled before the document is saved.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
        if (instrument.grid.getDocument().saveAs (out, false, false, false, false) != juce::FileBasedDocument::savedOk)
            return fail ("cannot write " + out.getFullPathName() + ": " + SampleMapGridFile::saveErrorText);
        return 0;
    }

    int exportSfz (const juce::File& in, const juce::File& out)
    {
        if (! in.existsAsFile())
            return fail ("cannot read " + in.getFullPathName() + ": no such file");
        // The file is parsed and its root checked before any grid is built, so a file that is not
        // an instrument costs nothing more.
        auto root = juce::parseXML (in);
        if (root == nullptr || ! root->hasTagName ("Instrument"))
            return fail (in.getFullPathName() + " is not an instrument document");

        Instrument instrument;
        auto loaded = instrument.grid.getDocument().loadFrom (in, false, false);
        if (loaded.failed())
            return fail ("cannot load " + in.getFullPathName() + ": " + loaded.getErrorMessage());
        // The loop runs here too, so what the load queued is handled before the grid is exported.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);

        auto written = SfzImport::exportFile (instrument.grid, out);
        if (written.failed())
            return fail (written.getErrorMessage());
        return 0;
    }
}

int runSfzCommand (const juce::StringArray& args)
{
    if (args.size() != 3)
    {
        std::cerr << "usage: zelvomap-cli " << args[0] << (args[0] == "import-sfz" ? " IN.sfz OUT.sml\n" : " IN.sml OUT.sfz\n");
        return 2;
    }

    // Import and export go through the map's own code, whose zones are components.
    juce::ScopedJuceInitialiser_GUI gui;
    // The GUI initialiser above lives until this return, so both commands run while it is active.
    const auto in = argumentFile (args[1]), out = argumentFile (args[2]);
    return args[0] == "import-sfz" ? importSfz (in, out) : exportSfz (in, out);
}
