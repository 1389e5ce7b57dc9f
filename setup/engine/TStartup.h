#pragma once

#include "TStartupUi.h"

#include <string>
#include <vector>

namespace ostrel {

// The setup program from process start to exit code: finds its companion
// files, reads the script appended to its own file, unpacks the resources
// into a private support folder, runs the script and cleans up.
class TStartup {
public:
    enum ExitCode {
        ExceptionExit = 11,
        NoScriptExit = 13,
        ResourceMissingExit = 14,
        ResourceBrokenExit = 15,
        DatabaseMissingExit = 16,
        NoDisplayExit = 17,
    };

    // `programPath` is the setup program (normally /proc/self/exe);
    // `arguments` are the process arguments after the program path.
    int run(const std::string& programPath, const std::vector<std::string>& arguments);

    // The window system's forms and pages; without it (no display) every
    // page answers as in a silent setup.
    void setUi(TStartupUi* ui) { ui_ = ui; }
    // No display could be opened: a setup that has pages to show and was not
    // started silent says so and ends (NoDisplayExit) before its script runs,
    // rather than installing with nobody to accept the licence.
    void setDisplayMissing(bool missing) { displayMissing_ = missing; }
    static constexpr const char* noDisplayText = "no display: run with /s for a silent installation";

    // First free oqa<N> in `temporaryFolder`, created exclusively and
    // readable only by this user. Empty when none could be made.
    static std::string createSupportFolder(const std::string& temporaryFolder);
    // Removes the support folders of this user's runs that ended without
    // removing them (killed); those of live runs stay.
    static void removeAbandonedSupportFolders(const std::string& temporaryFolder);

    // The process exit status for an exit code: a status keeps only eight
    // bits, so a non-zero code whose low eight bits are zero (256, 512,
    // -2147483648...) ends with 255 rather than passing for success; any
    // other code keeps its low eight bits.
    static int processExitStatus(int code);

private:
    void offerLanguages(TSetupContext& context);

    TStartupUi* ui_ = nullptr;
    bool displayMissing_ = false;
};

} // namespace ostrel
