/*
 * Parses an indented text form description into a tree of TFormObject nodes and reads typed
 * property values from them. parseForm builds a Parser over the text split into lines. One cursor,
 * at_, is advanced by parseObject, parseProperty, parseQuoted and parseList alike, so a quoted
 * text or list that spans lines consumes its continuation lines before the next property is read.
 * Every syntax problem throws TFormError with the 1-based line. loadForm reads a whole file and
 * hands it to parseForm, and TFormObject's accessors look properties up ignoring case, falling
 * back to a given value.
 */
#include "TFormFile.h"

#include "../text/TText.h"

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace ostrel {

namespace {

// Names start with a letter or underscore, and later characters may also be digits or dots. Dotted
// names such as "Font.Size" pass, while "2nd" or "a-b" fail.
bool isIdentifier(const std::string& s)
{
    if (s.empty() || !(std::isalpha(static_cast<unsigned char>(s[0])) || s[0] == '_')) return false;
    for (char c : s)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.')) return false;
    return true;
}

class Parser {
public:
    // lines_ is split once here. at_ is a 0-based index into it, and each reported line number is
    // at_ + 1, taken before the line is consumed.
    Parser(const std::string& text, std::string file) : file_(std::move(file)), lines_(splitLines(text)) { }

    // The form must hold exactly one top-level object. Leading blank and comment lines are
    // skipped, and anything but blanks or comments after its matching "end" is an error.
    std::unique_ptr<TFormObject> parse()
    {
        skipBlank();
        if (at_ >= lines_.size()) fail(int(lines_.size()), "the form is empty");
        auto root = parseObject();
        skipBlank();
        if (at_ < lines_.size()) fail(int(at_ + 1), "text after the last \"end\"");
        return root;
    }

private:
    [[noreturn]] void fail(int line, const std::string& what) const { throw TFormError(file_, line, what); }

    // Stops at the first line holding something other than a "//" comment. Only comments that
    // begin the trimmed line count, so "Width = 5 // x" is a property line.
    void skipBlank()
    {
        while (at_ < lines_.size()) {
            std::string t = trimmedWhitespace(lines_[at_]);
            if (!t.empty() && t.rfind("//", 0) != 0) break;
            ++at_;
        }
    }

    // Expects the cursor on an "object Name: Kind" line, with the keyword in any case, then reads
    // properties and nested objects until a line that is just "end". Nested objects recurse, so
    // each "end" closes the innermost open object. Running out of lines reports the object's own
    // start line in the message.
    std::unique_ptr<TFormObject> parseObject()
    {
        const int lineNo = int(at_ + 1);
        std::string head = trimmedWhitespace(lines_[at_++]);
        if (!startsWithIgnoringCase(head, "object ")) fail(lineNo, "expected \"object Name: Kind\"");
        // 7 is the length of "object ", which was just checked.
        std::string rest = trimmedWhitespace(head.substr(7));
        size_t colon = rest.find(':');
        if (colon == std::string::npos) fail(lineNo, "expected \"object Name: Kind\"");
        auto object = std::make_unique<TFormObject>();
        object->name = trimmedWhitespace(rest.substr(0, colon));
        object->kind = trimmedWhitespace(rest.substr(colon + 1));
        object->line = lineNo;
        if (!isIdentifier(object->name) || !isIdentifier(object->kind)) fail(lineNo, "bad object name or kind \"" + rest + "\"");
        for (;;) {
            skipBlank();
            if (at_ >= lines_.size())
                fail(int(lines_.size()), "object " + object->name + " (line " + std::to_string(lineNo) + ") has no \"end\"");
            std::string t = trimmedWhitespace(lines_[at_]);
            if (equalsIgnoringCase(t, "end")) {
                ++at_;
                return object;
            }
            if (startsWithIgnoringCase(t, "object ")) object->children.push_back(parseObject());
            else parseProperty(*object);
        }
    }

    // Splits at the first "=", so a value may itself contain "=". A name repeated in any letter
    // case is rejected because find ignores case. A value starting with "(" is a list; anything
    // else is a single value.
    void parseProperty(TFormObject& object)
    {
        const int lineNo = int(at_ + 1);
        std::string t = trimmedWhitespace(lines_[at_++]);
        size_t eq = t.find('=');
        if (eq == std::string::npos) fail(lineNo, "expected \"Property = value\" or \"end\"");
        std::string name = trimmedWhitespace(t.substr(0, eq));
        if (!isIdentifier(name)) fail(lineNo, "bad property name \"" + name + "\"");
        if (object.find(name)) fail(lineNo, "property " + name + " is given twice");
        std::string value = trimmedWhitespace(t.substr(eq + 1));
        if (value.empty()) fail(lineNo, "property " + name + " has no value");
        object.properties.emplace_back(name, value[0] == '(' ? parseList(value, lineNo) : parseValue(value, lineNo));
    }

    // A quoted text, or several joined by "+" (a trailing "+" continues on the next line).
    std::string parseQuoted(std::string value, int lineNo)
    {
        std::string out;
        for (;;) {
            if (value.empty() || value[0] != '\'') fail(lineNo, "expected a quoted text");
            // readQuoted appends the unquoted text to out and gives the position after the closing
            // quote, or npos when the quote is not closed. Example: "'a' + 'b'" yields "ab". So
            // does "'a' +" followed by a line "'b'", with errors in that second part reported at
            // the new line.
            const size_t i = readQuoted(value, 0, '\'', out);
            if (i == std::string::npos) fail(lineNo, "unterminated quoted text");
            std::string rest = trimmedWhitespace(value.substr(i));
            if (rest.empty()) return out;
            if (rest[0] != '+') fail(lineNo, "unexpected text after a quoted text: " + rest);
            rest = trimmedWhitespace(rest.substr(1));
            if (rest.empty()) {
                if (at_ >= lines_.size()) fail(lineNo, "a \"+\" at the end of the file");
                lineNo = int(at_ + 1);
                rest = trimmedWhitespace(lines_[at_++]);
            }
            value = rest;
        }
    }

    // A value that does not start with a quote must be a single token. Whitespace, quotes or
    // parentheses anywhere in it are an error, so "clRed" and "-1" pass but "bold italic" does
    // not. It is returned as written, without checking that it is a number.
    std::string parseValue(const std::string& value, int lineNo)
    {
        if (value[0] == '\'') return parseQuoted(value, lineNo);
        bool plain = true;
        for (char c : value)
            if (isWhitespace(c) || c == '\'' || c == '(' || c == ')') plain = false;
        if (!plain) fail(lineNo, "a value is a number, a word, a quoted text or a list: " + value);
        return value;
    }

    // Reads quoted items after "(" across as many lines as needed, until ")". Commas between items
    // are skipped when present but are not required. Example: "('a'," followed by "'b')" on the
    // next line gives "a\nb", and "()" gives an empty string.
    std::string parseList(std::string value, int lineNo)
    {
        std::vector<std::string> items;
        value = trimmedWhitespace(value.substr(1));
        for (;;) {
            if (value.empty()) {
                if (at_ >= lines_.size()) fail(lineNo, "list without \")\"");
                lineNo = int(at_ + 1);
                value = trimmedWhitespace(lines_[at_++]);
                continue;
            }
            if (value[0] == ')') {
                // Only blanks may follow the closing parenthesis.
                if (trimmedWhitespace(value.substr(1)).size()) fail(lineNo, "text after \")\"");
                break;
            }
            if (value[0] != '\'') fail(lineNo, "list items are quoted texts");
            std::string item;
            const size_t end = readQuoted(value, 0, '\'', item);
            if (end == std::string::npos) fail(lineNo, "unterminated quoted text");
            items.push_back(std::move(item));
            value = trimmedWhitespace(value.substr(end));
            if (!value.empty() && value[0] == ',') value = trimmedWhitespace(value.substr(1));
        }
        std::string joined;
        for (size_t i = 0; i < items.size(); ++i) joined += (i ? "\n" : "") + items[i];
        return joined;
    }

    std::string file_;
    std::vector<std::string> lines_;
    size_t at_ = 0;
};

} // namespace

// what() reads "file, line N: reason". reason keeps the bare message for callers that place the
// line themselves.
TFormError::TFormError(const std::string& file, int l, const std::string& what) :
    std::runtime_error(file + ", line " + std::to_string(l) + ": " + what), line(l), reason(what)
{ }

// A linear scan in file order. The parser rejects duplicate names, so the first match is the only
// one.
const std::string* TFormObject::find(const std::string& property) const
{
    for (const auto& [name, value] : properties)
        if (equalsIgnoringCase(name, property)) return &value;
    return nullptr;
}

std::string TFormObject::text(const std::string& property, const std::string& fallback) const
{
    const std::string* v = find(property);
    return v ? *v : fallback;
}

// The whole value must be a base-10 integer. "12" gives 12, while "12px", "1.5" or an absent
// property give fallback.
int TFormObject::number(const std::string& property, int fallback) const
{
    const std::string* v = find(property);
    if (!v) return fallback;
    char* end = nullptr;
    long n = std::strtol(v->c_str(), &end, 10);
    return (end && *end == 0 && !v->empty()) ? int(n) : fallback;
}

// Once the property is present, only "true" in any letter case reads as true. "1" or "yes" give
// false, not fallback.
bool TFormObject::flag(const std::string& property, bool fallback) const
{
    const std::string* v = find(property);
    if (!v) return fallback;
    return equalsIgnoringCase(*v, "true");
}

std::unique_ptr<TFormObject> parseForm(const std::string& text, const std::string& file) { return Parser(text, file).parse(); }

std::unique_ptr<TFormObject> loadForm(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) throw TFormError(path, 0, "cannot read the form file");
    std::ostringstream all;
    all << in.rdbuf();
    return parseForm(all.str(), path);
}

} // namespace ostrel
