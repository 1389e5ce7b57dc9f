#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace ostrel {

class TInstallTransaction;
class TVariableManager;

// The installer worker: runs one installation, removal or patch through the
// installer library on its own thread. It reports through the variables the
// progress page reads (QELN_thProgress, QELN_thMin, QELN_thMax,
// QELN_thProgressText, QELN_thFinished) and stops when QELN_thCancelled is no
// longer "FALSE". While another installation holds the installer (1618) it
// shows "Windows Installer" with one to three dots and tries again every
// 3141 ms until that changes or the user cancels.
class TMSIThread {
public:
    struct Job {
        std::string library; // the installer library to load
        std::string package; // .msi, or .msp for a patch
        bool patch = false;
        std::string commandLine;
        std::vector<std::pair<std::string, std::string>> properties;
        std::string logFile;   // empty: no installer log
        std::string logHeader; // written before the installer's own lines

        // One transaction for the installer's changes and what `finish` adds
        // after its success (the setup's own registration): both settle
        // together under the installer lock of the scope, and a termination
        // signal undoes both before the process ends.
        bool transactional = false;
        bool allUsers = false;
        bool rollback = true;
        std::function<void(TInstallTransaction&)> finish; // throws std::exception on failure
    };

    // Failures of the library itself (missing, or without an export) end the
    // run as this code, with the message as its error text.
    static constexpr int libraryFailure = -1;

    TMSIThread(Job job, TVariableManager& variables);
    ~TMSIThread(); // waits for the worker
    TMSIThread(const TMSIThread&) = delete;
    TMSIThread& operator=(const TMSIThread&) = delete;

    void start();
    bool finished() const;
    // Waits until the worker has ended or the time has passed; whether it has ended.
    bool waitFinished(int milliseconds) const;
    // The same as setting QELN_thCancelled to "TRUE".
    void requestCancel();
    // Waits for the end; the result code.
    int wait();
    // After the end: the installer's message for the code ("" on success).
    std::string errorText() const;

    static constexpr int retryMilliseconds = 3141;

    // Through the same library: 5 installed, 1 advertised, -1 unknown (also
    // when the library cannot be loaded).
    static int productState(const std::string& library, const std::string& productCode);

    // Shared with the worker; it outlives this object if need be.
    struct State;

private:
    std::shared_ptr<State> state_;
};

} // namespace ostrel
