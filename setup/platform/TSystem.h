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
    // The Windows language identifier of the user's interface language
    // (1033 for English), 0 when it has none in the known table.
    static int userInterfaceLanguageIdentifier();

    static unsigned long long physicalMemoryBytes();

    struct Screen {
        bool present = false; // false without a display
        int width = 0, height = 0, depth = 0, dotsPerInch = -1;
    };
    // The default screen of the X display named by DISPLAY.
    static Screen screen();

    // The user's login name; the computer's name cut to 15 characters.
    static std::string userName();
    static std::string computerName();
    // "ADMIN" (root, or a member of sudo, wheel or admin), "POWER" (staff or
    // adm), "GUEST" (nobody, or a member of guest or guests), "USER" (any
    // other known user), "ERROR" (a user without account entry).
    static std::string groupLevel();

    static bool is64BitSystem();
    // "X86", "AMD64", "IA64" or "UNKNOWN".
    static std::string processorArchitecture();
    // The firmware's system vendor and product ("" when not readable).
    static std::string systemVendor();
    static std::string systemProduct();

    // Restarts the computer; in a sandbox only the request is written down
    // (file "restart-requested" in the sandbox). False when it was refused.
    static bool restartComputer();
};

} // namespace ostrel
