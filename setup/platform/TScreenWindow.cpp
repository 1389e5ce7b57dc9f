#include "TScreenWindow.h"

#include <X11/Xlib.h>

#include <cstdlib>
#include <dlfcn.h>
#include <mutex>

namespace ostrel {

namespace {

// Xlib is loaded when a window is first asked about, with a connection of
// its own; both stay for the life of the process (Xlib does not survive
// being unloaded and loaded again).
struct Xlib {
    using Open = Display* (*)(const char*);
    using QueryTree = Status (*)(Display*, Window, Window*, Window*, Window**, unsigned int*);
    using Free = int (*)(void*);
    using Attributes = Status (*)(Display*, Window, XWindowAttributes*);
    using Translate = Bool (*)(Display*, Window, Window, int, int, int*, int*, Window*);
    using ErrorHandler = int (*)(Display*, XErrorEvent*);
    using SetErrorHandler = ErrorHandler (*)(ErrorHandler);
    using Sync = int (*)(Display*, Bool);

    Display* display = nullptr;
    QueryTree queryTree = nullptr;
    Free free = nullptr;
    Attributes attributes = nullptr;
    Translate translate = nullptr;
    SetErrorHandler setErrorHandler = nullptr;
    Sync sync = nullptr;

    Xlib()
    {
        const char* name = std::getenv("DISPLAY");
        if (!name || !*name) return;
        void* lib = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
        if (!lib) return;
        auto open = reinterpret_cast<Open>(dlsym(lib, "XOpenDisplay"));
        queryTree = reinterpret_cast<QueryTree>(dlsym(lib, "XQueryTree"));
        free = reinterpret_cast<Free>(dlsym(lib, "XFree"));
        attributes = reinterpret_cast<Attributes>(dlsym(lib, "XGetWindowAttributes"));
        translate = reinterpret_cast<Translate>(dlsym(lib, "XTranslateCoordinates"));
        setErrorHandler = reinterpret_cast<SetErrorHandler>(dlsym(lib, "XSetErrorHandler"));
        sync = reinterpret_cast<Sync>(dlsym(lib, "XSync"));
        if (!open || !queryTree || !free || !attributes || !translate || !setErrorHandler || !sync) return;
        display = open(nullptr);
    }
};

// A window that went away between two questions raises an X error; the
// default handler would end the process.
int ignoreError(Display*, XErrorEvent*) { return 0; }

} // namespace

TScreenWindow TScreenWindow::query(unsigned long window)
{
    static Xlib x;
    static std::mutex lock;
    TScreenWindow result;
    if (!x.display || window == 0) return result;
    std::lock_guard<std::mutex> guard(lock);
    // The handler is the process's, shared with the toolkit's connection:
    // it is swapped only around these few synchronous calls.
    const auto previous = x.setErrorHandler(ignoreError);
    XWindowAttributes attributes{};
    Window root = 0, parent = 0, child = 0, *children = nullptr;
    unsigned int count = 0;
    int rootX = 0, rootY = 0;
    if (x.attributes(x.display, window, &attributes) && x.queryTree(x.display, window, &root, &parent, &children, &count) &&
        x.translate(x.display, window, root, 0, 0, &rootX, &rootY, &child)) {
        result.known = true;
        result.framed = attributes.map_state == IsViewable && parent != root;
        result.x = rootX;
        result.y = rootY;
    }
    if (children) x.free(children);
    x.sync(x.display, False);
    x.setErrorHandler(previous);
    return result;
}

} // namespace ostrel
