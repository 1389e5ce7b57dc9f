#pragma once

#include <string>
#include <vector>

namespace ostrel {

// Starting other programs and looking at the running ones.
class TProcesses {
public:
    // What a program that is still running reports as its exit code.
    static constexpr int stillRunning = 259;
    // The exit code of a program that could not be started.
    static constexpr int notStarted = -1;

    struct Launch {
        std::string program;
        std::vector<std::string> arguments;
        std::string workingFolder; // empty: the setup's own
        bool hidden = false;       // no console output: standard streams go nowhere
        bool wait = false;
    };

    // Starts the program. With `wait` it returns the program's exit code (128
    // + the signal for a program that was killed), otherwise `stillRunning`
    // (or the code of a program that already ended). `notStarted` when the
    // program cannot be run.
    static int run(const Launch& launch);

    // File names (without folder) of the programs this process can see
    // running, from /proc: the executable when readable, else the first word
    // of the command line.
    static std::vector<std::string> runningProgramNames();
};

} // namespace ostrel
