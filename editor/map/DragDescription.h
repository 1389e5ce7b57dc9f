#pragma once

#include <juce_core/juce_core.h>

/** The text a drag of sample files carries from the browser to the map: the full
    paths joined with ",". A path that holds a "," or a double quote is written
    between double quotes with its quotes doubled, so that it survives the trip;
    every other path is written as it is. */
namespace DragDescription
{
    juce::String join (const juce::StringArray& paths);
    juce::StringArray split (const juce::String& description);
}
