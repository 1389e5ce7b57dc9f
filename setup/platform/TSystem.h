#pragma once

#include <string>

namespace ostrel {

// Process and user facts the setup asks the system for.
class TSystem {
public:
    // Binds the process to the first processor it may run on; false when the
    // system refused (nothing else changes then).
    static bool restrictToFirstProcessor();
    static std::string executablePath();
    // The "administrator" of this system: the effective user is root.
    static bool isAdministrator();
    // English name of the user's interface language ("German"), from the
    // POSIX locale variables; empty when it is not in the known table.
    static std::string userInterfaceLanguageName();
    // Maps a Windows language identifier to its English name ("" when unknown).
    static std::string languageNameForIdentifier(int identifier);
    static std::string userFullName();
};

} // namespace ostrel
