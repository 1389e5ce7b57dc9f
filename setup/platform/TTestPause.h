#pragma once

namespace ostrel {

// Tests signal a setup at a named step of its work: with OSTREL_SANDBOX set
// and OSTREL_PAUSE_AT naming the step, the process stops itself (SIGSTOP)
// the first time it reaches that step, and goes on when it is continued.
// Steps: "staged" (the new files extracted beside the target), "copying"
// (the program being put in place), "launchers" (the first launcher
// written), "removing" (the first file of a removal taken away),
// "registration" (the setup's uninstall entries half written).
void pauseForTest(const char* step);

// Tests watch an installation as it goes: with OSTREL_SANDBOX set and
// OSTREL_STEP_DELAY_MS a number, every step of the installer's work (a file
// extracted, a file placed, a value or launcher written) takes that many
// milliseconds longer, so that the progress it reports can be seen.
void delayForTest();

} // namespace ostrel
