#pragma once

#include <string>

namespace ostrel {

// The setup log: one trace tag per line, CR LF. The first write of a run
// truncates the file; every line is appended and closed at once, so a run
// that dies leaves every tag it reached.
class TSetupLog {
public:
    void setPath(const std::string& path);
    const std::string& path() const { return path_; }
    void trace(const char* tag);

private:
    std::string path_;
    bool started_ = false;
};

} // namespace ostrel
