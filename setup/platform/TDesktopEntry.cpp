/*
 * Builds the text of a desktop entry file and the path of a product's resume entry in a startup
 * folder. text() joins the program and its arguments into one Exec value through quoteArgument,
 * then escapes every value it writes. It always writes Name, Exec, Type, Version and Terminal, and
 * writes the optional keys only when they are set.
 */
#include "TDesktopEntry.h"

#include "../text/TText.h"
#include "TShellFolders.h"

namespace ostrel {

namespace {

// Values of a desktop entry escape line breaks, tabs and backslashes.
std::string escapeValue(const std::string& v) { return escapedTabsAndBreaks(v); }

} // namespace

std::string TDesktopEntry::quoteArgument(const std::string& argument)
{
    static const std::string reserved = " \t\n\"'\\><~|&;$*?#()`";
    // An argument is quoted only when empty or holding a reserved character. Inside quotes, double
    // quote, backquote, $ and backslash get a backslash. % is doubled either way, so 50% becomes
    // 50%%, and a b comes back wrapped in double quotes.
    bool quote = argument.empty() || argument.find_first_of(reserved) != std::string::npos;
    std::string out;
    for (char c : argument) {
        if (quote && (c == '"' || c == '`' || c == '$' || c == '\\')) out += '\\';
        out += c;
        if (c == '%') out += '%';
    }
    return quote ? "\"" + out + "\"" : out;
}

std::string TDesktopEntry::resumeEntryFile(const std::string& productCode, bool allUsers)
{
    auto folder = allUsers ? TShellFolders::Folder::CommonStartup : TShellFolders::Folder::Startup;
    // Takes the eight characters after the first one of the product code; an empty code makes
    // substr throw std::out_of_range.
    return TShellFolders::path(folder) + "ostrel-resume-" + productCode.substr(1, 8) + ".desktop";
}

std::string TDesktopEntry::text() const
{
    std::string exec = quoteArgument(program);
    for (const std::string& a : arguments) exec += " " + quoteArgument(a);
    std::string t = "[Desktop Entry]\nType=Application\nVersion=1.0\n";
    t += "Name=" + escapeValue(name) + "\n";
    if (!comment.empty()) t += "Comment=" + escapeValue(comment) + "\n";
    t += "Exec=" + escapeValue(exec) + "\n";
    if (!workingFolder.empty()) t += "Path=" + escapeValue(workingFolder) + "\n";
    if (!icon.empty()) t += "Icon=" + escapeValue(icon) + "\n";
    if (!categories.empty()) t += "Categories=" + escapeValue(categories) + "\n";
    t += "Terminal=false\n";
    return t;
}

} // namespace ostrel
