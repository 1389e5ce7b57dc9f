#pragma once

#include "TRegistry.h"

#include <string>
#include <vector>

namespace ostrel {

// Every change an installer run makes to files, folders and the registry
// store, journalled so that a failed or cancelled run can be undone: created
// files and folders go, replaced and removed files come back byte for byte
// (they are only renamed aside until the run commits), registry values get
// their old data back.
//
// Folders are created below a root only, one level at a time, and a link met
// on the way is refused, so no path of the database leads out of its root.
class TInstallTransaction {
public:
    // Without rollback, changes are final at once (no copies kept aside).
    explicit TInstallTransaction(bool rollbackEnabled = true);
    ~TInstallTransaction(); // undoes everything unless committed
    TInstallTransaction(const TInstallTransaction&) = delete;
    TInstallTransaction& operator=(const TInstallTransaction&) = delete;

    // Creates `folder` (and what is missing between it and `root`).
    bool createFolder(const std::string& root, const std::string& folder, std::string& error);
    // Moves (or, across file systems, copies) `source` to `target`, keeping
    // a file already there aside. `root` bounds the folders created for it.
    bool placeFile(const std::string& root, const std::string& source, const std::string& target, unsigned mode,
                   std::string& error);
    bool writeFile(const std::string& root, const std::string& target, const std::string& bytes, unsigned mode,
                   std::string& error);
    // Takes a file (or link) away; a missing one is no error.
    bool removeFile(const std::string& path, std::string& error);
    // Removes a folder when it is empty (or will be once the files set aside
    // in it are gone at commit).
    void removeEmptyFolder(const std::string& folder);

    bool setRegistry(TRegistry::Root root, const std::string& key, const std::string& name,
                     const TRegistry::Value& value, TRegistry::View view, std::string& error);
    void deleteRegistry(TRegistry::Root root, const std::string& key, const std::string& name, TRegistry::View view);

    // Folders this run created (for the product's record).
    const std::vector<std::string>& createdFolders() const { return createdFolders_; }

    void commit();
    void rollback();

private:
    enum class Kind { CreatedFolder, PlacedFile, RemovedFile, RemovedFolder, Registry };
    struct Entry {
        Entry(Kind k, std::string p = {}, std::string b = {}) : kind(k), path(std::move(p)), backup(std::move(b)) {}
        Kind kind;
        std::string path;   // file or folder
        std::string backup; // the old file, renamed aside; empty when there was none
        TRegistry::Root root = TRegistry::Root::CurrentUser;
        TRegistry::View view = TRegistry::View::Bits64;
        std::string key, name;
        bool hadValue = false;
        TRegistry::Value old;
    };

    bool setAside(const std::string& path, std::string& backup, std::string& error);
    bool createRoot(const std::string& root, std::string& error);

    bool rollbackEnabled_;
    bool finished_ = false;
    std::vector<Entry> journal_;
    std::vector<std::string> createdFolders_;
    std::vector<std::string> emptyAtCommit_;
    unsigned counter_ = 0;
};

// True when `path` is `root` or lies below it (texts compared after "." and
// ".." are resolved lexically).
bool pathIsInside(const std::string& path, const std::string& root);

} // namespace ostrel
