// The stamp lists on the screen test bed: their pages and halves for lists of
// every length, the texts of a row, names and their fits, the page moves and
// their ends; and their receipts read back from the printer stand-in.
#include "Form2Dakoku.h"
#include "Form2Hibetsu3Shoukai2.h"
#include "InquiryTestSupport.h"
#include "MasterRows.h"
#include "PrinterTestSupport.h"
#include "SettingsScreenSupport.h"
#include "StampListRows.h"

#include <memory>

using namespace inquiry;

namespace
{

// The same day as the fixture's clock and as the date openDaily passes, so stamps stored under it
// appear in the daily list without further setup.
const char* const kDay = "2024-04-10";

// The row texts drawn (y 122 and below, black), as (x, y, text).
struct RowText {
    int x;
    int y;
    QString text;
    // Position and text must all agree. EXPECT_EQ needs this operator to compare whole row texts.
    bool operator==(const RowText& o) const { return x == o.x && y == o.y && text == o.text; }
};

// Ten rows of 30 px put the last one at y 392, and the red component "0" tells row texts from
// coloured ones. The drawing order is kept, three texts to a row, so row i starts at index 3 * i.
// The tests below index by that rule.
QList<RowText> rowTextsOf(const SentRequest& r)
{
    QList<RowText> out;
    for (const SentItem& i : r.texts())
        if (i.label.y >= 122 && i.label.y <= 392 && i.label.r == QLatin1String("0"))
            out << RowText{i.label.x, i.label.y, i.label.text};
    return out;
}

// `n` stamps of user 1 on a day, one a minute from 08:00, stored in order.
void manyStamps(int n, int user = 1)
{
    // Minute 480 is 08:00, so stamp i lies at 08:00 plus i minutes; with 201 stamps the last one
    // is at 11:20. All are of kind 1.
    for (int i = 0; i < n; ++i)
        addStamp({user, kDay, 480 + i, 1});
}

QString rtrim(QString s)
{
    while (s.endsWith(QLatin1Char(' ')))
        s.chop(1);
    return s;
}

} // namespace

TEST(StampListRows, TimesDatesAndKinds)
{
    const qint64 day = midnight(kDay);
    // Hours are counted from the given day's midnight and padded to three places. They do not wrap
    // at 24, so half past midnight of the next day reads 24:30 and stays with its working day.
    EXPECT_EQ(StampListRows::timeText(day, day + 9 * 3600 + 5 * 60 + 7), QStringLiteral("  9:05:07"));
    EXPECT_EQ(StampListRows::timeText(day, day + 24 * 3600 + 30 * 60), QStringLiteral(" 24:30:00"));
    EXPECT_EQ(StampListRows::timeText(day, day), QStringLiteral("  0:00:00"));
    EXPECT_EQ(StampListRows::dateText(day), U("04-10 (水)"));
    const auto names = [](const QString& id) { return id == QLatin1String("1") ? U("青木") : QString(); };
    const auto kinds = [](int kind, QString* name) {
        if (kind != 1)
            return false;
        *name = U("出勤");
        return true;
    };
    // A stored row as strings: user id, day, time of the stamp, kind, and one more field. 1470
    // minutes are 24 hours 30 minutes after the day's midnight.
    const QStringList stored = {"1", QString::number(day), QString::number(day + 1470 * 60), "1", " "};
    EXPECT_EQ(StampListRows::displayRow(StampListRows::Daily, stored, names, kinds),
        (QStringList{" 24:30:00", U("青木"), U("出勤")}));
    EXPECT_EQ(StampListRows::displayRow(StampListRows::Personal, stored, names, kinds),
        (QStringList{U("04-10 (水)"), " 24:30:00", U("出勤")}));
    // An unknown user leaves the name empty, while an unknown kind falls back to its own number,
    // so the row still shows what was stamped.
    QStringList unknown = stored;
    unknown[0] = "77";
    unknown[3] = "4321";
    EXPECT_EQ(StampListRows::displayRow(StampListRows::Daily, unknown, names, kinds),
        (QStringList{" 24:30:00", QString(), "4321"}));
    // Page numbers start at 0 and a page holds 20 rows: 20 rows still end on page 0 and the 21st
    // opens page 1. An empty list has page 0 as well.
    const struct {
        int rows;
        int last;
    } pages[] = {{0, 0}, {1, 0}, {20, 0}, {21, 1}, {200, 9}};
    for (const auto& p : pages)
        EXPECT_EQ(StampListRows::lastPage(p.rows), p.last) << p.rows;
}

// Common setup for the stamp lists: two employees of group 1, the second with a name too long for
// the list's name column, and three panel buttons that give the kinds 1, 102 and 2001 their names.
// Any other kind has no name here.
class StampListTest : public InquiryScreenTest
{
protected:
    void SetUp() override
    {
        InquiryScreenTest::SetUp();
        setClock(QDateTime(QDate(2024, 4, 10), QTime(20, 0)));
        masterrows::addGroup(1, U("総務部"));
        masterrows::addEmployee(1, U("青木 一郎"), 1, QStringLiteral("C1"));
        masterrows::addEmployee(2, U("寿限無寿限無五劫の擦り切れ"), 1, QStringLiteral("C2"));
        addPanelButton(QStringLiteral("0000"), 1, U("出勤"));
        addPanelButton(QStringLiteral("0001"), 102, U("退勤"));
        addPanelButton(QStringLiteral("0002"), 2001, U("有給休暇"));
    }
    void openDaily(const QString& group = QStringLiteral("1"))
    {
        show(new Form2Hibetsu3Shoukai2(&board, QStringLiteral("20240410"), group));
    }
    void openPersonal(const QString& user = QStringLiteral("1"))
    {
        show(new Form2Dakoku(&board, user));
    }
};

TEST_F(StampListTest, PagesAndHalvesForEachLength)
{
    struct Case {
        int stamps;
        int pages;
        int rowsOnLastPage;
    };
    // With 201 stamps the list stops at 200, so there are 10 full pages and not an eleventh with
    // one row.
    const Case cases[] = {{0, 1, 0}, {20, 1, 20}, {21, 2, 1}, {201, 10, 20}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stamps);
        // Stamps of the previous case would add to this one and falsify its page count.
        execDakoku(QStringLiteral("DELETE FROM dakoku"));
        manyStamps(c.stamps);
        openPersonal();
        // Column titles stand on every page, over both halves.
        for (const char* t : {"日付", "時刻", "打刻"})
            EXPECT_TRUE(showsText(bg, U(t)));
        QList<RowText> texts = rowTextsOf(fg);
        const int firstRows = qMin(20, c.stamps);
        ASSERT_EQ(texts.size(), 3 * firstRows);
        if (c.stamps > 0) {
            // Newest first: the first row is the last stamp stored, top left.
            EXPECT_EQ(texts.at(0), (RowText{80, 122, U("04-10 (水)")}));
            // The newest stamp is the last one stored, at minute 480 + n - 1. For 21 stamps that
            // is minute 500, drawn as 8:20:00. Passing 0 as the day makes the second argument a
            // plain count of seconds.
            EXPECT_EQ(texts.at(1),
                (RowText{230, 122, StampListRows::timeText(0, (480 + c.stamps - 1) * 60)}));
            EXPECT_EQ(texts.at(2), (RowText{360, 122, U("出勤")}));
        }
        // Index 30 is the first text of row eleven and index 27 the first of row ten. The left
        // half must fill down to y 392 before the right half starts at the top again.
        if (firstRows > 10) {
            // The eleventh row heads the right half.
            EXPECT_EQ(texts.at(30).x, 460);
            EXPECT_EQ(texts.at(30).y, 122);
            EXPECT_EQ(texts.at(3 * 9).y, 122 + 30 * 9);
        }
        // Both ends are closed: Up is refused on the first page, and after pages - 1 moves Down is
        // refused on the last. With a single page both refusals happen on the same page.
        refused(QStringLiteral("Act_Up"));
        for (int p = 1; p < c.pages; ++p)
            moveTo(QStringLiteral("Act_Down"));
        refused(QStringLiteral("Act_Down"));
        texts = rowTextsOf(fg);
        EXPECT_EQ(texts.size(), 3 * c.rowsOnLastPage);
        if (c.stamps == 201) {
            // Only the 200 newest: the oldest listed is the second stored,
            // the last row of the right half.
            EXPECT_EQ(texts.last(), (RowText{740, 122 + 270, U("出勤")}));
            // The second to last text is the time of the last row. The stamp of minute 480 has
            // dropped out, so the oldest one listed is minute 481, 8:01:00.
            EXPECT_EQ(texts.at(texts.size() - 2).text, StampListRows::timeText(0, 481 * 60));
        }
        if (c.stamps == 21)
            EXPECT_EQ(texts.first().x, 80);
        close();
    }
}

TEST_F(StampListTest, RowTextsOfTheDailyAndThePersonalList)
{
    // Insertion order: the stamp stored last comes first even when earlier.
    addStamps({{1, "2024-04-09", 1470, 102}, {1, kDay, 540, 1}, {1, kDay, 545, 1, "D"},
        {1, kDay, 600, 4321}, {1, kDay, 610, 2001, "C"}, {2, kDay, 500, 1}, {77, kDay, 505, 1}});
    openPersonal();
    QList<RowText> texts = rowTextsOf(fg);
    QStringList personal;
    for (const RowText& t : texts)
        personal << t.text;
    // Stamps marked "D" and "C" are listed like the others, and kind 4321 shows as its number. The
    // stamp of the 9th keeps that date although its time, 24:30, falls on the 10th.
    EXPECT_EQ(personal, (QStringList{U("04-10 (水)"), " 10:10:00", U("有給休暇"), U("04-10 (水)"),
                            " 10:00:00", "4321", U("04-10 (水)"), "  9:05:00", U("出勤"),
                            U("04-10 (水)"), "  9:00:00", U("出勤"), U("04-09 (火)"), " 24:30:00",
                            U("退勤")}));
    EXPECT_TRUE(showsText(bg, U("青木 一郎")));
    close();

    // All groups: every stamp of the date, unknown ids without a name; names
    // fitted to 18 print columns.
    openDaily(QStringLiteral("-1"));
    EXPECT_TRUE(showsText(bg, U("全グループ")));
    EXPECT_TRUE(showsText(bg, U("2024/04/10 (水)")));
    texts = rowTextsOf(fg);
    ASSERT_GE(texts.size(), 6);
    EXPECT_EQ(texts.at(0).x, 110);
    EXPECT_EQ(texts.at(1).x, 240);
    EXPECT_EQ(texts.at(2).x, 340);
    // Newest first: user 77's stamp (no master row), then user 2's.
    EXPECT_EQ(rtrim(texts.at(0).text), QString());
    EXPECT_EQ(texts.at(1).text, U("出勤"));
    EXPECT_EQ(texts.at(2).text, QStringLiteral("  8:25:00"));
    // Nine full-width characters fill the 18 columns exactly, so no padding follows and the text
    // can be compared as it is.
    EXPECT_EQ(texts.at(3).text, U("寿限無寿限無五劫の"));
    EXPECT_EQ(texts.size(), 3 * 6) << "the other day's stamp is not listed";
    close();

    // A group keeps its employees only.
    openDaily(QStringLiteral("1"));
    // Of the six stamps of the day only that of user 77 falls away, since that user has no master
    // row and so no group.
    EXPECT_EQ(rowTextsOf(fg).size(), 3 * 5);
}

TEST_F(StampListTest, NamesThatDoNotFit)
{
    masterrows::addEmployee(3, U("ラストエンペラー溥儀ことアイシンカクラ"), 1, QStringLiteral("C3"));
    const struct {
        const char* user;
        const char* name;
        int y;
        int px;
    } cases[] = {{"1", "青木 一郎", 436, 22}, {"2", "寿限無寿限無五劫の擦り切れ", 438, 18},
        {"42", "000000042", 436, 22}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.user);
        openPersonal(QString::fromLatin1(c.user));
        // Without this flag a name that is never drawn would pass, because the position check runs
        // only on a matching text.
        bool found = false;
        for (const SentItem& t : bg.texts())
            if (t.label.text == U(c.name)) {
                found = true;
                // All names are placed at x 640. The 13 full-width characters of the long one are
                // drawn in 18 px instead of 22 and sit 2 px lower.
                EXPECT_EQ(QList<int>({t.label.x, t.label.y, t.label.px.toInt()}), QList<int>({640, c.y, c.px}));
            }
        EXPECT_TRUE(found);
        close();
    }
}

TEST_F(StampListTest, BackWorksUnderTheRefusalBox)
{
    openDaily();
    root.clearCalls();
    // No print permission is stored in this test, so Print is refused. Two requests answer the
    // press, and the box is in the second.
    vellum.touch(QStringLiteral("Print"));
    (void)vellum.nextRequest();
    EXPECT_TRUE(showsText(parseRequest(vellum.nextRequest()), U("印刷は許可されていません")));
    EXPECT_EQ(ngSounds(), 1);
    // Inactive under the box: the page keys do nothing, "Back" leaves.
    root.clearCalls();
    vellum.touch(QStringLiteral("Act_Down"));
    // An empty result means that the press on the page key caused no request. The sound count must
    // stay 0 too, which sets an ignored key apart from a refused one.
    EXPECT_EQ(vellum.strayBeforeMarker(label), QString());
    EXPECT_EQ(ngSounds(), 0);
    touchForMove(QStringLiteral("Back"));
    EXPECT_EQ(board.moves, QStringList{QStringLiteral("returnPage release")});
}

class StampListReceiptTest : public StampListTest
{
protected:
    void SetUp() override
    {
        StampListTest::SetUp();
        // Created after the base setup, since the device path lies under the test root. If the
        // ASSERT below fails, the test body does not run.
        printer = std::make_unique<ReceiptPrinter>(root.path(QStringLiteral("/dev/usb/lp0")));
        ASSERT_TRUE(printer->ok());
    }
    // "Print": the lines that reached the paper.
    QStringList printPage()
    {
        (void)bytesPrintedBy(*printer, [&] {
            // Print redraws the screen in two requests. Both are read inside the callback, so the
            // page on the screen and the printed lines belong to the same press.
            vellum.touch(QStringLiteral("Print"));
            bg = parseRequest(vellum.nextRequest());
            fg = parseRequest(vellum.nextRequest());
        });
        QStringList out;
        for (const QString& l : printer->lines())
            out << rtrim(l);
        return out;
    }
    // Held by pointer so that a test can take the printer away while the fixture lives on.
    std::unique_ptr<ReceiptPrinter> printer;
};

TEST_F(StampListReceiptTest, ThePageShownIsPrinted)
{
    // Every receipt compared here ends in six blank lines, so line counts are heading lines plus
    // rows plus 6.
    const QStringList six = {"", "", "", "", "", ""};
    setSettingRow(U("日別打刻照会印刷"), 1);
    setSettingRow(U("個人別打刻照会印刷"), 1);

    // An empty list: header, name, column heading and rule.
    openDaily();
    EXPECT_EQ(printPage(),
        QStringList({U("【日別打刻照会】                 2024/04/10(水)"), U("  総務部"),
            U("             氏名          打刻     時刻"), "     -------------------------------------"})
            + six);
    EXPECT_EQ(printer->cuts(), 1);
    close();

    // The last page of 21: one row; a name cut to 20 columns, a kind to 6.
    masterrows::addEmployee(3, U("ラストエンペラー溥儀ことアイシンカクラ"), 1, QStringLiteral("C3"));
    // Stored before the twenty others, this stamp counts as the oldest and moves alone to the
    // second page, although its time, 24:30, is the latest of all.
    addStamp({3, kDay, 1470, 2001});
    manyStamps(20);
    openDaily();
    moveTo(QStringLiteral("Act_Down"));
    QStringList lines = printPage();
    ASSERT_EQ(lines.size(), 5 + 6);
    EXPECT_EQ(lines.at(4), U("     ラストエンペラー溥儀 有給休  24:30:00"));
    close();

    // The personal receipt: today's date, the shown name, 10-column dates.
    setClock(QDateTime(QDate(2024, 4, 12), QTime(9, 0)));
    openPersonal(QStringLiteral("42"));
    lines = printPage();
    EXPECT_EQ(lines.at(0), U("【個人別打刻照会】               2024/04/12(金)"));
    EXPECT_EQ(lines.at(1), U("  000000042"));
    EXPECT_EQ(lines.at(2), U("             日付        時刻     打刻"));
    EXPECT_EQ(lines.at(3), "       ------------------------------------");
    close();
    openPersonal(QStringLiteral("1"));
    lines = printPage();
    ASSERT_EQ(lines.size(), 4 + 20 + 6);
    // The first row is the newest of the twenty stamps, minute 499 or 8:19:00. The stamp of
    // employee 3 does not appear, which the count of 20 rows confirms.
    EXPECT_EQ(lines.at(4), U("          04-10 (水)    8:19:00  出勤"));
}

TEST_F(StampListReceiptTest, OnlyPermissionOnePrints)
{
    addStamp({1, kDay, 540, 1});
    struct Case {
        const char* name;
        int value; // INT_MIN: no row
        bool prints;
    };
    // Only the value 1 allows printing; 0, a negative value and a missing row are all refused.
    // INT_MIN is just this table's marker for removing the row.
    const Case cases[] = {{"1", 1, true}, {"0", 0, false}, {"-1", -1, false}, {"missing", INT_MIN, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.value == INT_MIN)
            dropSettingRow(U("個人別打刻照会印刷"));
        else
            setSettingRow(U("個人別打刻照会印刷"), c.value);
        openPersonal();
        // Recorded calls carry over between cases, so the count of NG sounds has to start from
        // zero here.
        root.clearCalls();
        // The callback presses the key and reads both answers while bytesPrintedBy collects the
        // output. A refusal must leave the result empty, not just show the box.
        const QByteArray bytes = bytesPrintedBy(*printer, [&] {
            vellum.touch(QStringLiteral("Print"));
            const SentRequest a = parseRequest(vellum.nextRequest());
            const SentRequest b = parseRequest(vellum.nextRequest());
            EXPECT_EQ(showsText(b, U("印刷は許可されていません")), !c.prints);
            (void)a;
        });
        EXPECT_EQ(bytes.isEmpty(), !c.prints);
        EXPECT_EQ(ngSounds(), c.prints ? 0 : 1);
        close();
    }

    // No printer: the NG sound and a redraw, no box.
    setSettingRow(U("個人別打刻照会印刷"), 1);
    // Permission is granted before the printer goes away, so the sound that follows comes from the
    // missing device and not from a refusal.
    printer.reset();
    openPersonal();
    root.clearCalls();
    vellum.touch(QStringLiteral("Print"));
    const SentRequest again = parseRequest(vellum.nextRequest());
    EXPECT_EQ(again.steps.value(0), QStringLiteral("New"));
    EXPECT_FALSE(showsText(parseRequest(vellum.nextRequest()), U("印刷は許可されていません")));
    EXPECT_EQ(ngSounds(), 1);
}
