/*
 * Runs the automap, import-sfz and export-sfz commands on an InstrumentModel, with no window.
 * runMapCommand picks the command by args[0]: it parses automap's optional --middle-c flag itself
 * and passes the SFZ commands to a check that there are exactly two file arguments. Each command
 * builds a fresh model with a ModelSounds given no engine, loads or imports into the model, and
 * saves through the refresher of those sounds. Every error goes through fail and returns its code,
 * and a usage error returns 2 or printUsage's result.
 */
#include "MapCommands.h"
#include "CliCommon.h"
#include "CommandInstrument.h"
#include "model/SfzImportReport.h"

#include <iostream>

namespace
{
    juce::String cannotWrite (const juce::File& out)
    {
        // The reason is read from InstrumentModel::saveErrorText, not from the Result that the
        // failed save returned.
        return "cannot write " + out.getFullPathName() + ": " + InstrumentModel::saveErrorText;
    }

    /** Places every zone by its sample, as the editor's Auto-map does, and saves. */
    int automap (const juce::File& in, const juce::File& out, int middleCOctave)
    {
        InstrumentModel model;
        // No engine is given here, so the sounds made during the load serve only the load itself
        // and the save's refresher.
        ModelSounds sounds (model, nullptr);
        auto loaded = loadCommandInstrument (model, sounds, in);
        if (loaded.failed())
            return fail (loaded.getErrorMessage());
        // These checks come after the load, so an unreadable input is reported first. A target
        // that is a folder, or one whose folder is missing, fails before any zone is moved.
        if (out.isDirectory() || ! out.getParentDirectory().isDirectory())
            return fail ("cannot write " + out.getFullPathName() + ": " + (out.isDirectory() ? "it is a folder" : "its folder does not exist"));

        // Every zone is passed, in the model's index order, so auto-map places all of them.
        juce::Array<juce::ValueTree> zones;
        for (int i = 0; i < model.getNumZones(); ++i)
            zones.add (model.getZone (i));
        const auto summary = model.autoMap (zones, middleCOctave);

        // The summary goes to standard output only after a successful save, so a failed save
        // prints nothing there.
        if (model.save (out, sounds.getRefresher()).failed())
            return fail (cannotWrite (out));
        std::cout << summary.describe() << "\n";
        return 0;
    }

    int importSfz (const juce::File& in, const juce::File& out)
    {
        InstrumentModel model;
        ModelSounds sounds (model, nullptr);
        SfzImportReport report;
        auto result = model.importSfzFile (in, &report);
        if (result.failed())
            return fail (result.getErrorMessage());
        // The report goes to standard error before the save, so it still appears when the save
        // then fails.
        if (! report.isEmpty())
            std::cerr << report.createText() << "\n";

        if (model.save (out, sounds.getRefresher()).failed())
            return fail (cannotWrite (out));
        return 0;
    }

    int exportSfz (const juce::File& in, const juce::File& out)
    {
        // These checks give a missing file and a document whose root is not <Instrument> their own
        // messages, instead of the "cannot load" wording of a failed model load.
        if (! in.existsAsFile())
            return fail ("cannot read " + in.getFullPathName() + ": no such file");
        auto root = juce::parseXML (in);
        if (root == nullptr || ! root->hasTagName ("Instrument"))
            return fail (in.getFullPathName() + " is not an instrument document");

        InstrumentModel model;
        ModelSounds sounds (model, nullptr);
        auto loaded = model.load (in);
        if (loaded.failed())
            return fail ("cannot load " + in.getFullPathName() + ": " + loaded.getErrorMessage());

        auto written = model.exportSfz (out, sounds.getRefresher());
        if (written.failed())
            return fail (written.getErrorMessage());
        return 0;
    }

    int runSfzCommand (const juce::StringArray& args)
    {
        // The arguments must be the name, the input and the output. The usage line matches the
        // command, and the exit code is 2.
        if (args.size() != 3)
        {
            std::cerr << "usage: zelvomap-cli " << args[0] << (args[0] == "import-sfz" ? " IN.sfz OUT.sml\n" : " IN.sml OUT.sfz\n");
            return 2;
        }
        const auto in = argumentFile (args[1]), out = argumentFile (args[2]);
        // Any name other than import-sfz runs exportSfz. runMapCommand only routes export-sfz
        // here, because isMapCommand has already screened the name.
        return args[0] == "import-sfz" ? importSfz (in, out) : exportSfz (in, out);
    }
}

bool isMapCommand (const juce::String& name)
{
    return name == "automap" || name == "import-sfz" || name == "export-sfz";
}

int runMapCommand (const juce::StringArray& args)
{
    if (args[0] != "automap")
        return runSfzCommand (args);

    // --middle-c C3|C4: how the library's names count octaves (key 60 is C4 unless told).
    int middleC = AutoMapper::defaultMiddleCOctave;
    // Exactly the input and the output are accepted, or those two plus --middle-c with C3 or C4 in
    // either case. Anything else prints usage.
    bool understood = args.size() == 3;
    if (args.size() == 5 && args[3] == "--middle-c" && (args[4].equalsIgnoreCase ("C3") || args[4].equalsIgnoreCase ("C4")))
    {
        // getTrailingIntValue turns "C3" into 3 and "c4" into 4.
        middleC = args[4].getTrailingIntValue();
        understood = true;
    }
    return understood ? automap (argumentFile (args[1]), argumentFile (args[2]), middleC) : printUsage();
}
