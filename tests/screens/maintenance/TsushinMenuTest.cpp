// The communication menu (page 12) and the maintenance menu (page 15) on the
// screen test bed: their rows per mode, the last successes they show, the
// selection with its explanation picture and the moves of their touches.
#include "DBSetting.h"
#include "Form2Maintenance.h"
#include "Form2Tsushin.h"
#include "LogCapture.h"
#include "MaintenanceTestSupport.h"
#include "ModeGuard.h"
#include "TsushinMenuRules.h"

#include <QDateTime>

namespace
{

// One expected row: x and y are the corner of its caption bar, from which the tests derive the
// places of the value box and of both labels.
struct RowCase {
    const char* id;
    const char* title;
    int x;
    int y;
};

// Reads the arguments as local time, as the screens print them, so the expected texts hold in
// whatever time zone the test runs.
qint64 localSecs(int y, int mo, int d, int h, int mi, int s = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s)).toSecsSinceEpoch();
}

// The assertion leaves only this helper: a failed write marks the test as failed, but its later
// lines still run.
void setTsushin(const char* title, qint64 secs)
{
    ASSERT_TRUE(DBSetting::setTsushin(QString::fromUtf8(title), int(secs)));
}

// The caption bar and the value box of a row, as the screen sent them.
struct SentRow {
    // Both stay null when the request has no such item. A redraw that leaves a row out is
    // recognised by that.
    const SentItem* bar = nullptr;
    const SentItem* box = nullptr;
};

// A row is sent as two items whose ids differ by a prefix: Bar05 is the caption bar and 05 the
// box. The result holds bare pointers, so callers keep the request alive while they read the row.
SentRow rowIn(const SentRequest& r, const QString& id)
{
    return {r.withId(QStringLiteral("Bar") + id), r.withId(id)};
}

} // namespace

// Opens either menu and returns its first full drawing. The lists depend on the mode, so a test
// sets its ModeGuard before it calls an opener and keeps it for as long as it touches the screen.
class TsushinMenuTest : public MaintenanceScreenTest
{
protected:
    SentRequest openTsushin()
    {
        return open([](QObject* p) { return new Form2Tsushin(p); });
    }
    SentRequest openMaintenance()
    {
        return open([](QObject* p) { return new Form2Maintenance(p); });
    }
};

// Checks the first drawing of the communication menu item by item, from the order of the drawing
// steps down to the place of each label, and then that GetTitle gives the same captions the screen
// drew.
TEST_F(TsushinMenuTest, EachModeListsItsRowsWithTheRunButtonOnTheModemRowOnly)
{
    struct ModeCase {
        XSystem::_xmode mode;
        QList<RowCase> rows;
    };
    // Rows are 41 apart, a bar of 40 and a gap of 1: 70, 111, 152 and so on to 316 for the
    // seventh. The eighth Basic row starts a second column at x 480, again at y 70.
    const ModeCase cases[] = {
        {XSystem::Basic,
            {{"00", "USBメモリへ書込み", 30, 70}, {"01", "USBメモリの読込み", 30, 111},
                {"02", "USBへログの書込み", 30, 152}, {"03", "全打刻データの書込み", 30, 193},
                {"04", "バックアップ", 30, 234}, {"05", "リストア", 30, 275},
                {"06", "時刻同期", 30, 316}, {"07", "モデム着信", 480, 70}}},
        {XSystem::Cloud,
            {{"10", "センター接続確認", 30, 70}, {"11", "未送信打刻送信", 30, 111},
                {"12", "全打刻送信", 30, 152}, {"13", "時刻同期", 30, 193}}},
        {XSystem::Velto,
            {{"20", "ヴェルト接続確認", 30, 70}, {"21", "更新データ受信", 30, 111},
                {"22", "未送信打刻送信", 30, 152}, {"23", "指定期間打刻送信", 30, 193},
                {"24", "時刻同期", 30, 234}}},
    };
    for (const ModeCase& m : cases) {
        SCOPED_TRACE(int(m.mode));
        // The guard ends with each pass of the loop, so the next mode does not start on top of
        // this one.
        ModeGuard mode(m.mode);
        const SentRequest r = openTsushin();
        // The first drawing starts anew and takes a copy just before it is shown. The selection
        // drawings tested further down begin with Clear and Past instead and build on that copy.
        EXPECT_EQ(r.steps.mid(0, 2), (QStringList{"New", "Clear"}));
        EXPECT_EQ(r.steps.mid(r.steps.size() - 2), (QStringList{"Copy", "Flash"}));
        EXPECT_EQ(r.items.first().filename, QStringLiteral("../Parts/設定系/説明付/背景.png"));
        EXPECT_TRUE(textsOf(r).contains(QStringLiteral("通　信")));
        const SentItem* back = r.withId(QStringLiteral("Back"));
        ASSERT_TRUE(back);
        EXPECT_EQ(QList<int>({back->x, back->y, back->w, back->h}), QList<int>({680, 14, 84, 51}));
        EXPECT_EQ(back->filename, QStringLiteral("../Parts/右上ボタン/終了.png"));
        // Even the longest list fits on one page, so there are no paging buttons.
        EXPECT_FALSE(r.withId(QStringLiteral("Prev")));
        EXPECT_FALSE(r.withId(QStringLiteral("Next")));
        // The first character of an area's id is dropped before the prefix is compared. With one
        // bar per row, the count also catches a row that the table does not list.
        int boxes = 0;
        for (const SentItem& i : r.touchAreas())
            boxes += i.id.mid(1).startsWith(QStringLiteral("Bar")) ? 1 : 0;
        EXPECT_EQ(boxes, m.rows.size());
        for (const RowCase& c : m.rows) {
            SCOPED_TRACE(c.id);
            const SentRow row = rowIn(r, QString::fromLatin1(c.id));
            ASSERT_TRUE(row.bar && row.box);
            EXPECT_EQ(QList<int>({row.bar->x, row.bar->y, row.bar->w, row.bar->h}),
                QList<int>({c.x, c.y, 215, 40}));
            EXPECT_EQ(row.bar->filename, QStringLiteral("../Parts/設定系/説明付/バー通常白.png"));
            EXPECT_EQ(row.bar->label.text, QString::fromUtf8(c.title));
            EXPECT_EQ(
                QList<int>({row.bar->label.x, row.bar->label.y}), QList<int>({c.x + 20, c.y + 9}));
            EXPECT_EQ(row.bar->label.r, QStringLiteral("0"));
            // The id alone is enough to tell the modem row, because 07 occurs in the Basic list
            // and in neither of the others.
            const bool modem = QLatin1String(c.id) == QLatin1String("07");
            EXPECT_EQ(row.box->w, modem ? 81 : 215);
            // The box begins 4 after the end of the bar: with x 30 the bar ends at 245 and the box
            // starts at 249.
            EXPECT_EQ(row.box->x, c.x + 219);
            EXPECT_EQ(row.box->filename,
                modem ? QStringLiteral("../Parts/設定系/説明付/バーボタン通信_ボタン小.png")
                      : QStringLiteral("../Parts/設定系/説明付/バーボタン通信.png"));
            // 履歴なし is right only while no success is recorded, so this test must not write a
            // record before it opens the menu.
            EXPECT_EQ(
                row.box->label.text, modem ? QStringLiteral("実行") : QStringLiteral("履歴なし"));
            // The label stands at the middle of its box, rounded down: 249 + 107 = 356 for a
            // common row, which is 30 + 326, and 699 + 40 = 739 for the modem row, which is 480 +
            // 259.
            EXPECT_EQ(row.box->label.x, c.x + (modem ? 259 : 326));
            EXPECT_EQ(row.box->label.margin, QStringLiteral("1"));
            EXPECT_EQ(
                Form2Tsushin::GetTitle(QString::fromLatin1(c.id)), QString::fromUtf8(c.title));
        }
    }
    // The title of 08 is known although no list in the table above has that row. An unknown id
    // comes back unchanged.
    EXPECT_EQ(Form2Tsushin::GetTitle(QStringLiteral("08")), QStringLiteral("通信履歴"));
    EXPECT_EQ(Form2Tsushin::GetTitle(QStringLiteral("99")), QStringLiteral("99"));
}

TEST_F(TsushinMenuTest, TheMaintenanceMenuHasItsFourRowsInEveryMode)
{
    const RowCase rows[]
        = {{"00", "USBへ打刻の書込み", 30, 70}, {"01", "USBへログの書込み", 30, 111},
            {"02", "USBへバックアップ", 30, 152}, {"03", "USBからリストア", 30, 193}};
    // One table serves the three modes, since this menu does not vary with them.
    for (XSystem::_xmode m : {XSystem::Basic, XSystem::Cloud, XSystem::Velto}) {
        SCOPED_TRACE(int(m));
        ModeGuard mode(m);
        const SentRequest r = openMaintenance();
        EXPECT_TRUE(textsOf(r).contains(QStringLiteral("メンテナンス")));
        ASSERT_TRUE(r.withId(QStringLiteral("Back")));
        EXPECT_EQ(r.withId(QStringLiteral("Back"))->filename,
            QStringLiteral("../Parts/右上ボタン/終了.png"));
        for (const RowCase& c : rows) {
            SCOPED_TRACE(c.id);
            const SentRow row = rowIn(r, QString::fromLatin1(c.id));
            ASSERT_TRUE(row.bar && row.box);
            EXPECT_EQ(QList<int>({row.bar->x, row.bar->y}), QList<int>({c.x, c.y}));
            EXPECT_EQ(row.bar->label.text, QString::fromUtf8(c.title));
            // No run button here, whatever the id.
            EXPECT_EQ(row.box->w, 215);
            EXPECT_EQ(row.box->label.text, QStringLiteral("履歴なし"));
            // Each menu keeps its own titles for the same ids: 00 is USBへ打刻の書込み here but
            // USBメモリへ書込み in the communication menu.
            EXPECT_EQ(
                Form2Maintenance::GetTitle(QString::fromLatin1(c.id)), QString::fromUtf8(c.title));
        }
        // The next id must be absent, which shows that the list ends after its fourth row.
        EXPECT_FALSE(r.withId(QStringLiteral("04")));
    }
    // 07 has a title in the communication menu but none here, so the id itself is returned.
    EXPECT_EQ(Form2Maintenance::GetTitle(QStringLiteral("07")), QStringLiteral("07"));
}

TEST_F(TsushinMenuTest, RowsShowTheLastSuccessOfTheirTitleInLocalTime)
{
    // Shared titles share one record; a record of 0 or none reads as no record.
    setTsushin("時刻同期", localSecs(2026, 12, 14, 23, 59, 30));
    // Seconds are cut off, not rounded: five seconds past midnight reads 00:00, and the record at
    // 23:59:30 above stays at 23:59 of its own day.
    setTsushin("未送信打刻送信", localSecs(2026, 12, 15, 0, 0, 5));
    // This title belongs to row 02 of the Basic menu and to row 01 of the maintenance menu, so one
    // record must show in both. The hour is padded to 09.
    setTsushin("USBへログの書込み", localSecs(2027, 1, 1, 9, 5));
    // A row that exists with time 0 and a row that is deleted are two different states in the
    // database; both must read 履歴なし.
    setTsushin("全打刻送信", 0);
    execSettingDb(
        QStringLiteral("DELETE FROM tsushin WHERE jname = ?"), {QStringLiteral("リストア")});
    struct Case {
        XSystem::_xmode mode;
        bool maintenance;
        const char* id;
        const char* text;
    };
    // The first three cases read the single time synchronisation record through the different ids
    // it has in the three modes. Velto's maintenance row 02 has a title that the test never
    // recorded.
    const Case cases[] = {
        {XSystem::Basic, false, "06", "2026/12/14 23:59"},
        {XSystem::Cloud, false, "13", "2026/12/14 23:59"},
        {XSystem::Velto, false, "24", "2026/12/14 23:59"},
        {XSystem::Cloud, false, "11", "2026/12/15 00:00"},
        {XSystem::Velto, false, "22", "2026/12/15 00:00"},
        {XSystem::Basic, false, "02", "2027/01/01 09:05"},
        {XSystem::Cloud, true, "01", "2027/01/01 09:05"},
        {XSystem::Cloud, false, "12", "履歴なし"},
        {XSystem::Basic, false, "05", "履歴なし"},
        {XSystem::Velto, true, "02", "履歴なし"},
        // The modem row never shows a time.
        {XSystem::Basic, false, "07", "実行"},
    };
    for (const Case& c : cases) {
        // The same id can appear under several modes, so the trace names both.
        SCOPED_TRACE(std::string(c.id) + " mode " + std::to_string(c.mode));
        ModeGuard mode(c.mode);
        const SentRequest r = c.maintenance ? openMaintenance() : openTsushin();
        const SentItem* box = r.withId(QString::fromLatin1(c.id));
        ASSERT_TRUE(box);
        EXPECT_EQ(box->label.text, QString::fromUtf8(c.text));
    }
}

TEST_F(TsushinMenuTest, ABarSelectsItsRowAndShowsItsPictureASecondTouchClearsIt)
{
    struct Case {
        XSystem::_xmode mode;
        bool maintenance;
        const char* id;
        const char* picture;
    };
    // Cloud and Velto pictures do not follow the row titles alone: some end in the name of the
    // mode, while the time synchronisation rows 13 and 24 share one picture named for both.
    const Case cases[] = {
        {XSystem::Basic, false, "03", "../Parts/通信Basic/説明_全打刻データの書込み.png"},
        {XSystem::Basic, false, "07", "../Parts/通信Basic/説明_モデム着信.png"},
        {XSystem::Cloud, false, "10", "../Parts/通信CloudVelto/説明_接続確認_クラウド.png"},
        {XSystem::Cloud, false, "13", "../Parts/通信CloudVelto/説明_時刻同期_クラウドヴェルト.png"},
        {XSystem::Velto, false, "21", "../Parts/通信CloudVelto/説明_更新データ受信_ヴェルト.png"},
        {XSystem::Velto, false, "24", "../Parts/通信CloudVelto/説明_時刻同期_クラウドヴェルト.png"},
        {XSystem::Cloud, true, "02", "../Parts/メンテナンス/説明_USBへバックアップ.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.id) + " mode " + std::to_string(c.mode));
        ModeGuard mode(c.mode);
        // Capturing starts before the menu opens, so a complaint about a missing picture during
        // the opening or the touch would be found.
        LogCapture log;
        c.maintenance ? openMaintenance() : openTsushin();
        const QString id = QString::fromLatin1(c.id);
        const SentRequest selected = touchAndRead(QStringLiteral("Bar") + id);
        // A selection does not build the page again: it clears, pastes the copy taken by the first
        // drawing and adds the selected parts.
        EXPECT_EQ(selected.steps.mid(0, 2), (QStringList{"Clear", "Past"}));
        EXPECT_EQ(selected.steps.last(), QStringLiteral("Flash"));
        const QList<SentItem> images = selected.images();
        // The other rows come with the pasted copy and are not sent again, so exactly three images
        // remain. The picture is the first of them, under the bar and the box.
        ASSERT_EQ(images.size(), 3) << "picture, bar and box";
        EXPECT_EQ(images.at(0).filename, QString::fromUtf8(c.picture));
        EXPECT_EQ(QList<int>({images.at(0).x, images.at(0).y}), QList<int>({20, 360}));
        // The picture is sent without a width and height, at a fixed place whichever row is
        // selected.
        EXPECT_FALSE(images.at(0).hasSize);
        const SentRow row = rowIn(selected, id);
        ASSERT_TRUE(row.bar && row.box);
        // Selection shows twice on the bar, in its red image and in the red part of the caption
        // colour, which is 0 on an unselected row.
        EXPECT_EQ(row.bar->filename, QStringLiteral("../Parts/設定系/説明付/バー選択赤.png"));
        EXPECT_EQ(row.bar->label.r, QStringLiteral("255"));
        EXPECT_FALSE(log.syslogContains(QStringLiteral("ありえない")));

        // The same bar again: only the copy without a selection.
        const SentRequest cleared = touchAndRead(QStringLiteral("Bar") + id);
        // The step list is compared whole, so neither a picture nor a bar may follow the pasted
        // copy.
        EXPECT_EQ(cleared.steps, (QStringList{"Clear", "Past", "Flash"}));
    }
}

TEST_F(TsushinMenuTest, AnotherBarMovesTheSelection)
{
    ModeGuard mode(XSystem::Basic);
    openTsushin();
    touchAndRead(QStringLiteral("Bar01"));
    // No touch is needed to clear the first selection. The new drawing holds row 05 alone; row 01
    // gets its plain look back from the pasted copy.
    const SentRequest moved = touchAndRead(QStringLiteral("Bar05"));
    EXPECT_EQ(
        moved.images().at(0).filename, QStringLiteral("../Parts/通信Basic/説明_リストア.png"));
    EXPECT_TRUE(rowIn(moved, QStringLiteral("05")).bar);
    EXPECT_FALSE(rowIn(moved, QStringLiteral("01")).bar);
}

TEST_F(TsushinMenuTest, ATitleWithoutAFixedPictureIsLoggedAndKeepsThePatternsPath)
{
    // Ids no list of the mode shows: "08" in Cloud mode, Cloud's "10" in Velto mode.
    struct Case {
        XSystem::_xmode mode;
        const char* id;
        const char* title;
    };
    // The titles are known in every case, but the mode has no picture listed for them, so the path
    // is made from the title: 08 leads to 説明_通信履歴.png.
    const Case cases[]
        = {{XSystem::Cloud, "08", "通信履歴"}, {XSystem::Velto, "10", "センター接続確認"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        ModeGuard mode(c.mode);
        LogCapture log;
        openTsushin();
        // Touches go by id, so the selection runs although the menu never drew such a bar.
        const SentRequest r = touchAndRead(QStringLiteral("Bar") + QString::fromLatin1(c.id));
        ASSERT_FALSE(r.images().isEmpty());
        EXPECT_EQ(r.images().first().filename,
            QStringLiteral("../Parts/通信CloudVelto/説明_%1.png").arg(QString::fromUtf8(c.title)));
        // The quote after the title is part of the searched text, so the logged title must end
        // exactly there.
        EXPECT_TRUE(
            log.syslogContains(QString::fromUtf8(c.title) + QStringLiteral("\" ありえない")))
            << log.syslogLines().join('\n').toStdString();
    }
}

TEST_F(TsushinMenuTest, ARowsBoxOpensItsDetailScreenAndBackReturnsToTheClock)
{
    struct Case {
        XSystem::_xmode mode;
        bool maintenance;
        const char* touch;
        const char* move;
    };
    // A move names the page and then the row. Basic rows of the communication menu lead to page
    // 13, Cloud and Velto rows to page 14, and the maintenance menu leads to page 13 in whichever
    // mode it was opened.
    const Case cases[] = {
        {XSystem::Basic, false, "05", "moveToShosai 13 05"},
        {XSystem::Basic, false, "07", "moveToShosai 13 07"},
        {XSystem::Basic, false, "00", "moveToShosai 13 00"},
        {XSystem::Cloud, false, "12", "moveToShosai 14 12"},
        {XSystem::Velto, false, "23", "moveToShosai 14 23"},
        {XSystem::Basic, false, "Back", "returnPage release"},
        {XSystem::Cloud, true, "00", "moveToShosai 13 00"},
        {XSystem::Velto, true, "03", "moveToShosai 13 03"},
        {XSystem::Cloud, true, "Back", "returnPage release"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.touch) + " mode " + std::to_string(c.mode));
        ModeGuard mode(c.mode);
        // The board collects moves across screens, so the list is emptied before each case and
        // must then hold exactly one.
        board.moves.clear();
        c.maintenance ? openMaintenance() : openTsushin();
        touchAndWaitForMove(QString::fromLatin1(c.touch));
        EXPECT_EQ(board.moves, QStringList{QString::fromLatin1(c.move)});
        // Once the move is made the board no longer holds the menu.
        EXPECT_EQ(board.screen, nullptr);
    }
}

// Calls the rule directly, without a screen or a database, and so reaches values the screen tests
// do not record, such as a negative time.
TEST(TsushinMenuRules, LastSuccessTexts)
{
    struct Case {
        qint64 secs;
        const char* text;
    };
    // Zero and negative times count as no success. One second before midnight still reads 23:59,
    // and midnight belongs to the new day. The leap day checks that the date comes from a real
    // calendar.
    const Case cases[] = {
        {0, "履歴なし"},
        {-5, "履歴なし"},
        {localSecs(2026, 12, 14, 23, 59, 59), "2026/12/14 23:59"},
        {localSecs(2026, 12, 15, 0, 0), "2026/12/15 00:00"},
        {localSecs(2024, 2, 29, 13, 7), "2024/02/29 13:07"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.secs);
        EXPECT_EQ(TsushinMenuRules::lastSuccessText(c.secs), QString::fromUtf8(c.text));
    }
}
