// zelvomap-cli: the editor's instrument code without its window, for scripts.
//
//   zelvomap-cli info FILE.sml
//   zelvomap-cli resave IN.sml OUT.sml
//   zelvomap-cli render INSTRUMENT.sml SONG.mid OUT.wav [options]
//   zelvomap-cli automap | import-sfz | export-sfz ...
//
// This program links no GUI code, so that a short render or an info costs
// little more than starting a program. The commands that edit the instrument
// (auto-map and the SFZ exchange) run on the instrument model, as the editor's
// own commands do, without a window or a message loop.

#include "CommandInstrument.h"
#include "CliCommon.h"
#include "MapCommands.h"
#include "RenderCommand.h"
#include "model/AtomicFile.h"
#include "model/InstrumentXml.h"
#include <juce_events/juce_events.h>

#include <iostream>

namespace
{
    int info (const juce::File& file)
    {
        InstrumentModel model;
        ModelSounds sounds (model, nullptr);
        auto result = loadCommandInstrument (model, sounds, file);
        if (result.failed())
            return fail (result.getErrorMessage());

        for (auto& g : model.getGroups())
            std::cout << "group " << g.id << " " << g.name << "\n";

        for (int i = 0; i < model.getNumZones(); ++i)
        {
            const auto zone = model.getZone (i);
            const auto region = InstrumentModel::createRegion (zone);
            // The keys and velocities as a sound reads them from the record.
            ZoneParameters r;
            r.readFrom (*region);
            const auto groupId = region->getStringAttribute ("GROUP_ID");
            std::cout << "zone keys " << r.lowKey.get() << "-" << r.highKey.get()
                      << " vel " << r.lowVelocity.get() << "-" << r.highVelocity.get()
                      << " root " << r.rootKey.get()
                      << " group " << (groupId.isEmpty() ? juce::String ("-") : groupId)
                      << " sample " << (sounds.getSound (i) != nullptr ? "ok" : "unreadable")
                      << " " << region->getStringAttribute ("sample") << "\n";
        }
        return 0;
    }

    int resave (const juce::File& in, const juce::File& out)
    {
        InstrumentModel model;
        ModelSounds sounds (model, nullptr);
        auto result = loadCommandInstrument (model, sounds, in);
        if (result.failed())
            return fail (result.getErrorMessage());

        if (out.isDirectory())
            return fail ("cannot write " + out.getFullPathName() + ": it is a folder");
        if (! AtomicFile::resolveLinks (out).getParentDirectory().isDirectory())
            return fail ("cannot write " + out.getFullPathName() + ": its folder does not exist");

        auto saved = AtomicFile::replaceContents (out, InstrumentXml::toText (*model.createDocument (sounds.getRefresher())));
        if (saved.failed())
            return fail ("cannot write " + out.getFullPathName() + ": " + saved.getErrorMessage());
        return 0;
    }
}

int main (int argc, char** argv)
{
    // Nothing here shows a window: no GUI code is linked, so no start asks the
    // desktop for its theme or opens a display connection.
    const auto args = commandArguments (argc, argv);

    int rc;
    if (args.size() == 2 && args[0] == "info")
        rc = info (argumentFile (args[1]));
    else if (args.size() == 3 && args[0] == "resave")
        rc = resave (argumentFile (args[1]), argumentFile (args[2]));
    else if (args.size() >= 1 && isMapCommand (args[0]))
        rc = runMapCommand (args);
    else if (args.size() >= 1 && args[0] == "render")
        rc = runRenderCommand (args);
    else
        rc = printUsage();

    juce::DeletedAtShutdown::deleteAll();
    return rc;
}
