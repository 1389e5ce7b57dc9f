#pragma once

#include "TRegistry.h"

#include <string>
#include <vector>

namespace ostrel {

// Every change an installation makes to files, folders and the registry
// store, written to a journal file on disk before it is made, so that the
// run can be undone: by itself when it fails or is cancelled, and by the next
// setup when the process was killed. Created files and folders go, replaced
// and removed files come back byte for byte (they are only linked or renamed
// aside until the run commits), registry values get their old data back.
// A replaced file is replaced by one rename over it: there is no moment at
// which it is missing.
//
// The journal is the transaction: several holders in one process (the
// installer, then the setup registering itself) may append to it one after
// the other, and one commit or rollback settles all of it. Whoever writes it
// holds the installer lock of its scope.
//
// Folders are created below a root only, one level at a time, and a link met
// on the way is refused, so no path of the database leads out of its root.
class TInstallTransaction {
public:
    // Starts a journal at `journalFile`, or with `continueJournal` appends
    // to the one another holder started. Without rollback, changes are final
    // at once (no copies kept aside).
    explicit TInstallTransaction(std::string journalFile, bool rollbackEnabled = true, bool continueJournal = false);
    ~TInstallTransaction(); // undoes everything unless committed or handed over
    TInstallTransaction(const TInstallTransaction&) = delete;
    TInstallTransaction& operator=(const TInstallTransaction&) = delete;

    // False (with the reason) when the journal cannot be written: then no
    // change may be made.
    bool ready(std::string& error) const;

    // Creates `folder` (and what is missing between it and `root`).
    bool createFolder(const std::string& root, const std::string& folder, std::string& error);
    // Moves (or, across file systems, copies) `source` to `target`, keeping
    // a file already there aside. `root` bounds the folders created for it.
    // `pauseStep` names the test pause point between the two.
    bool placeFile(const std::string& root, const std::string& source, const std::string& target, unsigned mode,
                   std::string& error, const char* pauseStep = nullptr);
    bool writeFile(const std::string& root, const std::string& target, const std::string& bytes, unsigned mode,
                   std::string& error);
    // Copies `source` to `target` through a temporary beside it.
    bool copyFile(const std::string& root, const std::string& source, const std::string& target, unsigned mode,
                  std::string& error);
    // Takes a file (or link) away; a missing one is no error.
    bool removeFile(const std::string& path, std::string& error);
    // Takes a folder away with everything in it (links removed, never followed).
    bool removeTree(const std::string& folder, std::string& error);
    // Removes a folder when it is empty (or will be once the files set aside
    // in it are gone at commit).
    void removeEmptyFolder(const std::string& folder);
    // A file or folder of the run's own (a staging folder) that goes at the
    // end, whichever way the run ends.
    bool addTemporary(const std::string& path, std::string& error);

    bool setRegistry(TRegistry::Root root, const std::string& key, const std::string& name, const TRegistry::Value& value,
                     TRegistry::View view, std::string& error);
    // Several values in one change of the store.
    bool setRegistryValues(TRegistry::Root root, const std::vector<TRegistry::Write>& values, TRegistry::View view,
                           std::string& error);
    void deleteRegistry(TRegistry::Root root, const std::string& key, const std::string& name, TRegistry::View view);

    // Folders this holder created (for the product's record).
    const std::vector<std::string>& createdFolders() const { return createdFolders_; }

    // False when the decision could not be written down: then the run is
    // undone instead.
    bool commit();
    void rollback();
    // Leaves the journal, unsettled, to the holder that continues it.
    void handOver();

    // The journal of the installations of a scope.
    static std::string journalFile(bool allUsers);
    // Settles a journal a killed run left: finished when it had committed,
    // undone otherwise. The caller holds the scope's installer lock.
    static void recover(const std::string& journalFile);
    // Settles what killed runs left in either scope, where no run is active.
    static void recoverAbandoned();

private:
    bool record(const std::vector<std::string>& fields, std::string& error, bool sync = true);
    bool setAside(const std::string& path, std::string& backup, bool keepInPlace, std::string& error);
    bool createRoot(const std::string& root, std::string& error);
    std::string asideName(const std::string& path, const char* kind);

    std::string journalFile_;
    int fd_ = -1;
    std::string openError_;
    bool rollbackEnabled_;
    bool finished_ = false;
    std::vector<std::string> createdFolders_;
    unsigned counter_ = 0;
};

// "/a/b/../c/" -> "/a/c": no trailing slash, links not consulted, as the
// transaction itself sees paths.
std::string lexicallyNormal(const std::string& path);

// True when `path` is `root` or lies below it (texts compared after "." and
// ".." are resolved lexically).
bool pathIsInside(const std::string& path, const std::string& root);

} // namespace ostrel
