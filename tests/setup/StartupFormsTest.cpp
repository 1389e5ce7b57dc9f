// The setup's fixed start-up forms: splash picture, "preparing" form and the
// language choice, in real windows (under xvfb-run).
#include "SetupTestSupport.h"
#include "engine/TMessageTable.h"
#include "ui/TJuceMessageBox.h"
#include "ui/TBitmapFile.h"
#include "ui/TSetupForms.h"
#include "ui/TUiTexts.h"

#include <gtest/gtest.h>

#include <cstdint>

using namespace ostrel;
using namespace ostrel::test;

namespace {

// Stores v little-endian in the four bytes from `at`; for example v = 54 at offset 10 gives bytes
// 54, 0, 0, 0. The caller must have sized `d` so that at + 3 is inside it.
void put32(std::string& d, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i) d[at + size_t(i)] = char((v >> (8 * i)) & 0xff);
}

// A bottom-up BMP of w x h; `pixel(x, y)` gives B, G, R (24 bit) or a palette index (8 bit).
std::string bitmap(int w, int h, int bits, const std::function<uint32_t(int, int)>& pixel)
{
    // Each row is padded to a multiple of four bytes: 5 pixels at 24 bits take 15 bytes and round
    // up to 16, while 4 pixels at 8 bits take exactly 4.
    const size_t stride = (size_t(w) * size_t(bits) / 8 + 3) & ~size_t(3);
    // Only 8-bit pictures carry a palette, of 256 entries at four bytes each.
    const size_t palette = bits == 8 ? 256 * 4 : 0;
    // 54 is the 14-byte file header plus the 40-byte info header. The zero fill leaves compression
    // and the other unset header fields at 0.
    std::string d(54 + palette + stride * size_t(h), '\0');
    d[0] = 'B', d[1] = 'M';
    // The header fields are the file size at 2, the pixel data offset at 10, the info header size
    // at 14, width at 18, height at 22, planes at 26 and bit count at 28. A positive height marks
    // the rows as bottom-up.
    put32(d, 2, uint32_t(d.size()));
    put32(d, 10, uint32_t(54 + palette));
    put32(d, 14, 40);
    put32(d, 18, uint32_t(w));
    put32(d, 22, uint32_t(h));
    d[26] = 1;
    d[28] = char(bits);
    for (size_t i = 0; bits == 8 && i < 256; ++i)
        put32(d, 54 + i * 4, uint32_t(i) << 16 | uint32_t(255 - i)); // R = i, B = 255 - i
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // The row is flipped, so y = 0 is written as the last row of the file and y = h - 1 as
            // the first.
            const size_t at = 54 + palette + stride * size_t(h - 1 - y) + size_t(x) * size_t(bits / 8);
            const uint32_t v = pixel(x, y);
            // An 8-bit pixel stores its palette index. A 24-bit pixel stores v's low three bytes
            // in file order, blue first, then green, then red.
            if (bits == 8) d[at] = char(v);
            else
                for (int c = 0; c < 3; ++c) d[at + size_t(c)] = char((v >> (8 * c)) & 0xff);
        }
    return d;
}

// Each test gets its own temporary folder and message table. Tests skip when no display is
// available, because the forms open real windows.
class StartupForms : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!TJuceMessageBox::displayAvailable()) GTEST_SKIP() << "needs a display (run under xvfb-run)";
        TJuceMessageBox::initialise();
    }
    TempFolder t;
    TMessageTable texts;
};

// The table pairs each message id the forms use with its expected English text. On a mismatch the
// failing id is printed. FirstStatusText + 32 checks an entry further along the status texts.
TEST(StartupTexts, FormsUseTheRightEntriesOfTheMessageTable)
{
    const std::pair<int, const char*> used[] = {
        {BytesText, "bytes"},
        {MegabytesText, "MB"},
        {CopyingText, "Copying: "},
        {DownloadingText, "Downloading Web Media: "},
        {ExtractingText, "Extracting Web Media: "},
        {PercentCompleteText, "% complete"},
        {BytesReceivedText, "bytes received"},
        {SureToCancelText, "Are you sure you want to cancel?"},
        {FirstStatusText, "Locating resource"},
        {FirstStatusText + 32, "Accept ranges"},
        {UnableToPlayText, "Unable to play Flash movie"},
        {WizardText, "Ostrel Wizard"},
        {RetryDownloadCaption, "Retry Download?"},
        {ProxyPortText, "Proxy &Port:"},
        {RetryExtractionCaption, "Retry Extraction?"},
        {ExtractCancelText, "If you choose Cancel, setup will exit. Your existing download data will be preserved."},
        {ProxyPasswordText, "Proxy Pass&word:"},
        {NewCopyText, "Download a &new copy of the data instead?"},
        {SelectLanguageCaption, "Select Setup Language"},
        {SelectLanguageText, "Please select the language to use during the installation:"}};
    for (const auto& [id, text] : used) EXPECT_STREQ(TMessageTable::englishDefault(id), text) << id;
}

TEST_F(StartupForms, TheSplashPictureIsReadFromAWindowsBitmap)
{
    // In the 24-bit picture red is x * 40 and blue is y * 90. Pixel (4, 0) is therefore (160, 0,
    // 0) and pixel (0, 2) is (0, 0, 180). The 8-bit picture uses index x + 4y.
    writeFile(t / "rgb.bmp", bitmap(5, 3, 24, [](int x, int y) { return uint32_t(x * 40) << 16 | uint32_t(y * 90); }));
    writeFile(t / "indexed.bmp", bitmap(4, 2, 8, [](int x, int y) { return uint32_t(x + 4 * y); }));
    juce::Image rgb = loadBitmapFile(t / "rgb.bmp");
    ASSERT_TRUE(rgb.isValid());
    EXPECT_EQ(rgb.getWidth(), 5);
    EXPECT_EQ(rgb.getHeight(), 3);
    EXPECT_EQ(rgb.getPixelAt(4, 0), juce::Colour(160, 0, 0)); // top row is the last in the file
    EXPECT_EQ(rgb.getPixelAt(0, 2), juce::Colour(0, 0, 180));
    juce::Image indexed = loadBitmapFile(t / "indexed.bmp");
    ASSERT_TRUE(indexed.isValid());
    // Pixel (3, 1) has index 3 + 4 = 7, and the palette built above maps that to R = 7, B = 248.
    EXPECT_EQ(indexed.getPixelAt(3, 1), juce::Colour(7, 0, 248));

    std::string whole = readFile(t / "rgb.bmp");
    // Cutting the last 10 bytes leaves the pixel data short of what the header promises. The text
    // file has no "BM" signature, and missing.bmp is never written.
    writeFile(t / "cut.bmp", whole.substr(0, whole.size() - 10));
    writeFile(t / "text.bmp", "not a picture at all, but long enough to have a header of fifty-four bytes");
    for (const char* bad : {"cut.bmp", "text.bmp", "missing.bmp"}) EXPECT_FALSE(loadBitmapFile(t / bad).isValid()) << bad;
    // The splash factory returns nullptr when the picture cannot be loaded, instead of building an
    // empty window.
    EXPECT_EQ(TSetupSplash::fromFile(t / "missing.bmp"), nullptr);
}

TEST_F(StartupForms, ThePreparingFormStandsBesideTheSplashAndStaysOnScreen)
{
    // The splash is 300 x 200, so half its width is 150, which the expected position below uses.
    writeFile(t / "setup.bmp", bitmap(300, 200, 24, [](int, int) { return 0x336699u; }));
    auto splash = TSetupSplash::fromFile(t / "setup.bmp");
    ASSERT_NE(splash, nullptr);
    splash->showCentred();
    const auto screen = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->totalArea;
    EXPECT_EQ(splash->getBounds().getCentre(), screen.getCentre());

    TSetupInit init(texts);
    EXPECT_EQ(init.getName(), "Ostrel Wizard");
    init.place(splash.get());
    const auto s = splash->getBounds();
    // The preparing form is placed 50 pixels right of the splash's horizontal middle and 25 pixels
    // below the splash's bottom edge.
    EXPECT_EQ(init.getPosition(), juce::Point<int>(s.getX() + 150 + 50, s.getBottom() + 25));

    // With the splash near the bottom right corner, the offset placement would run off the screen.
    // The form is then kept 25 pixels from the right edge and 45 from the bottom.
    splash->setTopLeftPosition(screen.getWidth() - 310, screen.getHeight() - 210); // near the corner
    init.place(splash.get());
    EXPECT_EQ(init.getRight(), screen.getWidth() - 25);
    EXPECT_EQ(init.getBottom(), screen.getHeight() - 45);

    // Without a splash the form is centred on the screen; the one-pixel tolerance allows for
    // rounding of odd sizes.
    init.place(nullptr);
    EXPECT_LE(init.getBounds().getCentre().getDistanceFrom(screen.getCentre()), 1);
    init.setProgress(2, 4);
    // progress() is the done count over the total, so 2 of 4 gives 0.5.
    EXPECT_DOUBLE_EQ(init.progress(), 0.5);
}

TEST_F(StartupForms, TheLanguageFormReturnsTheChoiceOrNothingOnCancel)
{
    // The same form is checked twice, once accepting the choice and once cancelling.
    for (bool ok : {true, false}) {
        // The preselected "german" matches the list entry "German" regardless of letter case.
        TSetLanguage form(texts, {"English", "French", "German"}, "german");
        EXPECT_EQ(form.getName(), "Select Setup Language");
        EXPECT_EQ(form.languages().getText(), "German");
        // The click is queued on the message thread so that it runs inside form.run()'s loop. It
        // first selects index 1 (French), then presses OK or Cancel.
        juce::MessageManager::callAsync([&form, ok] {
            form.languages().setSelectedItemIndex(1, juce::sendNotificationSync);
            (ok ? form.okButton() : form.cancelButton()).onClick();
        });
        // run() returns the chosen language, or an empty string on Cancel.
        EXPECT_EQ(form.run(), ok ? "French" : "");
    }
}

} // namespace
