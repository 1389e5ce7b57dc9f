/*
 * Drives SamplePreviewComponent directly, with no audio device. The fixture writes a two-second
 * file at a constant level and prepares the preview's transport at 48 kHz. Tests call the
 * component's click, double-click, button and mouse handlers, then pump the message loop and pull
 * blocks from the transport by hand to advance playback. Playing state, position and peak level
 * are read back from the transport, and the waveform test waits for the thumbnail's background
 * load before clicking into it.
 */
#include <gtest/gtest.h>
#include "browser/SamplePreviewComponent.h"
#include "browser/MapperFileBrowserComponent.h"
#include "TestFixtures.h"
#include "JuceTestSupport.h"

using namespace zelvotest;

namespace
{
    // Polls condition every 10 ms while pumping messages, for up to limitMs. It returns the final
    // result, so a timeout shows as false to ASSERT_TRUE.
    bool waitFor (const std::function<bool()>& condition, int limitMs = 10000)
    {
        for (int waited = 0; waited < limitMs && ! condition(); waited += 10)
            pumpMessages (10);
        return condition();
    }

    struct PreviewTest : ::testing::Test
    {
        TempFolder temp;
        MapperFileBrowserComponent browser { FileSystemRoots::Sources {} };
        SamplePreviewComponent preview { browser };
        juce::File loud = temp.getFile ("Loud Sample.wav");
        // A mouse event at the origin with no buttons or modifiers, passed where fileClicked needs
        // one.
        juce::MouseEvent noClick { juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &preview, &preview, juce::Time(), {}, juce::Time(), 1, false };

        PreviewTest()
        {
            // Two seconds of a constant level of 0.5 at 48 kHz.
            writeAudioFile (loud, 1, 48000.0, 16, 96000, [] (int, int) { return 0.5f; });
            preview.setBounds (0, 0, 256, 30);
            preview.getTransport().prepareToPlay (512, 48000.0);
        }

        ~PreviewTest() override
        {
            preview.getTransport().releaseResources();
        }

        // Pumps messages first, so any start or stop the preview has posted reaches the transport
        // before it is read.
        bool playing()
        {
            pumpMessages();
            return preview.getTransport().isPlaying();
        }

        // Each call renders one 512-sample block, about 10.7 ms at 48 kHz, which advances the
        // playback position. It returns the peak of channel 0.
        float pullPeak()
        {
            juce::AudioBuffer<float> buffer (2, 512);
            juce::AudioSourceChannelInfo info (&buffer, 0, 512);
            preview.getTransport().getNextAudioBlock (info);
            return buffer.getMagnitude (0, 0, 512);
        }
    };
}

TEST_F (PreviewTest, StartsEmptyAndThePlayButtonDoesNothingAudible)
{
    EXPECT_TRUE (preview.getFileNameField().isEmpty());
    EXPECT_EQ (preview.getFileNameField().getTextToShowWhenEmpty(), "No file selected for preview.");
    EXPECT_TRUE (preview.getPlayButton().isEnabled());
    preview.buttonClicked (&preview.getPlayButton());
    EXPECT_FALSE (playing());
}

TEST_F (PreviewTest, AClickLoadsADoubleClickPlaysFromTheStart)
{
    preview.fileClicked (loud, noClick);
    EXPECT_EQ (preview.getFileNameField().getText(), "Loud Sample.wav");
    EXPECT_FALSE (playing());

    preview.fileDoubleClicked (loud);
    EXPECT_TRUE (playing());
    EXPECT_TRUE (preview.getPlayButton().getToggleState()) << "the button shows stop while sound plays";
    for (int i = 0; i < 20; ++i)
        pullPeak();
    // Twenty blocks are 10240 samples, about 0.21 s, so the position is well past 0.1.
    EXPECT_GT (preview.getTransport().getCurrentPosition(), 0.1);

    preview.fileDoubleClicked (loud);
    EXPECT_LT (preview.getTransport().getCurrentPosition(), 0.02) << "a second double-click starts again";

    // The button stops; pressed again it plays from the start, not from where it stopped.
    for (int i = 0; i < 20; ++i)
        pullPeak();
    preview.buttonClicked (&preview.getPlayButton());
    EXPECT_FALSE (playing());
    EXPECT_FALSE (preview.getPlayButton().getToggleState());
    preview.buttonClicked (&preview.getPlayButton());
    EXPECT_TRUE (playing());
    EXPECT_LT (preview.getTransport().getCurrentPosition(), 0.02);
}

TEST_F (PreviewTest, PlaysAtAFifthOfTheFileLevel)
{
    preview.fileDoubleClicked (loud);
    pullPeak(); // the gain ramps in over the first block
    // With the file at 0.5, the second block's peak is 0.5 times the component's gain constant.
    EXPECT_NEAR (pullPeak(), 0.5f * SamplePreviewComponent::gain, 0.002f);
}

TEST_F (PreviewTest, AFolderOrAnUnreadableFileLeavesNothingToPlay)
{
    preview.fileClicked (loud, noClick);
    preview.fileClicked (temp.get(), noClick);
    EXPECT_EQ (preview.getLoadedFile(), loud) << "a folder is ignored";
    EXPECT_EQ (preview.getFileNameField().getText(), "Loud Sample.wav");

    auto text = temp.getFile ("notes.wav");
    text.replaceWithText ("not audio");
    preview.fileClicked (text, noClick);
    EXPECT_EQ (preview.getFileNameField().getText(), "notes.wav") << "the name still shows";
    EXPECT_FALSE (preview.hasSource());
    preview.fileDoubleClicked (text);
    EXPECT_FALSE (playing());
}

TEST_F (PreviewTest, TheWaveformIsReadInTheBackgroundAndAClickPlaysFromThere)
{
    preview.fileClicked (loud, noClick);
    // isFullyLoaded becomes true only after the background reader finishes, so messages are pumped
    // until then or until the time limit.
    ASSERT_TRUE (waitFor ([this] { return preview.getThumbnail().isFullyLoaded(); }));
    EXPECT_NEAR (preview.getThumbnail().getTotalLength(), 2.0, 0.001);
    EXPECT_NEAR (preview.getThumbnail().getApproximatePeak(), 0.5f, 0.02f); // peaks are kept in 8 bits

    const auto area = preview.getWaveformArea();
    // The waveform starts at x 30, right of the button, and runs to the strip's right edge: 256 -
    // 30 = 226 wide.
    EXPECT_EQ (area, juce::Rectangle<int> (30, 0, 226, 30)) << "right of the button, the strip's full height";
    const juce::MouseEvent press (juce::Desktop::getInstance().getMainMouseSource(),
                                  area.getRelativePoint (0.75f, 0.5f).toFloat(), juce::ModifierKeys::leftButtonModifier,
                                  0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &preview, &preview, juce::Time(), {}, juce::Time(), 1, false);
    preview.mouseDown (press);
    EXPECT_TRUE (playing());
    // The press is three quarters of the way across the waveform of a two-second file, so playback
    // starts near 0.75 * 2 = 1.5 s.
    EXPECT_NEAR (preview.getTransport().getCurrentPosition(), 1.5, 0.02);
}
