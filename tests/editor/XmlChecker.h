#pragma once

#include "TestFixtures.h"

namespace zelvotest
{
    /** Checks a file with an XML parser that is not ours (libxml2's xmllint):
        empty when the file is well-formed, else what the parser said. */
    inline juce::String checkWellFormed (const juce::File& file)
    {
        juce::String output;
        const int rc = runProcess ({ "xmllint", "--noout", "--nonet", file.getFullPathName() }, output);
        return rc == 0 ? juce::String() : "xmllint exit " + juce::String (rc) + ": " + output;
    }
}
