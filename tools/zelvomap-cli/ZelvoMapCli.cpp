// zelvomap-cli: the editor's instrument code without its window, for scripts.
//
//   zelvomap-cli info FILE.sml
//   zelvomap-cli resave IN.sml OUT.sml
//   zelvomap-cli automap IN.sml OUT.sml

#include "HeadlessInstrument.h"
#include "map/SampleMapGrid.h"
#include <juce_gui_basics/juce_gui_basics.h>
#include "RenderCommand.h"
#include "model/AtomicFile.h"
#include "model/InstrumentXml.h"
#include <juce_events/juce_events.h>
#include "SfzCommands.h"

#include <iostream>

namespace
{
    int usage()
    {
        std::cerr << "usage: zelvomap-cli info FILE.sml\n"
                     "       zelvomap-cli resave IN.sml OUT.sml\n"
                     "       zelvomap-cli automap IN.sml OUT.sml\n"
                     "       zelvomap-cli import-sfz IN.sfz OUT.sml\n"
                     "       zelvomap-cli export-sfz IN.sml OUT.sfz\n"
                     "       zelvomap-cli render INSTRUMENT.sml SONG.mid OUT.wav [--rate HZ] [--block FRAMES] [--tail SECONDS]"
                     " [--max-length SECONDS]\n";
        return 2;
    }

    int fail (const juce::String& message)
    {
        std::cerr << "zelvomap-cli: " << message << "\n";
        return 1;
    }

    int info (const juce::File& file)
    {
        HeadlessInstrument instrument;
        auto result = instrument.load (file);
        if (result.failed())
            return fail (result.getErrorMessage());

        for (auto& g : instrument.getGroups())
            std::cout << "group " << g.id << " " << g.name << "\n";

        for (auto& z : instrument.getZones())
        {
            const auto& r = z.ranges;
            std::cout << "zone keys " << r.lowKey.get() << "-" << r.highKey.get()
                      << " vel " << r.lowVelocity.get() << "-" << r.highVelocity.get()
                      << " root " << r.rootKey.get()
                      << " group " << (z.groupId.isEmpty() ? juce::String ("-") : z.groupId)
                      << " sample " << (z.sound != nullptr ? "ok" : "unreadable")
                      << " " << z.samplePath << "\n";
        }
        return 0;
    }

    int resave (const juce::File& in, const juce::File& out)
    {
        HeadlessInstrument instrument;
        auto result = instrument.load (in);
        if (result.failed())
            return fail (result.getErrorMessage());

        if (out.isDirectory())
            return fail ("cannot write " + out.getFullPathName() + ": it is a folder");
        if (! AtomicFile::resolveLinks (out).getParentDirectory().isDirectory())
            return fail ("cannot write " + out.getFullPathName() + ": its folder does not exist");

        auto saved = AtomicFile::replaceContents (out, InstrumentXml::toText (*instrument.createInstrumentXml()));
        if (saved.failed())
            return fail ("cannot write " + out.getFullPathName() + ": " + saved.getErrorMessage());
        return 0;
    }
}

namespace
{
    /** Places every zone by its sample, as the editor's Auto-map does, and saves.
        Auto-map works on the map itself, so this one command builds the map's
        components (still without a window). */
    int automap (const juce::File& in, const juce::File& out)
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
        juce::Synthesiser synth;
        juce::MidiKeyboardState keyboard;
        InstrumentGroupList groups;
        SampleMapGrid grid { synth, keyboard, &groups };
        grid.setSize (1152, 127 * 4);   // the editor's geometry: 9 pixels a key, 4 a velocity step

        auto loaded = grid.getDocument().loadFrom (in, false, false);
        if (loaded.failed())
            return fail ("cannot load " + in.getFullPathName() + ": " + loaded.getErrorMessage());
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);

        const int placed = grid.autoMap (juce::Array<SampleZone*> (grid.getZones().begin(), grid.getZones().size()));
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);

        auto saved = grid.getDocument().saveAs (out, false, false, false, false);
        if (saved != juce::FileBasedDocument::savedOk)
            return fail ("cannot write " + out.getFullPathName() + ": " + SampleMapGridFile::saveErrorText);
        std::cout << "placed " << placed << " of " << grid.getNumZones() << " zones\n";
        return 0;
    }
}

int main (int argc, char** argv)
{
    // Nothing here shows a window: the GUI is never initialised, so no start
    // asks the desktop for its theme or opens a display connection.
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));

    int rc;
    if (args.size() == 2 && args[0] == "info")
        rc = info (argumentFile (args[1]));
    else if (args.size() == 3 && args[0] == "resave")
        rc = resave (argumentFile (args[1]), argumentFile (args[2]));
    else if (args.size() == 3 && args[0] == "automap")
        rc = automap (argumentFile (args[1]), argumentFile (args[2]));
    else if (args.size() >= 1 && (args[0] == "import-sfz" || args[0] == "export-sfz"))
        rc = runSfzCommand (args);
    else if (args.size() >= 1 && args[0] == "render")
        rc = runRenderCommand (args);
    else
        rc = usage();

    juce::DeletedAtShutdown::deleteAll();
    return rc;
}
