#pragma once

#include <juce_graphics/juce_graphics.h>

#include <string>

namespace ostrel {

// Reads an uncompressed Windows bitmap (".bmp": 8-bit palette, 24 or 32 bit),
// the format of a setup's splash picture; JUCE reads no BMP. An invalid image
// for anything else or a damaged file.
juce::Image loadBitmapFile(const std::string& path);

} // namespace ostrel
