/*
 * Runs one install, reinstall, advertisement or removal of a setup database as one undoable pass,
 * and parses command lines, gives error texts and answers whether a product is installed.
 * Run::perform takes fixed steps: resolve properties, take the scope's lock and settle a killed
 * run's journal, choose features and components, refuse foreign targets, then make every change
 * through one transaction, write the product record last and commit. Any step fails by throwing
 * Stop; execute catches it, rolls back and returns its code. Files are extracted into a staging
 * folder beside the first target, then renamed into place.
 */
#include "TInstaller.h"

#include "../text/TText.h"
#include "TDesktopEntry.h"
#include "TFileSystem.h"
#include "TInstallTransaction.h"
#include "TInstalledProduct.h"
#include "TInstallerLock.h"
#include "TInstallerPlan.h"
#include "TMsiDatabase.h"
#include "TTestPause.h"

#include <libgcab.h>

#include <algorithm>
#include <cctype>
#include <fnmatch.h>
#include <functional>
#include <map>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace ostrel {

namespace {

// A failure that ends the run with a code; the transaction undoes the rest.
// `shown` is the one line the user reads; the code's own text when empty.
struct Stop {
    // One of TInstaller's result codes; execute returns it.
    int code;
    std::string message;
    // Empty by default, so failureText stays empty for stops that only log.
    std::string shown = {};
};

// The line that explains the last failed run on this thread.
thread_local std::string lastFailure;

// Lets GPtr drop a GLib reference when it leaves scope, also when a Stop unwinds through it.
template <typename T> struct Unref {
    void operator()(T* p) const
    {
        if (p) g_object_unref(p);
    }
};
template <typename T> using GPtr = std::unique_ptr<T, Unref<T>>;

// Matches "ALL", "all", "All" and so on.
bool isAll(const std::string& s) { return equalsIgnoringCase(s, "ALL"); }

// Accepts names such as "ALLUSERS" or "_a.b": a letter or underscore first, then letters, digits,
// underscores or dots; "1A" and "A-B" are refused.
bool isPropertyName(const std::string& s)
{
    if (s.empty() || !(std::isalpha(static_cast<unsigned char>(s[0])) || s[0] == '_')) return false;
    for (char c : s)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.')) return false;
    return true;
}

// Programs keep their execute bit: ELF images and scripts.
unsigned modeFor(const std::string& path)
{
    // An unreadable or shorter file leaves head short and gets 0644 unless it begins with "#!".
    std::string head;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (f) {
        char b[4];
        size_t n = std::fread(b, 1, 4, f);
        head.assign(b, n);
        std::fclose(f);
    }
    bool program = head == "\x7f"
                           "ELF" ||
                   head.compare(0, 2, "#!") == 0;
    return program ? 0755 : 0644;
}

// The bar counts steps of work: each change one, and a file's data one more
// per MiB, so that it neither leaps over a large program nor stands still
// through the many small steps after it.
long long dataWeight(long long bytes) { return 1 + bytes / (1 << 20); }

// One run of the installer over one database.
class Run {
public:
    // Keeps references only: request and observer must outlive the run, as they do in
    // TInstaller::run.
    Run(const TInstaller::Request& r, TInstallerObserver& o) : request_(r), observer_(o) { }

    int execute()
    {
        try {
            return perform();
        } catch (const Stop& s) {
            // The message goes to the log, the shown line to failureText. The transaction exists
            // only once perform is past checkTargets, so a stop in load, plan or checkTargets has
            // nothing to undo.
            if (!s.message.empty()) observer_.log(s.message);
            lastFailure = s.shown;
            if (transaction_) {
                observer_.log("Rolling back the changes of this run");
                transaction_->rollback();
            }
            return s.code;
        }
    }

private:
    int perform();
    void load();
    void plan();
    void checkTargets();
    std::string launcherPath(const TMsiDatabase::Row& row);
    void takeAwayOld();
    void installFiles();
    void extractCabinet(const std::string& cabinet, const std::vector<const TInstallerPlan::File*>& wanted);
    void createFolders();
    void removeFiles();
    void writeRegistry();
    void createLaunchers();
    void writeRecord();
    void removeOldFolders();
    void checkCancel()
    {
        // The one check of cancellation between steps; it turns a request into a Stop so the
        // rollback in execute runs.
        if (observer_.cancelRequested()) throw Stop{TInstaller::Cancelled, "The installation was cancelled"};
    }
    void fail(const std::string& message) { throw Stop{TInstaller::Failed, message}; }
    // The database or its cabinets cannot be read as they must be.
    [[noreturn]] void damaged(int code, const std::string& message)
    {
        // The user sees only the package's file name; the detailed message goes to the log.
        throw Stop{code, message, "setup database damaged: " + fileNameOf(request_.package)};
    }
    void step(const std::string& text)
    {
        // Test pause, progress at the current position, then cancellation check; callers advance
        // position_ before calling.
        delayForTest();
        observer_.progress(position_, maximum_, text);
        checkCancel();
    }
    std::string formatted(const std::string& text)
    {
        std::string out, error;
        // Expands the database's bracketed references through the plan; a text it cannot format
        // ends the run.
        if (!plan_.format(text, out, error)) fail(error);
        return out;
    }
    std::string rootOf(const std::string& directory)
    {
        // The root bounds which folders the transaction may create for files of that directory.
        auto f = plan_.folders.find(directory);
        if (f == plan_.folders.end()) fail("Unknown folder " + directory);
        return f->second.root;
    }

    const TInstaller::Request& request_;
    TInstallerObserver& observer_;
    std::vector<std::pair<std::string, std::string>> commandLine_;
    std::unique_ptr<TMsiDatabase> db_;
    TInstallerPlan plan_;
    TInstalledProduct old_, next_;
    bool wasInstalled_ = false;
    std::unique_ptr<TInstallerLock> lock_;
    std::unique_ptr<TInstallTransaction> transaction_;
    std::string staging_;
    // Filled by extractCabinet, one entry per wanted file of every cabinet.
    std::map<std::string, std::string> staged_; // file key -> staged path
    // Both new files and launcher paths; takeAwayOld leaves these in place for a one-rename
    // replacement.
    std::set<std::string> targets_;             // every file this run writes
    // maximum_ is set by plan; position_ advances with each step against it.
    long long position_ = 0, maximum_ = 1;
};

int Run::perform()
{
    load();
    const bool allUsers = plan_.propertyIsTrue("ALLUSERS");
    // A caller that continues the journal holds the lock and settles the run.
    const std::string sharedJournal = plan_.property(TInstaller::journalProperty);
    if (sharedJournal.empty()) {
        // The lock comes before recover, so a journal is settled only while no other run of the
        // scope can be writing it.
        lock_ = std::make_unique<TInstallerLock>(allUsers);
        if (!lock_->held())
            throw Stop{TInstaller::AnotherInstallation,
                       "Another installation is in progress (" + TInstallerLock::lockFile(allUsers) + ")"};
        TInstallTransaction::recover(TInstallTransaction::journalFile(allUsers));
    }
    // checkTargets runs before the transaction exists, so a file of the user's in the way stops
    // the run before any change.
    plan();
    checkTargets();
    // Rollback is off only when DISABLEROLLBACK is exactly "1"; a shared journal is continued
    // rather than started.
    transaction_ =
        std::make_unique<TInstallTransaction>(sharedJournal.empty() ? TInstallTransaction::journalFile(allUsers) : sharedJournal,
                                              plan_.property("DISABLEROLLBACK") != "1", !sharedJournal.empty());
    std::string error;
    if (!transaction_->ready(error)) fail(error);
    // Taking the old away comes before placing new files, and the record comes last so it can list
    // the folders created and the files and launchers placed.
    takeAwayOld();
    removeFiles();
    installFiles();
    createFolders();
    writeRegistry();
    createLaunchers();
    removeOldFolders();
    writeRecord();
    checkCancel();
    // With a shared journal the holder that continues it settles everything, so this run only
    // hands it over.
    if (!sharedJournal.empty()) transaction_->handOver();
    else if (!transaction_->commit())
        throw Stop{TInstaller::Failed, "The installation could not be completed: its journal cannot be written"};
    observer_.progress(maximum_, maximum_, "");
    // No components and not advertised means the run removed the product.
    observer_.log(next_.components.empty() && !next_.advertised ? "Removal completed successfully"
                                                                : "Installation completed successfully");
    std::string reboot = plan_.property("REBOOT");
    // A REBOOT value starting with "F" or "f", such as "Force", asks for a restart; anything else,
    // empty included, is success.
    return !reboot.empty() && upperAscii(reboot[0]) == 'F' ? TInstaller::RestartRequired : TInstaller::Success;
}

void Run::load()
{
    std::string error;
    if (!TInstaller::parseCommandLine(request_.commandLine, commandLine_, error))
        throw Stop{TInstaller::InvalidCommandLine, error};
    // A removal may go by the product's record alone when its database is gone.
    if (!request_.package.empty()) {
        db_ = TMsiDatabase::open(request_.package, false, error);
        if (!db_) damaged(TInstaller::BadPackage, error);
        if (!plan_.load(*db_, error)) damaged(TInstaller::Failed, "The setup database is damaged: " + error);
    }
    // The command line's properties are passed to resolve after the request's own.
    std::vector<std::pair<std::string, std::string>> overrides = request_.properties;
    overrides.insert(overrides.end(), commandLine_.begin(), commandLine_.end());
    if (!plan_.resolve(overrides, error)) fail(error);
    observer_.log("Package: " + request_.package + "; product " + plan_.property("ProductCode") + " " +
                  plan_.property("ProductName") + " " + plan_.property("ProductVersion"));
}

void Run::plan()
{
    const std::string code = plan_.property("ProductCode");
    if (code.empty()) fail("The setup database names no product code");
    // With no record old_ stays empty, so a first install has nothing to take away or reuse.
    wasInstalled_ = TInstalledProduct::find(code, old_);
    const bool removing = isAll(plan_.property("REMOVE"));
    if (removing && !wasInstalled_) throw Stop{TInstaller::UnknownProduct, "The product " + code + " is not installed"};
    if (!db_ && !removing) throw Stop{TInstaller::BadPackage, "No setup database was given"};
    plan_.installedFeatures.insert(old_.features.begin(), old_.features.end());
    plan_.installedComponents.insert(old_.components.begin(), old_.components.end());
    // An advertised product has its features registered but not local.
    std::set<std::string> local = old_.advertised ? std::set<std::string>() : plan_.installedFeatures;
    plan_.chosenFeatures = plan_.chooseFeatures(local);
    std::string error;
    if (!plan_.chooseComponents(plan_.chosenFeatures, plan_.chosenComponents, error)) fail(error);
    next_.productCode = code;
    next_.name = plan_.property("ProductName");
    next_.version = plan_.property("ProductVersion");
    next_.allUsers = plan_.propertyIsTrue("ALLUSERS");
    next_.package = request_.package;
    next_.properties = request_.commandLine;
    next_.advertised = isAll(plan_.property("ADVERTISE"));
    next_.features.assign(plan_.chosenFeatures.begin(), plan_.chosenFeatures.end());
    // An advertised product records its features but no components, so nothing local is ever taken
    // away for it.
    if (!next_.advertised) next_.components.assign(plan_.chosenComponents.begin(), plan_.chosenComponents.end());
    // Each chosen file counts its data weight plus one for placing it (a 5 MiB file: 1 + 5 + 1 =
    // 7); each old file, registry row and shortcut row counts one, whether chosen or not.
    maximum_ = 1;
    for (const auto& f : plan_.files)
        if (!next_.advertised && plan_.chosenComponents.count(f.component)) maximum_ += dataWeight(f.size) + 1;
    maximum_ += static_cast<long long>(old_.files.size() + plan_.registryRows.size() + plan_.shortcutRows.size());
    observer_.log(std::string(removing           ? "Removing"
                              : next_.advertised ? "Advertising"
                              : wasInstalled_    ? "Reinstalling"
                                                 : "Installing") +
                  " " + std::to_string(next_.components.size()) + " components");
}

std::string Run::launcherPath(const TMsiDatabase::Row& row)
{
    // Shortcut rows: column 1 the folder, 2 the name, 3 the component.
    auto folder = plan_.folders.find(row[1]);
    if (folder == plan_.folders.end()) fail("Shortcut " + row[0] + " names the unknown folder " + row[1]);
    std::string name, error;
    if (!TInstallerPlan::longName(row[2], name, error)) fail(error);
    return folder->second.path + name + ".desktop";
}

// Whatever this run writes may only replace what the product itself put
// there. A file of the user's in the way stops the run before anything is
// changed: it is neither overwritten now nor taken away by a later removal.
void Run::checkTargets()
{
    // Advertising writes no files, but its launchers are still targets.
    if (!next_.advertised)
        for (const auto& f : plan_.files)
            if (plan_.chosenComponents.count(f.component)) targets_.insert(f.target);
    for (const auto& row : plan_.shortcutRows)
        if (plan_.chosenComponents.count(row[3])) targets_.insert(launcherPath(row));
    std::set<std::string> owned(old_.files.begin(), old_.files.end());
    owned.insert(old_.launchers.begin(), old_.launchers.end());
    for (const std::string& path : targets_) {
        struct stat st;
        // A path may be written when nothing is there or the last record lists it; lstat makes a
        // link in the way count as present without following it.
        if (::lstat(path.c_str(), &st) != 0 || owned.count(path)) continue;
        const std::string shown = "The file " + path + " was not installed by this setup and is left as it is: " +
                                  "move it away and run the setup again";
        throw Stop{TInstaller::Failed, shown, shown};
    }
}

// Whatever the last run put on the system and this run does not write again
// is taken away (kept aside until commit). What this run writes again is
// replaced in place, so a repair never leaves the program or a launcher
// missing, not even for an instant. Reinstalls, changes of features and
// removals are all this one motion.
void Run::takeAwayOld()
{
    std::string error;
    for (const std::string& path : old_.files) {
        // Every old file advances the bar, also one kept, matching the count in plan.
        ++position_;
        step("Removing files: " + fileNameOf(path));
        // Files written again stay for placeFile to replace by one rename.
        if (targets_.count(path)) continue;
        if (!transaction_->removeFile(path, error)) fail(error);
        pauseForTest("removing");
    }
    for (const std::string& path : old_.launchers)
        if (!targets_.count(path) && !transaction_->removeFile(path, error)) fail(error);
    step("Removing system registry values");
    // All recorded values go before empty keys are pruned, so a key shared by several values is
    // pruned only once all of them are gone.
    for (const auto& r : old_.registry) transaction_->deleteRegistry(r.root, r.key, r.name, r.view);
    for (const auto& r : old_.registry) TRegistry::deleteEmptyKeys(r.root, r.key, r.view);
}

void Run::installFiles()
{
    if (next_.advertised) return;
    std::map<std::string, std::vector<const TInstallerPlan::File*>> byCabinet;
    for (const auto& f : plan_.files) {
        if (!plan_.chosenComponents.count(f.component)) continue;
        // The first media row, in table order, whose last sequence reaches the file's: with rows
        // ending at 10 and 20, sequence 15 falls into the second.
        auto m = std::find_if(plan_.media.begin(), plan_.media.end(),
                              [&](const TInstallerPlan::Media& x) { return f.sequence <= x.lastSequence; });
        if (m == plan_.media.end() || m->cabinet.empty()) fail("File " + f.key + " lies in no cabinet of the setup database");
        byCabinet[m->cabinet].push_back(&f);
    }
    if (byCabinet.empty()) return;
    // Staged next to the first file so that placing a file is a rename.
    const TInstallerPlan::File& first = *byCabinet.begin()->second.front();
    std::string error;
    // The staging folder shares the first file's root and folder.
    std::string root = rootOf(plan_.components.at(first.component).directory);
    if (!transaction_->createFolder(root, folderOf(first.target), error)) fail(error);
    // Example: target "/opt/p/bin/a" in process 1234 stages in "/opt/p/bin/.~ostrel-stage.1234/";
    // the process id keeps it apart from other processes' staging folders.
    staging_ = folderOf(first.target) + ".~ostrel-stage." + std::to_string(::getpid()) + "/";
    // Registered before it is made, so it goes at the end whichever way the run ends, even when
    // created only in part.
    if (!transaction_->addTemporary(staging_, error)) fail(error);
    if (!makeFolders(staging_, 0700)) fail("Cannot create " + staging_);
    // Every cabinet is extracted and checked before any file is placed, so a damaged cabinet stops
    // the run before a file is replaced.
    for (const auto& [cabinet, wanted] : byCabinet) extractCabinet(cabinet, wanted);
    pauseForTest("staged");
    for (const auto& [cabinet, wanted] : byCabinet)
        for (const TInstallerPlan::File* f : wanted) {
            position_ += 1;
            step("Copying new files: " + fileNameOf(f->target));
            // Present for every wanted file: extractCabinet ends the run otherwise.
            const std::string& staged = staged_.at(f->key);
            // The mode comes from the staged file's first bytes.
            if (!transaction_->placeFile(rootOf(plan_.components.at(f->component).directory), staged, f->target, modeFor(staged),
                                         error, "copying"))
                fail(error);
            next_.files.push_back(f->target);
        }
}

struct ExtractState {
    std::map<std::string, std::string>* names; // name in cabinet -> staged name
    TInstallerObserver* observer;
    GCancellable* cancel;
    std::function<void(const std::string&)> reached; // a wanted file is about to come out
    bool cancelled = false;
};

// Called by gcab for each file of the cabinet: FALSE skips it, TRUE extracts it under the name set
// here. On cancellation it also cancels the GCancellable to stop extraction, and the flag lets
// extractCabinet tell cancellation from failure.
gboolean chooseFile(GCabFile* file, gpointer data)
{
    auto* s = static_cast<ExtractState*>(data);
    if (s->observer->cancelRequested()) {
        s->cancelled = true;
        g_cancellable_cancel(s->cancel);
        return FALSE;
    }
    auto it = s->names->find(gcab_file_get_name(file));
    if (it == s->names->end()) return FALSE;
    // Called before the file comes out, so progress shows the file being written.
    s->reached(it->first);
    gcab_file_set_extract_name(file, it->second.c_str());
    return TRUE;
}

void Run::extractCabinet(const std::string& cabinet, const std::vector<const TInstallerPlan::File*>& wanted)
{
    std::string error, bytes;
    GPtr<GInputStream> in;
    // "#name" is a stream inside the database; any other name is a cabinet file beside the
    // package. bytes is declared before in so it outlives the memory stream reading its data.
    if (cabinet[0] == '#') {
        if (!db_->readStream(cabinet.substr(1), bytes, error)) fail(error);
        in.reset(g_memory_input_stream_new_from_data(bytes.data(), static_cast<gssize>(bytes.size()), nullptr));
    } else {
        std::string name;
        if (!TInstallerPlan::longName(cabinet, name, error)) fail(error);
        GPtr<GFile> file(g_file_new_for_path((folderOf(request_.package) + name).c_str()));
        in.reset(G_INPUT_STREAM(g_file_read(file.get(), nullptr, nullptr)));
        if (!in) fail("The cabinet " + name + " is missing beside " + request_.package);
    }
    GPtr<GCabCabinet> cab(gcab_cabinet_new());
    GError* e = nullptr;
    if (!gcab_cabinet_load(cab.get(), in.get(), nullptr, &e)) {
        std::string m = e ? e->message : "";
        g_clear_error(&e);
        damaged(TInstaller::Failed, "The cabinet " + cabinet + " is damaged: " + m);
    }
    // Every wanted file must be there with the size the File table gives.
    std::map<std::string, guint32> sizes;
    GPtrArray* folders = gcab_cabinet_get_folders(cab.get());
    // Sizes by name across every folder of the cabinet.
    for (guint i = 0; i < folders->len; ++i) {
        GSList* files = gcab_folder_get_files(GCAB_FOLDER(g_ptr_array_index(folders, i)));
        for (GSList* l = files; l; l = l->next)
            sizes[gcab_file_get_name(GCAB_FILE(l->data))] = gcab_file_get_size(GCAB_FILE(l->data));
        g_slist_free(files);
    }
    std::map<std::string, std::string> names;
    for (const TInstallerPlan::File* f : wanted) {
        auto s = sizes.find(f->key);
        if (s == sizes.end()) damaged(TInstaller::Failed, "The file " + f->key + " is missing from the cabinet " + cabinet);
        if (static_cast<long long>(s->second) != f->size)
            damaged(TInstaller::Failed, "The file " + f->key + " in the cabinet " + cabinet + " has " +
                                            std::to_string(s->second) + " bytes where the setup database says " +
                                            std::to_string(f->size));
        // Staged names are running numbers across all cabinets: with 3 files staged from an
        // earlier cabinet, this one's become "3", "4" and so on, so they never collide in the one
        // staging folder.
        names[f->key] = std::to_string(staged_.size() + names.size());
    }
    step("Copying new files");
    GPtr<GCancellable> cancel(g_cancellable_new());
    std::map<std::string, const TInstallerPlan::File*> byKey;
    for (const TInstallerPlan::File* f : wanted) byKey[f->key] = f;
    // Each wanted file advances the bar by its data weight as it starts.
    ExtractState state{&names, &observer_, cancel.get(), [&](const std::string& key) {
                           const TInstallerPlan::File* f = byKey.at(key);
                           delayForTest();
                           observer_.progress(position_, maximum_, "Copying new files: " + fileNameOf(f->target));
                           position_ += dataWeight(f->size);
                       }};
    GPtr<GFile> into(g_file_new_for_path(staging_.c_str()));
    bool ok = gcab_cabinet_extract(cab.get(), into.get(), &chooseFile, nullptr, &state, cancel.get(), &e);
    std::string m = e ? e->message : "";
    // The cabinet's own errors are damage; an error of the file system (a full
    // disk, a folder that cannot be written) is the target's, not the database's.
    const bool writeError = e != nullptr && e->domain == G_IO_ERROR;
    g_clear_error(&e);
    // Checked first, as a cancelled extraction also reports failure.
    if (state.cancelled) throw Stop{TInstaller::Cancelled, "The installation was cancelled"};
    if (!ok && writeError) {
        // Named by the destination the user chose, not the run's own staging folder in it.
        const std::string why = "Cannot write the new files to " + folderOf(staging_.substr(0, staging_.size() - 1)) + ": " + m;
        throw Stop{TInstaller::Failed, why, why};
    }
    if (!ok) damaged(TInstaller::Failed, "Extracting the cabinet " + cabinet + " failed: " + m);
    // Checked again after extraction: each staged file must be a regular file of the expected
    // size.
    for (const TInstallerPlan::File* f : wanted) {
        std::string path = staging_ + names[f->key];
        struct stat st;
        if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size != f->size)
            damaged(TInstaller::Failed, "The file " + f->key + " came out of the cabinet " + cabinet + " damaged");
        staged_[f->key] = path;
    }
    observer_.progress(position_, maximum_, "Copying new files");
}

void Run::createFolders()
{
    if (next_.advertised) return;
    std::string error;
    for (const auto& row : plan_.createFolderRows) {
        // CreateFolder rows: column 0 the folder, 1 the component.
        if (!plan_.chosenComponents.count(row[1])) continue;
        auto f = plan_.folders.find(row[0]);
        if (f == plan_.folders.end()) fail("CreateFolder names the unknown folder " + row[0]);
        if (!transaction_->createFolder(f->second.root, f->second.path, error)) fail(error);
    }
}

// RemoveFile rows: mode 1 at install, 2 at removal, 3 at both, of their component.
void Run::removeFiles()
{
    std::string error;
    for (const auto& row : plan_.removeFileRows) {
        const std::string& component = row[1];
        int mode = std::atoi(row[4].c_str());
        // Installing: chosen now, not installed before; removing: installed before, not chosen
        // now. A component kept across runs triggers neither, whatever the mode; mode 3 fires in
        // both.
        bool installing =
            !next_.advertised && plan_.chosenComponents.count(component) && !plan_.installedComponents.count(component);
        bool removing = plan_.installedComponents.count(component) && !plan_.chosenComponents.count(component);
        if (!((installing && (mode & 1)) || (removing && (mode & 2)))) continue;
        // Only a folder of the database: a property could name any place.
        auto resolved = plan_.folders.find(row[3]);
        if (resolved == plan_.folders.end()) fail("RemoveFile " + row[0] + " names no folder of the setup database: " + row[3]);
        const std::string folder = resolved->second.path;
        // An empty file name stands for the folder itself, removed only if empty.
        if (row[2].empty()) {
            transaction_->removeEmptyFolder(folder);
            continue;
        }
        std::string pattern;
        if (!TInstallerPlan::longName(row[2], pattern, error)) fail(error);
        for (const std::string& name : listFolder(folder)) {
            std::string path = folder + name;
            struct stat st;
            // FNM_PERIOD keeps a wildcard from matching a leading dot, so "*" skips hidden files;
            // folders and entries that vanished are skipped.
            if (::fnmatch(pattern.c_str(), name.c_str(), FNM_PERIOD) != 0 || ::lstat(path.c_str(), &st) != 0 ||
                S_ISDIR(st.st_mode))
                continue;
            if (!transaction_->removeFile(path, error)) fail(error);
        }
    }
}

void Run::writeRegistry()
{
    if (next_.advertised) return;
    std::string error;
    for (const auto& row : plan_.registryRows) {
        if (!plan_.chosenComponents.count(row[5])) continue;
        ++position_;
        step("Writing system registry values");
        // -1 follows the scope: LocalMachine for all users, CurrentUser otherwise; any number
        // besides -1, 0, 1 and 2 maps to Users.
        int rootNumber = std::atoi(row[1].c_str());
        TRegistry::Root root = rootNumber == -1  ? (next_.allUsers ? TRegistry::Root::LocalMachine : TRegistry::Root::CurrentUser)
                               : rootNumber == 0 ? TRegistry::Root::ClassesRoot
                               : rootNumber == 1 ? TRegistry::Root::CurrentUser
                               : rootNumber == 2 ? TRegistry::Root::LocalMachine
                                                 : TRegistry::Root::Users;
        // Bit 0x100 of the component's attributes selects the 64-bit view, otherwise 32-bit.
        auto view = (plan_.components.at(row[5]).attributes & 0x100) ? TRegistry::View::Bits64 : TRegistry::View::Bits32;
        std::string key = formatted(row[2]), name = formatted(row[3]);
        if (row[4].empty()) {
            // A row without value stands for its key.
            if (!TRegistry::createKey(root, key, view)) fail("Cannot create registry key " + key);
            continue;
        }
        std::string text = formatted(row[4]);
        // "#x0aff" gives bytes 0x0a 0xff (an odd last digit is dropped), "#%a" an expandable "a",
        // "##a" the string "#a", "#12" the number 12; anything else stays a plain string. "##" is
        // tested before the lone "#" so it is not read as a number.
        TRegistry::Value value{TRegistry::Type::String, text};
        if (text.compare(0, 2, "#x") == 0 || text.compare(0, 2, "#X") == 0) {
            value.type = TRegistry::Type::Binary;
            value.data.clear();
            for (size_t i = 2; i + 1 < text.size(); i += 2)
                value.data += static_cast<char>(std::stoi(text.substr(i, 2), nullptr, 16));
        } else if (text.compare(0, 2, "#%") == 0) {
            value = {TRegistry::Type::ExpandString, text.substr(2)};
        } else if (text.compare(0, 2, "##") == 0) {
            value.data = text.substr(1);
        } else if (text[0] == '#') {
            value = {TRegistry::Type::Number, std::to_string(std::atoll(text.c_str() + 1))};
        }
        if (!transaction_->setRegistry(root, key, name, value, view, error)) fail(error);
        // Recorded so the next run can delete exactly this value.
        next_.registry.push_back({root, view, key, name});
    }
}

void Run::createLaunchers()
{
    std::string error;
    for (const auto& row : plan_.shortcutRows) {
        const std::string& component = row[3];
        if (!plan_.chosenComponents.count(component)) continue;
        ++position_;
        step("Creating shortcuts");
        const std::string path = launcherPath(row);
        auto folder = plan_.folders.find(row[1]);
        std::string name = fileNameOf(path);
        // The name without ".desktop" becomes the entry's shown name.
        name.resize(name.size() - std::string(".desktop").size());
        TDesktopEntry entry;
        entry.name = name;
        entry.comment = formatted(row[6]);
        // An advertised shortcut names a feature and starts its component's key file.
        if (plan_.features.count(row[4])) entry.program = formatted("[#" + plan_.components.at(component).keyPath + "]");
        else entry.program = nativePath(formatted(row[4]));
        entry.arguments = splitQuotedWords(formatted(row[5]));
        // Column 7 names a property holding the working folder.
        if (!row[7].empty()) entry.workingFolder = nativePath(plan_.property(row[7]));
        // The database names the launchers' theme icon and menu categories once for all.
        entry.icon = plan_.property("LAUNCHERICON");
        entry.categories = plan_.property("LAUNCHERCATEGORIES");
        if (!transaction_->writeFile(folder->second.root, path, entry.text(), 0755, error)) fail(error);
        next_.launchers.push_back(path);
        pauseForTest("launchers");
    }
}

// Folders of the last run that are empty now go, deepest first.
void Run::removeOldFolders()
{
    std::vector<std::string> folders = old_.folders;
    // Longest paths first, so a child goes before its parent: "/a/b/" before "/a/".
    std::sort(folders.begin(), folders.end(), [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
    for (const std::string& f : folders) transaction_->removeEmptyFolder(f);
}

void Run::writeRecord()
{
    // Old folders still there plus those created now, without duplicates.
    for (const std::string& f : old_.folders)
        if (folderExists(f)) next_.folders.push_back(f);
    for (const std::string& f : transaction_->createdFolders())
        if (std::find(next_.folders.begin(), next_.folders.end(), f) == next_.folders.end() && folderExists(f))
            next_.folders.push_back(f);
    std::string error;
    // The old record, in the old scope, goes even when rewritten, so a change of scope leaves none
    // behind.
    const std::string oldFile = TInstalledProduct::recordFile(next_.productCode, old_.allUsers);
    if (wasInstalled_ && !transaction_->removeFile(oldFile, error)) fail(error);
    // No features means removal: then the products folder, then the ostrel folder above it, go if
    // empty.
    if (next_.features.empty()) {
        transaction_->removeEmptyFolder(folderOf(oldFile));
        transaction_->removeEmptyFolder(folderOf(folderOf(oldFile).substr(0, folderOf(oldFile).size() - 1)));
        return;
    }
    const std::string file = TInstalledProduct::recordFile(next_.productCode, next_.allUsers);
    // The root is the base folder before "ostrel/products/", so the transaction may create those
    // two levels below it.
    const std::string root = file.substr(0, file.rfind("ostrel/products/"));
    if (!transaction_->writeFile(root, file, next_.text(), 0644, error)) fail(error);
}

} // namespace

int TInstaller::run(const Request& request, TInstallerObserver& observer)
{
    // Cleared so failureText reflects only this run; a success leaves it empty.
    lastFailure.clear();
    return Run(request, observer).execute();
}

std::string TInstaller::failureText() { return lastFailure; }

int TInstaller::applyPatch(const std::string& patch, const std::string&, TInstallerObserver& observer)
{
    // libmsi applies transforms to a database but cannot take the transforms
    // out of a patch package; say so rather than pretend.
    std::string error;
    auto db = TMsiDatabase::open(patch, false, error);
    if (!db) {
        observer.log(error);
        return 1635; // the patch package could not be opened
    }
    observer.log("The patch package " + patch + " cannot be applied by this installer");
    return PatchUnsupported;
}

bool TInstaller::parseCommandLine(const std::string& line, std::vector<std::pair<std::string, std::string>>& out,
                                  std::string& error)
{
    // Pairs such as A=1 B="x y" are read in order; a name must be followed directly by "=", so "A
    // =1" is refused. An empty or blank line gives no pairs and succeeds.
    out.clear();
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && isWhitespace(line[i])) ++i;
        if (i == line.size()) break;
        size_t start = i;
        while (i < line.size() && line[i] != '=' && !isWhitespace(line[i])) ++i;
        std::string name = line.substr(start, i - start);
        if (i == line.size() || line[i] != '=' || !isPropertyName(name)) {
            error = "Invalid command line at \"" + line.substr(start) + "\": expected PROPERTY=value";
            return false;
        }
        std::string value;
        bool unterminated;
        i = readQuotedWord(line, i + 1, isWhitespace, value, unterminated);
        if (unterminated) {
            error = "Invalid command line: unterminated quote in the value of " + name;
            return false;
        }
        out.emplace_back(name, value);
    }
    return true;
}

std::string TInstaller::errorText(int code)
{
    switch (code) {
    case Cancelled: return "User cancelled installation.";
    case Failed: return "Fatal error during installation.";
    case UnknownProduct: return "This action is only valid for products that are currently installed.";
    case AnotherInstallation:
        return "Another installation is already in progress. Complete that installation before proceeding with this install.";
    case BadPackage: return "This installation package could not be opened. Verify that it is a valid setup package.";
    case 1635: return "This patch package could not be opened. Verify that it is a valid patch package.";
    case PatchUnsupported: return "This patch package cannot be processed by this installer.";
    case InvalidCommandLine: return "Invalid command line argument.";
    // Any other code gives an empty text.
    default: return {};
    }
}

bool TInstaller::isInstalled(const std::string& productCode, bool* advertised)
{
    TInstalledProduct p;
    if (!TInstalledProduct::find(productCode, p)) return false;
    // An advertised product counts as installed; advertised is optional.
    if (advertised) *advertised = p.advertised;
    return true;
}

} // namespace ostrel
