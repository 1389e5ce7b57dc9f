#pragma once

#include <string>

#include "../platform/TInstallTransaction.h"

namespace ostrel {

// The product's entries for removal and maintenance in the registry store:
// the uninstall keys (by product code and by title) and the engine cache's
// place under Ident.Cache.
class TRegistration {
public:
    struct Product {
        std::string productCode, revisionCode, title;
        std::string cacheFolder;  // with trailing "/"
        std::string programName;  // the setup program's file name
        std::string targetFolder; // the normalised TARGETDIR
        bool allUsers = false;
        // Company, publisher, information URL, update URL, legal notice.
        std::string company, publisher, infoUrl, updateUrl, legalNotice;
    };

    // Writes the entries in the product's scope and takes those of the other
    // scope away (an installation converted between per user and all users
    // keeps one registration). False with `error` when a value cannot be written.
    static bool registerProduct(const Product& p, TInstallTransaction& transaction, std::string& error);
    // Deletes the keys in both roots, their empty parents with them.
    static void unregisterProduct(const std::string& productCode, const std::string& title, TInstallTransaction& transaction);

    enum class Installed { No, ThisRevision, OtherRevision };
    struct Found {
        Installed state = Installed::No;
        std::string cacheFolder;     // the engine cache the entry points at
        std::string installLocation; // "InstallLocation": where the product is
        bool allUsers = false;       // registered for the machine
    };
    // Finds the product by the "UninstallString" of its title's key (the
    // engine cache is the text between its first pair of double quotes) and
    // tells whether that installation came from this revision of the setup,
    // where it lies and for whom it was made.
    static Found find(const std::string& title, const std::string& productCode, const std::string& revisionCode);

    static constexpr const char* uninstallKey = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";
    static constexpr const char* identCacheKey = "SOFTWARE\\Tervanis\\Ostrel\\Ident.Cache\\";
};

} // namespace ostrel
