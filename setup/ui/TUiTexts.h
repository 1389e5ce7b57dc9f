/*
 * Names the positions in the engine message table of the texts the setup forms show, so code asks
 * for texts.text(BytesText) rather than a bare number. The values are fixed positions with gaps,
 * not a running count: renumbering an entry makes its form show a different text. The three size
 * units are read together into the page environment.
 */
#pragma once

namespace ostrel {

// Positions in the engine message table of the texts the setup's forms use.
enum TUiText {
    BytesText = 5,
    KilobytesText = 6,
    MegabytesText = 7,
    CopyingText = 10,
    UnableToCopyText = 11,
    DownloadingText = 12,
    UnableToDownloadText = 13,
    ExtractingText = 14,
    UnableToExtractText = 15,
    PercentCompleteText = 20,
    BytesReceivedText = 21,
    SureToCancelText = 22,
    FirstStatusText = 29, // downloader status 1 ("Locating resource") .. 33 ("Accept ranges")
    UnableToPlayText = 63,
    WizardText = 64,
    PreparingText = 65,
    RetryDownloadCaption = 66,
    RetryDownloadQuestion = 67,
    ProxyGroupText = 68,
    ProxyServerText = 69,
    ProxyPortText = 70,
    ProxyNoText = 71,
    YesText = 72,
    NoText = 73,
    RetryExtractionCaption = 74,
    RetryExtractionQuestion = 75,
    FreshCopyText = 76,
    ExtractAgainText = 77,
    ExtractCancelText = 78,
    OkText = 79,
    CancelText = 80,
    ProxyUserText = 81,
    ProxyPasswordText = 82,
    DownloadFailedText = 83,
    WouldYouLikeText = 84,
    ResumeText = 85,
    NewCopyText = 86,
    ResumeCancelText = 87,
    SelectLanguageCaption = 88,
    SelectLanguageText = 89,
};

} // namespace ostrel
