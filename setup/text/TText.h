#pragma once

// Text helpers the whole setup shares: the engine, the platform layers, the
// pages, the plug-ins and the authoring tools. Bytes in, bytes out: nothing
// here depends on the locale, so a setup reads its files the same on every
// system. Where the formats differ (which bytes a trim drops, which
// characters an escape covers), the variant is named for what it does.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace ostrel {

// The character tests are inline: variable lookup folds every name it sees.

// Blanks separate the words of a line: space and tab.
inline bool isBlank(char c) { return c == ' ' || c == '\t'; }
// White space as the C library knows it in any locale we run in: blanks,
// LF, CR, vertical tab and form feed.
inline bool isWhitespace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Script sources: only blanks go, so a stray CR stays and is refused later.
std::string trimmedBlanks(std::string_view text);
// Form files and binding rules: white space goes (a CR of a CR LF line too).
std::string trimmedWhitespace(std::string_view text);
// "Parse String" results: every byte up to and including the space goes
// (control characters with it), as scripts have always seen it.
std::string trimmedSpaceAndControls(std::string_view text);

// ASCII-only case folding: names compare the same on every locale, and bytes
// of UTF-8 sequences are never touched.
inline char upperAscii(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }
inline char lowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }
std::string upperCased(std::string_view text);
std::string lowerCased(std::string_view text);
bool equalsIgnoringCase(std::string_view a, std::string_view b);
bool startsWithIgnoringCase(std::string_view text, std::string_view prefix);
// The first position at or after `from` where `what` occurs in any case; npos when none.
size_t findIgnoringCase(std::string_view text, std::string_view what, size_t from = 0);
// Negative, zero or positive as the lower-cased bytes order (unsigned).
int compareIgnoringCase(std::string_view a, std::string_view b);

// Lines ended by CR LF or LF; a final line without terminator is kept, and a
// terminator at the end does not start another line ("a\n" is one line).
std::vector<std::string> splitLines(std::string_view text);
// The line at `pos` without its terminator (as splitLines cuts it); `pos`
// moves past the terminator.
std::string_view nextLine(std::string_view text, size_t& pos);
// Lines ended by LF alone: a CR belongs to its line. For formats whose
// writers never end a line with CR, so that a CR read back is damage.
std::vector<std::string_view> splitLinesAtLineFeeds(std::string_view text);

// One-line records: fields separated by tabs, each escaped with backslashes.
// Backslash, tab, LF and CR as \\ \t \n \r.
std::string escapedTabsAndBreaks(std::string_view text);
// Backslash, tab and LF only; a CR stays as it is (installation journals,
// which older setups read back).
std::string escapedTabsAndLineFeeds(std::string_view text);
// Undoes either escape, and \s (a space, in desktop entries). Any other
// escaped character stands for itself; a final lone backslash stays.
std::string unescaped(std::string_view text);
// The fields of a line split at every tab (empty fields kept); `fields` is
// reused so that reading a long file allocates once.
void splitTabFields(std::string_view line, std::vector<std::string_view>& fields);
std::vector<std::string_view> tabFields(std::string_view line);
std::vector<std::string> unescapedTabFields(std::string_view line);

// Quoted text, a quote mark inside written twice: 'it''s'.
std::string quotedText(std::string_view text, char quote);
// Appends the quoted text whose opening quote is text[pos] to `out`. Returns
// the position after the closing quote, or npos when there is none (`out`
// then holds the rest of the text).
size_t readQuoted(std::string_view text, size_t pos, char quote, std::string& out);
// Appends the word at `pos` to `out`, up to the first separator outside
// double quotes; quotes may open and close anywhere in the word. Returns the
// position after the word; `unterminated` tells of a quote left open (the
// word then runs to the end).
size_t readQuotedWord(std::string_view text, size_t pos, bool (*isSeparator)(char), std::string& out, bool& unterminated);
// Blank-separated words as command lines write them: "C:\My Files\a b"
// is one word, "" an empty one.
std::vector<std::string> splitQuotedWords(std::string_view text);

} // namespace ostrel
