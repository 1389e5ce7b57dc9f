#include "TMessageBox.h"

#include <cstdio>

namespace ostrel {

namespace {

class ConsoleMessageBox : public TMessageBox {
public:
    void show(const std::string& caption, const std::string& text, Icon) override
    {
        std::string shown = text;
        for (char& c : shown)
            if (c == '\r') c = '\n';
        std::fprintf(stderr, "[%s] %s\n", caption.c_str(), shown.c_str());
        std::fflush(stderr);
    }
};

ConsoleMessageBox consoleBox;
TMessageBox* currentBox = &consoleBox;

} // namespace

TMessageBox& TMessageBox::current() { return *currentBox; }
void TMessageBox::setCurrent(TMessageBox* box) { currentBox = box ? box : &consoleBox; }

} // namespace ostrel
