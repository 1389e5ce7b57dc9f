// zelvomap-cli: the editor's instrument code without its window, for scripts.
//
//   zelvomap-cli info FILE.sml
//   zelvomap-cli resave IN.sml OUT.sml

#include <juce_gui_basics/juce_gui_basics.h>
#include "map/SampleMapGrid.h"
#include "RenderCommand.h"
#include "SfzCommands.h"

#include <iostream>

namespace
{
    int usage()
    {
        std::cerr << "usage: zelvomap-cli info FILE.sml\n"
                     "       zelvomap-cli resave IN.sml OUT.sml\n"
                     "       zelvomap-cli import-sfz IN.sfz OUT.sml\n"
                     "       zelvomap-cli export-sfz IN.sml OUT.sfz\n"
                     "       zelvomap-cli render INSTRUMENT.sml SONG.mid OUT.wav [--rate HZ] [--block FRAMES] [--tail SECONDS]\n";
        return 2;
    }

    int fail (const juce::String& message)
    {
        std::cerr << "zelvomap-cli: " << message << "\n";
        return 1;
    }

    juce::File argumentFile (const juce::String& arg)
    {
        return juce::File::getCurrentWorkingDirectory().getChildFile (arg);
    }

    /** The map with the editor's own geometry (128 keys of 9 pixels, 4 pixels per
        velocity step), without a window. */
    struct HeadlessInstrument
    {
        juce::Synthesiser synth;
        juce::MidiKeyboardState keyboard;
        InstrumentGroupList groups;
        SampleMapGrid grid { synth, keyboard, &groups };

        HeadlessInstrument()  { grid.setSize (1152, 127 * 4); }

        /** Loads like the editor does, but first makes sure the file is an
            instrument, so that a wrong file is reported instead of read as empty. */
        juce::Result load (const juce::File& file)
        {
            if (! file.existsAsFile())
                return juce::Result::fail ("cannot read " + file.getFullPathName() + ": no such file");

            juce::XmlDocument parser (file);
            auto root = parser.getDocumentElement (true);
            if (root == nullptr)
                return juce::Result::fail (file.getFullPathName() + " is not an instrument (not an XML document"
                                           + (parser.getLastParseError().isNotEmpty() ? ": " + parser.getLastParseError() : juce::String())
                                           + ")");
            if (! root->hasTagName ("Instrument"))
                return juce::Result::fail (file.getFullPathName() + " is not an instrument (its root element is \""
                                           + root->getTagName() + "\", not \"Instrument\")");

            auto result = grid.getDocument().loadFrom (file, false, false);
            if (result.failed())
                return juce::Result::fail ("cannot load " + file.getFullPathName() + ": " + result.getErrorMessage());

            // Deliver the zone changes of laying out the loaded zones, as the editor would.
            juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
            return juce::Result::ok();
        }
    };

    int info (const juce::File& file)
    {
        HeadlessInstrument instrument;
        auto result = instrument.load (file);
        if (result.failed())
            return fail (result.getErrorMessage());

        for (int i = 0; i < instrument.groups.getNumGroups(); ++i)
        {
            auto g = instrument.groups.getGroup (i);
            std::cout << "group " << g.id << " " << g.name << "\n";
        }

        for (auto* z : instrument.grid.getZones())
        {
            std::cout << "zone keys " << z->getLowKey() << "-" << z->getHighKey()
                      << " vel " << z->getLowVelocity() << "-" << z->getHighVelocity()
                      << " root " << z->getRootKey()
                      << " group " << (z->getGroupId().isEmpty() ? juce::String ("-") : z->getGroupId())
                      << " sample " << (z->getSound() != nullptr ? "ok" : "unreadable")
                      << " " << z->getName() << "\n";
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
        if (! out.getParentDirectory().isDirectory())
            return fail ("cannot write " + out.getFullPathName() + ": its folder does not exist");

        auto saved = instrument.grid.getDocument().saveAs (out, false, false, false, false);
        if (saved != juce::FileBasedDocument::savedOk)
            return fail ("cannot write " + out.getFullPathName() + ": " + SampleMapGridFile::saveErrorText);
        return 0;
    }
}

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juceInit;

    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));

    int rc;
    if (args.size() == 2 && args[0] == "info")
        rc = info (argumentFile (args[1]));
    else if (args.size() == 3 && args[0] == "resave")
        rc = resave (argumentFile (args[1]), argumentFile (args[2]));
    else if (args.size() >= 1 && (args[0] == "import-sfz" || args[0] == "export-sfz"))
        rc = runSfzCommand (args);
    else if (args.size() >= 1 && args[0] == "render")
        rc = runRenderCommand (args);
    else
        rc = usage();

    juce::DeletedAtShutdown::deleteAll();
    return rc;
}
