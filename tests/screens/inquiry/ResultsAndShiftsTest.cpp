// The results screen and the shift calendar on the screen test bed: the
// stored tables as drawn and printed, the shift window in each mode, and the
// Velto fetches against the fake attendance services with the boxes their
// result codes bring.
#include "DBKinmuKubun.h"
#include "DBShift.h"
#include "DBShoukai.h"
#include "FakeAttendance.h"
#include "Form2Jisseki.h"
#include "Form2Shift.h"
#include "InquiryTestSupport.h"
#include "InquiryVelto.h"
#include "MasterRows.h"
#include "ModeGuard.h"
#include "PrinterTestSupport.h"
#include "SettingsScreenSupport.h"
#include "VeltoAPI.h"
#include "VeltoResultText.h"
#include "VeltoWarker.h"

#include <QJsonObject>
#include <memory>
#include <optional>

using namespace inquiry;

namespace
{

// Numbering starts at 1, so list index k holds stem and k + 1: numbered("項目", 18) runs from 項目1 at
// index 0 to 項目18 at index 17. The row checks below rely on that offset.
QStringList numbered(const char* stem, int n)
{
    QStringList out;
    for (int i = 1; i <= n; ++i)
        out << U(stem) + QString::number(i);
    return out;
}

// A full table: 3 titles, 18 labels, the employee's 18 values.
void storeFullTable(const QString& user)
{
    QList<QString> titles = {U("勤務実績"), U("今月"), U("先月")};
    QList<QString> labels = numbered("項目", 18);
    QList<QString> values = numbered("v", 18);
    // Each store call must report 1. A failed ASSERT here leaves only this helper, and the calling
    // test runs on, so a store failure can also show up as missing texts further down.
    ASSERT_EQ(DBShoukai::setShoukaiTitle(&titles), 1);
    ASSERT_EQ(DBShoukai::setShoukaiLabel(&labels, 18), 1);
    ASSERT_EQ(DBShoukai::setShoukaiUser(user, U("お疲れさまです"), &values, 18), 1);
}

// A Velto client of the test's own.
class InquiryVeltoClient : public VeltoAPI
{
public:
    InquiryVeltoClient() = default;
};

// Strips trailing ASCII spaces only. Leading spaces and full-width spaces stay, so a shift in a
// printed line's indentation still fails the comparison.
QString rtrim(QString s)
{
    while (s.endsWith(QLatin1Char(' ')))
        s.chop(1);
    return s;
}

} // namespace

// Four service codes have a message of their own, while -1002, -20 and -3 share the internal error
// text and differ only in the heading. -9999 is the one heading without its number. Each result
// has exactly three lines, with an empty string filling an unused third one, so callers can rely
// on the count.
TEST(VeltoResultText, TheBoxOfEachCode)
{
    const struct {
        int code;
        QStringList lines;
    } cases[] = {
        {-9999, {"エラー", "ネットワーク異常です", ""}},
        {-1000, {"エラー:-1000", "サービス利用を制限", "されています"}},
        {-1001, {"エラー:-1001", "サービス利用期間", "ではありません"}},
        {-1003, {"エラー:-1003", "端末情報が登録されて", "いません"}},
        {-1004, {"エラー:-1004", "端末の利用が制限されて", "います"}},
        {-1002, {"エラー:-1002", "内部エラー", ""}},
        {-20, {"エラー:-20", "内部エラー", ""}},
        {-3, {"エラー:-3", "内部エラー", ""}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(VeltoResultText::lines(c.code), c.lines) << c.code;
}

// Shared ground for the results and shift tests: a fixed clock, employee 1, and a Velto chain that
// stays empty until a test calls startVelto. The checks read bg, so a test that takes a later
// request itself must assign it to bg before it uses at().
class ResultsTest : public InquiryScreenTest
{
protected:
    void SetUp() override
    {
        InquiryScreenTest::SetUp();
        // 10 April 2024 is a Wednesday. The receipt header checked below prints this date and
        // weekday, so changing the clock means changing that text too.
        setClock(QDateTime(QDate(2024, 4, 10), QTime(20, 0)));
        masterrows::addEmployee(1, U("青木 一郎"), 1, QStringLiteral("C1"));
    }
    // The results screen: one drawing in Basic mode.
    void openResults(const QString& user)
    {
        // Takes just the first request. In Velto mode two more follow, the connecting panel and
        // the result of the fetch, so those tests build the screen themselves and read all three.
        board.screen = new Form2Jisseki(&board, user);
        bg = parseRequest(vellum.nextRequest());
    }
    // Finds the first text placed at exactly this point. With nothing there it returns a null
    // QString, which compares equal to an empty one, so a check against QString() passes both for
    // no text and for an empty text. A layout moved by one pixel shows up as an empty result.
    QString at(int x, int y) const
    {
        for (const SentItem& t : bg.texts())
            if (t.label.x == x && t.label.y == y)
                return t.label.text;
        return QString();
    }
    // Installs a Velto client on the fake service, behind a proxy of its own.
    void startVelto()
    {
        // The service is built in place inside the optional, so a test can stop it halfway with
        // fake.reset(). Its URL goes into the parameter file before the client is created.
        fake.emplace(root.path(QStringLiteral("/sim/attendance")));
        ASSERT_TRUE(fake->isReady());
        root.writeFile(QStringLiteral("/HVX/var/velto.param"),
            (fake->veltoUrl() + QStringLiteral("\nHXVLT00042\n")).toUtf8());
        client = std::make_unique<InquiryVeltoClient>();
        // The proxy gets a bare pointer to the client, and InquiryVelto gets a bare pointer to the
        // proxy. The fixture keeps ownership of both, so they must outlive any screen that may
        // still fetch.
        proxy = std::make_unique<VeltoWarker>(client.get());
        InquiryVelto::setProxy(proxy.get());
    }
    // Takes the chain apart from the user's end: first the screen, then the registered pointer,
    // then the proxy, then the client it points to, and the service last. Another order would
    // leave a bare pointer to a destroyed object. In tests that never called startVelto the resets
    // act on empty holders and do nothing.
    void TearDown() override
    {
        close();
        InquiryVelto::setProxy(nullptr);
        proxy.reset();
        client.reset();
        fake.reset();
        InquiryScreenTest::TearDown();
    }

    // Empty in Basic mode tests, and emptied early by the case that stops the service. Check that
    // it holds a value before using it in new code.
    std::optional<FakeAttendance> fake;
    std::unique_ptr<InquiryVeltoClient> client;
    std::unique_ptr<VeltoWarker> proxy;
};

TEST_F(ResultsTest, TheStoredTableIsDrawnAsItIs)
{
    storeFullTable(QStringLiteral("1"));
    openResults(QStringLiteral("1"));
    EXPECT_EQ(bg.items.first().filename, U("../Parts/実績照会/背景.png"));
    EXPECT_EQ(at(70, 26), U("個人別実績照会"));
    EXPECT_EQ(at(270, 28), U("青木 一郎"));
    EXPECT_EQ(at(20, 75), U("勤務実績"));
    EXPECT_EQ(at(211, 105), U("今月"));
    EXPECT_EQ(at(590, 105), U("先月"));
    EXPECT_EQ(at(110, 415), U("お疲れさまです"));
    // Nine rows, 30 px apart, fill two halves: row k shows item k + 1 on the left and k + 10 on
    // the right. For k = 8 that is y 378 with 項目9 and v9 beside 項目18 and v18.
    for (int k = 0; k < 9; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(at(121, 138 + 30 * k), U("項目%1").arg(k + 1));
        EXPECT_EQ(at(500, 138 + 30 * k), U("項目%1").arg(k + 10));
        EXPECT_EQ(at(311, 138 + 30 * k), QStringLiteral("v%1").arg(k + 1));
        EXPECT_EQ(at(690, 138 + 30 * k), QStringLiteral("v%1").arg(k + 10));
    }
    close();

    // User 42, unknown and without a row: the padded id, labels, no values.
    openResults(QStringLiteral("42"));
    // The labels belong to the table and are drawn for any user. The values and the message belong
    // to one user's row, so both places stay empty here.
    EXPECT_EQ(at(270, 28), QStringLiteral("000000042"));
    EXPECT_EQ(at(121, 138), U("項目1"));
    EXPECT_EQ(at(311, 138), QString());
    EXPECT_EQ(at(110, 415), QString());
}

TEST_F(ResultsTest, ReceiptsOfTheTable)
{
    ReceiptPrinter printer(root.path(QStringLiteral("/dev/usb/lp0")));
    ASSERT_TRUE(printer.ok());
    setSettingRow(U("個人別実績照会印刷"), 1);
    QList<QString> titles = {U("勤務実績"), U("今月"), U("先月")};
    QList<QString> labels = numbered("項目", 18);
    // Ten full-width characters at 2 bytes each. The label cell holds 14 bytes, so seven
    // characters, とても長い項目, reach the paper.
    labels[0] = U("とても長い項目の名前"); // 20 bytes
    ASSERT_EQ(DBShoukai::setShoukaiTitle(&titles), 1);
    ASSERT_EQ(DBShoukai::setShoukaiLabel(&labels, 18), 1);
    QList<QString> values = numbered("v", 18);
    ASSERT_EQ(DBShoukai::setShoukaiUser(QStringLiteral("1"), U("お疲れさまです"), &values, 18), 1);

    // One full print for a user: open the screen, press Print, confirm the question, close, then
    // read the paper. The byte count from bytesPrintedBy is dropped because the checks work on
    // whole lines.
    auto printed = [&](const QString& user) {
        openResults(user);
        vellum.touch(QStringLiteral("Print"));
        EXPECT_TRUE(showsText(parseRequest(vellum.nextRequest()), U("印刷しますか？")));
        (void)bytesPrintedBy(printer, [&] {
            vellum.touch(QStringLiteral("Pop_Yes"));
            bg = parseRequest(vellum.nextRequest());
        });
        close();
        return printer.printedLines();
    };

    // Full table: an empty line, the header, two title lines, nine rows of
    // four cells, 47 print columns each; a label cut to 14 bytes.
    QList<PrintedLine> lines = printed(QStringLiteral("1"));
    // The last 6 are the lines after the table, which are counted here but not compared. The total
    // is 19, and the rows sit at indexes 4 to 12.
    ASSERT_EQ(lines.size(), 1 + 1 + 2 + 9 + 6);
    EXPECT_EQ(lines.at(0).text, QString());
    EXPECT_EQ(lines.at(1).text.trimmed(), U("【個人別実績照会】               2024/04/10(水)"));
    EXPECT_EQ(rtrim(lines.at(2).text), U("勤務実績"));
    // The second heading starts above the right half of the rows. A left half takes 14 (label) + 1
    // + 8 (value) + 1 = 24 columns, and 今月 fills 4 of them, which leaves 20 spaces.
    const QString columnHeadings = U("今月") + QString(19 + 1, ' ') + U("先月");
    EXPECT_EQ(rtrim(lines.at(3).text), columnHeadings);
    for (int i = 0; i < 9; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(lines.at(4 + i).widthBytes, 47);
    }
    const QString gap = QStringLiteral(" ");
    // The cells are 14, 8, 14 and 8 columns wide with three single gaps, 47 in all. 項目10 is 6
    // columns wide and gets 8 spaces, v10 is 3 wide and gets 5.
    EXPECT_EQ(lines.at(4).text, U("とても長い項目") + gap + "v1" + QString(6, ' ') + gap + U("項目10")
            + QString(8, ' ') + gap + "v10" + QString(5, ' '));
    EXPECT_EQ(lines.at(12).text, U("項目9") + QString(9, ' ') + gap + "v9" + QString(6, ' ') + gap
            + U("項目18") + QString(8, ' ') + gap + "v18" + QString(5, ' '));

    // Labels but no values row: the two title lines only.
    lines = printed(QStringLiteral("42"));
    ASSERT_EQ(lines.size(), 1 + 1 + 2 + 6);
    EXPECT_EQ(rtrim(lines.at(3).text), columnHeadings);
}

TEST_F(ResultsTest, ARefusalStaysInBasicModeAndEndsTheScreenInVelto)
{
    storeFullTable(QStringLiteral("1"));
    setSettingRow(U("個人別実績照会印刷"), 0);
    openResults(QStringLiteral("1"));
    // Drops the calls recorded so far, so that the sound count below covers only this refusal.
    root.clearCalls();
    vellum.touch(QStringLiteral("Print"));
    EXPECT_TRUE(showsText(parseRequest(vellum.nextRequest()), U("印刷は許可されていません")));
    EXPECT_EQ(ngSounds(), 1);
    vellum.touch(QStringLiteral("Pop_Err"));
    bg = parseRequest(vellum.nextRequest());
    // A request that begins with New is a full redraw. Together with the empty move list it shows
    // that the screen stayed open after the box was dismissed.
    EXPECT_EQ(bg.steps.value(0), QStringLiteral("New"));
    EXPECT_TRUE(board.moves.isEmpty());
    close();

    // No titles: nothing to print.
    setSettingRow(U("個人別実績照会印刷"), 1);
    // Printing is allowed at this point, so the box that follows can only come from the missing
    // table and not from the permission.
    DBShoukai::deleteShoukaiAll();
    openResults(QStringLiteral("1"));
    vellum.touch(QStringLiteral("Print"));
    EXPECT_TRUE(showsText(parseRequest(vellum.nextRequest()), U("印刷できるデータがありません")));
    close();

    // Velto mode: the same refusal ends at the clock screen.
    ModeGuard velto(XSystem::Velto);
    startVelto();
    setSettingRow(U("個人別実績照会印刷"), 0);
    // openResults would store the empty first drawing in bg and stop there. Print is pressed only
    // once the third request, the fetched table, has been read.
    board.screen = new Form2Jisseki(&board, QStringLiteral("1"));
    (void)vellum.nextRequest(); // the empty table
    (void)vellum.nextRequest(); // the connecting panel
    bg = parseRequest(vellum.nextRequest()); // the fetched table
    vellum.touch(QStringLiteral("Print"));
    EXPECT_TRUE(showsText(parseRequest(vellum.nextRequest()), U("印刷は許可されていません")));
    touchForMove(QStringLiteral("Pop_Err"));
    EXPECT_EQ(board.moves, QStringList{QStringLiteral("returnPage release")});
}

TEST_F(ResultsTest, VeltoFetchesTheTableOrShowsTheCodesBox)
{
    ModeGuard velto(XSystem::Velto);
    startVelto();
    struct Case {
        const char* name;
        QJsonObject reply; // empty: the service's own answer
        bool stopService;
        QStringList box; // empty: the table is drawn
    };
    // The case that stops the service has to stay last: it destroys the fake and nothing starts it
    // again, so a case after it would find no service to script or to ask.
    const Case cases[] = {
        {"0 draws the fetched table", {}, false, {}},
        {"-1003", {{"action", "reject"}, {"result", -1003}}, false,
            {"エラー:-1003", "端末情報が登録されて", "いません"}},
        {"-20", {{"action", "reject"}, {"result", -20}}, false, {"エラー:-20", "内部エラー"}},
        {"-9999: the service stopped", {}, true, {"エラー", "ネットワーク異常です"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Empties the store so that the first drawing has no table left from the case before. The
        // check for exactly two texts depends on this.
        DBShoukai::deleteShoukaiAll();
        if (!c.reply.isEmpty())
            ASSERT_TRUE(fake->script(QStringLiteral("getHalvernShoukai"), c.reply));
        if (c.stopService)
            fake.reset();
        // Moves pile up across cases, and the comparison at the end of the loop expects exactly
        // one.
        board.moves.clear();
        board.screen = new Form2Jisseki(&board, QStringLiteral("1"));
        const SentRequest empty = parseRequest(vellum.nextRequest());
        EXPECT_EQ(empty.texts().size(), 2) << "title and name only until the fetch ends";
        const SentRequest connecting = parseRequest(vellum.nextRequest());
        EXPECT_FALSE(connecting.items.isEmpty());
        const SentRequest end = parseRequest(vellum.nextRequest(40000));
        // An empty box list marks the successful case. Its texts come from the fake service's own
        // answer, and end is copied to bg because at() looks there.
        if (c.box.isEmpty()) {
            bg = end;
            EXPECT_EQ(at(20, 75), U("勤務照会"));
            EXPECT_EQ(at(121, 138), U("出勤日数"));
            EXPECT_EQ(at(311, 138), QStringLiteral("20"));
            touchForMove(QStringLiteral("Back"));
        } else {
            for (const QString& line : c.box)
                if (!line.isEmpty())
                    EXPECT_TRUE(showsText(end, line)) << line.toStdString();
            // Its button returns to the clock screen.
            touchForMove(QStringLiteral("Pop_Err"));
        }
        // Both ways out give the same single move, whether Back was pressed on the table or the
        // button on the error box.
        EXPECT_EQ(board.moves, QStringList{QStringLiteral("returnPage release")});
        close();
    }
}

// Builds on the results fixture for its employee, its Velto chain and its teardown order. Only the
// way of opening the screen and reading a calendar cell is new.
class ShiftTest : public ResultsTest
{
protected:
    void openShift(const QString& user = QStringLiteral("1"))
    {
        board.screen = new Form2Shift(&board, user);
        bg = parseRequest(vellum.nextRequest());
    }
    // The day number drawn in a cell and its colour, and the name below it.
    struct Cell {
        QString day;
        QString colour;
        QString name;
    };
    // Columns 0 to 6 run from Sunday to Saturday, rows 0 to 5 downwards. Cells are 107 px wide and
    // 54 px high, so cell (3, 0) has its day number at (360, 128) and its name at (401, 136).
    // Members stay empty where nothing is drawn. The request is a parameter, so drawings other
    // than bg can be read too.
    Cell cell(const SentRequest& r, int column, int row) const
    {
        Cell c;
        for (const SentItem& t : r.texts()) {
            if (t.label.x == 39 + 107 * column && t.label.y == 128 + 54 * row) {
                c.day = t.label.text;
                c.colour = t.label.r + QLatin1Char(',') + t.label.g + QLatin1Char(',') + t.label.b;
            }
            if (t.label.x == 80 + 107 * column && t.label.y == 136 + 54 * row)
                c.name = t.label.text;
        }
        return c;
    }
    // Local midnight in seconds since the epoch, the form in which these tests store a shift's
    // day. Callers narrow it to int for setShift.
    static qint64 dayOf(int y, int m, int d)
    {
        return QDateTime(QDate(y, m, d), QTime(0, 0)).toSecsSinceEpoch();
    }
};

TEST_F(ShiftTest, TheCalendarAndItsWindowInEachMode)
{
    // The calendar cell shows the third argument, 通, and not the longer name before it.
    ASSERT_TRUE(DBKinmuKubun::setKinku(1, U("通常勤務"), U("通"), 0));
    ASSERT_TRUE(DBKinmuKubun::setKinku(9, U("公休"), U("休"), 1));
    // This week's Sunday to Saturday, then a day of the window's end.
    for (int d = 7; d <= 13; ++d)
        ASSERT_TRUE(DBShift::setShift(QStringLiteral("1"), int(dayOf(2024, 4, d)), d == 7 || d == 13 ? 9 : 1));
    // The 12th already holds category 1 from the loop. The cell must go on showing 通, where the
    // later row would give 休.
    ASSERT_TRUE(DBShift::setShift(QStringLiteral("1"), int(dayOf(2024, 4, 12)), 9)); // a second row: ignored
    // A day inside the window whose category has no entry is still drawn in red, but with an empty
    // name.
    ASSERT_TRUE(DBShift::setShift(QStringLiteral("1"), int(dayOf(2024, 4, 15)), 77)); // no such category
    // Grey marks days outside the shift window, red the days inside it. Grey days show no name
    // even when a shift is stored: the 7th and the 9th have rows here and still expect an empty
    // name.
    const QString grey = QStringLiteral("126,126,126");
    const QString red = QStringLiteral("136,0,0");
    struct Case {
        const char* name;
        QDate today;
        bool velto;
        // cells: (column, row) → day, colour, name
        QList<std::tuple<int, int, const char*, QString, const char*>> cells;
    };
    // In both cases the calendar begins on Sunday 7 April, so cell (column, row) is that date plus
    // 7 * row + column days. Cell (1, 1) is the 15th and the last one, (6, 5), is 41 days on, 18
    // May. On a Sunday the calendar begins a week earlier instead of with today.
    const Case cases[] = {
        {"Wednesday 10 April, Basic: the window starts today", QDate(2024, 4, 10), false,
            {{0, 0, "7", grey, ""}, {2, 0, "9", grey, ""}, {3, 0, "10", red, "通"},
                {5, 0, "12", red, "通"}, {6, 0, "13", red, "休"}, {1, 1, "15", red, ""},
                {6, 5, "18", grey, ""}}},
        {"Sunday 14 April: today in the second row", QDate(2024, 4, 14), false,
            {{0, 0, "7", grey, ""}, {6, 0, "13", grey, ""}, {0, 1, "14", grey, ""},
                {1, 1, "15", red, ""}, {6, 5, "18", grey, ""}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ModeGuard mode(c.velto ? XSystem::Velto : XSystem::Basic);
        // The clock has to be right before the screen is built, because today decides both the
        // first Sunday and where the window starts.
        setClock(QDateTime(c.today, QTime(9, 0)));
        openShift();
        EXPECT_TRUE(showsText(bg, U("シフト確認")));
        EXPECT_TRUE(showsText(bg, U("青木 一郎")));
        for (const auto& [col, row, day, colour, name] : c.cells) {
            SCOPED_TRACE(std::to_string(col) + "," + std::to_string(row));
            const Cell got = cell(bg, col, row);
            EXPECT_EQ(got.day, QString::fromLatin1(day));
            EXPECT_EQ(got.colour, colour);
            EXPECT_EQ(got.name, U(name));
        }
        close();
    }
}

TEST_F(ShiftTest, VeltoFetchOfShiftsAndItsRefusal)
{
    ModeGuard velto(XSystem::Velto);
    startVelto();
    // The service's pattern from the Sunday on or before today: 休 通 通 通 通 通 休.
    struct Case {
        const char* name;
        QDate today;
        QList<std::tuple<int, int, const char*>> names; // (column, row) → name, "" for grey
    };
    // Unlike in Basic mode, the Wednesday window reaches back to its Sunday, so the 7th and the
    // 9th carry names. On the Sunday the first row, 7 to 13 April, stays grey and the pattern
    // begins in the second.
    const Case cases[] = {
        {"Wednesday: the window covers the calendar from its Sunday", QDate(2024, 4, 10),
            {{0, 0, "休"}, {2, 0, "通"}, {3, 0, "通"}, {6, 0, "休"}, {6, 5, "休"}}},
        {"Sunday: the window starts today, a week after the calendar", QDate(2024, 4, 14),
            {{0, 0, ""}, {6, 0, ""}, {0, 1, "休"}, {1, 1, "通"}, {6, 5, "休"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setClock(QDateTime(c.today, QTime(9, 0)));
        // Runs before each case, since the names checked after the fetch must come from that
        // case's own fetch.
        DBShift::initShift();
        openShift();
        EXPECT_EQ(cell(bg, 3, 0).colour, QStringLiteral("126,126,126")) << "grey until fetched";
        (void)vellum.nextRequest(); // the connecting panel
        bg = parseRequest(vellum.nextRequest(40000));
        for (const auto& [col, row, name] : c.names) {
            SCOPED_TRACE(std::to_string(col) + "," + std::to_string(row));
            EXPECT_EQ(cell(bg, col, row).name, U(name));
            // An empty expected name stands for a day outside the window, so the first character
            // alone decides which colour is expected.
            EXPECT_EQ(cell(bg, col, row).colour,
                *name ? QStringLiteral("136,0,0") : QStringLiteral("126,126,126"));
        }
        close();
    }

    // -1001: the box, and its button back to the clock screen.
    ASSERT_TRUE(fake->script(QStringLiteral("getHalvernShift"), QJsonObject{{"action", "reject"}, {"result", -1001}}));
    openShift();
    (void)vellum.nextRequest();
    const SentRequest box = parseRequest(vellum.nextRequest(40000));
    for (const char* line : {"エラー:-1001", "サービス利用期間", "ではありません"})
        EXPECT_TRUE(showsText(box, U(line))) << line;
    touchForMove(QStringLiteral("Pop_Err"));
    EXPECT_EQ(board.moves, QStringList{QStringLiteral("returnPage release")});
}
