#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace ostrel {

// Where a window's client area goes so that the window, with the frame the
// window manager draws round it, sits in the middle of `area`.
inline juce::Point<int> centredClient(juce::Rectangle<int> area, int width, int height, juce::BorderSize<int> frame)
{
    const auto outer = area.withSizeKeepingCentre(width + frame.getLeftAndRight(), height + frame.getTopAndBottom());
    return outer.getPosition() + juce::Point<int>(frame.getLeft(), frame.getTop());
}

// The frame of a window on the display; empty until the window manager has
// framed it.
inline juce::BorderSize<int> frameOf(const juce::Component& window)
{
    if (auto* peer = window.getPeer())
        if (const auto frame = peer->getFrameSizeIfPresent()) return *frame;
    return {};
}

// A window is centred before it is mapped, when its frame is not known yet;
// while it settles (its first moments on the display) it is moved to the
// middle once the frame is known.
inline void keepCentred(juce::Component& window, juce::Rectangle<int> area)
{
    const auto at = centredClient(area, window.getWidth(), window.getHeight(), frameOf(window));
    if (window.getScreenPosition() != at) window.setTopLeftPosition(at);
}

} // namespace ostrel
