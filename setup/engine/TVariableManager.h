#pragma once

#include "../text/TText.h"

#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace ostrel {

// "TRUE" in any case or exactly "-1".
bool textIsTrue(std::string_view text);
inline const char* truthText(bool value) { return value ? "TRUE" : "FALSE"; }

// Line breaks written as "$NEWLINE$" references, so a value stays one line:
// CR LF pairs only, or (everyBreak) lone CR and LF as well.
std::string newlineReferences(std::string_view text, bool everyBreak);

// The process-wide name/value store shared by the interpreter, the pages and
// the workers. Every single operation is atomic; there are no transactions.
class TVariableManager {
public:
    // References nested deeper than this are left as written, so a value that
    // contains its own reference cannot make expansion run forever.
    static constexpr int maxExpansionDepth = 32;
    // Expansion stops substituting once the text has grown past this size.
    static constexpr size_t maxExpandedLength = 4u << 20;

    void define(std::string_view name, std::string_view value);
    void set(std::string_view name, std::string_view value);
    bool exists(std::string_view name) const;
    std::string get(std::string_view name) const;
    void clear();
    void exportTo(std::vector<std::string>& list) const;

    std::string expand(std::string_view text) const { return expandImpl(text, false); }
    std::string expandQuoted(std::string_view text) const { return expandImpl(text, true); }

    // Names whose changes the interpreter wants to notice cheaply (TITLE,
    // SILENT...): any change to one of them bumps watchedGeneration().
    void watch(std::string_view name);
    uint64_t watchedGeneration() const;

private:
    struct Entry {
        std::string name;
        std::string value;
        bool watched = false;
    };
    struct KeyHash {
        size_t operator()(const std::string& upper) const noexcept { return std::hash<std::string>()(upper); }
    };

    Entry* findLocked(std::string_view name) const;
    void assignLocked(std::string_view name, std::string_view value);
    std::string expandImpl(std::string_view text, bool quoted) const;

    mutable std::mutex lock_;
    mutable std::string probe_; // reused upper-cased lookup key
    // Scratch of expandImpl, reused under the lock: no allocation per call.
    struct Piece {
        std::string_view text;
        int depth;
    };
    mutable std::vector<Piece> pieces_;
    mutable std::string name_;
    mutable std::unordered_map<std::string, Entry, KeyHash> table_;
    std::vector<std::string> watchedNames_;
    uint64_t watchedGeneration_ = 0;
};

} // namespace ostrel
