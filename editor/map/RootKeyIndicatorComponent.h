#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Paints the root key marker over the on-screen keyboard. The map rewrites the
    shape; this component only draws it. */
class RootKeyIndicatorComponent : public juce::Component
{
public:
    RootKeyIndicatorComponent();

    juce::Path& getShape() noexcept { return *shape; }
    void paint (juce::Graphics&) override;

private:
    std::unique_ptr<juce::Path> shape;
};
