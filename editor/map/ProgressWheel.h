#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A busy indicator: a ring of twelve dim petals round which a bright petal runs,
    leaving a fading trail. Each bright petal is a short-lived child that the
    framework fades out, so a tick never repaints the whole ring. */
class ProgressWheel : public juce::Component,
                      private juce::Timer
{
public:
    class ProgressPetal : public juce::Component
    {
    public:
        ProgressPetal (juce::AffineTransform rotation, const juce::Path& shape);
        void paint (juce::Graphics&) override;

        const juce::AffineTransform& getRotation() const noexcept { return rotation; }

    private:
        juce::AffineTransform rotation;
        juce::Path shape;
    };

    ProgressWheel();
    ~ProgressWheel() override;

    void paint (juce::Graphics&) override;
    void visibilityChanged() override;

    int getCurrentStep() const noexcept { return currentStep; }
    const juce::Array<float>& getAngles() const noexcept { return angles; }
    const juce::Path& getPetalShape() const noexcept { return petal; }
    juce::Rectangle<float> getPetalBounds() const noexcept { return { petalX, petalY, petalWidth, petalHeight }; }
    float getCornerSize() const noexcept { return (float) getHeight() / 40.0f; }

    /** Recomputes the petal from the current size. */
    void updatePetal();
    /** The rotation of the petal for an angle (a fraction of a whole turn). */
    juce::AffineTransform rotationFor (float angle) const;

    /** One tick of the animation (the timer calls it every 75 ms). */
    void advance();

private:
    float petalWidth = 0, petalHeight = 0, petalX = 0, petalY = 0;
    juce::Path petal;
    int currentStep = 0;
    juce::Array<float> angles;

    void timerCallback() override { advance(); }

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ProgressWheel)
};
