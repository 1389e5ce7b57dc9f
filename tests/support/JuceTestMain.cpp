// One JUCE initialisation per test binary; tests run on the message thread.
#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>
#include "JuceTestSupport.h"

namespace
{
    // Never called: its presence makes the framework treat the test binary as the
    // standalone program it stands in for (X error handlers and all).
    juce::JUCEApplicationBase* noApplication() { return nullptr; }
}

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    juce::JUCEApplicationBase::createInstance = &noApplication;
    juce::ScopedJuceInitialiser_GUI juce;
    const int result = RUN_ALL_TESTS();
    juce::DeletedAtShutdown::deleteAll();
    return result;
}
