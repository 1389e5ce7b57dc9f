#pragma once

#include <juce_audio_utils/juce_audio_utils.h>

class MapperFileBrowserComponent;

/** The strip under the browser that plays a sample file before it is mapped: the
    file chosen in the browser's tree is loaded, a double-click plays it from the
    start, the round button starts and stops it. The file's waveform fills the
    strip behind its name, with the play position moving over it; a click on the
    waveform plays from that point. */
class SamplePreviewComponent : public juce::Component,
                               public juce::Button::Listener,
                               public juce::ChangeListener,
                               public juce::FileBrowserListener,
                               private juce::Timer
{
public:
    explicit SamplePreviewComponent (MapperFileBrowserComponent& browser);
    ~SamplePreviewComponent() override;

    /** The source the main component mixes into the output. */
    juce::AudioTransportSource& getTransport() noexcept { return transport; }
    juce::DrawableButton& getPlayButton() noexcept { return playButton; }
    juce::TextEditor& getFileNameField() noexcept { return fileNameField; }
    juce::AudioThumbnail& getThumbnail() noexcept { return thumbnail; }
    const juce::File& getLoadedFile() const noexcept { return loadedFile; }
    bool hasSource() const noexcept { return readerSource != nullptr; }

    /** Shows the file's name and makes it the transport's source; never plays. */
    void loadFile (const juce::File&);
    /** The strip area the waveform fills (right of the button). */
    juce::Rectangle<int> getWaveformArea() const;

    void buttonClicked (juce::Button*) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    void selectionChanged() override;
    void fileClicked (const juce::File&, const juce::MouseEvent&) override;
    void fileDoubleClicked (const juce::File&) override;
    void browserRootChanged (const juce::File&) override { }

    void mouseDown (const juce::MouseEvent&) override;
    void resized() override;
    void paint (juce::Graphics&) override;

    static constexpr float gain = 0.2f;
    static constexpr int readAheadSamples = 32768;

private:
    juce::AudioFormatManager formatManager;
    juce::TimeSliceThread readAheadThread { "Preview Read-Ahead" };
    juce::AudioTransportSource transport;
    juce::DrawableButton playButton { "Play/Stop", juce::DrawableButton::ImageFitted };
    juce::TextEditor fileNameField { "File Name" };
    MapperFileBrowserComponent& browser;
    std::unique_ptr<juce::AudioFormatReaderSource> readerSource;
    juce::File loadedFile;

    // The overview is read on the cache's own thread; drawing only reads its peaks.
    juce::AudioThumbnailCache thumbnailCache { 8 };
    juce::AudioThumbnail thumbnail { 512, formatManager, thumbnailCache };

    void playFrom (double seconds);
    void timerCallback() override;
    void loadIfFile (const juce::File&);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SamplePreviewComponent)
};
