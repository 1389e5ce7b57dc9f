#pragma once

#include <string>
#include <vector>

namespace ostrel {

// A freedesktop launcher (".desktop" file): what the installer makes of a
// shortcut.
struct TDesktopEntry {
    std::string name;
    std::string comment;
    std::string program; // absolute path of what it starts
    std::vector<std::string> arguments;
    std::string workingFolder; // empty: none
    std::string icon;          // empty: none
    std::string categories;    // menu categories, ";"-separated; empty: none

    // The file's text; Exec quoted by the desktop entry rules.
    std::string text() const;

    // One argument of an Exec line: quoted when it holds a reserved character,
    // with `"`, `` ` ``, `$` and `\` escaped inside the quotes; "%" doubled.
    static std::string quoteArgument(const std::string& argument);

    // The autostart entry that runs a setup again at the next login, named by
    // the product code's first eight digits (the Run value's name).
    static std::string resumeEntryFile(const std::string& productCode, bool allUsers);
};

} // namespace ostrel
