#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The vector drawings of the browser, preview and tree, stored as SVG documents
    and turned into drawables when a panel needs them. Several drawings come in a
    normal, a pressed and a disabled (grey) shade of the same shape. */
namespace EditorIcons
{
    enum class Shade
    {
        normal,
        pressed,
        disabled
    };

    std::unique_ptr<juce::Drawable> drive();
    std::unique_ptr<juce::Drawable> disc();
    std::unique_ptr<juce::Drawable> folder();
    std::unique_ptr<juce::Drawable> laptop();

    std::unique_ptr<juce::Drawable> play (Shade = Shade::normal);
    std::unique_ptr<juce::Drawable> stop();

    std::unique_ptr<juce::Drawable> groupSamples (Shade);
    std::unique_ptr<juce::Drawable> ungroupSamples (Shade);
    /** Thick strike-through while the group is hidden (off), thin while shown. */
    std::unique_ptr<juce::Drawable> groupVisibility (bool shown, Shade);
    std::unique_ptr<juce::Drawable> moveGroup (bool up, Shade);
    std::unique_ptr<juce::Drawable> removeGroup (Shade);
    std::unique_ptr<juce::Drawable> closeButton (bool over);
    std::unique_ptr<juce::Drawable> countTab();

    /** The image a drag from the browser shows: one sheet, or a stack of sheets. */
    juce::Image dragImage (bool severalFiles);

    /** Parses one stored drawing; null only if the text is not SVG. */
    std::unique_ptr<juce::Drawable> fromSvg (const juce::String& svg);
}
