#include "TSystem.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <pwd.h>
#include <sched.h>
#include <unistd.h>

namespace ostrel {

namespace {

struct Language {
    int identifier;
    const char* name;
    const char* locale; // POSIX language (and territory) that maps to it
};

const Language kLanguages[] = {
    {1025, "Arabic", "ar"},        {1027, "Catalan", "ca"},          {1028, "Chinese (Taiwan)", "zh_TW"},
    {2052, "Chinese (PRC)", "zh"}, {1029, "Czech", "cs"},            {1030, "Danish", "da"},
    {1031, "German", "de"},        {1032, "Greek", "el"},            {1033, "English", "en"},
    {3082, "Spanish", "es"},       {1061, "Estonian", "et"},         {1035, "Finnish", "fi"},
    {1036, "French", "fr"},        {1037, "Hebrew", "he"},           {1038, "Hungarian", "hu"},
    {1040, "Italian", "it"},       {1041, "Japanese", "ja"},         {1042, "Korean", "ko"},
    {1063, "Lithuanian", "lt"},    {1062, "Latvian", "lv"},          {1043, "Dutch", "nl"},
    {1044, "Norwegian", "nb"},     {1045, "Polish", "pl"},           {1046, "Portugese (Brazil)", "pt_BR"},
    {2070, "Portugese (Portugal)", "pt"}, {1048, "Romanian", "ro"},  {1049, "Russian", "ru"},
    {1050, "Croatian", "hr"},      {1051, "Slovak", "sk"},           {1053, "Swedish", "sv"},
    {1054, "Thai", "th"},          {1055, "Turkish", "tr"},          {1060, "Slovenian", "sl"},
    {1066, "Vietnamese", "vi"},    {1069, "Basque", "eu"},
};

} // namespace

bool TSystem::restrictToFirstProcessor()
{
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) return false;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (!CPU_ISSET(cpu, &allowed)) continue;
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(cpu, &one);
        return sched_setaffinity(0, sizeof one, &one) == 0;
    }
    return false;
}

std::string TSystem::executablePath()
{
    char buffer[PATH_MAX];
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
    for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* v = std::getenv(var);
        if (v && *v) {
            locale = v;
            break;
        }
    }
    if (const char* list = std::getenv("LANGUAGE"); list && *list && !locale.empty() && locale != "C" && locale != "POSIX")
        locale = std::string(list).substr(0, std::string(list).find(':'));
    locale = locale.substr(0, locale.find_first_of(".@"));
    if (locale.empty() || locale == "C" || locale == "POSIX") return "English";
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
    gecos = gecos.substr(0, gecos.find(','));
    return gecos.empty() ? std::string(pw->pw_name) : gecos;
}

} // namespace ostrel
