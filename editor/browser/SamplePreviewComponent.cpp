/*
 * Previews a sample file picked in the browser's file tree. loadFile opens the file through the
 * AudioFormatManager, wraps the reader in an AudioFormatReaderSource and hands that to the
 * AudioTransportSource, which buffers ahead on readAheadThread; meanwhile the AudioThumbnail
 * builds the waveform drawn behind the name. The browser-listener methods load the file on a
 * selection or a click and play it from the start on a double-click, and the button and clicks on
 * the waveform start playback through playFrom. The transport's change messages flip the button
 * and run a 30 Hz timer while it plays, and the timer's repaints move the play line. The transport
 * must let go of its source before readerSource is replaced or destroyed.
 */
#include "SamplePreviewComponent.h"
#include "MapperFileBrowserComponent.h"
#include "EditorIcons.h"
#include "ZVLookAndFeel.h"

SamplePreviewComponent::SamplePreviewComponent (MapperFileBrowserComponent& b) : browser (b)
{
    formatManager.registerBasicFormats();
    // Started before any source is set, because setSource hands this thread the read-ahead
    // buffering.
    readAheadThread.startThread();

    auto play = EditorIcons::play();
    auto stop = EditorIcons::stop();
    auto disabled = EditorIcons::play (EditorIcons::Shade::disabled);
    // The fifth image shows while the toggle state is on, so a playing transport shows the stop
    // icon; changeListenerCallback sets that state.
    playButton.setImages (play.get(), nullptr, nullptr, disabled.get(), stop.get());
    playButton.setColour (juce::DrawableButton::backgroundColourId, juce::Colour (0x00ffffff));
    playButton.setColour (juce::DrawableButton::backgroundOnColourId, juce::Colour (0x00ffffff));
    playButton.addListener (this);
    addAndMakeVisible (playButton);

    const juce::Colour clear (0x00ffffff), black (0xff000000);
    fileNameField.setMultiLine (false, false);
    fileNameField.setReadOnly (true);
    fileNameField.setFont (juce::Font (12.0f));
    fileNameField.setTextToShowWhenEmpty ("No file selected for preview.", black);
    // A transparent field lets the waveform painted behind it show through.
    for (auto id : { juce::TextEditor::backgroundColourId, juce::TextEditor::highlightColourId,
                     juce::TextEditor::outlineColourId, juce::TextEditor::shadowColourId })
        fileNameField.setColour (id, clear);
    for (auto id : { juce::TextEditor::textColourId, juce::TextEditor::highlightedTextColourId,
                     juce::TextEditor::focusedOutlineColourId })
        fileNameField.setColour (id, black);
    // Clicks go through the name to the waveform behind it.
    fileNameField.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (fileNameField);

    transport.addChangeListener (this);
    transport.setGain (gain);
    thumbnail.addChangeListener (this);
}

SamplePreviewComponent::~SamplePreviewComponent()
{
    stopTimer();
    thumbnail.removeChangeListener (this);
    thumbnail.clear();
    transport.removeChangeListener (this);
    // The transport drops its pointer to readerSource before readerSource is destroyed, and the
    // read-ahead thread stops only after nothing reads through it.
    transport.setSource (nullptr);
    readerSource = nullptr;
    readAheadThread.stopThread (2000);
}

void SamplePreviewComponent::loadFile (const juce::File& file)
{
    fileNameField.setText (file.getFileName(), false);

    transport.stop();
    // Same order as in the destructor: detach the source first, then release the old reader.
    transport.setSource (nullptr);
    readerSource = nullptr;
    loadedFile = file;

    if (auto* reader = formatManager.createReaderFor (file))
    {
        const double rate = reader->sampleRate;
        // Passing true gives the source ownership of the reader. The reader's rate goes to
        // setSource, so a file played at a different device rate keeps its pitch.
        readerSource = std::make_unique<juce::AudioFormatReaderSource> (reader, true);
        transport.setSource (readerSource.get(), readAheadSamples, &readAheadThread, rate);
        // The thumbnail takes ownership of the input source and reads the file's peaks through its
        // cache.
        thumbnail.setSource (new juce::FileInputSource (file));
    }
    else
    {
        thumbnail.clear();
    }
    repaint();
}

void SamplePreviewComponent::loadIfFile (const juce::File& file)
{
    if (file == juce::File() || file.isDirectory())
        return;
    playButton.setEnabled (true);
    // The tree reports one click as a selection change and a click: load once.
    if (file != loadedFile || ! hasSource())
        loadFile (file);
}

void SamplePreviewComponent::selectionChanged()
{
    auto& tree = browser.getFileTree();
    if (tree.getNumSelectedFiles() > 0)
        loadIfFile (tree.getSelectedFile (0));
}

void SamplePreviewComponent::fileClicked (const juce::File& file, const juce::MouseEvent&)
{
    loadIfFile (file);
}

void SamplePreviewComponent::fileDoubleClicked (const juce::File& file)
{
    // Folders return before playFrom, which would otherwise replay whichever file was loaded last.
    if (file.isDirectory())
        return;
    loadIfFile (file);
    playFrom (0.0);
}

void SamplePreviewComponent::playFrom (double seconds)
{
    transport.setPosition (seconds);
    transport.start();
}

void SamplePreviewComponent::buttonClicked (juce::Button*)
{
    if (transport.isPlaying())
        transport.stop();
    else
        playFrom (0.0);
}

void SamplePreviewComponent::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source == &transport)
    {
        playButton.setToggleState (transport.isPlaying(), juce::dontSendNotification);
        // The timer runs only while the transport plays.
        if (transport.isPlaying())
            startTimerHz (30);
        else
            stopTimer();
    }
    // Thumbnail changes arrive here too, so the strip repaints as more of the waveform is read.
    repaint (getWaveformArea());
}

void SamplePreviewComponent::timerCallback()
{
    repaint (getWaveformArea());
}

void SamplePreviewComponent::mouseDown (const juce::MouseEvent& e)
{
    const auto area = getWaveformArea();
    const double length = transport.getLengthInSeconds();
    // Example: a 4 s file, an area at x 30 and 200 wide, and a click at x 130 play from 4 × 100 /
    // 200 = 2 s. jmax keeps a zero width from dividing by zero.
    if (! hasSource() || length <= 0.0 || ! area.contains (e.getPosition()))
        return;
    playFrom (length * (e.x - area.getX()) / juce::jmax (1, area.getWidth()));
}

juce::Rectangle<int> SamplePreviewComponent::getWaveformArea() const
{
    // The waveform shares the name field's bounds; the field lets clicks through to this
    // component.
    return fileNameField.getBounds();
}

void SamplePreviewComponent::resized()
{
    const int h = getHeight();
    playButton.setBounds (0, 0, h, h);
    fileNameField.setBounds (h, 0, getWidth() - h, h);
}

void SamplePreviewComponent::paint (juce::Graphics& g)
{
    ZVLookAndFeel::drawShadedPanel (juce::Colour (0xffd3d3d3), g, 0, getWidth(), getHeight(), true, true, false, true);

    const auto f = fileNameField.getBounds().toFloat();
    g.setColour (juce::Colours::white.withAlpha (0.7f));
    g.fillRoundedRectangle (f.getX(), 3.5f, f.getWidth() - 3.0f, f.getHeight() - 8.0f, 3.0f);

    const double length = thumbnail.getTotalLength();
    if (length > 0.0)
    {
        const auto wave = f.withTrimmedRight (3.0f).toNearestInt();
        g.setColour (juce::Colour (0xff008fd4).withAlpha (0.6f));
        thumbnail.drawChannels (g, wave, 0.0, length, 1.0f);

        // Fraction played: 1.5 s into a 6 s file gives 0.25, so the line sits a quarter of the way
        // across the waveform.
        const double played = transport.getLengthInSeconds() > 0.0
            ? transport.getCurrentPosition() / transport.getLengthInSeconds()
            : 0.0;
        // The line stays after a stop part-way through, and is hidden at the very start when the
        // transport is not playing.
        if (transport.isPlaying() || played > 0.0)
        {
            const float x = (float) wave.getX() + (float) (played * wave.getWidth());
            g.setColour (juce::Colour (0xff008fd4));
            g.drawLine (x, 0.0f, x, (float) getHeight(), 1.5f);
        }
    }

    g.setGradientFill (juce::ColourGradient (juce::Colours::black.withAlpha (0.5f), 0.0f, 3.5f,
                                             juce::Colour (0x00ffffff), 0.0f, (f.getHeight() - 8.0f) * 0.5f, false));
    g.drawRoundedRectangle (f.getX(), 4.0f, f.getWidth() - 3.0f, f.getHeight() - 10.0f, 3.0f, 1.0f);
}
