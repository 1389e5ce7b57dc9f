/*
 * Runs one installer job on a worker thread. It loads the installer library at run time, resolves
 * its exports and calls the patch, product or transactional install entry point. The object and
 * the worker share a State through a shared_ptr. The worker publishes progress as variables
 * through the library callbacks, then stores its result code and done flag under the state's
 * mutex, where finished, waitFinished and wait read them. A cancel is a variable change plus a
 * notify, seen both by the progress callback and by the retry wait.
 */
#include "TMSIThread.h"

#include "../platform/OstrelInstaller.h"
#include "../platform/TInstallTransaction.h"
#include "../platform/TInstallerLock.h"
#include "../platform/TTerminationSignals.h"
#include "../platform/TInstaller.h"
#include "TVariableManager.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <dlfcn.h>
#include <mutex>
#include <thread>

namespace ostrel {

// Everything the owning object and the worker share; variables points at the manager given to the
// constructor, which must outlive the worker.
struct TMSIThread::State {
    Job job;
    TVariableManager* variables = nullptr;
    std::thread worker;
    std::mutex lock;
    std::condition_variable changed;
    // done and code are set together under lock at the worker's end; changed is notified then and
    // on every cancel request.
    bool done = false;
    int code = 0;
    std::string errorText;
    std::string failure; // what the setup's own part of the transaction met
    std::FILE* log = nullptr;

    // Any value other than exactly "FALSE" counts as a cancel, and so does a requested termination
    // signal.
    bool cancelled() const { return variables->get("QELN_thCancelled") != "FALSE" || TTerminationSignals::requested(); }
};

namespace {

// Progress callback handed to the library with the State as data. A negative position only polls
// for cancellation; any other position publishes the range 0..maximum, the position, and the text
// when it is non-empty. Returns 0 once a cancel is seen and 1 otherwise.
int onProgress(long long position, long long maximum, const char* text, void* data)
{
    auto* s = static_cast<TMSIThread::State*>(data);
    if (position >= 0) {
        s->variables->set("QELN_thMin", "0");
        s->variables->set("QELN_thMax", std::to_string(maximum));
        s->variables->set("QELN_thProgress", std::to_string(position));
        if (text && *text) s->variables->set("QELN_thProgressText", text);
    }
    return s->cancelled() ? 0 : 1;
}

// Appends each library log line with a CR LF ending and flushes at once; nothing is written when
// no log file could be opened.
void onLog(const char* line, void* data)
{
    auto* s = static_cast<TMSIThread::State*>(data);
    if (!s->log) return;
    std::fprintf(s->log, "%s\r\n", line);
    std::fflush(s->log);
}

// Resolves an export or reports which one is missing.
template <typename F> F symbol(void* handle, const char* name, std::string& error)
{
    auto f = reinterpret_cast<F>(dlsym(handle, name));
    // Only the first missing export is recorded, so after several lookups error names the earliest
    // failure, while each call still returns its own pointer or null.
    if (!f && error.empty()) error = std::string("Function not found: ") + name;
    return f;
}

// Result codes treated as success besides 0; any other code makes installTransaction roll back.
bool succeeded(int code) { return code == 0 || code == 1641 || code == 3010; }

// The installer's run and the setup's part as one transaction, under the lock.
int installTransaction(TMSIThread::State& s, OstrelInstallProductFunction product, std::vector<const char*> properties)
{
    // Only one transactional installation per scope runs at a time; when the lock is not held,
    // 1618 is returned so install's retry loop waits and tries again.
    TInstallerLock lock(s.job.allUsers);
    if (!lock.held()) return 1618;
    const std::string journal = TInstallTransaction::journalFile(s.job.allUsers);
    TInstallTransaction::recover(journal);
    TInstallTransaction transaction(journal, s.job.rollback);
    // ready fills s.failure when the transaction cannot start; the result is then 1603 and install
    // shows that text.
    if (!transaction.ready(s.failure)) return 1603;
    // properties is a copy holding name/value pairs and a final null. The null is dropped, the
    // journal pair appended and the null restored, so each retry starts from a fresh copy and
    // journal pairs never stack up.
    properties.pop_back();
    properties.push_back(TInstaller::journalProperty);
    properties.push_back(journal.c_str());
    properties.push_back(nullptr);
    int code = product(s.job.package.c_str(), s.job.commandLine.c_str(), properties.data(), &onProgress, &onLog, &s);
    // A failed installer run undoes the transaction and passes the installer's code on unchanged,
    // so 1618 still reaches the retry loop.
    if (!succeeded(code)) {
        transaction.rollback();
        return code;
    }
    try {
        // finish runs only after the installer succeeded and inside the same transaction; an
        // exception from it rolls back both parts and its message becomes the error text.
        if (s.job.finish) s.job.finish(transaction);
    } catch (const std::exception& e) {
        transaction.rollback();
        s.failure = e.what();
        return 1603;
    }
    // A cancel arriving after both parts succeeded still undoes them and ends with 1602.
    if (s.cancelled()) {
        transaction.rollback();
        return 1602;
    }
    // Only a successful commit returns the installer's code, which may be one of the non-zero
    // success codes.
    if (!transaction.commit()) {
        s.failure = "The installation could not be completed: its journal cannot be written";
        return 1603;
    }
    return code;
}

// Resolves the three required exports and builds a null-terminated name/value array from the job's
// properties. It then runs the job, retrying while the result is 1618 and no cancel is seen. The
// strings stay owned by s.job, so the array's pointers remain valid across attempts.
int install(TMSIThread::State& s, void* handle)
{
    std::string error;
    auto product = symbol<OstrelInstallProductFunction>(handle, "OstrelInstallProduct", error);
    auto patch = symbol<OstrelApplyPatchFunction>(handle, "OstrelApplyPatch", error);
    auto text = symbol<OstrelInstallerErrorTextFunction>(handle, "OstrelInstallerErrorText", error);
    // A missing export ends the job with libraryFailure before anything is installed.
    if (!error.empty()) {
        s.errorText = error;
        return TMSIThread::libraryFailure;
    }
    std::vector<const char*> properties;
    for (const auto& [name, value] : s.job.properties) {
        properties.push_back(name.c_str());
        properties.push_back(value.c_str());
    }
    properties.push_back(nullptr);
    int code = 0;
    for (int attempt = 1;; ++attempt) {
        // A patch uses neither the job's properties nor its transaction settings.
        if (s.job.patch) code = patch(s.job.package.c_str(), s.job.commandLine.c_str(), &onProgress, &onLog, &s);
        else if (s.job.transactional) {
            TTerminationSignals::Hold hold; // a signal waits for the undo
            code = installTransaction(s, product, properties);
        } else code = product(s.job.package.c_str(), s.job.commandLine.c_str(), properties.data(), &onProgress, &onLog, &s);
        if (code != 1618 || s.cancelled()) break;
        // Before each wait the bar is shown full and the text cycles its dots: attempts 1, 2, 3
        // and 4 give 1, 2, 3 and again 1 dot.
        s.variables->set("QELN_thProgress", s.variables->get("QELN_thMax"));
        s.variables->set("QELN_thProgressText", "Windows Installer" + std::string(size_t((attempt - 1) % 3 + 1), '.'));
        // The predicate is checked under the mutex that requestCancel takes before notifying, so a
        // cancel set just before the wait starts is not missed.
        std::unique_lock<std::mutex> guard(s.lock);
        // Woken early by a cancel request.
        s.changed.wait_for(guard, std::chrono::milliseconds(TMSIThread::retryMilliseconds), [&s] { return s.cancelled(); });
    }
    char buffer[1024];
    // Error texts are tried in rising priority: the library's message for the code, then its
    // failure text when exported, then the setup's own transaction failure; each one present
    // replaces the earlier.
    if (code != 0 && text(code, buffer, sizeof buffer) > 0) s.errorText = buffer;
    // A library that can say more names the file or database at fault.
    std::string none;
    // This export is optional, so its lookup uses a throwaway error string and a missing symbol is
    // not a failure.
    auto failure = symbol<OstrelInstallerFailureTextFunction>(handle, "OstrelInstallerFailureText", none);
    if (code != 0 && failure && failure(buffer, sizeof buffer) > 0) s.errorText = buffer;
    if (code != 0 && !s.failure.empty()) s.errorText = s.failure;
    return code;
}

// Worker body: appends the job's header to the log, loads the library, installs, closes the log
// and only then publishes the result; s is held by value, so the State lives as long as this
// thread needs it.
void work(std::shared_ptr<TMSIThread::State> s)
{
    if (!s->job.logFile.empty()) {
        s->log = std::fopen(s->job.logFile.c_str(), "ab");
        if (s->log) {
            std::fputs(s->job.logHeader.c_str(), s->log);
            std::fflush(s->log);
        }
    }
    int code;
    void* handle = dlopen(s->job.library.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        s->errorText = "Library not found: " + s->job.library;
        code = TMSIThread::libraryFailure;
    } else {
        code = install(*s, handle);
        // The installer's libraries stay loaded: unloading GLib's type system is unsafe.
    }
    if (s->log) std::fclose(s->log);
    s->variables->set("QELN_thFinished", "TRUE");
    std::lock_guard<std::mutex> guard(s->lock);
    s->code = code;
    s->done = true;
    s->changed.notify_all();
}

} // namespace

TMSIThread::TMSIThread(Job job, TVariableManager& variables) : state_(std::make_shared<State>())
{
    state_->job = std::move(job);
    state_->variables = &variables;
}

// Joins rather than detaches, so destroying the object blocks until the installer run has ended.
TMSIThread::~TMSIThread()
{
    if (state_->worker.joinable()) state_->worker.join();
}

// Resets the progress variables to a 0..100 range with cancel "FALSE" before the thread starts, so
// no stale finish or cancel from an earlier job is read. Call only once, since assigning to a
// still-joinable std::thread terminates the program.
void TMSIThread::start()
{
    state_->variables->set("QELN_thFinished", "FALSE");
    state_->variables->set("QELN_thCancelled", "FALSE");
    state_->variables->set("QELN_thProgress", "0");
    state_->variables->set("QELN_thMin", "0");
    state_->variables->set("QELN_thMax", "100");
    state_->worker = std::thread(&work, state_);
}

bool TMSIThread::finished() const
{
    std::lock_guard<std::mutex> guard(state_->lock);
    return state_->done;
}

// Returns as soon as done is set; false means the time ran out first.
bool TMSIThread::waitFinished(int milliseconds) const
{
    std::unique_lock<std::mutex> guard(state_->lock);
    return state_->changed.wait_for(guard, std::chrono::milliseconds(milliseconds), [this] { return state_->done; });
}

// The variable is set before the notify, which happens under the lock, so both onProgress and a
// waiting retry observe the cancel.
void TMSIThread::requestCancel()
{
    state_->variables->set("QELN_thCancelled", "TRUE");
    std::lock_guard<std::mutex> guard(state_->lock);
    state_->changed.notify_all();
}

// After the join, code is the worker's final result; without start it stays 0.
int TMSIThread::wait()
{
    if (state_->worker.joinable()) state_->worker.join();
    return state_->code;
}

// Loads the library apart from any job and returns -1 when the library or its query export is
// missing; the handle is left open like the worker's.
int TMSIThread::productState(const std::string& library, const std::string& productCode)
{
    void* handle = dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) return -1;
    std::string error;
    auto query = symbol<OstrelQueryProductStateFunction>(handle, "OstrelQueryProductState", error);
    return query ? query(productCode.c_str()) : -1;
}

std::string TMSIThread::errorText() const
{
    std::lock_guard<std::mutex> guard(state_->lock);
    return state_->errorText;
}

} // namespace ostrel
