// The baseline of CliStartBench: a JUCE console program that starts, reads its
// arguments and ends, linked against the same JUCE library as zelvomap-cli.

#include <juce_core/juce_core.h>
#include <iostream>

int main (int argc, char** argv)
{
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));
    std::cout << args.size() << "\n";
    return 0;
}
