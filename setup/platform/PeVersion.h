#pragma once

#include <cstdint>
#include <string>

namespace ostrel {

// The fixed file version of a Windows program or library (PE file) from its
// version resource: major, minor, release, build. False when the file is no
// PE file or carries no version resource.
bool peFileVersion(const std::string& path, uint16_t version[4]);

} // namespace ostrel
