#pragma once

#include <string>
#include <utility>
#include <vector>

namespace ostrel {

// Whoever runs an installation hears from it here: progress, log lines and
// whether the user wants to stop. Called on the installing thread.
class TInstallerObserver {
public:
    virtual ~TInstallerObserver() = default;
    // `text` names the current action; position runs from 0 to maximum.
    virtual void progress(long long position, long long maximum, const std::string& text) = 0;
    virtual bool cancelRequested() = 0;
    virtual void log(const std::string& line) = 0;
};

// Installs, reinstalls, advertises and removes a product described by a setup
// database (.msi): Directory, Feature, Component, File (from embedded or
// external cabinets), CreateFolder, RemoveFile, Registry (into the registry
// store) and Shortcut (as freedesktop launchers). Everything a run changes is
// undone when it fails or is cancelled.
class TInstaller {
public:
    enum Code : int {
        Success = 0,
        Cancelled = 1602,
        Failed = 1603,
        UnknownProduct = 1605,
        AnotherInstallation = 1618,
        BadPackage = 1620,
        PatchUnsupported = 1637,
        InvalidCommandLine = 1639,
        RestartStarted = 1641,
        RestartRequired = 3010,
    };

    struct Request {
        std::string package;     // the .msi
        std::string commandLine; // PROP=value pairs, values quoted when they hold blanks
        // Further properties handed over with the package; the command line wins.
        std::vector<std::pair<std::string, std::string>> properties;
    };

    // REMOVE=ALL removes; REINSTALL=ALL reinstalls; ADVERTISE=ALL advertises;
    // ADDLOCAL=ALL or a feature list installs those features; otherwise the
    // features up to INSTALLLEVEL. Returns a result code.
    static int run(const Request& request, TInstallerObserver& observer);

    // Patch packages: applied when this installer can read them.
    static int applyPatch(const std::string& patch, const std::string& commandLine, TInstallerObserver& observer);

    // "A=1 B=\"x y\"" -> pairs; false with `error` when a word is no pair.
    static bool parseCommandLine(const std::string& line, std::vector<std::pair<std::string, std::string>>& out,
                                 std::string& error);

    // The message of a result code; empty for success and unknown codes.
    static std::string errorText(int code);
    // What made the last run on this thread fail, as one line for the user
    // when there is more to say than the code's message; empty otherwise.
    static std::string failureText();

    // Handed over with the package: the journal of a transaction the caller
    // started and will settle (it holds the installer lock). The run adds
    // its changes to it and leaves commit and rollback of success to it.
    static constexpr const char* journalProperty = "OSTREL_JOURNAL";

    // Installed or advertised in either scope.
    static bool isInstalled(const std::string& productCode, bool* advertised = nullptr);
};

} // namespace ostrel
