#pragma once

// Timing whole program runs for the command-line benchmarks: wall clock and the
// CPU time the child used (steadier on a busy machine), compared by medians.

#include <juce_core/juce_core.h>
#include <algorithm>
#include <sys/resource.h>
#include <vector>

namespace benchtiming
{
    struct Run
    {
        double wallMs, cpuMs;
    };

    inline double childrenCpuMs()
    {
        rusage u {};
        getrusage (RUSAGE_CHILDREN, &u);
        return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-3;
    }

    /** Wall-clock and CPU milliseconds of one run; negative when it failed. */
    inline Run run (const juce::StringArray& args, int expectedExitCode)
    {
        juce::ChildProcess p;
        const auto cpu0 = childrenCpuMs();
        const auto t0 = juce::Time::getMillisecondCounterHiRes();
        if (! p.start (args, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
            return { -1, -1 };
        p.readAllProcessOutput();
        p.waitForProcessToFinish (60000);
        const auto ms = juce::Time::getMillisecondCounterHiRes() - t0;
        const bool ok = (int) p.getExitCode() == expectedExitCode; // waited for: its CPU is counted
        return ok ? Run { ms, childrenCpuMs() - cpu0 } : Run { -1, -1 };
    }

    inline double median (std::vector<double> v)
    {
        std::sort (v.begin(), v.end());
        return v[v.size() / 2];
    }
}
