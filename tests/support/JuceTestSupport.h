#pragma once

#include <juce_events/juce_events.h>

namespace zelvotest
{
    /** Delivers the asynchronous messages that are pending (change messages,
        async updates, posted repaints), running the message loop for up to
        milliseconds. */
    void pumpMessages (int milliseconds = 30);
}
