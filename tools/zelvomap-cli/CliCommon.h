#pragma once

#include <juce_core/juce_core.h>
#include <iostream>

/** The program's arguments after its name. */
inline juce::StringArray commandArguments (int argc, char** argv)
{
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));
    return args;
}

/** A path argument, relative to the working folder. */
inline juce::File argumentFile (const juce::String& arg)
{
    return juce::File::getCurrentWorkingDirectory().getChildFile (arg);
}

/** Prints an error to standard error; returns the exit code 1. */
inline int fail (const juce::String& message)
{
    std::cerr << "zelvomap-cli: " << message << "\n";
    return 1;
}

/** Prints the command summary to standard error; returns the exit code 2. */
inline int printUsage()
{
    std::cerr << "usage: zelvomap-cli info FILE.sml\n"
                 "       zelvomap-cli resave IN.sml OUT.sml\n"
                 "       zelvomap-cli automap IN.sml OUT.sml [--middle-c C3|C4]\n"
                 "       zelvomap-cli import-sfz IN.sfz OUT.sml\n"
                 "       zelvomap-cli export-sfz IN.sml OUT.sfz\n"
                 "       zelvomap-cli render INSTRUMENT.sml SONG.mid OUT.wav [--rate HZ] [--block FRAMES] [--tail SECONDS]"
                 " [--max-length SECONDS]\n";
    return 2;
}
