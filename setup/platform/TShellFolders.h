#pragma once

#include <string>

namespace ostrel {

// The system folders the setup asks for, as XDG and FHS places of this system.
// Every path ends in "/". Under a sandbox they all live inside it.
class TShellFolders {
public:
    enum class Folder {
        Temporary,       // the user's temporary folder, created when missing
        LocalAppData,    // per-user data ($XDG_DATA_HOME)
        CommonAppData,   // machine-wide data (/var/lib)
        Desktop,         // XDG desktop directory
        Documents,       // XDG documents directory
        Programs,        // menu entries: per-user applications folder
        CommonPrograms,  // menu entries for all users
        ProgramFiles,    // per-user program folder
        CommonProgramFiles, // machine-wide program folder (/opt)
    };

    static std::string path(Folder folder);
};

} // namespace ostrel
