// The cloud operations and firmware update pages' rules as tables: pictures,
// buttons, which service offers what, the texts of every page, percentages.
#include "FirmUpdateRules.h"
#include "TsushinShosai2Rules.h"

#include <gtest/gtest.h>

using O = TsushinShosai2Rules;
using F = FirmUpdateRules;

// An operation owns three page modes in a row: its start mode waits for the button, the next one
// runs and the third shows the result. 時刻同期 starts at 12, so 13 is its running page and 14 its
// result.
TEST(TsushinShosai2Rules, EachOperationHasItsButtonPictureAndService)
{
    // The pictures and the two flags are separate rules: a service that does not offer an
    // operation still has a picture name for it, as 全打刻送信 has for Velto.
    struct Case {
        const char* title;
        int start;
        const char* button;
        const char* cloudPicture;
        const char* veltoPicture;
        bool cloud;
        bool velto;
    };
    // Both connection checks start at 0, so a title gives a page mode, but a page mode does not
    // give back one title.
    const Case cases[] = {
        {"センター接続確認", 0, "Check", "背景_接続確認_クラウド", "背景_接続確認_ヴェルト", true,
            true},
        {"ヴェルト接続確認", 0, "Check", "背景_接続確認_クラウド", "背景_接続確認_ヴェルト", true,
            true},
        {"更新データ受信", 3, "D_Update", "背景_更新データ受信_ヴェルト",
            "背景_更新データ受信_ヴェルト", false, true},
        {"未送信打刻送信", 6, "D_Send", "背景_未送信打刻送信_クラウド",
            "背景_未送信打刻送信_ヴェルト", true, true},
        {"全打刻送信", 9, "DA_Send", "背景_全打刻送信_クラウド", "背景_全打刻送信_クラウド", true,
            false},
        {"時刻同期", 12, "T_Sync", "背景_時刻同期_クラウドヴェルト",
            "背景_時刻同期_クラウドヴェルト", true, true},
        {"指定期間打刻送信", 15, "DP_Send", "背景_指定期間打刻送信_ヴェルト",
            "背景_指定期間打刻送信_ヴェルト", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        const int start = O::startModeOf(QString::fromUtf8(c.title));
        // The page loop counts on from this value, so a wrong start must end the test here; going
        // on would compare another operation's pages with this row.
        ASSERT_EQ(start, c.start);
        // The three page modes of an operation share its button and picture.
        for (int page = start; page < start + 3; ++page) {
            EXPECT_EQ(O::buttonOf(page), QString::fromLatin1(c.button));
            EXPECT_EQ(O::pictureOf(page, 1),
                QStringLiteral("../Parts/通信CloudVelto/%1.png")
                    .arg(QString::fromUtf8(c.cloudPicture)));
            EXPECT_EQ(O::pictureOf(page, 2),
                QStringLiteral("../Parts/通信CloudVelto/%1.png")
                    .arg(QString::fromUtf8(c.veltoPicture)));
            EXPECT_EQ(O::offeredIn(page, 1), c.cloud);
            EXPECT_EQ(O::offeredIn(page, 2), c.velto);
            // Service 1 is Cloud and 2 is Velto. With 0, neither of them, nothing may be offered.
            EXPECT_FALSE(O::offeredIn(page, 0));
        }
        EXPECT_TRUE(O::isRunning(start + 1));
        EXPECT_TRUE(O::isResult(start + 2));
    }
    // 0 is already a real start mode, so a title from outside the table is answered with
    // NoOperation.
    EXPECT_EQ(O::startModeOf(QStringLiteral("USBメモリへ書込み")), O::NoOperation);
}

TEST(TsushinShosai2Rules, EveryPageModeHasItsLines)
{
    // One state serves all rows and only its result code changes. The counts 12, 40 and 7 differ,
    // so a page that takes the wrong one fails its row.
    O::State s;
    s.unsent = 12;
    s.all = 40;
    // A blink of 1 draws two dots, as the rows for pages 1, 13 and 16 expect.
    s.blink = 1;
    s.sentCount = 7;
    s.syncResult = QStringLiteral("成功");
    struct Case {
        int page;
        const char* code;
        QStringList lines;
    };
    // The page modulo 3 tells the kind of row: 0 waits, 1 runs, 2 is a result. Only results depend
    // on the code, except page 14, which shows the text of the time synchronisation. A code of
    // -9999 is shown without its number, while -11 and -1002 follow the word エラー.
    const Case cases[] = {
        {0, "0", {"", "", "", ""}},
        {3, "0", {"", "", "", ""}},
        {6, "0", {"未送信12件", "", "", ""}},
        {9, "0", {"全打刻40件", "", "", ""}},
        {12, "0", {"", "", "", ""}},
        {15, "0", {"", "", "", ""}},
        {1, "0", {"通信中・・", "", "", ""}},
        {16, "0", {"通信中・・", "", "", ""}},
        {13, "0", {"・・", "", "", ""}},
        {14, "0", {"成功", "", "", ""}},
        {2, "0", {"完了", "接続に成功しました", "", ""}},
        {5, "0", {"完了", "最新の状態です", "", ""}},
        {8, "0", {"完了", "7件の送信に", "成功しました", ""}},
        {11, "0", {"完了", "7件の送信に", "成功しました", ""}},
        {17, "0", {"完了", "7件の送信に", "成功しました", ""}},
        {2, "-11", {"エラー：-11", "サービスが利用", "できない状態です", ""}},
        {17, "-9999", {"エラー", "ネットワーク異常です", "設定および接続を確認", "してください"}},
        {8, "-1002", {"エラー：-1002", "内部エラー", "", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.page) + " " + c.code);
        s.resultCode = QString::fromLatin1(c.code);
        EXPECT_EQ(O::lines(c.page, s), c.lines);
    }
    // Codes are filled with zeros to six digits; one that already has six stays as it is.
    EXPECT_EQ(O::codeText(731468), QStringLiteral("731468"));
    EXPECT_EQ(O::codeText(42), QStringLiteral("000042"));
}

TEST(FirmUpdateRules, EveryPageHasItsPictureButtonsAndLines)
{
    // An empty action means that the page has no action button.
    struct Case {
        F::PageMode page;
        int picture;
        const char* back;
        const char* action;
        bool busy;
        const char* code;
        QStringList lines;
    };
    // The three busy pages offer no action, so a second check or download cannot be asked for
    // meanwhile. PageImageError and PageUpdaterError are errors although their code is "0": their
    // lines follow from the page alone.
    const Case cases[] = {
        {F::PageStart, 1, "戻る", "Check", false, "", {"", "", "", ""}},
        {F::PageChecking, 1, "戻る", "", true, "", {"通信中・・・", "", "", ""}},
        {F::PageCheckError, 1, "戻る", "", false, "-11",
            {"エラー：-11", "機器が利用可能な", "状態ではありません", ""}},
        {F::PageNeedUpdate, 2, "戻る", "Update", false, "0",
            {"更新必要", "新しいバージョンが", "あります", "Ver.X02-9Z31-C"}},
        {F::PageDownloading, 2, "戻る", "", true, "0",
            {"受信中(42%)", "ファームウエアの", "ダウンロード中です", "しばらくお待ちください"}},
        {F::PageDownloadError, 2, "戻る", "", false, "-1",
            {"エラー", "ネットワーク異常です", "設定および接続を確認", "してください"}},
        {F::PageConverting, 2, "戻る", "", true, "0",
            {"チェック中", "ファームウエアの", "チェック中です", "しばらくお待ちください"}},
        {F::PageImageError, 2, "戻る", "", false, "0", {"エラー", "イメージが異常です", "", ""}},
        {F::PageUpdaterError, 2, "戻る", "", false, "0",
            {"エラー", "ファームウエアの", "更新を開始できません", ""}},
        {F::PageLatest, 3, "終了", "", false, "0",
            {"更新不要", "最新のファームです", "", "Ver.X02-9Z31-C"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.page));
        EXPECT_EQ(F::background(c.page),
            QStringLiteral("../Parts/システム更新/背景_システム更新_%1.png").arg(c.picture));
        EXPECT_EQ(F::backButton(c.page),
            QStringLiteral("../Parts/右上ボタン/%1.png").arg(QString::fromUtf8(c.back)));
        EXPECT_EQ(F::actionId(c.page), QString::fromLatin1(c.action));
        EXPECT_EQ(F::isBusy(c.page), c.busy);
        // All pages get the same arguments, and each may show only its own: 2 gives the three dots
        // of the check, 42 the percentage of the download.
        EXPECT_EQ(
            F::lines(c.page, 2, 42, QStringLiteral("X02-9Z31-C"), QString::fromLatin1(c.code)),
            c.lines);
    }
}

TEST(FirmUpdateRules, PercentagesNeedAKnownTotalAndNeverOverflow)
{
    struct Case {
        qint64 received;
        qint64 total;
        int percent;
    };
    // A total of 0 or less gives 0 instead of a division. The last two rows need 64-bit
    // arithmetic: 30000000 * 100 is 3000000000, above the 32-bit limit of 2147483647, and
    // 2000000000 of 2100000000 is 95.2, shown as 95.
    const Case cases[] = {
        {0, 100, 0},
        {50, 100, 50},
        {100, 100, 100},
        {10, 0, 0},
        {10, -1, 0},
        {2000000000, 2100000000, 95},
        {30000000, 60000000, 50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.received) + "/" + std::to_string(c.total));
        EXPECT_EQ(F::percent(c.received, c.total), c.percent);
    }
}
