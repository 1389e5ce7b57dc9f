#pragma once

#include <string>
#include <vector>

namespace ostrel {

// The switches and name=value overrides of the setup's command line.
struct TCommandLine {
    bool silent = false;
    bool update = false;                // "update" or "updatesetup": no start-up forms
    std::string logPath;                // "l=" switch
    std::string gpoPath;                // "/g="
    std::string outerPackage;           // "/m="
    std::string cacheOverride;          // "p="
    std::vector<std::string> overrides; // NAME, VALUE, NAME, VALUE ... (NAME upper-cased)
    std::string tail;                   // the command line less the program path

    static TCommandLine parse(const std::vector<std::string>& arguments);

    // The tail as the raw command line gives it: a quoted program path loses
    // its quotes and one more character, an unquoted one everything up to the
    // first blank.
    static std::string tailOf(const std::string& rawCommandLine);

    // Joins program path and arguments as one command line, quoting what
    // holds blanks, so that tailOf gives the arguments back.
    static std::string join(const std::vector<std::string>& argv);

    bool hasOverride(const std::string& upperName) const;
};

} // namespace ostrel
