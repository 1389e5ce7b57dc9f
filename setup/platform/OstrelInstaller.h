#pragma once

// The contract between the setup engine and its installer library
// (libostrelinstaller.so beside the setup program), loaded at run time so that
// a setup that installs nothing never loads the database libraries.
extern "C" {

// Position out of maximum and the current action; returns 1 to go on, 0 to stop.
// A position of -1 (text null) brings no news and only asks whether to go on.
typedef int (*OstrelInstallerProgress)(long long position, long long maximum, const char* text, void* data);
typedef void (*OstrelInstallerLog)(const char* line, void* data);

// properties: NAME, VALUE, NAME, VALUE ..., then a null pointer. Returns the
// result code (0, 1602, 1603, 1605, 1618, 1620, 1639, 3010 ...).
typedef int (*OstrelInstallProductFunction)(const char* package, const char* commandLine, const char* const* properties,
                                            OstrelInstallerProgress progress, OstrelInstallerLog log, void* data);
typedef int (*OstrelApplyPatchFunction)(const char* patch, const char* commandLine, OstrelInstallerProgress progress,
                                        OstrelInstallerLog log, void* data);
// 5: installed, 1: advertised, -1: unknown.
typedef int (*OstrelQueryProductStateFunction)(const char* productCode);
// Writes the message of a result code (with its terminating zero, cut to
// `size`); returns the message length, 0 when there is none.
typedef int (*OstrelInstallerErrorTextFunction)(int code, char* buffer, int size);
// Writes what made the calling thread's last run fail, when there is more to
// say than the code's message (a file in the way, a damaged database); the
// same contract as the error text, 0 when there is nothing.
typedef int (*OstrelInstallerFailureTextFunction)(char* buffer, int size);
}
