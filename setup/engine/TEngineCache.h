#pragma once

#include <string>
#include <vector>

namespace ostrel {

class TVariableManager;

// The per-product folder that keeps a copy of the setup and its saved state.
class TEngineCache {
public:
    // Root (in order): OVERRIDECACHE; the folder recorded for the product
    // code when it is named after the revision code; the machine or per-user
    // data folder by ALLUSERS. The product's folder is named by the revision.
    static std::string folder(const TVariableManager& variables, const std::string& productCode, const std::string& revisionCode);

    // Writes <setup name>.dat with the run's values and persistent variables;
    // an existing file keeps its component part.
    static bool saveSelections(const std::string& cacheFolder, const std::string& setupName, const TVariableManager& variables,
                               const std::vector<std::string>& persistent, const std::string& dataFolder, bool wow64 = false);
};

} // namespace ostrel
