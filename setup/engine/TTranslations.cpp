/*
 * Builds one language's translation table by pairing the lines of the original texts with the
 * translated file's lines, by position.
 */
#include "TTranslations.h"

#include "../platform/TFileSystem.h"

#include <vector>

namespace ostrel {

namespace {

// Splits on LF and drops one trailing CR per line; a final LF adds no empty line, so "a\r\nb\n"
// gives {"a", "b"} and empty text gives none.
std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> result;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        result.push_back(std::move(line));
        start = end + 1;
    }
    return result;
}

} // namespace

void TTranslations::load(const std::string& supportFolder, const std::string& language)
{
    // Cleared first, so every early return leaves no translation in force.
    table_.clear();
    if (language.empty() || supportFolder.empty()) return;
    // A language is a file extension, never a path.
    if (language.find('/') != std::string::npos || language == "." || language == "..") return;

    std::string original, translated;
    if (!readWholeFile(supportFolder + "translations.Original", original)) return;
    if (!readWholeFile(supportFolder + "translations." + language, translated)) return;

    const std::vector<std::string> from = lines(original), to = lines(translated);
    // Pairing stops at the shorter file, so originals past the translated file's end stay
    // untranslated.
    for (size_t i = 0; i < from.size() && i < to.size(); ++i)
        if (!from[i].empty()) table_.emplace(from[i], to[i]); // the first line of a text wins
}

} // namespace ostrel
