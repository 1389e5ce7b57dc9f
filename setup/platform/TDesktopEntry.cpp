#include "TDesktopEntry.h"

#include "TShellFolders.h"

namespace ostrel {

namespace {

// Values of a desktop entry escape line breaks, tabs and backslashes.
std::string escapeValue(const std::string& v)
{
    std::string out;
    for (char c : v) {
        switch (c) {
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '\\': out += "\\\\"; break;
        default: out += c;
        }
    }
    return out;
}

} // namespace

std::string TDesktopEntry::quoteArgument(const std::string& argument)
{
    static const std::string reserved = " \t\n\"'\\><~|&;$*?#()`";
    bool quote = argument.empty() || argument.find_first_of(reserved) != std::string::npos;
    std::string out;
    for (char c : argument) {
        if (quote && (c == '"' || c == '`' || c == '$' || c == '\\')) out += '\\';
        out += c;
        if (c == '%') out += '%';
    }
    return quote ? "\"" + out + "\"" : out;
}

std::vector<std::string> TDesktopEntry::splitArguments(const std::string& text)
{
    std::vector<std::string> args;
    std::string current;
    bool inQuotes = false, any = false;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '"') {
            if (inQuotes && i + 1 < text.size() && text[i + 1] == '"') {
                current += '"';
                ++i;
            } else {
                inQuotes = !inQuotes;
            }
            any = true;
        } else if ((c == ' ' || c == '\t') && !inQuotes) {
            if (any) args.push_back(current);
            current.clear();
            any = false;
        } else {
            current += c;
            any = true;
        }
    }
    if (any) args.push_back(current);
    return args;
}

std::string TDesktopEntry::unescapeValue(const std::string& value)
{
    std::string out;
    for (size_t i = 0; i < value.size(); ++i) {
        if (value[i] != '\\' || i + 1 == value.size()) {
            out += value[i];
            continue;
        }
        char n = value[++i];
        out += n == 's' ? ' ' : n == 'n' ? '\n' : n == 't' ? '\t' : n == 'r' ? '\r' : n;
    }
    return out;
}

std::string TDesktopEntry::resumeEntryFile(const std::string& productCode, bool allUsers)
{
    auto folder = allUsers ? TShellFolders::Folder::CommonStartup : TShellFolders::Folder::Startup;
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
