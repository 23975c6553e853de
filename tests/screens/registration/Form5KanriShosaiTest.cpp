// The administrator keypad pages (47 and 51) on the screen test bed: each
// item's save and its refusals, the web server's restart after a stored
// port, the day-change range, and the password kept out of the log.
#include "Form4Settei0MenuBase.h"
#include "Form5Kanri1Shosai.h"
#include "Form5Kanri3Shosai.h"
#include "ModeGuard.h"
#include "RegistrationTestSupport.h"
#include "SettingsScreenSupport.h"

using namespace registration_test;

class AdminDetailTest : public RegistrationScreenTest
{
protected:
    void SetUp() override
    {
        RegistrationScreenTest::SetUp();
        Form4Settei0MenuBase::StaticMenuMode = MenuModes::Master;
    }
    QList<SentRequest> open(int page, const char* item)
    {
        if (page == 47)
            board.screen = new Form5Kanri1Shosai(&board, QString::fromLatin1(item));
        else
            board.screen = new Form5Kanri3Shosai(&board, QString::fromLatin1(item));
        return settle();
    }
    void close()
    {
        delete board.screen;
        board.screen = nullptr;
    }
    // Keys of the keypad: digits and C on the ten keys, "s<n>" for choice n
    // of a two-way choice, "w<n>" for choice n of the clock-in/out modes.
    void press(const QString& keys)
    {
        for (const QString& k : keys.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            if (k.startsWith(QLatin1Char('s')))
                touch(QStringLiteral("Sel2_") + k.mid(1));
            else if (k.startsWith(QLatin1Char('w')))
                touch(QStringLiteral("Sel5_") + k.mid(1));
            else
                for (const QChar c : k)
                    touch(QStringLiteral("Sel3x4_") + c);
        }
    }
};

TEST_F(AdminDetailTest, EachItemSavesOrSaysWhy)
{
    struct Case {
        const char* name;
        int page;
        const char* item;
        const char* keys;
        const char* refusal; // the error box's line; "" saves
        int stored; // the setting afterwards
        const char* move;
    };
    const Case cases[] = {
        {"the card registration switch", 47, "02", "s0", "", 0, "moveToMenu 46 mode 1"},
        {"the switch out of a narrowed range", 47, "02", "s0", "入力可能範囲は有効～有効です。", 1, ""},
        {"a port", 51, "08", "C 8080", "", 8080, "moveToMenu 50 mode 1"},
        {"an empty port", 51, "08", "C", "入力が不足しています。", 80, ""},
        {"port 0", 51, "08", "C 0", "入力可能範囲は1～65535です。", 80, ""},
        {"the password", 51, "03", "C 654321", "", 654321, "moveToMenu 50 mode 1"},
        {"a short password", 51, "03", "C 6543", "入力が不足しています。", -1, ""},
        {"a password above a negative minimum's range", 51, "03", "C 654321", "入力可能範囲は0～99です。", -1,
            ""},
        {"the time-correction restriction", 51, "05", "s0", "", 0, "moveToMenu 50 mode 1"},
        {"the clock-in/out mode", 51, "07", "w3", "", 3, "moveToMenu 50 mode 1"},
        {"a day-change range wide enough", 51, "06", "C 0400", "", 240, "moveToMenu 50 mode 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setSettingRowWithRange(U("非接触カードの登録"), 1, QByteArray(c.name).contains("narrowed") ? 1 : 0, 1);
        setSettingRowWithRange(U("ポート番号"), 80, 1, 65535);
        setSettingRowWithRange(U("管理者パスワード"), -1, -1,
            QByteArray(c.name).contains("negative") ? 99 : 999999);
        setSettingRowWithRange(U("時刻修正の操作制限"), 1, 0, 1);
        setSettingRowWithRange(U("出勤退勤モード"), 0, 0, 4);
        setSettingRowWithRange(U("出勤退勤日替時刻差範囲"), 360, 0, 1439);
        board.moves.clear();
        root.clearCalls();
        open(c.page, c.item);
        press(QString::fromLatin1(c.keys));
        root.clearCalls();
        const QList<SentRequest> after = touch(QStringLiteral("Enter"));
        const QString name = c.page == 47 ? U("非接触カードの登録")
            : QByteArray(c.item) == "08"  ? U("ポート番号")
            : QByteArray(c.item) == "03"  ? U("管理者パスワード")
            : QByteArray(c.item) == "05"  ? U("時刻修正の操作制限")
            : QByteArray(c.item) == "07"  ? U("出勤退勤モード")
                                          : U("出勤退勤日替時刻差範囲");
        EXPECT_EQ(settingValue(name), c.stored);
        if (*c.refusal) {
            EXPECT_TRUE(textsOf(after).contains(U(c.refusal))) << textsOf(after).join('|').toStdString();
            EXPECT_EQ(root.calls(), (QStringList{touchOK(), touchNG()}));
            EXPECT_TRUE(board.moves.isEmpty());
            // The box's button brings the page back.
            touch(QStringLiteral("Pop_Err"));
            close();
        } else {
            EXPECT_EQ(board.moves, (QStringList{"changeSettings", QString::fromLatin1(c.move)}));
        }
        EXPECT_EQ(root.calls().contains(QStringLiteral("hvx_lighttpd_reboot 8080")), c.stored == 8080)
            << root.calls().join('|').toStdString();
    }
}

TEST_F(AdminDetailTest, TheWebServerRestartsOnlyAfterThePortIsStored)
{
    setSettingRowWithRange(U("ポート番号"), 80, 1, 65535);
    // setting.db refuses every write.
    execSettingDb(QStringLiteral(
        "CREATE TRIGGER refuse BEFORE UPDATE ON setting BEGIN SELECT RAISE(ABORT, 'read-only'); END"));
    open(51, "08");
    press(QStringLiteral("C 8080"));
    root.clearCalls();
    const QList<SentRequest> after = touch(QStringLiteral("Enter"));
    EXPECT_TRUE(textsOf(after).contains(U("保存できませんでした。")));
    EXPECT_EQ(settingValue(U("ポート番号")), 80);
    EXPECT_EQ(root.calls(), (QStringList{touchOK(), touchNG()}));
    EXPECT_TRUE(board.moves.isEmpty());
}

TEST_F(AdminDetailTest, ADayChangeRangeBelowTheTimesDifferenceIsRefused)
{
    setSettingRowWithRange(U("出勤退勤日替時刻差範囲"), 360, 0, 1439);
    setSettingRow(U("出勤日替時刻"), 300);
    setSettingRow(U("退勤日替時刻"), 480);
    open(51, "06");
    press(QStringLiteral("C 0159"));
    root.clearCalls();
    EXPECT_TRUE(touch(QStringLiteral("Enter")).isEmpty());
    EXPECT_EQ(root.calls(), (QStringList{touchOK(), touchNG()}));
    EXPECT_TRUE(logged(U("出勤日替時刻: 300 退勤日替時刻: 480")));
    EXPECT_EQ(settingValue(U("出勤退勤日替時刻差範囲")), 360);
    EXPECT_TRUE(board.moves.isEmpty());
    // Still on the page with the entry: cleared key by key, the difference
    // itself is enough.
    press(QStringLiteral("CCCC 0300"));
    touch(QStringLiteral("Enter"));
    EXPECT_EQ(settingValue(U("出勤退勤日替時刻差範囲")), 180);
    EXPECT_EQ(board.moves, (QStringList{"changeSettings", "moveToMenu 50 mode 1"}));
}

// Whatever was refused before, the password stored is the one typed last:
// a refused entry leaves nothing behind the mask, and a digit past the
// password's length is refused with the NG sound, never put in the last
// place unseen.
TEST_F(AdminDetailTest, ThePasswordStoredIsTheOneTypedLastAfterRefusals)
{
    struct Case {
        const char* name;
        int stored; // the setting when the page opens
        int max; // the setting's maximum
        QStringList entries; // each followed by Enter; all but the last refused
        int result; // the setting afterwards
        int digitsRefused; // digits refused with the NG sound while typing
    };
    const Case cases[] = {
        {"short, then six digits", -1, 999999, {"2468", "246810"}, 246810, 0},
        {"nothing typed, then six digits", -1, 999999, {"", "135790"}, 135790, 0},
        {"two short entries", 135792, 999999, {"1", "12345", "555555"}, 555555, 0},
        {"out of range, then in range", -1, 99, {"654321", "000042"}, 42, 0},
        {"a seventh digit is refused", -1, 999999, {"24", "2468107"}, 246810, 1},
        {"short after a stored password", 135792, 999999, {"24", "864209"}, 864209, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setSettingRowWithRange(U("管理者パスワード"), c.stored, -1, c.max);
        board.moves.clear();
        open(51, "03");
        for (int i = 0; i < c.entries.size(); ++i) {
            const bool last = i + 1 == c.entries.size();
            root.clearCalls();
            press(c.entries.at(i));
            const int refusedDigits = int(root.calls().count(touchNG()));
            EXPECT_EQ(refusedDigits, last ? c.digitsRefused : 0) << i;
            touch(QStringLiteral("Enter"));
            if (last)
                break;
            EXPECT_TRUE(board.moves.isEmpty()) << i;
            EXPECT_EQ(settingValue(U("管理者パスワード")), c.stored) << i;
            // The box's button brings the keypad back empty: no asterisk
            // stands for a digit of the refused entry.
            for (const QString& t : textsOf(touch(QStringLiteral("Pop_Err"))))
                EXPECT_FALSE(t.contains(QLatin1Char('*'))) << i << " " << t.toStdString();
        }
        EXPECT_EQ(settingValue(U("管理者パスワード")), c.result);
        EXPECT_EQ(board.moves, (QStringList{"changeSettings", "moveToMenu 50 mode 1"}));
        close();
    }
}

TEST_F(AdminDetailTest, TypedPasswordDigitsNeverReachTheLogNorTheScreen)
{
    setSettingRowWithRange(U("管理者パスワード"), 135792, -1, 999999);
    const QList<SentRequest> first = open(51, "03");
    press(QStringLiteral("C 864209"));
    const QList<SentRequest> typed = settle();
    touch(QStringLiteral("Enter"));
    EXPECT_EQ(settingValue(U("管理者パスワード")), 864209);
    for (const QString& secret : {QStringLiteral("135792"), QStringLiteral("864209")}) {
        for (const QString& line : log.stderrLines())
            EXPECT_FALSE(line.contains(secret)) << line.toStdString();
        for (const QByteArray& line : log.syslogLines())
            EXPECT_FALSE(QString::fromUtf8(line).contains(secret)) << line.toStdString();
        for (const QString& t : textsOf(first))
            EXPECT_FALSE(t.contains(secret)) << t.toStdString();
    }
    // No single typed digit either, in a line of its own.
    for (const QString& line : log.stderrLines())
        EXPECT_FALSE(line.contains(QStringLiteral("Sel3x4_"))) << line.toStdString();
}

TEST_F(AdminDetailTest, PagesShowTheirSettingAndGoBackWithoutSaving)
{
    setSettingRowWithRange(U("ポート番号"), 80, 1, 65535);
    const struct {
        int page;
        const char* item;
        const char* background;
        const char* leave;
        const char* move;
    } cases[] = {
        {47, "02", "../Parts/設定系/マスター/背景_非接触カードの登録.png", "_BG_Back", "moveToMenu 46 mode 1"},
        {51, "08", "../Parts/設定系/マスター/背景_ポート番号.png", "Cancel", "moveToMenu 50 mode 1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.item);
        board.moves.clear();
        const QList<SentRequest> drawn = open(c.page, c.item);
        ASSERT_FALSE(drawn.isEmpty());
        EXPECT_EQ(drawn.first().items.first().filename, U(c.background));
        const SentItem* enter = drawn.first().withId(QStringLiteral("Enter"));
        ASSERT_TRUE(enter);
        EXPECT_EQ(QList<int>({enter->x, enter->y}), QList<int>({493 + 189, 81 + 206}));
        press(QStringLiteral("C 1"));
        touch(QString::fromLatin1(c.leave));
        EXPECT_EQ(board.moves, QStringList{QString::fromLatin1(c.move)});
    }
    EXPECT_EQ(settingValue(U("ポート番号")), 80);
}
