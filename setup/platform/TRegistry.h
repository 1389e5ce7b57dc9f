#pragma once

#include <string>

namespace ostrel {

// A persistent, typed key/value store with the five roots of the scripts'
// registry. Each root is one file (per-user data folder for the current user,
// machine data folder for the others), written atomically and locked against
// concurrent setups. Key and value names compare without regard to case.
class TRegistry {
public:
    enum class Root { ClassesRoot, CurrentUser, LocalMachine, Users, CurrentConfig };
    enum class View { Bits32, Bits64 };
    enum class Type { String, ExpandString, Number, Binary };

    struct Value {
        Type type = Type::String;
        std::string data; // text, decimal number, or raw bytes
    };

    static bool read(Root root, const std::string& key, const std::string& name, Value& out, View view = View::Bits64);
    static std::string readString(Root root, const std::string& key, const std::string& name, View view = View::Bits64);
    static bool write(Root root, const std::string& key, const std::string& name, const Value& value, View view = View::Bits64);
    static bool deleteValue(Root root, const std::string& key, const std::string& name, View view = View::Bits64);

    // The file that holds a root (for diagnostics and tests).
    static std::string storeFile(Root root);
};

} // namespace ostrel
