/*
 * Maps each page of the firmware update screen to its pictures, its action and its text, as pure
 * functions of the page mode and the values passed in. The error pages for the check, the download
 * and the image take their lines from CloudResultText; the other texts are set here.
 */
#include "FirmUpdateRules.h"

#include "CloudResultText.h"

// Relies on the numeric order of PageMode: modes 0 to 2 get picture 1 and modes 10 to 22 picture
// 2. PageLatest is 99 and would also pass the >= test, so it is asked for first.
QString FirmUpdateRules::background(PageMode mode)
{
    int n = 1;
    if (mode == PageLatest)
        n = 3;
    else if (mode >= PageNeedUpdate)
        n = 2;
    return QStringLiteral("../Parts/システム更新/背景_システム更新_%1.png").arg(n);
}

QString FirmUpdateRules::backButton(PageMode mode)
{
    return mode == PageLatest ? QStringLiteral("../Parts/右上ボタン/終了.png")
                              : QStringLiteral("../Parts/右上ボタン/戻る.png");
}

QString FirmUpdateRules::actionId(PageMode mode)
{
    if (mode == PageStart)
        return QStringLiteral("Check");
    if (mode == PageNeedUpdate)
        return QStringLiteral("Update");
    return QString();
}

bool FirmUpdateRules::isBusy(PageMode mode)
{
    return mode == PageChecking || mode == PageDownloading || mode == PageConverting;
}

QStringList FirmUpdateRules::lines(
    PageMode mode, int blink, int percent, const QString& version, const QString& resultCode)
{
    switch (mode) {
    case PageChecking:
        // A blink of 2 draws three dots; -1 would draw none.
        return {QStringLiteral("通信中") + QString(blink + 1, QChar(0x30FB)), QString(), QString(),
            QString()};
    case PageCheckError:
    case PageDownloadError:
        return CloudResultText::firmwareUpdate(resultCode, false);
    // Differs from the two errors above only in the flag, which tells CloudResultText that the
    // image failed.
    case PageImageError:
        return CloudResultText::firmwareUpdate(resultCode, true);
    case PageUpdaterError:
        return {QStringLiteral("エラー"), QStringLiteral("ファームウエアの"),
            QStringLiteral("更新を開始できません"), QString()};
    case PageNeedUpdate:
        return {QStringLiteral("更新必要"), QStringLiteral("新しいバージョンが"),
            QStringLiteral("あります"), QStringLiteral("Ver.") + version};
    case PageDownloading:
        return {QStringLiteral("受信中(%1%)").arg(percent), QStringLiteral("ファームウエアの"),
            QStringLiteral("ダウンロード中です"), QStringLiteral("しばらくお待ちください")};
    case PageConverting:
        return {QStringLiteral("チェック中"), QStringLiteral("ファームウエアの"),
            QStringLiteral("チェック中です"), QStringLiteral("しばらくお待ちください")};
    case PageLatest:
        return {QStringLiteral("更新不要"), QStringLiteral("最新のファームです"), QString(),
            QStringLiteral("Ver.") + version};
    default:
        return {QString(), QString(), QString(), QString()};
    }
}

// The product is formed in 64 bits, since 30,000,000 bytes times 100 no longer fits an int. The
// division rounds down, so 199 of 200 shows 99 and 100 appears only once everything has arrived.
int FirmUpdateRules::percent(qint64 received, qint64 total)
{
    if (total <= 0 || received <= 0)
        return 0;
    return int(received * 100 / total);
}
