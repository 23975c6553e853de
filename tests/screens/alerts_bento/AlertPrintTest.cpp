// The alert printouts as the printer stand-in reads them back: the group list
// prints the page on screen, the person list every alert, each field fitted
// to its printer columns; a printer fault or a missing printer ends with the
// NG sound and the list drawn again, never with a box; and printing leaves
// the return to the clock screen where it stands.
#include "AlertScreenSupport.h"
#include "PrinterTestSupport.h"

using namespace alerttest;

namespace
{

// 33 columns of title and 14 of date fill the 47 columns that a printed line may take. The date is
// fixed, so the fixture's clock has to stand on 30 March 2026.
QString heading(const QString& title)
{
    // The title in brackets padded to 33 columns, then the terminal's date.
    return PrinterModule::leftOrPadding(U("【%1】").arg(title), 33) + U("2026/03/30(月)");
}

// Leaves out blank texts, so that positions in the result count printed content only.
QStringList textsOf(const Receipt& r)
{
    QStringList out;
    for (const QString& t : r.texts())
        if (!t.isEmpty())
            out << t;
    return out;
}

} // namespace

class AlertPrintTest : public AlertScreenTest
{
protected:
    void SetUp() override
    {
        AlertScreenTest::SetUp();
        setSettingRow(U("アラート照会印刷"), 1);
        setSettingRow(U("時計画面に戻る時間"), 1);
        printer = std::make_unique<ReceiptPrinter>(root.path(QStringLiteral("/dev/usb/lp0")));
        ASSERT_TRUE(printer->ok());
    }
    void TearDown() override
    {
        // The printer is released while the root that holds its device path is still there. The
        // deadline is stopped because the scheduler is one for the whole process and would carry
        // it into the next test.
        printer.reset();
        MyTimer::getInstance()->stopClockModori();
        AlertScreenTest::TearDown();
    }
    // "Print", "Pop_Yes": what the printer received, the list drawn anew.
    QByteArray printAndAnswer()
    {
        // Two drawings each time: the sleeping list and the box over it, then the list redrawn
        // after the answer. The check below is an EXPECT because ASSERT cannot be used in a
        // function that returns a value.
        tap(QStringLiteral("Print"), 2);
        SentRequest redrawn;
        const QByteArray bytes = bytesPrintedBy(*printer, [&] { redrawn = tap(QStringLiteral("Pop_Yes"), 2); });
        EXPECT_TRUE(redrawn.withId(QStringLiteral("Print"))) << "the list is live again";
        return bytes;
    }

    std::unique_ptr<ReceiptPrinter> printer;
};

TEST_F(AlertPrintTest, TheGroupPrintoutHoldsThePageOnScreen)
{
    addAlerts(7, 25, 0);
    openGroup(QStringLiteral("1"));
    struct Case {
        int downs;
        QList<int> alerts; // alert numbers printed, in order
    };
    // Both cases run on the same open screen. The first leaves it on page 0, so two Downs in the
    // second reach page 2, the last, with alerts 4 to 0.
    const Case cases[] = {
        {0, {24, 23, 22, 21, 20, 19, 18, 17, 16, 15}},
        {2, {4, 3, 2, 1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.downs);
        for (int i = 0; i < c.downs; ++i)
            tap(QStringLiteral("Act_Down"));
        // Forgets the previous printout, so that one cut and receipt 0 belong to this case.
        printer->clear();
        printAndAnswer();
        ASSERT_TRUE(QTest::qWaitFor([&] { return printer->cuts() == 1; }, kPatienceMs));
        QStringList expected = {heading(U("アラートグループ")),
            PrinterModule::leftOrPadding(U("総務部"), 10) + U(" 受信日    分類 アラートメッセージ  ")};
        for (int n : c.alerts) {
            const QDate day = QDate(2026, 3, 1).addDays(n);
            // dayOfWeek counts from 1 for Monday, hence the - 1 into the weekday string. Alert 24
            // falls on 25 March and prints as 03-25(水).
            expected << QStringLiteral("%1 %2 %3 %4")
                            .arg(PrinterModule::leftOrPadding(U("山田"), 10),
                                day.toString(QStringLiteral("MM-dd")) + QStringLiteral("(%1)").arg(
                                    U("月火水木金土日").mid(day.dayOfWeek() - 1, 1)),
                                U("結果"), PrinterModule::leftOrPadding(QStringLiteral("alert %1").arg(n), 20));
        }
        EXPECT_EQ(textsOf(printer->receipts().value(0)), expected);
        EXPECT_EQ(AlertListTestAccess::page(group), c.downs) << "the page stays";
    }
}

TEST_F(AlertPrintTest, ThePersonPrintoutHoldsEveryAlertWhateverThePage)
{
    addAlerts(7, 25, 2);
    openPerson(QStringLiteral("7"));
    // Moves off the first page, so that a printout limited to the page on screen would hold 10
    // alerts and not 25.
    tap(QStringLiteral("Act_Down"));
    printAndAnswer();
    ASSERT_TRUE(QTest::qWaitFor([&] { return printer->cuts() == 1; }, kPatienceMs));
    const QStringList texts = textsOf(printer->receipts().value(0));
    ASSERT_EQ(texts.size(), 2 + 25);
    EXPECT_EQ(texts.at(0), heading(U("アラート個人")));
    EXPECT_EQ(texts.at(1), PrinterModule::leftOrPadding(U("山田"), 10) + U(" 分類 アラートメッセージ") + QString(7, QLatin1Char(' ')));
    EXPECT_EQ(texts.at(2), U("03-25(水)  予防 ") + PrinterModule::leftOrPadding(QStringLiteral("alert 24"), 30));
    EXPECT_EQ(texts.last(), U("03-01(日)  予防 ") + PrinterModule::leftOrPadding(QStringLiteral("alert 0"), 30));
    EXPECT_EQ(AlertListTestAccess::page(person), 1);
}

TEST_F(AlertPrintTest, FieldsAreCutAtTheirWidthAndMissingNamesStayBlank)
{
    // Ten letters just fit the name column and the eleventh is cut, so both employees print as
    // ABCDEFGHIJ.
    masterrows::addEmployee(30, QStringLiteral("ABCDEFGHIJ"), 1, QStringLiteral("0102030405060730"));
    masterrows::addEmployee(31, QStringLiteral("ABCDEFGHIJK"), 1, QStringLiteral("0102030405060731"));
    // A full-width character that would cross column 20 is left out.
    ASSERT_TRUE(DBAlert::setAlert(30, 1, 1, 1, 0, QStringLiteral("x") + U("あいうえおかきくけこ"), received(3)));
    ASSERT_TRUE(DBAlert::setAlert(31, 1, 1, 1, 0, U("¥100 ‾ok"), received(2)));
    ASSERT_TRUE(DBAlert::setAlert(99, 1, 1, 1, 0, U("退職者へ"), received(1)));
    openGroup(QStringLiteral("-1"));
    printAndAnswer();
    ASSERT_TRUE(QTest::qWaitFor([&] { return printer->cuts() == 1; }, kPatienceMs));
    const QStringList texts = textsOf(printer->receipts().value(0));
    ASSERT_EQ(texts.size(), 5);
    EXPECT_TRUE(texts.at(1).startsWith(U("全グループ ")));
    // The x and nine full-width characters take 19 columns. The tenth would need columns 20 and
    // 21, so a blank fills the field to 20.
    EXPECT_EQ(texts.at(2), U("ABCDEFGHIJ 03-04(水) 結果 xあいうえおかきくけ "));
    // The yen sign and the overline count as one column each: 8 columns of text and 12 blanks make
    // 20.
    EXPECT_EQ(texts.at(3), U("ABCDEFGHIJ 03-03(火) 結果 ¥100 ‾ok") + QString(12, QLatin1Char(' ')));
    EXPECT_EQ(texts.at(4), QString(10, QLatin1Char(' ')) + U(" 03-02(月) 結果 退職者へ") + QString(12, QLatin1Char(' ')));
    for (const PrintedLine& l : printer->receipts().value(0).lines)
        if (!l.text.isEmpty())
            EXPECT_LE(l.widthBytes, 47) << l.text.toStdString();

    // A person without a card: the padded number heads the printout.
    delete board.screen;
    board.screen = nullptr;
    masterrows::exec(QStringLiteral("DELETE FROM card WHERE user_id = 31"));
    openPerson(QStringLiteral("31"));
    printer->clear();
    printAndAnswer();
    ASSERT_TRUE(QTest::qWaitFor([&] { return printer->cuts() == 1; }, kPatienceMs));
    // value(1) gives an empty string if the line is missing, so the check fails without an index
    // error. The number has nine digits and one blank to fill ten columns.
    EXPECT_TRUE(textsOf(printer->receipts().value(0)).value(1).startsWith(QStringLiteral("000000031 ")));
}

TEST_F(AlertPrintTest, APrinterFaultOrNoPrinterEndsWithTheNGSoundAndNoBox)
{
    addAlerts(7, 3);
    struct Case {
        const char* name;
        int answer; // Silent with no device: the printer is absent
        bool device;
        bool linesSent;
    };
    const Case cases[] = {
        {"paper out", ReceiptPrinter::PaperOut, true, true},
        {"cover open", ReceiptPrinter::CoverOpen, true, true},
        {"no printer", ReceiptPrinter::Ready, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        openPerson(QStringLiteral("7"));
        if (!c.device)
            printer.reset();
        else
            printer->setAnswer(c.answer);
        tap(QStringLiteral("Print"), 2);
        root.clearCalls();
        // printAndAnswer is not used here: it needs a printer object, and the last case has none.
        vellum.touch(QStringLiteral("Pop_Yes"));
        // The list alone comes back: no box.
        const SentRequest r = drawing(2);
        EXPECT_FALSE(r.steps.contains(QStringLiteral("FadeIn")));
        EXPECT_TRUE(r.withId(QStringLiteral("Print")));
        expectNothingDrawn();
        EXPECT_EQ(beeps(), (QStringList{kTouchOK, kTouchNG}));
        if (c.device) {
            ASSERT_TRUE(QTest::qWaitFor([&] { return printer->statusRequests() >= 1; }, kPatienceMs));
            EXPECT_EQ(printer->cuts(), 0);
            // The lines stay pending, sent but never finished by a cut.
            EXPECT_EQ(printer->pending().lines.isEmpty(), !c.linesSent);
        }
        delete board.screen;
        board.screen = nullptr;
    }
}

TEST_F(AlertPrintTest, NeitherPagingNorPrintingPutsOffTheReturnToTheClock)
{
    // 15 alerts make two pages, so the Down below is a real page turn and not a refusal.
    addAlerts(7, 15);
    openGroup(QStringLiteral("1"));
    MyTimer* timer = MyTimer::getInstance();
    timer->setClockModori();
    const QDateTime deadline = timer->deadline(MyTimer::ClockModori);
    // With the clock moved 30 seconds on, arming the deadline again would give a later time, which
    // the comparison at the end would show.
    HxClock::advanceMs(30000);
    tap(QStringLiteral("Act_Down"));
    printAndAnswer();
    EXPECT_EQ(timer->deadline(MyTimer::ClockModori), deadline);
}
