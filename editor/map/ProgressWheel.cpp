/*
 * Draws a busy indicator. paint fills the dim ring of petals at the current size. While the wheel
 * is visible, a 75 ms timer calls advance, which adds a bright petal at the next angle as a child
 * and hands it to the desktop animator to fade out.
 */
#include "ProgressWheel.h"

ProgressWheel::ProgressPetal::ProgressPetal (juce::AffineTransform r, const juce::Path& s)
    : rotation (r), shape (s)
{
    setInterceptsMouseClicks (false, false);
}

void ProgressWheel::ProgressPetal::paint (juce::Graphics& g)
{
    g.setColour (juce::Colour (0xff808080).withAlpha (0.9f));
    g.fillPath (shape, rotation);
}

ProgressWheel::ProgressWheel()
{
    // Built by adding in single precision, as the ring has always been drawn.
    for (float a = 0.0f; a <= 1.0f; a += 0.0833f)
        angles.add (a);
    setInterceptsMouseClicks (false, false);
}

ProgressWheel::~ProgressWheel()
{
    stopTimer();
}

void ProgressWheel::updatePetal()
{
    // For a 110 by 76 wheel the petal is 10 wide and 20 tall, with its left edge at x 50 and its
    // top at y 56, so it sits on the bottom edge.
    petalWidth = (float) getWidth() / 11.0f;
    petalHeight = (float) getHeight() / 3.8f;
    petalX = (float) getWidth() * 0.5f - petalWidth * 0.5f;
    petalY = (float) getHeight() - petalHeight;
    petal.clear();
    petal.addRoundedRectangle (petalX, petalY, petalWidth, petalHeight, getCornerSize());
}

juce::AffineTransform ProgressWheel::rotationFor (float angle) const
{
    // The angle is a fraction of a turn multiplied by 2π. The pivot is horizontally at the petal's
    // centre and above its top; for the 110 by 76 example it is about (55, 37.8).
    return juce::AffineTransform::rotation (angle * 6.2831855f, petalX + petalWidth * 0.5f, petalY - petalHeight / 1.1f);
}

void ProgressWheel::paint (juce::Graphics& g)
{
    // The petal is rebuilt on each paint so the ring follows resizes, and at most twelve angles
    // are drawn.
    updatePetal();
    g.setColour (juce::Colour (0xff808080).withAlpha (0.3f));
    for (int i = 0; i < juce::jmin (12, angles.size()); ++i)
        g.fillPath (petal, rotationFor (angles[i]));
}

void ProgressWheel::visibilityChanged()
{
    if (isVisible())
        startTimer (75);
    else
        stopTimer();
}

void ProgressWheel::advance()
{
    currentStep = currentStep < angles.size() - 1 ? currentStep + 1 : 1;
    // A tick before the first paint has no petal yet, so it is built from the current size.
    if (petal.isEmpty())
        updatePetal();

    auto bright = std::make_unique<ProgressPetal> (rotationFor (angles[currentStep]), petal);
    addAndMakeVisible (*bright);
    bright->setBounds (getLocalBounds());
    // Fades out where it stands over half a second; the framework owns it from here.
    juce::Desktop::getInstance().getAnimator().fadeOut (bright.get(), 500);
    removeChildComponent (bright.get());
}
