#pragma once

#include <string>
#include <unordered_map>

namespace ostrel {

// The texts of a setup in another language. A setup that offers languages
// carries, in its resource archive, "translations.Original" (the texts as the
// script has them, one per line) and one "translations.<language>" per language
// (the same texts translated, line for line). "translations.Map" may sit beside
// them; this engine needs nothing from it. Lines end in CR LF or LF; an empty
// original line is no text and is skipped.
class TTranslations {
public:
    // Loads the tables of `language` from `supportFolder` (with trailing "/").
    // An empty language, or tables that are missing or unreadable, leave no
    // translation in force.
    void load(const std::string& supportFolder, const std::string& language);

    // The translation of `text`, or `text` itself.
    const std::string& translate(const std::string& text) const
    {
        if (table_.empty()) return text;
        auto it = table_.find(text);
        return it == table_.end() ? text : it->second;
    }

    bool active() const { return !table_.empty(); }

private:
    std::unordered_map<std::string, std::string> table_;
};

} // namespace ostrel
