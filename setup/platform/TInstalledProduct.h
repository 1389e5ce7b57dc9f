#pragma once

#include "TRegistry.h"

#include <string>
#include <vector>

namespace ostrel {

// What the installer knows of an installed (or advertised) product: its
// features and components and everything it put on the system, so that a
// removal takes exactly that away. Kept per scope (machine or user).
struct TInstalledProduct {
    struct RegistryValue {
        TRegistry::Root root = TRegistry::Root::CurrentUser;
        TRegistry::View view = TRegistry::View::Bits64;
        std::string key, name;
    };

    std::string productCode;
    std::string name, version;
    bool allUsers = false;
    bool advertised = false;
    std::string package;    // the database it came from
    std::string properties; // the command line it was installed with
    std::vector<std::string> features, components;
    std::vector<std::string> files, launchers, folders;
    std::vector<RegistryValue> registry;

    std::string text() const;
    static bool parse(const std::string& text, TInstalledProduct& out);

    static std::string recordFile(const std::string& productCode, bool allUsers);
    // Looks in the user's scope, then the machine's.
    static bool find(const std::string& productCode, TInstalledProduct& out);
};

} // namespace ostrel
