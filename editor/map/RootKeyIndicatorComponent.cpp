/*
 * Fills a path that callers rewrite through getShape, in one blue; an empty path draws nothing.
 */
#include "RootKeyIndicatorComponent.h"

RootKeyIndicatorComponent::RootKeyIndicatorComponent() : shape (std::make_unique<juce::Path>())
{
}

void RootKeyIndicatorComponent::paint (juce::Graphics& g)
{
    if (! shape->isEmpty())
    {
        g.setColour (juce::Colour (0xff73b1c8));
        g.fillPath (*shape);
    }
}
