#pragma once

#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace ostrel {

// A wizard page description: nested blocks
//
//   object welcome: TPoolTemplate
//     Caption = '$TITLE$ Setup'
//     Width = 500
//     object Next: TButton
//       Tag = 1
//     end
//   end
//
// Values are numbers, words (True, clRed, bold), quoted texts ('it''s', joined
// with + across lines) or lists in parentheses, one quoted text per item. A
// list is held as its items joined with "\n".
struct TFormObject {
    std::string name;
    std::string kind;
    int line = 0;                                                // where the object starts, for messages
    std::vector<std::pair<std::string, std::string>> properties; // in file order
    std::vector<std::unique_ptr<TFormObject>> children;

    // Property names compare case-insensitively; `fallback` when absent.
    const std::string* find(const std::string& property) const;
    std::string text(const std::string& property, const std::string& fallback = {}) const;
    int number(const std::string& property, int fallback = 0) const;
    bool flag(const std::string& property, bool fallback = false) const;
};

// A form file that does not parse; the message names the line.
class TFormError : public std::runtime_error {
public:
    TFormError(const std::string& file, int line, const std::string& what);
    int line;
    std::string reason; // the message without file and line
};

// Parses a whole form description; `file` only names it in errors.
std::unique_ptr<TFormObject> parseForm(const std::string& text, const std::string& file = "form");
// Reads and parses a form file; TFormError when it is missing or bad.
std::unique_ptr<TFormObject> loadForm(const std::string& path);

} // namespace ostrel
