#pragma once

#include <string>

namespace ostrel {

// The system folders the setup asks for, as XDG and FHS places of this system.
// Every path ends in "/". Under a sandbox they all live inside it: the user's
// folders under its "home", the machine's under the sandbox root.
class TShellFolders {
public:
    enum class Folder {
        Temporary,           // the user's temporary folder, created when missing
        LocalAppData,        // per-user data ($XDG_DATA_HOME)
        CommonAppData,       // machine-wide data (/var/lib)
        Desktop,             // XDG desktop directory
        Documents,           // XDG documents directory
        Programs,            // menu entries: per-user applications folder
        CommonPrograms,      // menu entries for all users
        ProgramFiles,        // per-user program folder
        CommonProgramFiles,  // machine-wide program folder (/opt)
        CommonFiles,         // components shared by several products (/usr/local/lib)
        InternetCache,       // $XDG_CACHE_HOME
        CommonInternetCache, // /var/cache
        Music,               // XDG music directory
        Pictures,            // XDG pictures directory
        Videos,              // XDG videos directory
        Templates,           // XDG templates directory
        PublicShare,         // XDG public share directory: what a user shares with others
        Startup,             // per-user autostart entries ($XDG_CONFIG_HOME/autostart)
        CommonStartup,       // autostart entries for all users (/etc/xdg/autostart)
        Fonts,               // per-user fonts ($XDG_DATA_HOME/fonts)
        CommonFonts,         // fonts for all users (/usr/local/share/fonts)
        Profile,             // the user's home folder
        ProfilesRoot,        // the folder that holds the home folders (/home)
        System,              // the system's shared libraries (/usr/lib)
        SystemRoot,          // the installed system (/usr)
        Boot,                // /boot
    };

    static std::string path(Folder folder);
};

} // namespace ostrel
