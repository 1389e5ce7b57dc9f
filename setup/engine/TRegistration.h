#pragma once

#include <string>

namespace ostrel {

// The product's entries for removal and maintenance in the registry store:
// the uninstall keys (by product code and by title) and the engine cache's
// place under Ident.Cache.
class TRegistration {
public:
    struct Product {
        std::string productCode, revisionCode, title;
        std::string cacheFolder;   // with trailing "/"
        std::string programName;   // the setup program's file name
        std::string targetFolder;  // the normalised TARGETDIR
        bool allUsers = false;
        // Company, publisher, information URL, update URL, legal notice.
        std::string company, publisher, infoUrl, updateUrl, legalNotice;
    };

    static bool registerProduct(const Product& p);
    // Deletes the keys in both roots.
    static void unregisterProduct(const std::string& productCode, const std::string& title);

    enum class Installed { No, ThisRevision, OtherRevision };
    // Finds the product by the "UninstallString" of its title's key (the
    // engine cache is the text between its first pair of double quotes) and
    // tells whether that installation came from this revision of the setup.
    static Installed find(const std::string& title, const std::string& productCode, const std::string& revisionCode,
                          std::string& cacheFolder);

    static constexpr const char* uninstallKey = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";
    static constexpr const char* identCacheKey = "SOFTWARE\\Tervanis\\Ostrel\\Ident.Cache\\";
};

} // namespace ostrel
