// A web media block fetched from a server on 127.0.0.1: download, retry
// forms, extraction through the archive library and the copy into the
// engine cache. The retry forms are the real ones (under xvfb-run).
#include "SetupTestSupport.h"
#include "TestHttpServer.h"
#include "ui/TJuceMessageBox.h"
#include "ui/TRetryForms.h"
#include "ui/TPageTexts.h"
#include "ui/TWebMediaFetch.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace ostrel;
using namespace ostrel::test;

namespace {

// Builds an archive holding a 100,000-byte program and a help text, and points every folder of the
// fetch at the temporary directory; retry forms time out after 100 ms so unanswered ones end
// quickly.
class WebMedia : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The retry forms open real windows, so without a display the test is skipped rather than
        // failed.
        if (!TJuceMessageBox::displayAvailable()) GTEST_SKIP() << "needs a display (run under xvfb-run)";
        TJuceMessageBox::initialise();
        make7z(t / "ZelvoMap.7z", {{"ZelvoMap.exe", std::string(100000, 'x')}, {"help/readme.txt", "read me"}});
        archive = readFile(t / "ZelvoMap.7z");
        settings.payloadFolder = t / "data/";
        settings.temporaryFolder = t / "tmp/";
        settings.engineCache = t / "cache/";
        settings.archiveLibrary = std::string(ZELVO_SETUP_BIN) + "/oqa.lib";
        settings.retryTimeoutMs = 100;
    }
    // The result of a full run: the program in the payload folder, the help file in the engine
    // cache, and no temporary 'qeln' folder left behind.
    void expectInstalled()
    {
        EXPECT_EQ(readFile(t / "data/ZelvoMap/ZelvoMap.exe"), std::string(100000, 'x'));
        EXPECT_EQ(readFile(t / "cache/ZelvoMap/help/readme.txt"), "read me");
        EXPECT_FALSE(std::filesystem::exists(t / "tmp/qeln"));
    }

    TempFolder t;
    TestHttpServer server;
    std::string archive;
    TMessageTable texts;
    TWebMediaFetch::Settings settings;
};

TEST_F(WebMedia, ABlockIsDownloadedExtractedAndCopiedIntoTheCache)
{
    server.serve("/ZelvoMap.7zip", {archive});
    TWebMediaFetch fetch(settings, texts);
    std::vector<std::string> texts;
    std::string lastDetail;
    fetch.onProgress = [&](const std::string& text, const std::string& detail, int) {
        // Only changes of the main text are kept, so the list reads as phases, not one entry per
        // progress call.
        if (texts.empty() || texts.back() != text) texts.push_back(text);
        if (!detail.empty()) lastDetail = detail;
    };
    int asked = 0;
    // Counts proxy questions; the comma expression increments and then declines the proxy retry by
    // returning false.
    fetch.askProxy = [&](TProxySettings&) { return ++asked, false; };
    // The first mirror is down: the second answers before any form appears.
    ASSERT_TRUE(fetch.fetch("ZelvoMap", {server.url("/gone"), server.url("/ZelvoMap.7zip")})) << fetch.error();
    EXPECT_EQ(asked, 0);
    expectInstalled();
    ASSERT_GE(texts.size(), 2u);
    EXPECT_EQ(texts[0], "Downloading Web Media: ZelvoMap");
    EXPECT_EQ(texts[1], "Extracting Web Media: ZelvoMap");
    // The last detail reports the whole archive size, with grouped digits, at 100%.
    EXPECT_EQ(lastDetail, groupedDigits(static_cast<long long>(archive.size())) + " bytes received, 100% complete");
}

TEST_F(WebMedia, AnUnansweredExtractionFormDownloadsAFreshCopy)
{
    // Right size, wrong content: the check before extraction refuses it.
    server.serve("/ZelvoMap.7zip", {std::string(archive.size(), 'j')});
    TWebMediaFetch fetch(settings, texts);
    bool freshChosen = false;
    // Called when the downloaded copy fails its check: the handler repoints the server at the good
    // archive, then runs the real extraction form with a 100 ms timeout.
    fetch.askExtract = [&] {
        server.serve("/ZelvoMap.7zip", {archive}); // the mirror has been repaired meanwhile
        ToqaExtract form(texts);
        form.setTimeoutMs(100);
        EXPECT_FALSE(form.downloadFresh()); // "extract again" is the preset
        const bool ok = form.run();
        // Nothing is pressed, so the timeout picks the answer; the test expects that answer to be
        // a fresh download.
        freshChosen = form.downloadFresh();
        EXPECT_TRUE(ok);
        return freshChosen ? TWebMediaFetch::ExtractChoice::DownloadFresh : TWebMediaFetch::ExtractChoice::ExtractAgain;
    };
    ASSERT_TRUE(fetch.fetch("ZelvoMap", {server.url("/ZelvoMap.7zip")})) << fetch.error();
    EXPECT_TRUE(freshChosen);
    // Two requests: the refused copy and the fresh one.
    EXPECT_EQ(server.requests().size(), 2u);
    expectInstalled();
    // The downloaded archive is not left in the payload folder after extraction.
    EXPECT_FALSE(std::filesystem::exists(t / "data/ZelvoMap/ZelvoMap.7zip"));
}

TEST_F(WebMedia, ACutDownloadAsksToResumeAndCancelKeepsTheData)
{
    server.serve("/ZelvoMap.7zip", {archive, 200, true, true, 2});
    TWebMediaFetch fetch(settings, texts);
    std::vector<TWebMediaFetch::ResumeChoice> answers{TWebMediaFetch::ResumeChoice::Resume, TWebMediaFetch::ResumeChoice::Cancel};
    int asked = 0;
    // The first resume question gets Resume and the second Cancel; asked counts the questions.
    fetch.askResume = [&] { return answers[size_t(asked++)]; };
    EXPECT_FALSE(fetch.fetch("ZelvoMap", {server.url("/ZelvoMap.7zip")}));
    EXPECT_EQ(fetch.error(), "Unable to download installation data from the web");
    EXPECT_EQ(asked, 2);
    // After Cancel only the partial file, under partFile's name, remains.
    EXPECT_FALSE(std::filesystem::exists(fetch.archivePath("ZelvoMap")));
    EXPECT_TRUE(std::filesystem::exists(TDownloader::partFile(fetch.archivePath("ZelvoMap"))));
    EXPECT_FALSE(std::filesystem::exists(t / "data/ZelvoMap")) << "nothing was extracted";

    // The next run resumes and finishes.
    TWebMediaFetch again(settings, texts);
    ASSERT_TRUE(again.fetch("ZelvoMap", {server.url("/ZelvoMap.7zip")})) << again.error();
    expectInstalled();
    // The second run sends a Range header beginning 'bytes=', so it continued from the kept part.
    EXPECT_EQ(server.requests().back().range.rfind("bytes=", 0), 0u);
}

TEST_F(WebMedia, TheProxyFormsSettingsAreUsedForTheRetry)
{
    server.serve("/media/ZelvoMap.7zip", {archive});
    TWebMediaFetch fetch(settings, texts);
    // The proxy question is answered with the real form, filled by a posted callback that runs
    // once run's modal loop pumps messages, then pressing Yes.
    fetch.askProxy = [&](TProxySettings& proxy) {
        ToqaProxy form(texts, proxy);
        EXPECT_EQ(form.getName(), "Retry Download?");
        // Before anything is typed the form offers port 80.
        EXPECT_EQ(form.edit("Port")->getText(), "80");
        juce::MessageManager::callAsync([&form, this] {
            form.edit("Server")->setText("127.0.0.1");
            form.edit("Port")->setText(juce::String(server.port()));
            form.edit("User")->setText("ann");
            form.edit("Password")->setText("s3cret");
            form.button("Yes")->onClick();
        });
        if (!form.run()) return false;
        proxy = form.proxy();
        return true;
    };
    // The .invalid host cannot resolve, so the download succeeds only through the proxy aimed at
    // the local server, which records one proxied request.
    ASSERT_TRUE(fetch.fetch("ZelvoMap", {"http://media.invalid/media/ZelvoMap.7zip"})) << fetch.error();
    expectInstalled();
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_TRUE(server.requests()[0].proxied);
}

TEST_F(WebMedia, TheResumeFormAnswersOkAfterItsTimeAndNoOnlyWhenPressed)
{
    ToqaProxyEx form(texts);
    EXPECT_EQ(form.getContentComponent()->getWidth(), 435);
    form.setTimeoutMs(100);
    // Left alone, the resume form ends after its timeout with OK, meaning resume.
    EXPECT_TRUE(form.run());
    EXPECT_TRUE(form.resume());

    ToqaProxy proxy(texts, {});
    EXPECT_EQ(proxy.getContentComponent()->getWidth(), 310);
    EXPECT_EQ(proxy.getContentComponent()->getHeight(), 290);
    proxy.setTimeoutMs(0); // the proxy form has no timer
    juce::MessageManager::callAsync([&proxy] { proxy.button("No")->onClick(); });
    EXPECT_FALSE(proxy.run());

    // Saves a PNG of both forms into the screenshot folder, each shown only while its picture is
    // taken.
    for (TRetryForm* f : std::initializer_list<TRetryForm*>{&form, &proxy}) {
        juce::File dir(ZELVO_SCREENSHOT_DIR);
        dir.createDirectory();
        f->setVisible(true);
        juce::FileOutputStream out(dir.getChildFile(f == &form ? "ToqaProxyEx.png" : "ToqaProxy.png").withFileExtension("png"));
        juce::PNGImageFormat().writeImageToStream(f->createComponentSnapshot(f->getLocalBounds()), out);
        f->setVisible(false);
    }
    ToqaExtract extract(texts);
    extract.setVisible(true);
    juce::File dir(ZELVO_SCREENSHOT_DIR);
    juce::File file = dir.getChildFile("ToqaExtract.png");
    // JUCE's FileOutputStream appends to an existing file, so any earlier picture is deleted
    // first.
    file.deleteFile();
    juce::FileOutputStream out(file);
    juce::PNGImageFormat().writeImageToStream(extract.createComponentSnapshot(extract.getLocalBounds()), out);
}

} // namespace
