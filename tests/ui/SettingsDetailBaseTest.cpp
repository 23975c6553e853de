// The settings detail base: loading and saving each kind of value, the
// length and range checks with their messages, the delete flow, the network
// checks, the firmware update and the sound test.
#include "Form4Settei0MenuBase.h"
#include "Form4Settei0ShosaiBase2.h"
#include "HxClock.h"
#include "Keypad.h"
#include "LogCapture.h"
#include "ModeGuard.h"
#include "QtPrinters.h"
#include "ScreenTestSupport.h"
#include "SettingsScreenSupport.h"

#include <QDateTime>
#include <QEventLoop>
#include <QFile>
#include <QTimer>
#include <cstdio>
#include <unistd.h>
#include <QStringList>
#include <gtest/gtest.h>

namespace
{

// Drives a settings detail screen as a user would: rows are written to the setting database,
// open() builds the screen, tap() and type() send touches, and the results are read from the
// database, the recorded moves, the drawn texts and the recorded program calls. The key type row
// decides which kind of value a screen edits, so it is written before the screen is opened.
// Reading the drawn texts uses them up, which is why tests empty them just before the touch they
// examine. External programs are simulated through files below the test root that give their exit
// status.
QString U(const char* s)
{
    return QString::fromUtf8(s);
}

// The message the screen receives for a touch; the id is inserted as it stands, without escaping.
QByteArray touch(const QString& id)
{
    return QStringLiteral("<gui><id>%1</id><event>0</event></gui>").arg(id).toUtf8();
}

// A detail screen of one setting, built as the subclasses build theirs.
class TestShosai : public Form4Settei0ShosaiBase2
{
public:
    // The order matters: the title comes from the setting, and loadData fills keyType and values,
    // which the keypad needs when it is built. updateScreenNew comes last, once there is a keypad
    // to draw.
    TestShosai(QObject* parent, const QString& setting)
        : Form4Settei0ShosaiBase2(parent)
        , setting(setting)
    {
        itemId = QStringLiteral("00");
        title = getTitle(itemId);
        bgImagePath = U("../Parts/設定系/システム1/背景_%1.png");
        pageCode = 26;
        parentPageCode = 25;
        loadData();
        const bool address = keyType == U("アドレス");
        keypad = new Keypad(this, address ? 463 : 493, 81, keyType, values, false);
        connect(myLabel, &MyLabel::clicked, this, &TestShosai::clickMyLabel);
        updateScreenNew();
    }
    // Ignores the item id, so a test can open a setting of any name without a place in a menu.
    QString getTitle(QString) override { return setting; }
    QString setting;
};

// -1 stands for "not called", which keeps it apart from the 0 of a normal end.
int exitStatus = -1;
void recordExit(int status)
{
    exitStatus = status;
}

} // namespace

// Holds the switchboard that records where the screen wants to go, and the helpers that touch the
// screen and read back what it did.
class SettingsDetailBaseTest : public ScreenTest
{
protected:
    void SetUp() override
    {
        ScreenTest::SetUp();
        // Expected values rest on this moment: 9:30 is minute 570 and "0930" on the keypad, and
        // the date is 20240510.
        HxClock::set(QDateTime(QDate(2024, 5, 10), QTime(9, 30)));
        // A static member, so it is set again for each test and does not depend on which ran
        // before.
        Form4Settei0MenuBase::StaticMenuMode = MenuModes::Master;
    }
    void TearDown() override
    {
        // The screen goes before the base class takes the test bed down, and while the board, its
        // parent, still exists.
        delete board.screen;
        HxClock::useSystemClock();
        // The pause is static too; the test that shortens it would otherwise speed up later ones.
        Form4Settei0ShosaiBase2::setPingPauseMs(Form4Settei0ShosaiBase2::DefaultPingPauseMs);
        ScreenTest::TearDown();
    }

    // Replaces the screen, so pointers from an earlier open() are dead afterwards. Moves, calls
    // and drawings left from building the screen are thrown away, and what a test then finds comes
    // from its own touches.
    TestShosai* open(const QString& setting)
    {
        delete board.screen;
        auto* s = new TestShosai(&board, setting);
        board.screen = s;
        board.moves.clear();
        root.clearCalls();
        drainRequests();
        return s;
    }
    void drainRequests()
    {
        // Whatever the screen drew so far, up to a marker of our own.
        (void)vellum.strayBeforeMarker(label);
    }
    void tap(const QString& id)
    {
        // The id sent is the current label counter followed by the plain id. It is read anew for
        // each tap, since a redraw between two taps may have moved it on.
        replyAndSettle(touch(QString::number(MyLabelTestAccess::counter()) + id));
    }
    // Keys on the keypad: digits, F (fill), C (clear).
    void type(const char* keys)
    {
        // An empty string taps nothing, which the tables use for "leave the entry as loaded".
        for (const char* k = keys; *k; ++k)
            tap(QStringLiteral("Sel3x4_") + QLatin1Char(*k));
    }
    // The texts of everything drawn since the last look.
    QStringList shownTexts()
    {
        // Takes the drawings out of the stream, so a second call returns only what was drawn after
        // the first. Keep the result in a variable when two checks need it.
        const QString all = vellum.strayBeforeMarker(label);
        QStringList out;
        int from = 0;
        while (true) {
            // The stream may hold several requests in a row. Each is cut off behind its closing
            // tag, 8 characters long, and parsed alone; an incomplete rest is ignored.
            const int end = all.indexOf(QStringLiteral("</items>"), from);
            if (end < 0)
                break;
            for (const SentItem& i : parseRequest(all.mid(from, end + 8 - from)).texts())
                out << i.label.text;
            from = end + 8;
        }
        return out;
    }
    QStringList callsStartingWith(const QString& prefix) const
    {
        // Matches at the start of the call only, so a program name inside another call's arguments
        // does not count.
        QStringList out;
        for (const QString& c : root.calls())
            if (c.startsWith(prefix))
                out << c;
        return out;
    }

    RecordingSwitchboard board;
};

TEST_F(SettingsDetailBaseTest, LoadingGivesTheKeypadTheValuesOfTheKind)
{
    // The suffix is added to the setting's name to make the row name. A band holds minutes: 540
    // and 1080 show as 09:00 and 18:00, "09001800". Address parts are padded to three digits each.
    // A date ignores its stored rows and offers today; a clock time offers now, unless it is
    // stored as -1, which stays unset.
    const struct {
        const char* name;
        const char* keyType;
        QList<QPair<QString, int>> rows;
        int min, max;
        QList<int> values;
        const char* edit;
    } cases[] = {
        {"plain", "分", {{"", 5}}, 0, 99, {5}, "5"},
        {"band", "時刻帯", {{"(開始)", 540}, {"(終了)", 1080}}, -1, 1439, {540, 1080}, "09001800"},
        {"address", "アドレス", {{"0", 192}, {"1", 168}, {"2", 1}, {"3", 10}}, 0, 255,
            {192, 168, 1, 10}, "192168001010"},
        {"date: today", "年月日設定", {{"1", 2017}, {"2", 1}, {"3", 5}}, 2016, 2037, {2024, 5, 10},
            "20240510"},
        {"clock time: now", "時刻設定", {{"", 0}}, 0, 1439, {570}, "0930"},
        {"clock time unset", "時刻設定", {{"", -1}}, 0, 1439, {-1}, "-1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString name = U("テスト詳細");
        // Must be written before open(), since the screen reads its kind while it is being built.
        setKeyTypeRow(name, U(c.keyType));
        for (const auto& r : c.rows)
            setSettingRowWithRange(name + r.first, r.second, c.min, c.max);
        TestShosai* s = open(name);
        EXPECT_EQ(s->getValuesForTest(), c.values);
        EXPECT_EQ(s->getKeypad()->value, U(c.edit));
    }
}

TEST_F(SettingsDetailBaseTest, EnterWritesTheRowsOfTheKindOrRefusesWithTheMessage)
{
    // The first key replaces the loaded value: "12" typed over 5 gives 12, not 512. A band
    // "08301715" is stored as 8 * 60 + 30 = 510 and 17 * 60 + 15 = 1035. In an address F ends a
    // part early, so "10F0F0F1" gives 10, 0, 0 and 1, and the last part needs no F. A password
    // needs all six digits: "004321" is saved as 4321, while "4321" is refused.
    const struct {
        const char* name;
        const char* keyType;
        QList<QPair<QString, int>> rows; // suffix, value before
        int min, max;
        const char* keys;
        QList<QPair<QString, int>> after; // suffix, value after
        const char* message; // empty: saved and back to the list
    } cases[] = {
        {"plain within range", "分", {{"", 5}}, 1, 30, "12", {{"", 12}}, ""},
        {"plain above range", "分", {{"", 5}}, 1, 30, "45", {{"", 5}},
            "入力可能範囲は1分～30分です。"},
        {"plain emptied is too short", "分", {{"", 5}}, 1, 30, "C", {{"", 5}},
            "入力が不足しています。"},
        {"leading zero", "分", {{"", 5}}, 1, 30, "07", {{"", 7}}, ""},
        {"band", "時刻帯", {{"(開始)", 540}, {"(終了)", 1080}}, -1, 1439, "08301715",
            {{"(開始)", 510}, {"(終了)", 1035}}, ""},
        {"band emptied is unset", "時刻帯", {{"(開始)", 540}, {"(終了)", 1080}}, -1, 1439, "C",
            {{"(開始)", -1}, {"(終了)", -1}}, ""},
        {"band unset refused by its bounds", "時刻帯", {{"(開始)", 540}, {"(終了)", 1080}}, 0, 1439,
            "C", {{"(開始)", 540}, {"(終了)", 1080}}, "入力可能範囲は00:00～23:59です。"},
        {"band too short", "時刻帯", {{"(開始)", 540}, {"(終了)", 1080}}, -1, 1439, "083017",
            {{"(開始)", 540}, {"(終了)", 1080}}, "入力が不足しています。"},
        {"address", "アドレス", {{"0", 192}, {"1", 168}, {"2", 1}, {"3", 10}}, 0, 255, "10F0F0F1",
            {{"0", 10}, {"1", 0}, {"2", 0}, {"3", 1}}, ""},
        {"password", "パスワード", {{"", -1}}, -1, 999999, "004321", {{"", 4321}}, ""},
        {"password too short", "パスワード", {{"", 111111}}, -1, 999999, "4321", {{"", 111111}},
            "入力が不足しています。"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString name = U("テスト保存");
        setKeyTypeRow(name, U(c.keyType));
        for (const auto& r : c.rows)
            setSettingRowWithRange(name + r.first, r.second, c.min, c.max);
        open(name);
        type(c.keys);
        (void)shownTexts();
        // The drawings of the typing were dropped just above, so a message found from here on was
        // caused by Enter.
        tap(QStringLiteral("Enter"));
        // Checked for refused entries too: there the expected values are the old ones, so a
        // refusal that wrote a row would show.
        for (const auto& r : c.after)
            EXPECT_EQ(settingValue(name + r.first), r.second) << r.first.toStdString();
        // A refusal keeps the user on the screen, with the message and an error beep, and reports
        // no change.
        if (*c.message) {
            EXPECT_TRUE(shownTexts().contains(U(c.message)));
            EXPECT_TRUE(board.moves.isEmpty());
            EXPECT_FALSE(callsStartingWith(QStringLiteral("Chirpd 4 ")).isEmpty());
        } else {
            // The change is announced before the screen leaves for its parent page, 25.
            EXPECT_EQ(board.moves, (QStringList{"changeSettings", "moveToMenu 25 mode 1"}));
        }
    }
}

TEST_F(SettingsDetailBaseTest, AValueWhoseLaterRowCannotBeWrittenLeavesEveryRowAsItWas)
{
    // The missing row comes after one that could be written, so writing row by row without undoing
    // would leave half a value, such as a new start with the old end. The plain case has no row at
    // all and checks just the message and that the screen stays.
    const struct {
        const char* name;
        const char* keyType;
        QList<QPair<QString, int>> rows;
        const char* missing;
        const char* keys;
    } cases[] = {
        {"band without its end row", "時刻帯", {{"(開始)", 540}}, "(終了)", "08301715"},
        {"address without its second octet", "アドレス", {{"0", 192}, {"2", 1}, {"3", 10}}, "1",
            "10F0F0F1"},
        {"plain row missing", "分", {}, "", "0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString name = U("テスト欠落");
        setKeyTypeRow(name, U(c.keyType));
        // The range is wide enough for times and address parts alike, so the save fails on the
        // missing row and not on the bounds.
        for (const auto& r : c.rows)
            setSettingRowWithRange(name + r.first, r.second, 0, 1439);
        // Dropped explicitly, as the name is the same in all cases and a row of that name must not
        // be left over.
        dropSettingRow(name + U(c.missing));
        open(name);
        type(c.keys);
        (void)shownTexts();
        tap(QStringLiteral("Enter"));
        for (const auto& r : c.rows)
            EXPECT_EQ(settingValue(name + r.first), r.second) << r.first.toStdString();
        EXPECT_TRUE(shownTexts().contains(U("保存できませんでした。")));
        EXPECT_TRUE(board.moves.isEmpty());
        // Leaves no rows behind for the next case, which uses the same name with another kind.
        for (const auto& r : c.rows)
            dropSettingRow(name + r.first);
    }
}

TEST_F(SettingsDetailBaseTest, SavedAddressRowsCarryTheirUpdateTimeInVeltoMode)
{
    const QString name = U("テスト時刻");
    setKeyTypeRow(name, U("アドレス"));
    for (int i = 0; i < 4; ++i) {
        // The time is set to 0 after the row is written, so a value other than 0 later can come
        // only from the save.
        setSettingRowWithRange(name + QString::number(i), 1, 0, 255);
        execSettingDb(QStringLiteral("UPDATE setting SET update_time = 0 WHERE jname = ?"),
            {name + QString::number(i)});
    }
    // Set before the screen is opened and kept until the end of the test, so loading and saving
    // both run in this mode.
    ModeGuard velto(XSystem::Velto);
    open(name);
    type("10F0F0F1");
    tap(QStringLiteral("Enter"));
    for (int i = 0; i < 4; ++i) {
        int updated = 0;
        ASSERT_TRUE(DB::getInstance()->execQuery(QStringLiteral("../DB/setting.db"),
            QStringLiteral("SELECT update_time FROM setting WHERE jname = ?"),
            {name + QString::number(i)}, &updated));
        // Can be compared exactly because the clock is pinned in SetUp.
        EXPECT_EQ(updated, int(HxClock::currentSecs())) << i;
    }
}

TEST_F(SettingsDetailBaseTest, ClockSettingsKeepTheirRowsOnlyWhenTheSystemClockWasSet)
{
    const QStringList both = {"date -s 09:05", "hwclock -u -w -f /dev/rtc1"};
    // "0905" is stored as 9 * 60 + 5 = 545, and only if the date program succeeded; hwclock is
    // called even when date failed. Setting a date passes the current time along, 09:30:00 from
    // the pinned clock, so the time of day is kept. An unset time never reaches the system clock:
    // the bounds are checked first, and if they allow -1 the entry is refused as incomplete.
    const struct {
        const char* name;
        const char* keyType;
        QList<QPair<QString, int>> rows; // suffix, value before
        int min; // of the first row
        const char* keys;
        const char* failing; // program whose status is 1; empty: none
        QStringList calls;
        QList<QPair<QString, int>> after; // suffix, value after
        const char* message; // empty: saved and back to the list
    } cases[] = {
        {"time", "時刻設定", {{"", 0}}, -1, "0905", "", both, {{"", 545}}, ""},
        {"date", "年月日設定", {{"1", 2017}, {"2", 1}, {"3", 5}}, 2016, "20240601", "",
            {"date -s 2024-6-1 09:30:00", "hwclock -u -w -f /dev/rtc1"},
            {{"1", 2024}, {"2", 6}, {"3", 1}}, ""},
        {"date program fails", "時刻設定", {{"", 0}}, -1, "0905", "date", both, {{"", 0}},
            "保存できませんでした。"},
        // The system clock moved: the entry is saved, the real-time clock's
        // failure only logged.
        {"hardware clock fails", "時刻設定", {{"", 600}}, -1, "0905", "hwclock", both, {{"", 545}},
            ""},
        {"date kind, hardware clock fails", "年月日設定", {{"1", 2017}, {"2", 1}, {"3", 5}}, 2016,
            "20240601", "hwclock", {"date -s 2024-6-1 09:30:00", "hwclock -u -w -f /dev/rtc1"},
            {{"1", 2024}, {"2", 6}, {"3", 1}}, ""},
        {"unset time allowed by the bounds is refused as incomplete", "時刻設定", {{"", -1}}, -1,
            "", "", {}, {{"", -1}}, "入力が不足しています。"},
        {"unset time outside the bounds is refused by them", "時刻設定", {{"", -1}}, 0, "", "", {},
            {{"", -1}}, "入力可能範囲は00:00～23:59です。"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString name = U("テスト時計");
        setKeyTypeRow(name, U(c.keyType));
        for (const auto& r : c.rows)
            setSettingRowWithRange(
                name + r.first, r.second, c.min, c.keyType == U("時刻設定") ? 1439 : 2037);
        // The root lives through all cases, so a failure ordered by an earlier case must be taken
        // back here.
        QFile::remove(root.path(QStringLiteral("/sim/date.status")));
        QFile::remove(root.path(QStringLiteral("/sim/hwclock.status")));
        if (*c.failing)
            root.writeFile(QStringLiteral("/sim/%1.status").arg(QLatin1String(c.failing)), "1\n");
        open(name);
        type(c.keys);
        (void)shownTexts();
        // Started after the typing, so the log holds what Enter caused.
        LogCapture log;
        tap(QStringLiteral("Enter"));
        if (*c.failing)
            EXPECT_TRUE(log.syslogContains(QLatin1String(c.failing) + " failed: 1"));
        // Collected program by program, first date and then hwclock; the comparison shows which
        // calls were made, not which ran first.
        QStringList clock = callsStartingWith(QStringLiteral("date "));
        // The device path lies below the test's root.
        for (QString c : callsStartingWith(QStringLiteral("hwclock ")))
            clock << c.replace(root.root(), QString());
        EXPECT_EQ(clock, c.calls);
        // With date failing, the old value must still be there, or the setting would claim a time
        // the system does not have.
        for (const auto& r : c.after)
            EXPECT_EQ(settingValue(name + r.first), r.second) << r.first.toStdString();
        if (*c.message) {
            EXPECT_TRUE(shownTexts().contains(U(c.message)));
            EXPECT_TRUE(board.moves.isEmpty());
        } else {
            EXPECT_EQ(board.moves, (QStringList{"changeSettings", "moveToMenu 25 mode 1"}));
        }
    }
}

TEST_F(SettingsDetailBaseTest, CancelDeleteAndTheBoxesButtonsNeverSaveByMistake)
{
    // 9 is typed over a stored 5 before the button, so afterwards 5 means the entry was dropped, 9
    // that it was saved and -1 that the row was unset. The delete buttons report changed settings
    // and return even where the value stays as it was.
    const struct {
        const char* name;
        const char* keyType;
        QStringList ids;
        int after0; // row 0 (or the plain row) afterwards
        QStringList moves;
    } cases[] = {
        {"cancel leaves unsaved", "分", {"Cancel"}, 5, {"moveToMenu 25 mode 1"}},
        {"back button leaves unsaved", "分", {"_BG_Back"}, 5, {"moveToMenu 25 mode 1"}},
        {"delete on a plain setting changes nothing", "分", {"Delete"}, 5,
            {"changeSettings", "moveToMenu 25 mode 1"}},
        {"delete on an address unsets it", "アドレス", {"Delete"}, -1,
            {"changeSettings", "moveToMenu 25 mode 1"}},
        {"the box's delete button does not save", "分", {"Pop_Del"}, 5,
            {"changeSettings", "moveToMenu 25 mode 1"}},
        {"the box's yes button saves", "分", {"Pop_Yes"}, 9,
            {"changeSettings", "moveToMenu 25 mode 1"}},
        {"ping on a plain setting does nothing", "分", {"Ping"}, 5, {}},
        {"start on a plain setting does nothing", "分", {"Start"}, 5, {}},
        {"info box's button returns", "分", {"Pop_Info"}, 5, {"moveToMenu 25 mode 1"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString name = U("テスト取消");
        setKeyTypeRow(name, U(c.keyType));
        // Writes the plain row and the four address rows, so both kinds find theirs and each case
        // starts from 5 again.
        for (const QString& suffix : {QString(), QStringLiteral("0"), QStringLiteral("1"),
                 QStringLiteral("2"), QStringLiteral("3")})
            setSettingRowWithRange(name + suffix, 5, 0, 255);
        open(name);
        type("9");
        for (const QString& id : c.ids)
            tap(id);
        // An address has no row under the bare name; its first part stands for it.
        EXPECT_EQ(settingValue(name + (c.keyType == U("アドレス") ? U("0") : QString())), c.after0);
        EXPECT_EQ(board.moves, c.moves);
    }
}

TEST_F(SettingsDetailBaseTest, AnErrorBoxMakesTheScreenInactiveUntilItIsClosed)
{
    const QString name = U("テスト箱");
    setKeyTypeRow(name, U("分"));
    setSettingRowWithRange(name, 5, 1, 30);
    TestShosai* s = open(name);
    // 45 is above the upper bound of 30, which brings up the error box on Enter.
    type("45");
    tap(QStringLiteral("Enter"));
    ASSERT_FALSE(s->isActive());
    EXPECT_FALSE(s->getKeypad()->active());
    // The back button has no id now; a stray "Cancel" is not the screen's.
    tap(QStringLiteral("Cancel"));
    // A "Cancel" taken while the box is open would have recorded a move back to the list.
    EXPECT_TRUE(board.moves.isEmpty());
    tap(QStringLiteral("Pop_Err"));
    EXPECT_TRUE(s->isActive());
    EXPECT_TRUE(s->getKeypad()->active());
    // Closing the box keeps the refused entry, so the user can correct it instead of typing it
    // again.
    EXPECT_EQ(s->getKeypad()->value, QStringLiteral("45"));
}

TEST_F(SettingsDetailBaseTest, PingTriesThreeTimesAndReportsTheOutcomeOnTheResultLine)
{
    // One line of the replies file answers one try. Three answers make a success; a single one in
    // the middle is not enough, and the check still runs all three tries.
    const struct {
        const char* name;
        const char* replies; // exit status of each try
        const char* outcome;
    } cases[] = {
        {"all three answer", "0\n0\n0\n", "　Ping・・・成功"},
        {"only one answers", "1\n0\n1\n", "　Ping・・・失敗"},
    };
    // A second between tries on the terminal. Still far longer than the
    // ready reply takes, which the tap waits for before the screen is seen
    // inactive.
    Form4Settei0ShosaiBase2::setPingPauseMs(100);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (int i = 0; i < 4; ++i)
            setSettingRowWithRange(
                U("ゲートウェイ") + QString::number(i), i == 0 ? 192 : 1, 0, 255);
        TestShosai* s = open(U("ゲートウェイ"));
        root.writeFile(QStringLiteral("/sim/ping.replies"), c.replies);
        tap(QStringLiteral("Ping"));
        // The tap returns while the check is still going on: it runs between events, and the
        // screen is inactive until the last try is done.
        EXPECT_FALSE(s->isActive());
        // Waits for the end with a limit, so a check that never finishes fails the test instead of
        // hanging it.
        ASSERT_TRUE(QTest::qWaitFor([&] { return s->isActive(); }, kPatienceMs));
        EXPECT_EQ(s->getResultText(), U(c.outcome));
        EXPECT_EQ(callsStartingWith(QStringLiteral("ping")),
            (QStringList{QStringLiteral("ping -c 1 -W 2 192.1.1.1"),
                QStringLiteral("ping -c 1 -W 2 192.1.1.1"),
                QStringLiteral("ping -c 1 -W 2 192.1.1.1")}));
        // The line grew on the screen try by try.
        const QStringList shown = shownTexts();
        // A line with a single dot can only come from a drawing made in the middle of the check,
        // not from the final one.
        EXPECT_TRUE(shown.contains(U("　Ping・")));
        EXPECT_TRUE(shown.contains(U(c.outcome)));
        // The next touch clears the line.
        tap(QStringLiteral("Sel3x4_9"));
        EXPECT_EQ(s->getResultText(), QString());
    }
}

TEST_F(SettingsDetailBaseTest, TouchesDuringThePingCheckAreNotTaken)
{
    for (int i = 0; i < 4; ++i)
        setSettingRowWithRange(U("ゲートウェイ") + QString::number(i), i == 0 ? 192 : 1, 0, 255);
    // The pause between tries is left at its default here, to give time for six taps before the
    // check ends.
    TestShosai* s = open(U("ゲートウェイ"));
    root.writeFile(QStringLiteral("/sim/ping.replies"), "0\n0\n0\n");
    tap(QStringLiteral("Ping"));
    ASSERT_FALSE(s->isActive());
    // Between the tries: a key, the back button, save and delete, and a box's buttons.
    for (const char* id : {"Sel3x4_7", "_BG_Back", "Enter", "Delete", "Pop_No", "Pop_Info"}) {
        SCOPED_TRACE(id);
        // Asserted again before each tap: once the check had ended, the tap would be taken rightly
        // and the test would prove nothing.
        ASSERT_FALSE(s->isActive());
        tap(QLatin1String(id));
        // A touch that is taken clears this line, so its being there shows that the tap was
        // ignored.
        EXPECT_TRUE(s->getResultText().startsWith(U("　Ping"))) << s->getResultText().toStdString();
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return s->isActive(); }, kPatienceMs));
    EXPECT_EQ(s->getResultText(), U("　Ping・・・成功"));
    EXPECT_TRUE(board.moves.isEmpty());
    // Still the loaded address, without the 7 tapped during the check.
    EXPECT_EQ(s->getKeypad()->value, QStringLiteral("192001001001"));
    EXPECT_EQ(settingValue(U("ゲートウェイ0")), 192);
    // Once the check has ended the screen takes touches again.
    tap(QStringLiteral("Cancel"));
    // Exactly one move: the back button pressed during the check was dropped, not kept for later.
    EXPECT_EQ(board.moves, (QStringList{"moveToMenu 25 mode 1"}));
}

TEST_F(SettingsDetailBaseTest, NameServerCheckAsksTheTypedServerAndLeavesTheResolverAlone)
{
    // Names a server other than the one being checked, so a check that rewrote the file to ask its
    // own server would be noticed.
    const QByteArray resolv("nameserver 10.0.0.53\n");
    root.writeFile(QStringLiteral("/etc/resolv.conf"), resolv);
    const struct {
        const char* name;
        const char* status;
        const char* outcome;
    } cases[] = {
        {"answered", "0", "　チェック・・・ OK"},
        {"not answered", "1", "　チェック・・・ NG"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (int i = 0; i < 4; ++i)
            setSettingRowWithRange(U("DNS(共通)") + QString::number(i), 8, 0, 255);
        TestShosai* s = open(U("DNS(共通)"));
        root.writeFile(QStringLiteral("/sim/nslookup.status"), c.status);
        tap(QStringLiteral("Ping"));
        // Read straight after the tap without waiting: unlike the ping check, the outcome is there
        // once the touch has been handled.
        EXPECT_EQ(s->getResultText(), U(c.outcome));
        EXPECT_TRUE(s->isActive());
        // The whole call is compared: the server from the entry is passed as an argument, and it
        // is asked once.
        EXPECT_EQ(callsStartingWith(QStringLiteral("nslookup")),
            QStringList{QStringLiteral("nslookup www.example.com 8.8.8.8")});
        EXPECT_TRUE(callsStartingWith(QStringLiteral("ping")).isEmpty());
        EXPECT_EQ(root.readFile(QStringLiteral("/etc/resolv.conf")), resolv);
    }
}

TEST_F(SettingsDetailBaseTest, AnIncompleteOrEmptyAddressIsNeverChecked)
{
    const struct {
        const char* name;
        const char* setting;
        const char* keys;
    } cases[] = {
        {"ping, empty entry", "ゲートウェイ", "C"},
        {"ping, too short", "ゲートウェイ", "192168"},
        {"lookup, empty entry", "DNS(共通)", "C"},
        {"ping, unset address untouched", "ゲートウェイ(無線)", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // -1 in all four rows is an unset address, so the last case needs no keys to have nothing
        // to check.
        for (int i = 0; i < 4; ++i)
            setSettingRowWithRange(U(c.setting) + QString::number(i), -1, 0, 255);
        TestShosai* s = open(U(c.setting));
        type(c.keys);
        // Cleared after the typing, so that the one beep counted below belongs to the Ping button.
        root.clearCalls();
        tap(QStringLiteral("Ping"));
        EXPECT_TRUE(callsStartingWith(QStringLiteral("ping")).isEmpty());
        EXPECT_TRUE(callsStartingWith(QStringLiteral("nslookup")).isEmpty());
        EXPECT_EQ(callsStartingWith(QStringLiteral("Chirpd 4 ")).size(), 1);
        // The refusal is only a beep; no box opens that would have to be closed first.
        EXPECT_TRUE(s->isActive());
    }
}

TEST_F(SettingsDetailBaseTest, FirmwareUpdateWarnsThenStartsTheUpdaterAndEndsTheProgram)
{
    setKeyTypeRow(U("無線LAN FW更新"), U("WiFiFW戻る"));
    root.writeFile(QStringLiteral("/tmp/wifi.version"), "v4.8.3\n");
    // Catches the end of the program, so that the test can see the status and go on running.
    Form4Settei0ShosaiBase2::setExitFunction(&recordExit);
    exitStatus = -1;
    TestShosai* s = open(U("無線LAN FW更新"));
    // No value row is written for this setting; the kind itself supplies the single 1.
    EXPECT_EQ(s->getValuesForTest(), QList<int>{1});
    tap(QStringLiteral("Start"));
    const QStringList shown = shownTexts();
    EXPECT_TRUE(shown.contains(U("数分間、黒画面が続きますが")));
    EXPECT_TRUE(shown.contains(U("絶対に電源を切らないでください")));
    // Start alone must only warn. The updater and the end of the program wait until the box is
    // confirmed.
    EXPECT_EQ(exitStatus, -1);
    tap(QStringLiteral("Pop_Info"));
    // The updater's call may be recorded a little after the touch has been handled, so it is
    // waited for.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return !callsStartingWith(QStringLiteral("hvx_wifi_update")).isEmpty(); },
        kPatienceMs));
    EXPECT_EQ(exitStatus, 0);
    // The function is static; nullptr brings back the ending that the screen uses by itself.
    Form4Settei0ShosaiBase2::setExitFunction(nullptr);
}

// The hand-over to the updater ends the event loop, as a stop request does,
// so the program leaves through main; it never exits from under its threads.
using SettingsDetailBaseDeathTest = SettingsDetailBaseTest;

// The suite's name ends in DeathTest, which GoogleTest runs ahead of other suites, before they can
// start threads.
TEST_F(SettingsDetailBaseDeathTest, FirmwareUpdateEndsTheEventLoopNotTheProcess)
{
    // In this style the child process runs the test binary again from its start instead of going
    // on from a fork, which matters when threads may be running.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child ends with 42 only if the loop returned status 0 and the updater was seen to start;
    // otherwise with 43. A process ended from inside the screen would give neither number. _exit
    // skips destructors and buffers, hence the flush before it.
    EXPECT_EXIT(
        {
            setKeyTypeRow(U("無線LAN FW更新"), U("WiFiFW戻る"));
            Form4Settei0ShosaiBase2::setExitFunction(nullptr);
            open(U("無線LAN FW更新"));
            QEventLoop loop;
            QTimer::singleShot(0, [&] {
                // Tapped from a timer, so both touches are handled inside the running loop; a quit
                // asked for before exec() would have no effect.
                tap(QStringLiteral("Start"));
                tap(QStringLiteral("Pop_Info"));
            });
            const int status = loop.exec();
            // Still running: the loop ended with the status, the process did not.
            const bool started = QTest::qWaitFor(
                [&] { return !callsStartingWith(QStringLiteral("hvx_wifi_update")).isEmpty(); },
                kPatienceMs);
            std::fflush(nullptr);
            _exit(status == 0 && started ? 42 : 43);
        },
        ::testing::ExitedWithCode(42), "");
}

TEST_F(SettingsDetailBaseTest, SoundTestPlaysTheChosenSoundOnBothOutputsAndUnsetOnlyBeeps)
{
    // -1 lies within the row's range and means no sound is chosen, so there is no file to play.
    const struct {
        const char* name;
        int sound;
        bool plays;
    } cases[] = {
        {"sound 3", 3, true},
        {"unset", -1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString name = U("テスト音源");
        setKeyTypeRow(name, U("音源"));
        setSettingRowWithRange(name, c.sound, -1, 19);
        QString path;
        // Looked up for 3, the sound of the one case that plays; the unset case does not use the
        // path.
        DBSetting::getSoundPath(3, &path);
        open(name);
        tap(QStringLiteral("Snd_Sound"));
        if (c.plays) {
            // The player's call is waited for, then the list is compared as a whole, so a second
            // start recorded by then would fail it.
            EXPECT_TRUE(QTest::qWaitFor(
                [&] { return !callsStartingWith(QStringLiteral("hvx_play_sound")).isEmpty(); },
                kPatienceMs));
            EXPECT_EQ(callsStartingWith(QStringLiteral("hvx_play_sound")),
                QStringList{QStringLiteral("hvx_play_sound ") + path});
        } else {
            // open() cleared the calls, so this is the button's own beep: one, in place of the
            // player.
            EXPECT_EQ(callsStartingWith(QStringLiteral("Chirpd 4 ")).size(), 1);
            EXPECT_TRUE(callsStartingWith(QStringLiteral("hvx_play_sound")).isEmpty());
        }
    }
}
