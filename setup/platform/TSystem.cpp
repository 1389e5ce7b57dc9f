/*
 * Answers questions about the process, the user and the machine from POSIX calls, /proc, /sys and
 * an Xlib loaded at run time for the screen. A fixed table ties Windows language identifiers to
 * English names and POSIX locale codes; the user's language identifier is found through its name,
 * so a locale maps to an identifier only when its name is in the table. In a sandbox,
 * restartComputer writes a marker file instead of restarting.
 */
#include "TSystem.h"

#include "TFileSystem.h"
#include "TProcesses.h"
#include "TSandbox.h"

#include <climits>
#include <cmath>
#include <dlfcn.h>
#include <grp.h>
#include <sys/sysinfo.h>
#include <sys/utsname.h>
#include <vector>
#include <cstdlib>
#include <cstring>
#include <pwd.h>
#include <sched.h>
#include <unistd.h>

namespace ostrel {

namespace {

// One row of the language table; identifier is a Windows language identifier.
struct Language {
    int identifier;
    const char* name;
    const char* locale; // POSIX language (and territory) that maps to it
};

// The first matching row wins in each search, so plain "zh", and "zh_CN" through its language
// part, resolve to Chinese (PRC), and "pt" to Portugal.
const Language kLanguages[] = {
    {1025, "Arabic", "ar"},
    {1027, "Catalan", "ca"},
    {1028, "Chinese (Taiwan)", "zh_TW"},
    {2052, "Chinese (PRC)", "zh"},
    {1029, "Czech", "cs"},
    {1030, "Danish", "da"},
    {1031, "German", "de"},
    {1032, "Greek", "el"},
    {1033, "English", "en"},
    {3082, "Spanish", "es"},
    {1061, "Estonian", "et"},
    {1035, "Finnish", "fi"},
    {1036, "French", "fr"},
    {1037, "Hebrew", "he"},
    {1038, "Hungarian", "hu"},
    {1040, "Italian", "it"},
    {1041, "Japanese", "ja"},
    {1042, "Korean", "ko"},
    {1063, "Lithuanian", "lt"},
    {1062, "Latvian", "lv"},
    {1043, "Dutch", "nl"},
    {1044, "Norwegian", "nb"},
    {1045, "Polish", "pl"},
    {1046, "Portugese (Brazil)", "pt_BR"},
    {2070, "Portugese (Portugal)", "pt"},
    {1048, "Romanian", "ro"},
    {1049, "Russian", "ru"},
    {1050, "Croatian", "hr"},
    {1051, "Slovak", "sk"},
    {1053, "Swedish", "sv"},
    {1054, "Thai", "th"},
    {1055, "Turkish", "tr"},
    {1060, "Slovenian", "sl"},
    {1066, "Vietnamese", "vi"},
    {1069, "Basque", "eu"},
};

} // namespace

bool TSystem::restrictToFirstProcessor()
{
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    // Reads the current set first, so the chosen processor is one the process may already use.
    if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) return false;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (!CPU_ISSET(cpu, &allowed)) continue;
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(cpu, &one);
        // Returns at the lowest allowed processor; the loop only moves past processors outside the
        // set.
        return sched_setaffinity(0, sizeof one, &one) == 0;
    }
    return false;
}

std::string TSystem::executablePath()
{
    char buffer[PATH_MAX];
    // readlink adds no terminating NUL, so its returned length sets the string's size.
    ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0) return {};
    return std::string(buffer, size_t(n));
}

bool TSystem::isAdministrator() { return geteuid() == 0; }

std::string TSystem::languageNameForIdentifier(int identifier)
{
    for (const auto& l : kLanguages)
        if (l.identifier == identifier) return l.name;
    return {};
}

std::string TSystem::userInterfaceLanguageName()
{
    std::string locale;
    // The first non-empty variable wins, in POSIX precedence order.
    for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* v = std::getenv(var);
        if (v && *v) {
            locale = v;
            break;
        }
    }
    // LANGUAGE is a colon list; its first entry overrides the locale, but only when a real locale
    // is set, so a "C" locale stays English.
    if (const char* list = std::getenv("LANGUAGE"); list && *list && !locale.empty() && locale != "C" && locale != "POSIX")
        locale = std::string(list).substr(0, std::string(list).find(':'));
    // Drops codeset and modifier: "de_DE.UTF-8@euro" becomes "de_DE".
    locale = locale.substr(0, locale.find_first_of(".@"));
    if (locale.empty() || locale == "C" || locale == "POSIX") return "English";
    // The full code is tried first so "pt_BR" and "zh_TW" find their territory rows; "de_AT" fails
    // here and matches "de" below.
    for (const auto& l : kLanguages)
        if (locale == l.locale) return l.name;
    std::string language = locale.substr(0, locale.find('_'));
    for (const auto& l : kLanguages)
        if (language == l.locale) return l.name;
    return {};
}

std::string TSystem::userFullName()
{
    const passwd* pw = getpwuid(getuid());
    if (!pw) return {};
    std::string gecos = pw->pw_gecos ? pw->pw_gecos : "";
    // The first comma-separated part of the GECOS field is the full name; when it is empty the
    // login name stands in.
    gecos = gecos.substr(0, gecos.find(','));
    return gecos.empty() ? std::string(pw->pw_name) : gecos;
}

int TSystem::userInterfaceLanguageIdentifier()
{
    std::string name = userInterfaceLanguageName();
    for (const auto& l : kLanguages)
        if (name == l.name) return l.identifier;
    return 0;
}

unsigned long long TSystem::physicalMemoryBytes()
{
    struct sysinfo info;
    if (sysinfo(&info) != 0) return 0;
    // totalram counts units of mem_unit bytes; widening first keeps the product from overflowing.
    return (unsigned long long)info.totalram * info.mem_unit;
}

// Xlib is loaded only when a screen is asked for, so a setup without a
// display needs no X libraries. It stays loaded: Xlib does not survive being
// unloaded and loaded again. The screen is read once per process.
static TSystem::Screen readScreen()
{
    TSystem::Screen result;
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) return result;
    void* x = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
    if (!x) return result;
    using Open = void* (*)(const char*);
    using Close = int (*)(void*);
    using OfScreen = int (*)(void*, int);
    using Default = int (*)(void*);
    auto open = reinterpret_cast<Open>(dlsym(x, "XOpenDisplay"));
    auto close = reinterpret_cast<Close>(dlsym(x, "XCloseDisplay"));
    auto defaultScreen = reinterpret_cast<Default>(dlsym(x, "XDefaultScreen"));
    auto width = reinterpret_cast<OfScreen>(dlsym(x, "XDisplayWidth"));
    auto height = reinterpret_cast<OfScreen>(dlsym(x, "XDisplayHeight"));
    auto widthMM = reinterpret_cast<OfScreen>(dlsym(x, "XDisplayWidthMM"));
    auto depth = reinterpret_cast<OfScreen>(dlsym(x, "XDefaultDepth"));
    // A missing symbol gives the absent result rather than a partial one.
    if (!open || !close || !defaultScreen || !width || !height || !widthMM || !depth) return result;
    void* d = open(nullptr);
    if (!d) return result;
    int n = defaultScreen(d);
    result.present = true;
    result.width = width(d, n);
    result.height = height(d, n);
    result.depth = depth(d, n);
    int mm = widthMM(d, n);
    // E.g. 1920 pixels over 508 mm: 1920 × 25.4 / 508 = 96 dots per inch; -1 when the server
    // reports no width in millimetres.
    result.dotsPerInch = mm > 0 ? int(std::lround(result.width * 25.4 / mm)) : -1;
    close(d);
    return result;
}

TSystem::Screen TSystem::screen()
{
    // Initialised once, thread-safely by C++ rules; a display that changes later is not seen.
    static const Screen screen = readScreen();
    return screen;
}

std::string TSystem::userName()
{
    const passwd* pw = getpwuid(getuid());
    return pw ? std::string(pw->pw_name) : std::string();
}

std::string TSystem::computerName()
{
    char name[256] = {};
    if (gethostname(name, sizeof name - 1) != 0) return {};
    // The zeroed buffer and the byte held back keep the text terminated even when gethostname
    // truncates; the name is then cut to 15 characters.
    return std::string(name).substr(0, 15);
}

std::string TSystem::groupLevel()
{
    const passwd* pw = getpwuid(getuid());
    if (!pw) return "ERROR";
    if (getuid() == 0 || geteuid() == 0) return "ADMIN";
    // Tries 64 slots first; when the user is in more groups, getgrouplist fails and sets count to
    // the size needed, so the second call fits.
    std::vector<gid_t> groups(64);
    int count = int(groups.size());
    if (getgrouplist(pw->pw_name, pw->pw_gid, groups.data(), &count) < 0) {
        groups.resize(size_t(count));
        getgrouplist(pw->pw_name, pw->pw_gid, groups.data(), &count);
    }
    // Trims unused slots; a negative count leaves none.
    groups.resize(size_t(std::max(count, 0)));
    auto member = [&](std::initializer_list<const char*> names) {
        for (gid_t g : groups)
            if (const group* gr = getgrgid(g))
                for (const char* n : names)
                    if (std::strcmp(gr->gr_name, n) == 0) return true;
        return false;
    };
    if (member({"sudo", "wheel", "admin"})) return "ADMIN";
    if (member({"staff", "adm"})) return "POWER";
    if (std::strcmp(pw->pw_name, "nobody") == 0 || member({"guest", "guests"})) return "GUEST";
    return "USER";
}

bool TSystem::is64BitSystem()
{
    std::string a = processorArchitecture();
    utsname u;
    // Any machine name containing "64", such as aarch64, also counts, although
    // processorArchitecture calls it UNKNOWN.
    return a == "AMD64" || a == "IA64" || (uname(&u) == 0 && std::string(u.machine).find("64") != std::string::npos);
}

std::string TSystem::processorArchitecture()
{
    utsname u;
    if (uname(&u) != 0) return "X86";
    std::string m = u.machine;
    if (m == "x86_64" || m == "amd64") return "AMD64";
    if (m == "ia64") return "IA64";
    // Matches names like i386 to i686: "i", any character, then "86".
    if (m.size() == 4 && m[0] == 'i' && m.compare(2, 2, "86") == 0) return "X86";
    return "UNKNOWN";
}

static std::string firmwareText(const char* file)
{
    std::string text;
    readWholeFile(std::string("/sys/class/dmi/id/") + file, text);
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    return text;
}

std::string TSystem::systemVendor() { return firmwareText("sys_vendor"); }
std::string TSystem::systemProduct() { return firmwareText("product_name"); }

bool TSystem::restartComputer()
{
    // Nothing restarts in a sandbox; the write result of the marker file is the answer.
    if (TSandbox::active()) return writeFileAtomically(TSandbox::root() + "restart-requested", "restart\n", 0644, false);
    // The first systemctl found is used and its exit status decides; /sbin/reboot is the fallback.
    for (const char* program : {"/usr/bin/systemctl", "/bin/systemctl"}) {
        if (!fileExists(program)) continue;
        TProcesses::Launch l;
        l.program = program;
        l.arguments = {"reboot"};
        l.wait = true;
        return TProcesses::run(l) == 0;
    }
    TProcesses::Launch l;
    l.program = "/sbin/reboot";
    l.wait = true;
    return TProcesses::run(l) == 0;
}

} // namespace ostrel
