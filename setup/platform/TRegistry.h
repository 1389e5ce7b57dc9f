#pragma once

#include <string>
#include <vector>

namespace ostrel {

// A persistent, typed key/value store with the five roots of the scripts'
// registry. Each root is one file (per-user data folder for the current user,
// machine data folder for the others), written atomically and locked against
// concurrent setups. Key and value names compare without regard to case.
//
// The machine root is seeded on first use with the values the engine reads
// (program and common files folders, registered owner, boot folder), pointing
// at this system's folders.
class TRegistry {
public:
    enum class Root { ClassesRoot, CurrentUser, LocalMachine, Users, CurrentConfig };
    enum class View { Bits32, Bits64 };
    // Other: a type this engine does not write (kept as found in the file).
    enum class Type { String, ExpandString, Number, Binary, Other };

    struct Value {
        Type type = Type::String;
        std::string data; // text, decimal number, or raw bytes
    };

    enum class Status { Found, NoKey, NoValue, ReadError };

    // Reads a value; a missing key, a missing value and a store that cannot
    // be read are told apart.
    static Status lookup(Root root, const std::string& key, const std::string& name, Value& out, View view = View::Bits64);

    static bool read(Root root, const std::string& key, const std::string& name, Value& out, View view = View::Bits64);
    static std::string readString(Root root, const std::string& key, const std::string& name, View view = View::Bits64);
    // Writes a value, creating its key and the key's parents. False when the
    // store cannot be written or its file is damaged (a damaged file is left
    // as it is, for whoever repairs it).
    static bool write(Root root, const std::string& key, const std::string& name, const Value& value, View view = View::Bits64);
    struct Write {
        std::string key, name;
        Value value;
    };
    // Several values in one change of the store.
    static bool writeValues(Root root, const std::vector<Write>& values, View view = View::Bits64);
    static bool deleteValue(Root root, const std::string& key, const std::string& name, View view = View::Bits64);
    static bool createKey(Root root, const std::string& key, View view = View::Bits64);
    // The names of a key's values, as first written; none for a missing key.
    static std::vector<std::string> valueNames(Root root, const std::string& key, View view = View::Bits64);
    // Deletes a key with its values and sub-keys.
    static bool deleteKey(Root root, const std::string& key, View view = View::Bits64);
    // Deletes a key that holds nothing, then each parent left empty by it, so
    // that an installer's removal leaves no bare keys behind.
    static void deleteEmptyKeys(Root root, const std::string& key, View view = View::Bits64);

    // The file that holds a root (for diagnostics and tests).
    static std::string storeFile(Root root);
};

} // namespace ostrel
