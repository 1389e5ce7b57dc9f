#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace ostrel {

// Reads a symbol of a condition or a formatted text: a property name, or a
// name with its prefix ("%" environment, "#"/"!" file, "$"/"?" component,
// "&"/"!" feature). Unset symbols read as the empty text.
using TMsiLookup = std::function<std::string(std::string_view symbol)>;

// The condition language of setup databases: comparisons (=, <>, <, <=, >, >=,
// >< contains, << starts with, >> ends with; "~" before an operator ignores
// case), NOT, AND, OR, XOR, EQV, IMP, parentheses, quoted texts and whole
// numbers. Two whole numbers compare as numbers, anything else as text.
class TMsiCondition {
public:
    struct Result {
        bool ok = true; // false: the condition is malformed
        bool value = false;
        std::string error; // what is wrong and where
    };

    // An empty condition is true.
    static Result evaluate(std::string_view condition, const TMsiLookup& lookup);
};

// Expands "[Name]" references in a table value: properties, "[%VAR]" the
// environment, "[#File]" and "[!File]" a file's installed path, "[$Comp]" a
// component's folder, "[\x]" the character x, "[~]" a null character.
// References nest ("[[NAME]]" expands the inner one first).
class TMsiFormat {
public:
    struct Result {
        bool ok = true;
        std::string text;
        std::string error; // unbalanced brackets
    };
    static Result format(std::string_view text, const TMsiLookup& lookup);
};

} // namespace ostrel
