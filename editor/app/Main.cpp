/*
 * Program entry: starts ZelvoMapApplication as the JUCE application.
 */
#include "ZelvoMapApplication.h"

START_JUCE_APPLICATION (ZelvoMapApplication)
