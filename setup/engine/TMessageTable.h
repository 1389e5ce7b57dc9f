#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace ostrel {

// The engine's localisable texts with their English defaults, in table order.
// A language file (the tail behind oqa.lib's image) can replace them.
class TMessageTable {
public:
    enum Id {
        ResourceNotFound = 1,
        ResourceDecompressionFailure = 2,
        DatabaseNotFound = 3,
        RuntimeErrorInInstall = 4,
        GeneralSetupFailure = 18,
        RuntimeErrorInScript = 19,
        WizardCaption = 64,
    };
    static constexpr int count = 93;

    TMessageTable();

    const std::string& text(int id) const;

    // Language file: one block of `count` lines (the file's defaults), then
    // any number of header lines naming a language, each followed by a block
    // of `count` lines. Reading stops at the block whose header equals the
    // language (case ignored). A short final block replaces only the lines it
    // has. Returns false when the text holds no block at all.
    bool loadLanguageFile(std::string_view text, const std::string& language);

    static const char* englishDefault(int id);

private:
    std::vector<std::string> texts_;
};

} // namespace ostrel
