#pragma once

#include "engine/TScriptLists.h"
#include "platform/TFileSystem.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace ostrel::test {

// A fresh folder under the system temporary folder, removed at the end.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::string& path() const { return path_; } // with trailing "/"
    std::string operator/(const std::string& name) const { return path_ + name; }

private:
    std::string path_;
};

std::string readFile(const std::string& path);
void writeFile(const std::string& path, const std::string& bytes);
std::vector<std::string> readLines(const std::string& path); // CR LF lines

std::string compileSource(const std::string& source); // stored form

struct ProcessResult {
    int exitCode = -1; // -1: did not exit normally
    std::string out, err;
};
// Runs a program with extra environment entries; kills it after `timeoutSeconds`.
ProcessResult runProcess(const std::string& program, const std::vector<std::string>& arguments,
                         const std::vector<std::pair<std::string, std::string>>& environment = {}, int timeoutSeconds = 60);

// Starts a program in the background (output discarded) and returns its
// process id; the caller waits for it.
int startProcess(const std::string& program, const std::vector<std::string>& arguments,
                 const std::vector<std::pair<std::string, std::string>>& environment = {});

// Sets an environment variable for the life of the object.
class ScopedEnvironment {
public:
    ScopedEnvironment(const char* name, const std::string& value);
    ~ScopedEnvironment();
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    std::string name_, old_;
    bool had_;
};

// Makes a 7-Zip archive of `files` (relative names -> contents) with the 7z tool.
void make7z(const std::string& archive, const std::vector<std::pair<std::string, std::string>>& files,
            const std::vector<std::string>& extraArguments = {});

// A setup program folder: engine + appended script, oqa.lib, resource archive,
// setup database. Each part can be left out to provoke start-up failures.
struct SetupFolder {
    std::string folder;  // with trailing "/"
    std::string program; // folder + "setup"
};
struct SetupParts {
    SetupParts() = default;
    SetupParts(std::string storedScript) : stored(std::move(storedScript)) { }

    std::string stored; // appended script; empty: bare engine
    bool withArchive = true;
    std::vector<std::pair<std::string, std::string>> resources{{"readme.txt", "resources"}};
    bool withDatabase = true;
    bool withLibrary = true;
    std::string archiveBytes; // replaces the 7-Zip archive when set
};
SetupFolder makeSetup(const std::string& folder, const SetupParts& parts);

std::string setupBin(); // folder of ZelvoMapSetup and oqa.lib

// A script run as a real setup program: silent unless `arguments` say
// otherwise, sandboxed in `folder`/sandbox, with OUT naming `folder`/out.txt.
// `prepare` may change the setup folder before the run.
struct ScriptRun {
    ProcessResult process;
    std::vector<std::string> out; // lines written to $OUT$
};
ScriptRun runScript(const TempFolder& folder, const std::string& body, std::vector<std::string> arguments = {"/s"},
                    SetupParts parts = {}, std::vector<std::pair<std::string, std::string>> environment = {},
                    const std::function<void(const SetupFolder&)>& prepare = {});

} // namespace ostrel::test
