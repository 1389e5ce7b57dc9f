#pragma once

#include <cstdint>
#include <string>

namespace ostrel {

// End of an ELF file's own image: the end of its last section or of its
// section header table, whichever is later. Whatever follows was appended.
// Returns false (with a reason) when the file is not a readable ELF file.
bool elfImageEnd(const std::string& path, uint64_t& end, std::string* error = nullptr);

// True when the file holds everything its ELF headers declare: its image
// (see above) and every loadable segment. A library cut short would make the
// dynamic loader fault on the missing pages.
bool elfFileComplete(const std::string& path, std::string* error = nullptr);

} // namespace ostrel
