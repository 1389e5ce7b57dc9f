#pragma once

#include "../engine/TVariableManager.h"
#include "TComponentTree.h"
#include "TPageTexts.h"

#include <functional>
#include <string>

namespace juce {
class TimeSliceThread;
}

namespace ostrel {

// What a wizard page needs from the rest of the setup. The defaults talk to
// the user; tests replace the questions with answers of their own.
struct TPageEnvironment {
    explicit TPageEnvironment(TVariableManager& v) : variables(v) { }

    TVariableManager& variables;
    // Writes a bound variable; `origin` names the control's handler
    // ("Edit1Change"). Default: define or set in `variables`.
    std::function<void(const std::string& name, const std::string& value, const std::string& origin)> define;

    std::string supportFolder; // form files, read-me and licence texts ("/" at the end)
    std::string language;      // "German" picks readme.German.txt first
    std::string caption;       // of message boxes
    TSizeUnits units;
    std::string cancelQuestion = "Are you sure you want to cancel?";
    std::string unableToPlay = "Unable to play Flash movie";

    // Asked before a Cancel button acts; default: a Yes/No box, No the default.
    std::function<bool()> confirmCancel;
    // A folder browser starting at `start`; false when the user cancelled.
    std::function<bool(const std::string& start, std::string& chosen)> browseFolder;
    // Bytes the selected components need (static texts with Tag 4 and 6)
    // when the setup has no component list.
    std::function<long long()> requiredSpace;
    // The setup's components, shown and changed by component trees and
    // check-list boxes with Tag 1; null when the setup has none.
    std::vector<TSetupComponent>* components = nullptr;
    // Refill `components` from the setup before a page shows, and hand the
    // user's selection back after a change; either may be empty.
    std::function<void()> loadComponents, storeComponents;

    // Folder views list folders on this thread.
    juce::TimeSliceThread* folderThread = nullptr;

    void write(const std::string& name, const std::string& value, const std::string& origin) const
    {
        if (define) define(name, value, origin);
        else if (variables.exists(name)) variables.set(name, value);
        else variables.define(name, value);
    }
};

} // namespace ostrel
