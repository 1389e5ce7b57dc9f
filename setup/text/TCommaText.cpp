/*
 * Turns a list of strings into one comma-separated line and back again. joinCommaText quotes with
 * quotedText any item that is empty or holds a separator, a quote or white space. splitCommaText
 * reads a quoted item with readQuoted and a plain one up to the next comma, so a joined line
 * splits back into the same items.
 */
#include "TCommaText.h"

#include "TText.h"

namespace ostrel {

std::string joinCommaText(const std::vector<std::string>& items)
{
    std::string out;
    for (size_t i = 0; i < items.size(); ++i) {
        if (i > 0) out += ',';
        const std::string& item = items[i];
        const bool plain = !item.empty() && item.find_first_of(",\" \t\r\n") == std::string::npos;
        out += plain ? item : quotedText(item, '"');
    }
    return out;
}

std::vector<std::string> splitCommaText(std::string_view text)
{
    std::vector<std::string> items;
    // Empty text yields no items at all, which is why join must quote an empty item: {""} joins to
    // "" (two quotes) and splits back to one empty item.
    if (text.empty()) return items;
    size_t i = 0;
    for (;;) {
        std::string item;
        if (i < text.size() && text[i] == '"') {
            // An unterminated quote ends the line, and item keeps everything after the opening
            // quote.
            i = readQuoted(text, i, '"', item);
            if (i == std::string_view::npos) i = text.size();
            // Anything between the closing quote and the comma belongs to the item.
            while (i < text.size() && text[i] != ',') item += text[i++];
        } else {
            // A trailing comma still yields a last, empty item: "a," splits into "a" and "".
            size_t comma = text.find(',', i);
            item = std::string(text.substr(i, comma == std::string_view::npos ? std::string_view::npos : comma - i));
            i = comma == std::string_view::npos ? text.size() : comma;
        }
        items.push_back(std::move(item));
        if (i >= text.size()) break;
        ++i; // the comma
    }
    return items;
}

} // namespace ostrel
