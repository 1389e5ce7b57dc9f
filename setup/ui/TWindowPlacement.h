#pragma once

#include "../platform/TScreenWindow.h"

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

// The first moments of a window on the display. The window manager frames a
// window some time after it is mapped, on a busy machine a good while after,
// and a window placed before that lands off by its frame. Until the window
// has stood framed in its place for a moment (or a few seconds have gone by
// without any frame: no window manager) it is put back where it belongs,
// judged by where the X server has it; the toolkit's own idea of the place
// lags behind the window manager.
class TSettling {
public:
    // Called on every turn of the window's loop with where its client area
    // belongs; false once it has settled.
    bool keep(juce::Component& window, juce::Point<int> at)
    {
        if (done_) return false;
        const juce::uint32 now = juce::Time::getMillisecondCounter();
        const auto* peer = window.getPeer();
        const auto real =
            peer ? TScreenWindow::query((unsigned long)(juce::pointer_sized_uint)peer->getNativeHandle()) : TScreenWindow{};
        const auto stands = real.known ? juce::Point<int>(real.x, real.y) : window.getScreenPosition();
        const bool framedInPlace = stands == at && real.framed && !frameOf(window).isEmpty();
        if (stands != at && now - lastMove_ >= 100) {
            // The toolkit skips a move to where it believes the window is
            // already: when only the server has it elsewhere, the move goes
            // by way of a neighbouring spot.
            if (window.getScreenPosition() == at) window.setTopLeftPosition(at.translated(0, 1));
            window.setTopLeftPosition(at);
            lastMove_ = now;
        }
        if (!framedInPlace) steadySince_ = 0;
        else if (steadySince_ == 0) steadySince_ = now;
        if ((steadySince_ != 0 && now - steadySince_ >= 300) || now - start_ >= 5000) done_ = true;
        return !done_;
    }

    // A window centred in `area`, with its frame once it has one.
    bool keepCentred(juce::Component& window, juce::Rectangle<int> area)
    {
        return keep(window, centredClient(area, window.getWidth(), window.getHeight(), frameOf(window)));
    }

private:
    juce::uint32 start_ = juce::Time::getMillisecondCounter();
    juce::uint32 steadySince_ = 0;
    juce::uint32 lastMove_ = 0;
    bool done_ = false;
};

} // namespace ostrel
