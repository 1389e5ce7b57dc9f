// The installer layer as a library with C exports, for the setup engine.
#include "OstrelInstaller.h"
#include "TInstaller.h"

#include <algorithm>
#include <cstring>
#include <glib.h>

namespace {

// Copies at most size - 1 bytes and always ends the copy with a NUL. It returns the full length so
// the caller can spot truncation and call again with more room: "Failed" into size 4 gives "Fai"
// and returns 6. A null buffer or a size of 0 or less only returns the length.
int copyText(const std::string& text, char* buffer, int size)
{
    if (buffer && size > 0) {
        size_t n = std::min(text.size(), size_t(size - 1));
        std::memcpy(buffer, text.data(), n);
        buffer[n] = '\0';
    }
    return static_cast<int>(text.size());
}

// The database libraries complain on standard error about what they cannot
// read (a damaged setup database makes libgsf assert); the run reports such
// a database itself, once, in its own words.
void quietLibraries()
{
    // The static local is initialized once per process, so the handler that drops every GLib
    // message is installed on the first call only.
    static const bool quiet = [] {
        g_log_set_default_handler([](const gchar*, GLogLevelFlags, const gchar*, gpointer) {}, nullptr);
        return true;
    }();
    (void)quiet;
}

// Turns the C callbacks into an observer. A progress callback that returns 0 asks the run to stop,
// and the stop is kept once it has been asked for.
class CallbackObserver : public ostrel::TInstallerObserver {
public:
    CallbackObserver(OstrelInstallerProgress p, OstrelInstallerLog l, void* d) : progress_(p), log_(l), data_(d) { }
    void progress(long long position, long long maximum, const std::string& text) override
    {
        if (progress_ && progress_(position, maximum, text.c_str(), data_) == 0) stop_ = true;
    }
    // Between messages the progress callback is polled with position and maximum -1 and null text,
    // so it must accept those values. Once a stop is recorded, it is not called again here.
    bool cancelRequested() override
    {
        // Asked between progress messages too, so that a stop is heard at once.
        if (progress_ && !stop_ && progress_(-1, -1, nullptr, data_) == 0) stop_ = true;
        return stop_;
    }
    void log(const std::string& line) override
    {
        if (log_) log_(line.c_str(), data_);
    }

private:
    OstrelInstallerProgress progress_;
    OstrelInstallerLog log_;
    void* data_;
    bool stop_ = false;
};

} // namespace

// Null strings become empty. properties is a flat, null-terminated array of name and value pairs:
// {"A", "1", "B", nullptr} gives only A=1, and a name with no value is dropped. Any exception
// becomes Failed, so none crosses the C boundary.
extern "C" __attribute__((visibility("default"))) int OstrelInstallProduct(const char* package, const char* commandLine,
                                                                           const char* const* properties,
                                                                           OstrelInstallerProgress progress,
                                                                           OstrelInstallerLog log, void* data)
{
    quietLibraries();
    try {
        ostrel::TInstaller::Request r;
        r.package = package ? package : "";
        r.commandLine = commandLine ? commandLine : "";
        for (size_t i = 0; properties && properties[i] && properties[i + 1]; i += 2)
            r.properties.emplace_back(properties[i], properties[i + 1]);
        CallbackObserver o(progress, log, data);
        return ostrel::TInstaller::run(r, o);
    } catch (...) {
        return ostrel::TInstaller::Failed;
    }
}

// Null arguments become empty and exceptions become Failed, as in OstrelInstallProduct.
extern "C" __attribute__((visibility("default"))) int
OstrelApplyPatch(const char* patch, const char* commandLine, OstrelInstallerProgress progress, OstrelInstallerLog log, void* data)
{
    quietLibraries();
    try {
        CallbackObserver o(progress, log, data);
        return ostrel::TInstaller::applyPatch(patch ? patch : "", commandLine ? commandLine : "", o);
    } catch (...) {
        return ostrel::TInstaller::Failed;
    }
}

extern "C" __attribute__((visibility("default"))) int OstrelQueryProductState(const char* productCode)
{
    bool advertised = false;
    // A null or unknown product gives -1, an advertised one 1, and an installed one 5.
    if (!productCode || !ostrel::TInstaller::isInstalled(productCode, &advertised)) return -1;
    return advertised ? 1 : 5;
}

extern "C" __attribute__((visibility("default"))) int OstrelInstallerErrorText(int code, char* buffer, int size)
{
    return copyText(ostrel::TInstaller::errorText(code), buffer, size);
}

// The text is kept per thread, so ask on the thread that made the run.
extern "C" __attribute__((visibility("default"))) int OstrelInstallerFailureText(char* buffer, int size)
{
    return copyText(ostrel::TInstaller::failureText(), buffer, size);
}
