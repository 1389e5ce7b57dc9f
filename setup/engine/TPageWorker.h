#pragma once

#include <string>

namespace ostrel {

// Work that a progress page drives: the page starts it, shows its progress
// once a second, forwards the user's cancel request and closes when it ends.
// Implementations run on their own thread; every call here is made from the
// main thread and must not block (except wait()).
class TPageWorker {
public:
    struct Progress {
        long long minimum = 0, maximum = 100, position = 0;
        std::string text;
    };

    virtual ~TPageWorker() = default;
    virtual void start() = 0;
    virtual Progress progress() const = 0;
    virtual void cancel() = 0; // a request: the worker stops when it can
    virtual bool finished() const = 0;
    virtual void wait() = 0; // until finished (silent setups)
    virtual int resultCode() const = 0;
};

} // namespace ostrel
