#pragma once

#include <juce_core/juce_core.h>

/** Replaces a file's contents all at once: the data goes to a temporary file in
    the same folder, is checked written to the last byte and synced, and only then
    renamed over the target. A failure at any step leaves the target untouched.

    (The framework's own stream classes do not notice a short write, so a full disk
    or a size limit would otherwise leave a truncated file reported as saved.)
*/
namespace AtomicFile
{
    juce::Result replaceContents (const juce::File& target, const void* data, size_t numBytes);
    juce::Result replaceContents (const juce::File& target, const juce::String& text);
}
