#pragma once

#include <string>

namespace ostrel {

// Where the engine's message boxes go. Until the setup has its window system
// the default writes them to standard error; silent runs never call it.
class TMessageBox {
public:
    enum class Icon { Error, Warning, Information, Question };

    virtual ~TMessageBox() = default;
    virtual void show(const std::string& caption, const std::string& text, Icon icon) = 0;

    static TMessageBox& current();
    static void setCurrent(TMessageBox* box); // null restores the default
};

} // namespace ostrel
