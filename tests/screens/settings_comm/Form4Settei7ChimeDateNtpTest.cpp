// The chime and clock list (page 40) and its item editor (page 41) on the
// screen test bed: bars and values from the stored settings and the
// settable clock, the moves, and the editor's checks and clock setting.
#include "Form4Settei7ChimeDateNtp.h"
#include "ChimeRules.h"
#include "CommScreenSupport.h"
#include "Form4Settei0MenuBase.h"
#include "Form4Settei7Shosai.h"
#include "HxClock.h"
#include "Keypad.h"
#include "LogCapture.h"
#include "ModeGuard.h"

#include <QDateTime>
#include <QFile>
#include <QRegularExpression>

using namespace comm_test;

namespace
{

// The id goes into the reply exactly as given. The tests' tap() puts the current label counter in
// front of it, so this helper alone does not make an id a screen would match.
QByteArray touchBytes(const QString& id)
{
    return QStringLiteral("<gui><id>%1</id><event>0</event></gui>").arg(id).toUtf8();
}

// One expected bar of the list. The id picks its place from ChimeRules::menuEntries(), and enabled
// stands for both the touchable area and the black caption.
struct Bar {
    const char* id;
    bool enabled;
    const char* value;
};

} // namespace

class ChimeClockPagesTest : public ScreenTest
{
protected:
    void SetUp() override
    {
        ScreenTest::SetUp();
        // Bars 03 and 04 show this moment, and saving a date takes its time part from here, so the
        // expected texts and the date command depend on 09:41.
        HxClock::set(QDateTime(QDate(2026, 3, 10), QTime(9, 41)));
        // The mode is static and outlives a test. It is put back here because the editor's return
        // move is expected with mode 0.
        Form4Settei0MenuBase::StaticMenuMode = MenuModes::Normal;
    }
    void TearDown() override
    {
        // The screen goes first, while the clock and the test bed it was built on are still in
        // place.
        delete board.screen;
        HxClock::useSystemClock();
        ScreenTest::TearDown();
    }
    // Opens a fresh list and returns its first drawing. The moves are cleared after construction,
    // so a test sees the moves its own touches cause.
    SentRequest openList(MenuModes::MenuMode mode = MenuModes::Normal)
    {
        delete board.screen;
        board.screen = new Form4Settei7ChimeDateNtp(&board, mode);
        board.moves.clear();
        return parseRequest(vellum.nextRequest());
    }
    // Opens the editor for one entry and drops all that opening it caused: moves, drawing and
    // recorded calls. Beeps and clock commands are therefore counted from this point.
    Form4Settei7Shosai* openEditor(const QString& id)
    {
        delete board.screen;
        auto* s = new Form4Settei7Shosai(&board, id);
        board.screen = s;
        board.moves.clear();
        (void)vellum.strayBeforeMarker(label);
        root.clearCalls();
        return s;
    }
    // The counter is read at each tap, not kept, because the id must match the labels on the
    // screen at that moment.
    void tap(const QString& id)
    {
        replyAndSettle(touchBytes(QString::number(MyLabelTestAccess::counter()) + id));
    }
    // Sends one touch per character to the key named after it. A "C" in the text therefore presses
    // the clear key, as in "C12".
    void type(const char* digits)
    {
        for (const char* k = digits; *k; ++k)
            tap(QStringLiteral("Sel3x4_") + QLatin1Char(*k));
    }
    // Returns what was drawn up to a marker. Tests also call it and discard the result, so that
    // the next call holds just the drawing that follows.
    QString drawn() { return vellum.strayBeforeMarker(label); }
    // Counts the NG beeps since the last root.clearCalls(). The space after the 4 keeps longer
    // numbers that begin with 4 from matching.
    int ngBeeps() const { return root.calls().filter(QStringLiteral("Chirpd 4 ")).size(); }

    RecordingSwitchboard board;
};

TEST_F(ChimeClockPagesTest, TheListShowsTheStoredValuesAndTheClockInEveryMode)
{
    // The rows of a case are laid over the defaults set at the top of the loop, so a case lists
    // what it changes. Entry 02 is enabled by output 3 alone: both 0 and 2 leave it grey, still
    // showing its stored seconds.
    const struct {
        const char* name;
        SettingRowList rows;
        int chimes; // set entries
        QList<Bar> bars;
    } cases[] = {
        {"shipped", {{"チャイム出力", 0}, {"NTPサーバーを使用", 0}}, 0,
            {{"00", true, "0"}, {"01", true, "内部SP"}, {"02", false, "3秒"},
                {"03", true, "2026.03.10"}, {"04", true, "09:41"}, {"05", true, "使用しない"},
                {"06", false, "---.---.---.---"}, {"07", false, "04:00"}}},
        {"relay contact, NTP in use, three chimes",
            {{"チャイム出力", 3}, {"接点出力秒数", 5}, {"NTPサーバーを使用", 1},
                {"NTPサーバー0", 10}, {"NTPサーバー1", 0}, {"NTPサーバー2", 0}, {"NTPサーバー3", 1},
                {"NTPサーバーの同期時刻", 90}},
            3,
            {{"00", true, "3"}, {"01", true, "接点"}, {"02", true, "5秒"},
                {"03", true, "2026.03.10"}, {"04", true, "09:41"}, {"05", true, "使用する"},
                {"06", true, "10.0.0.1"}, {"07", true, "01:30"}}},
        {"both outputs", {{"チャイム出力", 2}, {"NTPサーバーを使用", 0}}, 0,
            {{"01", true, "内SP+外SP"}, {"02", false, "3秒"}}},
    };
    for (XSystem::_xmode mode : {XSystem::Basic, XSystem::Cloud, XSystem::Velto}) {
        ModeGuard guard(mode);
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " in mode " + std::to_string(mode));
            // Each round starts from the same values, or the relay and NTP rows of one case would
            // leak into the next. The 240 minutes are what the first case shows as 04:00, and 90
            // in the second gives 01:30.
            setSettingRow(U("接点出力秒数"), 3);
            setSettingRow(U("NTPサーバーの同期時刻"), 240);
            setAddress(U("NTPサーバー"), {-1, -1, -1, -1});
            for (const auto& r : c.rows)
                setSettingRow(r.first, r.second);
            // Empties the schedule, so that bar 00 counts just the entries written below.
            execSettingDb(QStringLiteral("UPDATE chime SET value = -1"));
            // An entry is a pair of neighbouring rows, the time and then the sound. The step is 42
            // rows, so i = 0, 1, 2 puts 600, 601 and 602 in rows 1, 43 and 85.
            for (int i = 0; i < c.chimes; ++i)
                execSettingDb(QStringLiteral("UPDATE chime SET value = 600 + ? WHERE rowid = ?"),
                    {i, 1 + 2 * (i + 20 * i)});
            // The matching sounds go in rows 2, 44 and 86. With both halves set, the three entries
            // make bar 00 read 3.
            for (int i = 0; i < c.chimes; ++i)
                execSettingDb(QStringLiteral("UPDATE chime SET value = 1 WHERE rowid = ?"),
                    {2 + 2 * (i + 20 * i)});
            const SentRequest r = openList();
            for (const Bar& b : c.bars) {
                SCOPED_TRACE(b.id);
                // Bars are looked up by position. An id the menu does not have leaves 0, 0, where
                // the ASSERT below is meant to catch it.
                int x = 0, y = 0;
                for (const auto& e : ChimeRules::menuEntries())
                    if (QLatin1String(e.id) == QLatin1String(b.id)) {
                        x = e.x;
                        y = e.y;
                    }
                const DrawnBar bar = barAt(r, x, y);
                ASSERT_TRUE(bar.found);
                EXPECT_EQ(bar.value.label.text, U(b.value));
                EXPECT_EQ(bar.touchable(), b.enabled);
                // The red part of the caption colour tells the two looks apart: 0 for a usable
                // entry, 133 for a greyed one.
                EXPECT_EQ(bar.caption.label.r, b.enabled ? "0" : "133");
            }
        }
    }
}

// With the rows gone, the list cannot tell whether the relay or NTP is in use. It must then treat
// both as not in use, and leave the entries that do not depend on them touchable.
TEST_F(ChimeClockPagesTest, UnreadableChoicesGreyTheirEntries)
{
    dropSettingRow(U("NTPサーバーを使用"));
    dropSettingRow(U("チャイム出力"));
    const SentRequest r = openList();
    for (const auto& e : ChimeRules::menuEntries()) {
        SCOPED_TRACE(e.id);
        const bool greyed = QLatin1String(e.id) == QLatin1String("02")
            || QLatin1String(e.id) == QLatin1String("06")
            || QLatin1String(e.id) == QLatin1String("07");
        EXPECT_EQ(barAt(r, e.x, e.y).touchable(), !greyed);
    }
}

TEST_F(ChimeClockPagesTest, TouchesOpenTheEditorsOrSelect)
{
    // Entry 07 can be touched just while NTP is in use, so without this its case would record no
    // move.
    setSettingRow(U("NTPサーバーを使用"), 1);
    const struct {
        const char* id;
        QStringList moves;
    } cases[] = {
        {"00", {"moveToShosai 42 00"}},
        {"01", {"moveToShosai 41 01"}},
        {"07", {"moveToShosai 41 07"}},
        {"Prev", {"moveToMenu 36 mode 2"}},
        {"Next", {"moveToMenu 25 mode 2"}},
        {"Back", {"moveToMenu 24 mode 2"}},
        {"Bar00", {}},
        {"Pop_Err", {}},
    };
    // The list is reopened for each case in maintenance mode, which shows up as mode 2 in the menu
    // moves. Entry 00 has its own page 42, while 01 and 07 share the editor on page 41.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        (void)openList(MenuModes::Maintenance);
        tap(QLatin1String(c.id));
        EXPECT_EQ(board.moves, c.moves);
    }
    // A bar only selects: red, with its help picture; again, it unselects.
    auto* list = qobject_cast<Form4Settei7ChimeDateNtp*>(board.screen);
    // This is the list left by the last case. Pop_Err moved nothing, so it is still open with
    // nothing selected.
    ASSERT_TRUE(list);
    (void)drawn();
    tap(QStringLiteral("Bar00"));
    EXPECT_EQ(list->getSelectedId(), QStringLiteral("00"));
    const SentRequest r = parseRequest(drawn());
    // Selecting redraws over the saved background: the request starts by clearing and pasting it
    // back before the help picture and the red bar.
    EXPECT_EQ(r.steps.mid(0, 2), (QStringList{"Clear", "Past"}));
    bool help = false;
    for (const SentItem& i : r.images())
        help = help || i.filename == U("../Parts/設定系/チャイム/説明_チャイムの時刻.png");
    EXPECT_TRUE(help);
    EXPECT_EQ(barAt(r, 40, 70).caption.filename, U("../Parts/設定系/説明付/バー選択赤.png"));
    tap(QStringLiteral("Bar00"));
    EXPECT_EQ(list->getSelectedId(), QString());
    EXPECT_TRUE(board.moves.isEmpty());
}

TEST_F(ChimeClockPagesTest, TheEditorChecksAndSavesEachKind)
{
    // The narrow bounds 2020 to 2030 make 2035 fail on the year row, and they are the numbers
    // quoted in the expected message.
    setSettingRowWithRange(U("年月日設定1"), -1, 2020, 2030);
    // The cases run in order on one store. The refused 2035 must leave the 2026 saved by the case
    // before it, 0905 is stored as 9 * 60 + 5 = 545, and the twelve NTP digits are read in threes
    // as 10, 0, 0, 1.
    const struct {
        const char* name;
        const char* id;
        const char* keys;
        const char* message; // empty: saved
        QStringList clock; // date and hwclock calls
        QList<QPair<QString, int>> after;
    } cases[] = {
        {"a date", "03", "20260401", "",
            {"date -s 2026-4-1 09:41:00", "hwclock -u -w -f /dev/rtc1"},
            {{"年月日設定1", 2026}, {"年月日設定2", 4}, {"年月日設定3", 1}}},
        {"a year outside the row's bounds", "03", "20350101", "入力可能範囲は2020～2030です。", {},
            {{"年月日設定1", 2026}}},
        {"a time", "04", "0905", "", {"date -s 09:05", "hwclock -u -w -f /dev/rtc1"},
            {{"時刻設定", 545}}},
        {"the relay contact time", "02", "C12", "", {}, {{"接点出力秒数", 12}}},
        {"the NTP server", "06", "010000000001", "", {},
            {{"NTPサーバー0", 10}, {"NTPサーバー3", 1}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        openEditor(QLatin1String(c.id));
        type(c.keys);
        (void)drawn();
        tap(QStringLiteral("Enter"));
        // The pattern is anchored, so just the commands themselves count, in the order they ran:
        // the system clock first, then the hardware clock.
        QStringList clock
            = root.calls().filter(QRegularExpression(QStringLiteral("^(date|hwclock) ")));
        // The commands carry the test bed's root directory in their paths. Removing it leaves the
        // plain /dev/rtc1 of the table.
        for (QString& call : clock)
            call.replace(root.root(), QString());
        EXPECT_EQ(clock, c.clock);
        for (const auto& a : c.after)
            EXPECT_EQ(settingValue(a.first), a.second) << a.first.toStdString();
        if (*c.message) {
            EXPECT_TRUE(textsOf(drawn()).contains(U(c.message)));
            EXPECT_EQ(ngBeeps(), 1);
            // A refusal keeps the editor open, whereas a save announces the change first and then
            // returns to the list on page 40.
            EXPECT_TRUE(board.moves.isEmpty());
        } else {
            EXPECT_EQ(board.moves, (QStringList{"changeSettings", "moveToMenu 40 mode 0"}));
        }
    }
}

TEST_F(ChimeClockPagesTest, NoCalendarDateIsSaved)
{
    Form4Settei7Shosai* s = openEditor(QStringLiteral("03"));
    // The keypad takes no day that February does not have...
    type("20260231");
    // The eighth digit is refused with a beep and the seven before it stay, so the user can type
    // another last digit.
    EXPECT_EQ(ngBeeps(), 1);
    EXPECT_EQ(s->getKeypad()->value, QStringLiteral("2026023"));
    // ...and the editor refuses such a date whatever brings it.
    s->getKeypad()->setOriginalValues({2026, 2, 31});
    (void)drawn();
    tap(QStringLiteral("Enter"));
    EXPECT_TRUE(textsOf(drawn()).contains(U("入力可能範囲は2015.01.01～2050.12.31です。")));
    // The month row is still unset and no date command ran, so the refusal came before both the
    // store and the clock.
    EXPECT_EQ(settingValue(U("年月日設定2")), -1);
    EXPECT_TRUE(root.calls().filter(QStringLiteral("date ")).isEmpty());
    EXPECT_TRUE(board.moves.isEmpty());
}

// Setting the time runs two programs, and each case makes one of them fail. A failing date stops
// the save, while a failing hwclock is just logged.
TEST_F(ChimeClockPagesTest, OnlyASystemClockThatCannotBeSetFailsTheSave)
{
    const struct {
        const char* failing;
        bool saved;
    } cases[] = {{"date", false}, {"hwclock", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.failing);
        // Starts both cases from 10:00. The refused case must still find 600, and the saved one
        // must change it to 10 * 60 + 15 = 615.
        setSettingRowWithRange(U("時刻設定"), 600, 0, 1439);
        // Both status files are removed first, so the failure set up by the previous case does not
        // carry over.
        QFile::remove(root.path(QStringLiteral("/sim/date.status")));
        QFile::remove(root.path(QStringLiteral("/sim/hwclock.status")));
        root.writeFile(QStringLiteral("/sim/%1.status").arg(QLatin1String(c.failing)), "1\n");
        openEditor(QStringLiteral("04"));
        type("1015");
        (void)drawn();
        root.clearCalls();
        LogCapture log;
        tap(QStringLiteral("Enter"));
        EXPECT_TRUE(log.syslogContains(QLatin1String(c.failing) + " failed: 1"));
        if (c.saved) {
            // The system clock moved: the time is kept and the editor returns.
            EXPECT_EQ(settingValue(U("時刻設定")), 615);
            EXPECT_FALSE(textsOf(drawn()).contains(U("保存できませんでした。")));
            EXPECT_EQ(ngBeeps(), 0);
            EXPECT_EQ(board.moves, (QStringList{"changeSettings", "moveToMenu 40 mode 0"}));
        } else {
            EXPECT_EQ(settingValue(U("時刻設定")), 600);
            EXPECT_TRUE(textsOf(drawn()).contains(U("保存できませんでした。")));
            EXPECT_EQ(ngBeeps(), 1);
            EXPECT_TRUE(board.moves.isEmpty());
        }
    }
}

// An unset time reaches the keypad as -1. Enter on it must neither set the clock nor leave the
// editor, as -1 is not a time of day.
TEST_F(ChimeClockPagesTest, AnUnsetTimeStartsEmptyAndIsNotSet)
{
    setSettingRowWithRange(U("時刻設定"), -1, 0, 1439);
    Form4Settei7Shosai* s = openEditor(QStringLiteral("04"));
    EXPECT_EQ(s->getValuesForTest(), QList<int>{-1});
    EXPECT_EQ(s->getKeypad()->value, QStringLiteral("-1"));
    tap(QStringLiteral("Enter"));
    EXPECT_TRUE(root.calls().filter(QStringLiteral("date ")).isEmpty());
    EXPECT_TRUE(board.moves.isEmpty());
}

TEST_F(ChimeClockPagesTest, TheNtpServerIsDeletedButNeverPinged)
{
    setAddress(U("NTPサーバー"), {10, 0, 0, 1});
    Form4Settei7Shosai* s = openEditor(QStringLiteral("06"));
    EXPECT_EQ(s->getKeypad()->getX(), 463);
    tap(QStringLiteral("Ping"));
    EXPECT_TRUE(root.calls().filter(QStringLiteral("ping")).isEmpty());
    EXPECT_TRUE(board.moves.isEmpty());
    tap(QStringLiteral("Delete"));
    // An address is stored as four rows, and a delete has to unset all of them. It then leaves the
    // editor by the same moves as a save.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(settingValue(U("NTPサーバー") + QString::number(i)), -1) << i;
    EXPECT_EQ(board.moves, (QStringList{"changeSettings", "moveToMenu 40 mode 0"}));
}
