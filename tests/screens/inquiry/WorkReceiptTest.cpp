// The work inquiries' receipts, read back from the printer stand-in: the four
// formats, the rows each screen prints, names cut to their field, and what
// happens without a printer, without paper and without permission.
#include "Form2Hibetsu3Shoukai.h"
#include "Form2Kinmu.h"
#include "InquiryTestSupport.h"
#include "MasterRows.h"
#include "PrinterTestSupport.h"
#include "SettingsScreenSupport.h"

#include <memory>

using namespace inquiry;

namespace
{

// The day nearly all stamps fall on. It must stay equal to the date SetUp puts on the clock and to
// the "20240410" the daily screens are opened with, or the expected rows come out empty.
const char* const kToday = "2024-04-10";

// Cuts blanks at the end only. Blanks at the start or between fields are part of the receipt's
// column layout and stay under comparison, which trimmed() would not allow.
QString rtrim(QString s)
{
    while (s.endsWith(QLatin1Char(' ')))
        s.chop(1);
    return s;
}

// Lets the expected lines be written without the padding at their ends. A line of blanks becomes
// an empty string but still counts as a line, so the paper feeds can be counted.
QStringList rtrimmed(const QStringList& lines)
{
    QStringList out;
    for (const QString& l : lines)
        out << rtrim(l);
    return out;
}

// The empty lines that end each printed receipt; the "+ 6" in the line counts below stands for
// them.
const QStringList kSixFeeds = {"", "", "", "", "", ""};

} // namespace

// Three employees of one group cover the kinds of row: the first has a full day, the second a
// clock-in without clock-out, the third no stamp at all. The changes a test makes to settings or
// printer come on top of this.
class WorkReceiptTest : public InquiryScreenTest
{
protected:
    void SetUp() override
    {
        InquiryScreenTest::SetUp();
        setClock(QDateTime(QDate(2024, 4, 10), QTime(20, 0)));
        printer = std::make_unique<ReceiptPrinter>(root.path(QStringLiteral("/dev/usb/lp0")));
        ASSERT_TRUE(printer->ok());
        masterrows::addGroup(1, U("総務部"));
        masterrows::addEmployee(1, U("青木 一郎"), 1, QStringLiteral("C1"));
        masterrows::addEmployee(2, U("井上 花子"), 1, QStringLiteral("C2"));
        // Four narrow and six wide characters fill 16 columns, the whole name field with its gap.
        // The receipt is expected to drop the last character, leaving 14 columns and two blanks
        // before the times.
        masterrows::addEmployee(3, U("ABCDあいうえおか"), 1, QStringLiteral("C3"));
        // Four characters, one more than the work category column prints: the receipt shows 夜勤明.
        addPanelButton(QStringLiteral("3000"), 4001, U("夜勤明け"));
        addPanelButton(QStringLiteral("4000"), 2001, U("有休"));
        // Minutes count from the day's midnight and may pass 1440: 1470 is 24:30. Of the two March
        // stamps, 11 March is the oldest of the 31 days that end on 10 April, and 10 March lies
        // one day outside, so it must not be printed.
        addStamps({{1, kToday, 540, 1}, {1, kToday, 1470, 102}, {1, kToday, 720, 103},
            {1, kToday, 780, 4}, {1, kToday, 0, 4001}, {1, kToday, 0, 2001},
            {2, kToday, 545, 1}, {2, kToday, 550, 302},
            {1, "2024-03-11", 500, 1}, {1, "2024-03-10", 500, 1}});
        for (const char* s : {"日別勤務照会印刷", "日別勤務エラー照会印刷", "個人別勤務照会印刷",
                 "日別勤務エラー照会"})
            setSettingRow(U(s), 1);
        setSettingRow(U("データ照会日数"), 31);
    }

    // Print, a format of the print keypad, then its print key: the lines
    // that reached the paper.
    QStringList printFormat(const QString& format)
    {
        // Each touch is answered by requests that have to be read in order; one left unread would
        // be taken for the answer to the next touch.
        vellum.touch(QStringLiteral("Print"));
        const SentRequest keypad = parseRequest(vellum.nextRequest());
        EXPECT_TRUE(keypad.withId(QStringLiteral("Prn_Enter")) != nullptr);
        // An empty format skips the choice and presses the print key with nothing picked.
        if (!format.isEmpty()) {
            vellum.touch(format);
            EXPECT_FALSE(vellum.nextRequest().isEmpty());
        }
        const QByteArray bytes = bytesPrintedBy(*printer, [&] {
            // The redraw is kept in bg and fg, so a caller can still check after printing that the
            // keypad is gone.
            vellum.touch(QStringLiteral("Prn_Enter"));
            // The keypad closes: the whole screen again.
            bg = parseRequest(vellum.nextRequest());
            fg = parseRequest(vellum.nextRequest());
            EXPECT_EQ(bg.steps.value(0), QStringLiteral("New"));
        });
        (void)bytes;
        return rtrimmed(printer->lines());
    }

    // Held by pointer so that a test can take the printer away with reset(). printFormat
    // dereferences it and must not be called after that.
    std::unique_ptr<ReceiptPrinter> printer;
};

TEST_F(WorkReceiptTest, TheDailyInquiryPrintsItsPageInFourFormats)
{
    // Two column sets times two format keys give the four formats; set1 says whether the screen is
    // moved right first, and the same key then prints other columns.
    struct Case {
        const char* name;
        bool set1;
        const char* format;
        QStringList lines; // after the header
    };
    const Case cases[] = {
        {"times and the first pair", false, "Sel2_0",
            {"総務部          出 勤   退 勤   外出1   再入1", "青木 一郎       09:00   24:30   12:00   13:00",
                "井上 花子       09:05   --:--   --:--   --:--", "ABCDあいうえお  --:--   --:--   --:--   --:--"}},
        {"the second and third pairs", false, "Sel2_1",
            {"総務部          外出2   再入2   外出3   再入3", "青木 一郎       --:--   --:--   --:--   --:--",
                "井上 花子       --:--   --:--   --:--   --:--", "ABCDあいうえお  --:--   --:--   --:--   --:--"}},
        {"times and applied times", true, "Sel2_0",
            {"総務部          出 勤   申請出  退 勤   申請退", "青木 一郎       09:00   --:--   24:30   --:--",
                "井上 花子       09:05   09:10   --:--   --:--", "ABCDあいうえお  --:--   --:--   --:--   --:--"}},
        {"work category and reasons, names cut to three characters", true, "Sel2_1",
            {"総務部          勤 務   届出1   届出2   届出3", "青木 一郎       夜勤明  有休    --:--   --:--",
                "井上 花子       --:--   --:--   --:--   --:--", "ABCDあいうえお  --:--   --:--   --:--   --:--"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        show(new Form2Hibetsu3Shoukai(&board, QStringLiteral("20240410"), "1"));
        if (c.set1)
            moveTo(QStringLiteral("Act_Right"));
        const QStringList lines = printFormat(QString::fromLatin1(c.format));
        // One header, the heading with three employees, six feeds: 11 lines. It asserts because
        // at() below needs the lines to be there.
        ASSERT_EQ(lines.size(), 1 + c.lines.size() + 6) << lines.join('\n').toStdString();
        EXPECT_EQ(lines.at(0), U("【日別勤務照会】                 2024/04/10(水)"));
        EXPECT_EQ(lines.mid(1, c.lines.size()), c.lines);
        EXPECT_EQ(lines.mid(1 + c.lines.size()), kSixFeeds);
        EXPECT_EQ(printer->cuts(), 1);
        EXPECT_EQ(ngSounds(), 0);
        close();
    }
}

TEST_F(WorkReceiptTest, TheErrorViewPrintsItsShortenedList)
{
    show(new Form2Hibetsu3Shoukai(&board, QStringLiteral("20240410"), "1"));
    moveTo(QStringLiteral("Error"));
    const QStringList lines = printFormat(QStringLiteral("Sel2_0"));
    // Header, heading and one employee. Only the second has a clock-in without clock-out; the
    // first has both and the third has neither, so they drop out.
    ASSERT_EQ(lines.size(), 3 + 6) << lines.join('\n').toStdString();
    EXPECT_EQ(lines.at(0), U("【日別エラー照会】               2024/04/10(水)"));
    EXPECT_EQ(lines.at(2), U("井上 花子       09:05   --:--   --:--   --:--"));
}

TEST_F(WorkReceiptTest, ThePersonalInquiryPrintsEveryPastDayOldestFirst)
{
    // A page of future days is shown; the receipt still lists the 31 past days.
    show(new Form2Kinmu(&board, "1"));
    moveTo(QStringLiteral("Act_Down"));
    const QStringList lines = printFormat(QStringLiteral("Sel2_0"));
    // Rows start at index 2 with 11 March, so 10 April, 30 days later, is at index 32.
    ASSERT_EQ(lines.size(), 2 + 31 + 6) << lines.join('\n').toStdString();
    EXPECT_EQ(lines.at(0), U("【個人別勤務照会】               2024/04/10(水)"));
    EXPECT_EQ(lines.at(1), U("青木 一郎       出 勤   退 勤   外出1   再入1"));
    // 500 minutes after midnight is 08:20.
    EXPECT_EQ(lines.at(2), U("03-11(月)       08:20   --:--   --:--   --:--"));
    EXPECT_EQ(lines.at(3), U("03-12(火)       --:--   --:--   --:--   --:--"));
    EXPECT_EQ(lines.at(32), U("04-10(水)       09:00   24:30   12:00   13:00"));

    // No past day: the header and the heading line alone.
    close();
    setSettingRow(U("データ照会日数"), 0);
    show(new Form2Kinmu(&board, "1"));
    EXPECT_EQ(printFormat(QStringLiteral("Sel2_1")),
        QStringList({U("【個人別勤務照会】               2024/04/10(水)"),
            U("青木 一郎       外出2   再入2   外出3   再入3")})
            + kSixFeeds);
}

TEST_F(WorkReceiptTest, PrintingThatCannotOrMayNotHappen)
{
    // No format picked: nothing printed, the keypad closed.
    show(new Form2Hibetsu3Shoukai(&board, QStringLiteral("20240410"), "1"));
    // Forgets the calls recorded so far, so that ngSounds() counts this step alone.
    root.clearCalls();
    EXPECT_TRUE(printFormat(QString()).isEmpty());
    EXPECT_EQ(ngSounds(), 1);
    EXPECT_EQ(bg.withId(QStringLiteral("Prn_Enter")), nullptr);

    // No box asks "Pop_Yes": one that arrives prints nothing.
    root.clearCalls();
    const QByteArray none = bytesPrintedBy(*printer, [&] {
        vellum.touch(QStringLiteral("Pop_Yes"));
        EXPECT_EQ(vellum.strayBeforeMarker(label), QString());
    });
    EXPECT_TRUE(none.isEmpty());

    // Paper out: the lines go out, no cut, the NG sound.
    printer->setAnswer(ReceiptPrinter::PaperOut);
    root.clearCalls();
    // Header, heading and three employees: the full page goes out although the paper is reported
    // out.
    EXPECT_EQ(printFormat(QStringLiteral("Sel2_0")).size(), 5 + 6);
    EXPECT_EQ(printer->cuts(), 0);
    EXPECT_EQ(ngSounds(), 1);
    printer->setAnswer(ReceiptPrinter::Ready);

    // Printing not permitted: the NG sound and a box.
    close();
    setSettingRow(U("日別勤務照会印刷"), 0);
    show(new Form2Hibetsu3Shoukai(&board, QStringLiteral("20240410"), "1"));
    root.clearCalls();
    vellum.touch(QStringLiteral("Print"));
    (void)vellum.nextRequest();
    EXPECT_TRUE(showsText(parseRequest(vellum.nextRequest()), U("印刷は許可されていません")));
    EXPECT_EQ(ngSounds(), 1);

    // No printer: the NG sound, no box, the keypad closes.
    close();
    setSettingRow(U("日別勤務照会印刷"), 1);
    // From here the touches are written out by hand, since printFormat needs a printer to read
    // from.
    printer.reset();
    show(new Form2Hibetsu3Shoukai(&board, QStringLiteral("20240410"), "1"));
    root.clearCalls();
    vellum.touch(QStringLiteral("Print"));
    (void)vellum.nextRequest();
    vellum.touch(QStringLiteral("Sel2_0"));
    (void)vellum.nextRequest();
    vellum.touch(QStringLiteral("Prn_Enter"));
    const SentRequest after = parseRequest(vellum.nextRequest());
    EXPECT_EQ(after.steps.value(0), QStringLiteral("New"));
    EXPECT_EQ(after.withId(QStringLiteral("Prn_Enter")), nullptr);
    EXPECT_FALSE(showsText(after, U("印刷は許可されていません")));
    EXPECT_EQ(ngSounds(), 1);
}
