/*
 * Maps each Folder value to a path ending in "/", following the XDG user and base-folder variables
 * and the FHS machine folders. Under a sandbox, user folders sit under the sandbox's "home" and
 * machine folders under the sandbox root, and neither the environment nor user-dirs.dirs is
 * consulted. Only Temporary, and the sandbox home folder, are created on the way.
 */
#include "TShellFolders.h"

#include "TFileSystem.h"
#include "TSandbox.h"

#include <cstdlib>
#include <pwd.h>
#include <unistd.h>

namespace ostrel {

namespace {

// Unset and empty variables both give an empty string.
std::string environment(const char* name)
{
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

std::string homeFolder()
{
    if (TSandbox::active()) return TSandbox::folder("home");
    std::string home = environment("HOME");
    // Falls back to the account entry when HOME is unset or empty, and to "/" when that fails too.
    if (home.empty())
        if (const passwd* pw = getpwuid(getuid())) home = pw->pw_dir;
    return withTrailingSlash(home.empty() ? "/" : home);
}

// Reads XDG_<NAME>_DIR from user-dirs.dirs; the default otherwise.
std::string xdgUserDir(const char* key, const char* fallback)
{
    std::string home = homeFolder();
    if (!TSandbox::active()) {
        std::string config = environment("XDG_CONFIG_HOME");
        if (config.empty()) config = home + ".config";
        std::string text;
        // Lines look like XDG_DESKTOP_DIR="$HOME/Desktop"; the first occurrence of the prefix
        // anywhere in the text is used.
        if (readWholeFile(joinPath(config, "user-dirs.dirs"), text)) {
            std::string prefix = std::string("XDG_") + key + "_DIR=";
            size_t at = text.find(prefix);
            if (at != std::string::npos) {
                size_t start = at + prefix.size();
                size_t end = text.find('\n', start);
                std::string value = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
                // Strips one pair of surrounding quotes, then expands a leading $HOME/; e.g.
                // "$HOME/Work" with home /home/u/ becomes /home/u/Work/.
                if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
                if (value.rfind("$HOME/", 0) == 0) value = home + value.substr(6);
                // A value that is still not absolute, such as one using other variables, falls
                // through to the default.
                if (!value.empty() && value[0] == '/') return withTrailingSlash(value);
            }
        }
    }
    return home + fallback + "/";
}

std::string xdgBase(const char* variable, const char* fallback)
{
    if (!TSandbox::active()) {
        std::string v = environment(variable);
        // A relative or empty variable is ignored and the default under home is used.
        if (!v.empty() && v[0] == '/') return withTrailingSlash(v);
    }
    return homeFolder() + fallback + "/";
}

} // namespace

// A machine folder of the file system hierarchy, inside the sandbox when there is one.
static std::string machineFolder(const char* absolute)
{
    // Skips the leading "/" so the path nests under the root: "/var/lib/" becomes <root>var/lib/.
    return TSandbox::active() ? TSandbox::root() + (absolute + 1) : std::string(absolute);
}

std::string TShellFolders::path(Folder folder)
{
    const bool sandboxed = TSandbox::active();
    std::string result;
    switch (folder) {
    case Folder::Temporary:
        if (sandboxed) result = TSandbox::root() + "tmp/";
        else {
            result = environment("TMPDIR");
            result = withTrailingSlash(result.empty() || result[0] != '/' ? "/tmp" : result);
        }
        // Mode 0777 plus the sticky bit: anyone may add files, but only their owners may remove
        // them.
        makeFolders(result, 0777 | 01000);
        return result;
    case Folder::LocalAppData: return xdgBase("XDG_DATA_HOME", ".local/share");
    case Folder::CommonAppData: return machineFolder("/var/lib/");
    case Folder::Desktop: return xdgUserDir("DESKTOP", "Desktop");
    case Folder::Documents: return xdgUserDir("DOCUMENTS", "Documents");
    case Folder::Programs: return xdgBase("XDG_DATA_HOME", ".local/share") + "applications/";
    case Folder::CommonPrograms: return machineFolder("/usr/share/applications/");
    case Folder::ProgramFiles: return homeFolder() + ".local/opt/";
    case Folder::CommonProgramFiles: return machineFolder("/opt/");
    case Folder::CommonFiles: return machineFolder("/usr/local/lib/");
    case Folder::InternetCache: return xdgBase("XDG_CACHE_HOME", ".cache");
    case Folder::CommonInternetCache: return machineFolder("/var/cache/");
    case Folder::Music: return xdgUserDir("MUSIC", "Music");
    case Folder::Pictures: return xdgUserDir("PICTURES", "Pictures");
    case Folder::Videos: return xdgUserDir("VIDEOS", "Videos");
    case Folder::Templates: return xdgUserDir("TEMPLATES", "Templates");
    case Folder::PublicShare: return xdgUserDir("PUBLICSHARE", "Public");
    case Folder::Startup: return xdgBase("XDG_CONFIG_HOME", ".config") + "autostart/";
    case Folder::CommonStartup: return machineFolder("/etc/xdg/autostart/");
    case Folder::Fonts: return xdgBase("XDG_DATA_HOME", ".local/share") + "fonts/";
    case Folder::CommonFonts: return machineFolder("/usr/local/share/fonts/");
    case Folder::Profile: return homeFolder();
    case Folder::ProfilesRoot: {
        std::string home = homeFolder();
        // Cuts the trailing "/" so folderOf is given /home/u for /home/u/; a home of "/" has no
        // parent and is returned as it is.
        return home == "/" ? home : folderOf(home.substr(0, home.size() - 1));
    }
    case Folder::System: return machineFolder("/usr/lib/");
    case Folder::SystemRoot: return machineFolder("/usr/");
    case Folder::Boot: return machineFolder("/boot/");
    }
    // Reached only for a value outside the enumeration; result is then still empty.
    return result;
}

} // namespace ostrel
