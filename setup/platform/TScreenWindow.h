#pragma once

namespace ostrel {

// What the X server itself says about one of our top-level windows. The
// toolkit's idea of a window's place lags behind the window manager on a
// busy machine (it learns of moves from events); the server does not.
struct TScreenWindow {
    // Mapped, and put into a frame by a window manager (its parent is no
    // longer the root window).
    bool framed = false;
    // Where its client area stands on the screen.
    int x = 0, y = 0;
    // False without a display or when the window is unknown to the server.
    bool known = false;

    // `window` is the X window id (the toolkit's native handle).
    static TScreenWindow query(unsigned long window);
};

} // namespace ostrel
