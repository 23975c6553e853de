// The daily work inquiry on the screen test bed: the employees of a group as
// rows, its pages, the error view with and without permission, and the cells
// of long user ids reached by their touch areas.
#include "Form2Hibetsu3Shoukai.h"
#include "ICCardModule.h"
#include "HxClock.h"
#include "InquiryTestSupport.h"
#include "LogCapture.h"
#include "MasterRows.h"
#include "SettingsScreenSupport.h"

using namespace inquiry;

namespace
{

// The same day twice: kDate in the form the screen takes, kDay in the form of the stamps. They
// must change together, and with them the clock in SetUp and the heading 2024/04/10 (水) expected
// below.
const QString kDate = QStringLiteral("20240410");
const char* const kDay = "2024-04-10";

} // namespace

class Form2Hibetsu3ShoukaiTest : public InquiryScreenTest
{
protected:
    // Both groups exist in each test unless it deletes them, so Back has a group choice to return
    // to; BackWithoutGroupsOpensTheCalendar removes them for that reason.
    void SetUp() override
    {
        InquiryScreenTest::SetUp();
        setClock(QDateTime(QDate(2024, 4, 10), QTime(20, 0)));
        masterrows::addGroup(1, U("総務部"));
        masterrows::addGroup(2, U("製造部"));
    }

    void open(const QString& group)
    {
        show(new Form2Hibetsu3Shoukai(&board, kDate, group));
    }
    // Employees 1 to n of a group, named "社員n".
    void addEmployees(int from, int n, int group)
    {
        // from is the first number and n the count, so addEmployees(100, 2, 2) makes 社員100 and
        // 社員101.
        for (int i = from; i < from + n; ++i)
            masterrows::addEmployee(i, QStringLiteral("社員%1").arg(i), group, QStringLiteral("C%1").arg(i));
    }
};

// The two employees of group 2 are there to show that the list of group 1 leaves them out. Eleven
// in group 1 is the least that needs a second page, as a page holds ten rows.
TEST_F(Form2Hibetsu3ShoukaiTest, RowsAndPagesOfAGroup)
{
    addEmployees(1, 11, 1);
    addEmployees(100, 2, 2);

    // An empty group: no rows, one page, both moves refused.
    open(QStringLiteral("9"));
    EXPECT_TRUE(rowLabelsOf(fg).isEmpty());
    EXPECT_TRUE(cellsOf(fg).isEmpty());
    refused(QStringLiteral("Act_Up"));
    refused(QStringLiteral("Act_Down"));
    close();

    // Eleven employees: ten rows, then one row and nine empty ones.
    open(QStringLiteral("1"));
    QStringList first;
    for (int i = 1; i <= 10; ++i)
        first << QStringLiteral("社員%1").arg(i);
    EXPECT_EQ(rowLabelsOf(fg), first);
    // Ten rows of ten columns. On the last page 社員11 alone has cells, ten in number, since the
    // empty rows yield none.
    EXPECT_EQ(cellsOf(fg).size(), 100);
    EXPECT_TRUE(showsText(bg, U("総務部")));
    EXPECT_TRUE(showsText(bg, U("2024/04/10 (水)")));
    refused(QStringLiteral("Act_Up"));
    moveTo(QStringLiteral("Act_Down"));
    EXPECT_EQ(rowLabelsOf(fg), QStringList{QStringLiteral("社員11")});
    EXPECT_EQ(cellsOf(fg).size(), 10);
    refused(QStringLiteral("Act_Down"));
    moveTo(QStringLiteral("Act_Up"));
    EXPECT_EQ(rowLabelsOf(fg), first);
}

// The daily inquiry's texts and buttons in both views and column sets: its
// rows are employees, so the rows' heading names them.
TEST_F(Form2Hibetsu3ShoukaiTest, TheHeadingsTitlesAndButtonsAreTheDailyOnes)
{
    addEmployees(1, 1, 1);
    // The setting lets the Error touch further down through; with 0 the view is refused by a box
    // instead.
    setSettingRow(U("日別勤務エラー照会"), 1);
    open(QStringLiteral("1"));
    // A text drawn, as "text@x,y px r,g,b".
    const auto drawn = [](const SentRequest& r, const QString& text) {
        // The first match in drawing order is returned. The whole text must match, so a title cut
        // at another place ends as "not drawn" in the failure message.
        for (const SentItem& t : r.texts())
            if (t.label.text == text)
                return QStringLiteral("%1@%2,%3 %4 %5,%6,%7")
                    .arg(text)
                    .arg(t.label.x)
                    .arg(t.label.y)
                    .arg(t.label.px, t.label.r, t.label.g, t.label.b);
        return QStringLiteral("%1 not drawn").arg(text);
    };
    const auto headings = [](const SentRequest& r) {
        QStringList out;
        for (const SentItem& t : r.texts())
            if (t.label.y == 88)
                out << t.label.text;
        return out;
    };
    const auto button = [](const SentRequest& r, const char* id) {
        const SentItem* b = r.withId(QString::fromLatin1(id));
        return b ? QStringLiteral("%1@%2,%3 %4x%5 %6").arg(QString::fromLatin1(id)).arg(b->x).arg(b->y)
                       .arg(b->w).arg(b->h).arg(b->filename)
                 : QStringLiteral("%1 not drawn").arg(QString::fromLatin1(id));
    };

    EXPECT_EQ(drawn(bg, U("日別勤務照会")), U("日別勤務照会@70,26 22 170,35,95"));
    EXPECT_EQ(drawn(bg, U("2024/04/10 (水)")), U("2024/04/10 (水)@250,28 18 170,35,95"));
    EXPECT_EQ(drawn(bg, U("総務部")), U("総務部@530,435 22 255,255,255"));
    EXPECT_EQ(button(bg, "Print"), U("Print@538,14 82x51 ../Parts/右上ボタン/印刷エラー戻る.png"));
    EXPECT_EQ(button(bg, "Error"), QStringLiteral("Error@620,14 82x51 "));
    EXPECT_EQ(button(bg, "Back"), QStringLiteral("Back@700,14 82x51 "));
    EXPECT_EQ(drawn(fg, U("社員1")), U("社員1@75,123 18 200,35,95"));
    EXPECT_EQ(headings(fg), (QStringList{"氏名", "勤務", "届出1", "出勤", "外出1", "再入1", "退勤",
                                "外出2", "再入2", "外出3", "再入3"}));
    // Act_Right brings the second column set. mid(1, 8) compares the eight headings after the
    // name, and value(0) gives an empty text rather than an abort when there are no headings.
    moveTo(QStringLiteral("Act_Right"));
    EXPECT_EQ(headings(fg).value(0), U("氏名"));
    EXPECT_EQ(headings(fg).mid(1, 8), (QStringList{"勤務", "出勤", "申請出", "退勤", "申請退",
                                          "届出1", "届出2", "届出3"}));

    moveTo(QStringLiteral("Error"));
    // The title is cut where the date title starts: its last column goes.
    EXPECT_EQ(drawn(bg, U("日別勤務照会（エラー")), U("日別勤務照会（エラー@70,26 20 170,35,95"));
    // The error view has its own positions: the date title moves from x 250 to 290, Print from 538
    // to 600 and Back from 700 to 682, while the Error button between them goes.
    EXPECT_EQ(drawn(bg, U("2024/04/10 (水)")), U("2024/04/10 (水)@290,28 18 170,35,95"));
    EXPECT_EQ(button(bg, "Print"), U("Print@600,14 82x51 ../Parts/右上ボタン/印刷戻る.png"));
    EXPECT_EQ(button(bg, "Back"), QStringLiteral("Back@682,14 82x51 "));
    EXPECT_EQ(button(bg, "Error"), QStringLiteral("Error not drawn"));
    EXPECT_EQ(headings(fg).value(0), U("氏名"));
}

TEST_F(Form2Hibetsu3ShoukaiTest, AllGroupsListUnknownUsersLastByTheirPaddedId)
{
    addEmployees(1, 2, 1);
    addEmployees(3, 1, 2);
    masterrows::addEmployee(4, U("とても長い名前の社員さん"), 2, QStringLiteral("C4"));
    // Users 77 and 5 have stamps but no master row, so they are listed by number, padded to ten
    // digits and in rising order after the named ones. User 5's stamp lies on another day: that is
    // enough for a row, though not for a time in it.
    addStamps({{77, kDay, 540, 1}, {5, "2024-04-01", 540, 1}, {1, kDay, 540, 1}});
    open(QStringLiteral("-1"));
    // A name is cut to ten columns.
    EXPECT_EQ(rowLabelsOf(fg), (QStringList{"社員1", "社員2", "社員3", "とても長い", "0000000005",
                                   "0000000077"}));
    EXPECT_TRUE(showsText(bg, U("全グループ")));
    const DrawnTable cells = cellsOf(fg);
    // Keys are {row, column}: column 2 is the clock-in of the first column set, and its 540
    // minutes read 09:00. Row 5 is user 77.
    EXPECT_EQ(cells.value({0, 2}).text, QStringLiteral("09:00"));
    EXPECT_EQ(cells.value({5, 2}).text, QStringLiteral("09:00"));
    EXPECT_EQ(cells.value({4, 2}).text, QString()) << "another day's stamp";
}

// One loop covers the refusal, an empty error view and the paging. An error here is a clock-in
// without a clock-out: the first withErrors employees get just the 540, the others the 1080 as
// well. With 30 employees and 25 errors, 26 to 30 stay out and the pages hold 10, 10 and 5 rows.
TEST_F(Form2Hibetsu3ShoukaiTest, TheErrorViewListsTheDaysThatDoNotPairUp)
{
    struct Case {
        const char* name;
        bool permitted;
        int employees;
        int withErrors;
        QStringList firstPage; // empty: none
        int pages;
    };
    const Case cases[] = {
        {"refused without permission", false, 3, 1, {}, 0},
        {"no day with an error", true, 12, 0, {}, 1},
        {"twenty-five days with an error", true, 30, 25, {}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases number their employees from 1 again, so the rows of the case before have to go
        // first.
        masterrows::exec(QStringLiteral("DELETE FROM master"));
        execDakoku(QStringLiteral("DELETE FROM dakoku"));
        addEmployees(1, c.employees, 1);
        for (int i = 1; i <= c.employees; ++i) {
            addStamp({i, kDay, 540, 1});
            if (i > c.withErrors)
                addStamp({i, kDay, 1080, 102});
        }
        setSettingRow(U("日別勤務エラー照会"), c.permitted ? 1 : 0);
        open(QStringLiteral("1"));
        if (!c.permitted) {
            vellum.touch(QStringLiteral("Error"));
            // The screen under the box, then the box.
            const SentRequest under = parseRequest(vellum.nextRequest());
            const SentRequest box = parseRequest(vellum.nextRequest());
            EXPECT_EQ(under.steps.first(), QStringLiteral("New"));
            EXPECT_TRUE(showsText(box, U("照会は許可されていません")));
            EXPECT_TRUE(under.withId(QStringLiteral("Error")) != nullptr) << "still the normal view";
            EXPECT_TRUE(cellsOf(under).value({0, 0}).touchId.isEmpty()) << "inactive under the box";
            // The box's button brings the normal view back.
            moveTo(QStringLiteral("Pop_Err"));
            EXPECT_TRUE(showsText(bg, U("日別勤務照会")));
            EXPECT_EQ(rowLabelsOf(fg).size(), 3);
        } else {
            moveTo(QStringLiteral("Error"));
            EXPECT_TRUE(showsText(bg, U("日別勤務照会（エラー")));
            EXPECT_EQ(bg.withId(QStringLiteral("Error")), nullptr);
            const SentItem* print = bg.withId(QStringLiteral("Print"));
            ASSERT_TRUE(print);
            EXPECT_EQ(QList<int>({print->x, print->y}), QList<int>({600, 14}));
            EXPECT_EQ(print->filename, U("../Parts/右上ボタン/印刷戻る.png"));
            QStringList want;
            for (int i = 1; i <= qMin(10, c.withErrors); ++i)
                want << QStringLiteral("社員%1").arg(i);
            EXPECT_EQ(rowLabelsOf(fg), want);
            // Pages are counted by turning until the screen refuses, which leaves the last page in
            // fg for the check after the loop.
            int pages = 1;
            while (true) {
                // Old calls are dropped first, as a "Chirpd 4 " from an earlier touch would end
                // the wait before the screen has answered this one.
                root.clearCalls();
                vellum.touch(QStringLiteral("Act_Down"));
                QString r;
                // A touch ends either in a request, when the page turns, or in "Chirpd 4 ", when
                // it is refused. The assert is needed because a timeout also leaves r empty and
                // would look like a refusal.
                ASSERT_TRUE(QTest::qWaitFor(
                    [&] {
                        r = vellum.nextRequest(10);
                        return !r.isEmpty() || !root.calls().filter(QStringLiteral("Chirpd 4 ")).isEmpty();
                    },
                    kPatienceMs));
                if (r.isEmpty())
                    break;
                // r held the first request of the page turn; the rows come with the second.
                fg = parseRequest(vellum.nextRequest());
                ++pages;
            }
            EXPECT_EQ(pages, c.pages);
            if (c.withErrors == 25)
                EXPECT_EQ(rowLabelsOf(fg), (QStringList{"社員21", "社員22", "社員23", "社員24", "社員25"}));
        }
        close();
    }
}

// Employee 3 pairs up from the start, employee 1 only after the normal view is open. 社員2 standing
// alone therefore proves that Error reads the stamps again instead of filtering the table already
// drawn.
TEST_F(Form2Hibetsu3ShoukaiTest, TheErrorViewShowsTheStampsAsTheyAreNow)
{
    addEmployees(1, 3, 1);
    addStamps({{1, kDay, 540, 1}, {2, kDay, 540, 1}, {3, kDay, 540, 1}, {3, kDay, 1080, 102}});
    setSettingRow(U("日別勤務エラー照会"), 1);
    open(QStringLiteral("1"));
    // Employee 1's missing clock-out comes in after the table was drawn.
    addStamp({1, kDay, 1070, 102});
    moveTo(QStringLiteral("Error"));
    EXPECT_EQ(rowLabelsOf(fg), QStringList{QStringLiteral("社員2")});
    EXPECT_EQ(cellsOf(fg).value({0, 2}).text, QStringLiteral("09:00"));
    // Back leaves the screen, error view and all: to the group choice.
    touchForMove(QStringLiteral("Back"));
    // The move carries the date, like that of a day tapped in the calendar, so the day is kept for
    // the group choice.
    EXPECT_EQ(board.moves, QStringList{QStringLiteral("moveToShokai 17 NitibetuKinmu 20240410")});
}

TEST_F(Form2Hibetsu3ShoukaiTest, BackWithoutGroupsOpensTheCalendar)
{
    // Undoes the groups of SetUp. With none to choose from, Back skips the group choice and asks
    // for another move, without a date.
    masterrows::exec(QStringLiteral("DELETE FROM user_group"));
    addEmployees(1, 1, 1);
    open(QStringLiteral("-1"));
    touchForMove(QStringLiteral("Back"));
    EXPECT_EQ(board.moves, QStringList{QStringLiteral("moveToShokai 4  ")});
}

TEST_F(Form2Hibetsu3ShoukaiTest, ALongUserIdsCellIsReachedByItsTouch)
{
    // Nine digits make a plain key too long: 123456789_2001_1 would take 16 bytes, over the 15
    // checked below. A touch id therefore cannot simply be user and column, and the screen has to
    // find the cell behind the id it sent.
    masterrows::addEmployee(123456789, U("九桁さん"), 1, QStringLiteral("C9"));
    setSettingRow(U("照会画面で時刻修正許可"), 1);
    addStamps({{123456789, kDay, 545, 1}});
    open(QStringLiteral("1"));
    // No touch id outgrows what the GUI server keeps with the screen digit.
    for (const SentItem& i : bg.items + fg.items)
        EXPECT_LE(i.id.toUtf8().size(), 15) << i.id.toStdString();
    const DrawnTable cells = cellsOf(fg);
    ASSERT_EQ(cells.value({0, 2}).text, QStringLiteral("09:05"));
    const QString touchId = cells.value({0, 2}).touchId;
    ASSERT_FALSE(touchId.isEmpty());
    // A master card read on the screen, then the touch: the keypad opens on
    // that cell, highlighted.
    Q_EMIT ICCardModule::getInstance()->cardTouch(true, QStringLiteral("ABCD"), 2, 0, QString());
    // Started just before the touch, so that the captured lines belong to it. The full key of user
    // and column in the log shows that the short id led to the right cell.
    LogCapture log;
    vellum.touch(touchId);
    const SentRequest keypad = parseRequest(vellum.nextRequest());
    EXPECT_TRUE(log.syslogContains(QStringLiteral("123456789_1_0")))
        << log.syslogLines().join('\n').toStdString();
    EXPECT_EQ(cellsOf(keypad).value({0, 2}).image, U("../Parts/勤務照会/黄色.png"));
    EXPECT_TRUE(cellsOf(keypad).value({0, 2}).touchId.isEmpty()) << "cells rest under the keypad";
}
