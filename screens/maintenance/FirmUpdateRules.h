#pragma once

#include <QString>
#include <QStringList>

// The firmware update screen's pages (page 16): their pictures, their
// action button and their four text lines.
class FirmUpdateRules
{
public:
    enum PageMode {
        PageStart = 0,
        PageChecking = 1,
        PageCheckError = 2,
        PageNeedUpdate = 10,
        PageDownloading = 11,
        PageDownloadError = 12,
        PageConverting = 20,
        PageImageError = 21,
        PageUpdaterError = 22, // the updater could not be started or refused the image
        PageLatest = 99,
    };

    static QString background(PageMode mode);
    static QString backButton(PageMode mode);
    // "Check" on the start page, "Update" when newer firmware exists, else none.
    static QString actionId(PageMode mode);
    // The version query, the download and the conversion: Back is refused.
    static bool isBusy(PageMode mode);
    // The four lines of a page; `blink` is the checking page's dots less one.
    static QStringList lines(
        PageMode mode, int blink, int percent, const QString& version, const QString& resultCode);
    // A download's percentage; 0 while the total is not known.
    static int percent(qint64 received, qint64 total);
};
