/*
 * Byte-level text helpers for trimming, ASCII case folding and comparison, line and tab-field
 * splitting, backslash escapes and doubled-quote quoting. Each call returns a new string or view
 * and keeps no state between calls. The quote readers build on one another: readQuoted reads one
 * quoted run, readQuotedWord joins quoted and plain runs into a word, and splitQuotedWords cuts a
 * line into such words.
 */
#include "TText.h"

namespace ostrel {

namespace {

template <typename Drops> std::string trimmedBy(std::string_view s, Drops drops)
{
    // Two indexes close in from both ends, so text made only of dropped bytes comes back empty
    // rather than underflowing.
    size_t a = 0, b = s.size();
    while (a < b && drops(s[a])) ++a;
    while (b > a && drops(s[b - 1])) --b;
    return std::string(s.substr(a, b - a));
}

} // namespace

std::string trimmedBlanks(std::string_view text) { return trimmedBy(text, isBlank); }

std::string trimmedWhitespace(std::string_view text) { return trimmedBy(text, isWhitespace); }

std::string trimmedSpaceAndControls(std::string_view text)
{
    // The unsigned cast keeps bytes from 0x80 up, which UTF-8 uses, from counting as controls.
    return trimmedBy(text, [](char c) { return static_cast<unsigned char>(c) <= ' '; });
}

std::string upperCased(std::string_view text)
{
    std::string out(text);
    for (char& c : out) c = upperAscii(c);
    return out;
}

std::string lowerCased(std::string_view text)
{
    std::string out(text);
    for (char& c : out) c = lowerAscii(c);
    return out;
}

bool equalsIgnoringCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (lowerAscii(a[i]) != lowerAscii(b[i])) return false;
    return true;
}

bool startsWithIgnoringCase(std::string_view text, std::string_view prefix)
{
    return text.size() >= prefix.size() && equalsIgnoringCase(text.substr(0, prefix.size()), prefix);
}

size_t findIgnoringCase(std::string_view text, std::string_view what, size_t from)
{
    // Testing the remaining length by subtraction instead of adding avoids unsigned overflow. A
    // `from` past the end returns npos, and an empty `what` matches at `from` itself.
    for (size_t i = from; i <= text.size() && what.size() <= text.size() - i; ++i)
        if (equalsIgnoringCase(text.substr(i, what.size()), what)) return i;
    return std::string_view::npos;
}

int compareIgnoringCase(std::string_view a, std::string_view b)
{
    const size_t n = a.size() < b.size() ? a.size() : b.size();
    for (size_t i = 0; i < n; ++i) {
        // The cast to unsigned char makes bytes from 0x80 up order after all ASCII.
        const int x = static_cast<unsigned char>(lowerAscii(a[i])), y = static_cast<unsigned char>(lowerAscii(b[i]));
        if (x != y) return x - y;
    }
    return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

std::string_view nextLine(std::string_view text, size_t& pos)
{
    // A `pos` past the end is clamped, so repeated calls at the end return empty views.
    const size_t start = pos < text.size() ? pos : text.size();
    const size_t lf = text.find('\n', start);
    size_t end = lf == std::string_view::npos ? text.size() : lf;
    pos = lf == std::string_view::npos ? text.size() : lf + 1;
    // A CR is dropped only right before the LF, or at the very end of text when no LF follows.
    if (end > start && text[end - 1] == '\r') --end;
    return text.substr(start, end - start);
}

std::vector<std::string> splitLines(std::string_view text)
{
    std::vector<std::string> out;
    // The loop stops once pos reaches the end, so "a\n" gives one line and "\n" gives one empty
    // line.
    for (size_t pos = 0; pos < text.size();) out.emplace_back(nextLine(text, pos));
    return out;
}

std::vector<std::string_view> splitLinesAtLineFeeds(std::string_view text)
{
    std::vector<std::string_view> out;
    for (size_t pos = 0; pos < text.size();) {
        const size_t lf = text.find('\n', pos);
        const size_t end = lf == std::string_view::npos ? text.size() : lf;
        out.push_back(text.substr(pos, end - pos));
        // Stepping past the LF means "a\n\nb" yields "a", "" and "b", while a final LF adds no
        // empty line.
        pos = end + 1;
    }
    return out;
}

namespace {

std::string escaped(std::string_view text, bool carriageReturns)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\r':
            if (carriageReturns) out += "\\r";
            else out += c;
            break;
        default: out += c;
        }
    }
    return out;
}

} // namespace

std::string escapedTabsAndBreaks(std::string_view text) { return escaped(text, true); }

std::string escapedTabsAndLineFeeds(std::string_view text) { return escaped(text, false); }

std::string unescaped(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // A backslash in last place has nothing to escape and is copied as it stands.
        if (text[i] != '\\' || i + 1 == text.size()) {
            out += text[i];
            continue;
        }
        const char n = text[++i];
        // Any escape not listed here keeps only its character: "\q" becomes "q", and "\\" becomes
        // one backslash.
        out += n == 't' ? '\t' : n == 'n' ? '\n' : n == 'r' ? '\r' : n == 's' ? ' ' : n;
    }
    return out;
}

void splitTabFields(std::string_view line, std::vector<std::string_view>& fields)
{
    fields.clear();
    size_t start = 0;
    // Running to size inclusive pushes the last field as well, so "" gives one empty field and
    // "a\t" gives "a" and "".
    for (size_t i = 0; i <= line.size(); ++i)
        if (i == line.size() || line[i] == '\t') {
            fields.push_back(line.substr(start, i - start));
            start = i + 1;
        }
}

std::vector<std::string_view> tabFields(std::string_view line)
{
    std::vector<std::string_view> fields;
    splitTabFields(line, fields);
    return fields;
}

std::vector<std::string> unescapedTabFields(std::string_view line)
{
    std::vector<std::string> out;
    for (std::string_view field : tabFields(line)) out.push_back(unescaped(field));
    return out;
}

std::string quotedText(std::string_view text, char quote)
{
    std::string out(1, quote);
    for (char c : text) {
        // Each quote inside is written twice: it's with ' becomes 'it''s'.
        if (c == quote) out += quote;
        out += c;
    }
    out += quote;
    return out;
}

size_t readQuoted(std::string_view text, size_t pos, char quote, std::string& out)
{
    // Reading starts after the opening quote at pos. A doubled quote adds one quote and goes on,
    // and any other quote closes the run.
    for (size_t i = pos + 1; i < text.size(); ++i) {
        if (text[i] != quote) {
            out += text[i];
        } else if (i + 1 < text.size() && text[i + 1] == quote) {
            out += quote;
            ++i;
        } else {
            return i + 1;
        }
    }
    return std::string_view::npos;
}

size_t readQuotedWord(std::string_view text, size_t pos, bool (*isSeparator)(char), std::string& out, bool& unterminated)
{
    unterminated = false;
    while (pos < text.size() && !isSeparator(text[pos])) {
        if (text[pos] != '"') {
            out += text[pos++];
            continue;
        }
        // Quoted and plain runs join into one word: a"b c"d reads as "ab cd".
        pos = readQuoted(text, pos, '"', out);
        if (pos == std::string_view::npos) {
            unterminated = true;
            return text.size();
        }
    }
    return pos;
}

std::vector<std::string> splitQuotedWords(std::string_view text)
{
    std::vector<std::string> words;
    for (size_t pos = 0;;) {
        while (pos < text.size() && isBlank(text[pos])) ++pos;
        // Only blanks lie between words, so the word reader starts on a word; a quote left open
        // still adds its word, which runs to the end.
        if (pos == text.size()) break;
        std::string word;
        bool unterminated;
        pos = readQuotedWord(text, pos, isBlank, word, unterminated);
        words.push_back(std::move(word));
    }
    return words;
}

} // namespace ostrel
