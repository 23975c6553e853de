// Meal tickets as the printer stand-in reads them back: the three layouts,
// one ticket or two, the order date beside the issue date; and a printer that
// reports a fault before the ticket: nothing printed, the order refused or
// stored without its print time.
#include "BentoScreenSupport.h"
#include "PrinterTestSupport.h"

using namespace bentotest;

namespace
{

// A receipt's texts without the blank lines, and how many blank lines it has.
QStringList printedTexts(const Receipt& r, int* blanks)
{
    // The count restarts at zero on every call, so a caller can pass the same variable for one
    // receipt after another. The texts that remain keep their printed order.
    QStringList out;
    *blanks = 0;
    for (const QString& t : r.texts()) {
        if (t.isEmpty())
            ++*blanks;
        else
            out << t;
    }
    return out;
}

// The first line whose text matches exactly, or null if there is none, so callers assert the
// pointer before reading through it. It points into the receipt's own lines and is good only as
// long as that receipt lives.
const PrintedLine* lineOf(const Receipt& r, const QString& text)
{
    for (const PrintedLine& l : r.lines)
        if (l.text == text)
            return &l;
    return nullptr;
}

} // namespace

class MealTicketTest : public BentoScreenTest
{
protected:
    void SetUp() override
    {
        BentoScreenTest::SetUp();
        printer = std::make_unique<ReceiptPrinter>(root.path(QStringLiteral("/dev/usb/lp0")));
        ASSERT_TRUE(printer->ok());
        setSettingRow(U("食券の印刷"), 1);
    }
    void TearDown() override
    {
        printer.reset();
        BentoScreenTest::TearDown();
    }

    // Orders のり弁 and 幕の内 for the day after tomorrow, as 山田; the box
    // that answers.
    QStringList orderForLaterDay()
    {
        open();
        tap(QStringLiteral("Calendar"));
        // The day is touched by its date without separators: 20260312 when the ticket is issued on
        // 2026/03/10.
        vellum.touch(kToday.addDays(2).toString(QStringLiteral("yyyyMMdd")));
        next();
        tap(QStringLiteral("2000"));
        tap(QStringLiteral("2001"));
        // Calls recorded while the day and the boxes were chosen are dropped, so what a test reads
        // back starts with the employee identifying himself.
        root.clearCalls();
        yamada();
        return boxOf(next());
    }

    std::unique_ptr<ReceiptPrinter> printer;
};

TEST_F(MealTicketTest, ThreeLayoutsOneOrTwoCopiesWithTheOrderDateAfterTheIssueDate)
{
    struct Case {
        const char* name;
        int layout; // -2: the row missing
        int copies;
        QStringList first;
        QStringList second;
    };
    // Only this layout prints the 7, and it has the issue date first and no header. The other two
    // start with the header and end with the issue date.
    const QStringList layout0 = {U("発行日2026/03/10"), U("2026/03/12"), U("7"), U("山田"), U("のり弁"),
        U("幕の内")};
    const QStringList layout1 = {U("【食　券】"), U("2026/03/12"), U("山田"), U("のり弁"), U("幕の内"),
        U("発行日 2026/03/10")};
    const QStringList layout2 = {U("【食　券】"), U("2026/03/12 分"), U("のり弁"), U("幕の内"), U("山田"),
        U("発行日 2026/03/10")};
    // Takes the list by value, so the first copy's expectation stays as it is. It overwrites entry
    // 0, which is the header in layouts 1 and 2 only; in layout 0 that entry is the issue date,
    // and both copies there are expected to be equal.
    auto counterfoil = [](QStringList copy) {
        copy[0] = U("      【食　券】(控え)");
        return copy;
    };
    const Case cases[] = {
        {"layout 0, one", 0, 1, layout0, {}},
        {"layout 0, two: the same twice", 0, 2, layout0, layout0},
        {"layout 1, one", 1, 1, layout1, {}},
        {"layout 1, two", 1, 2, layout1, counterfoil(layout1)},
        {"layout 2, one", 2, 1, layout2, {}},
        {"layout 2, two", 2, 2, layout2, counterfoil(layout2)},
        {"unset layout: the third", -1, 1, layout2, {}},
        {"missing layout row: the third", -2, 1, layout2, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this the print time check at the end of the loop would also read the orders of
        // earlier cases.
        exec(QStringLiteral("../DB/bento.db"), QStringLiteral("DELETE FROM [order]"));
        if (c.layout == -2)
            dropSettingRow(U("食券のフォーマット"));
        else
            setSettingRow(U("食券のフォーマット"), c.layout);
        setSettingRow(U("食券2枚印刷"), c.copies == 2 ? 1 : 0);
        printer->clear();
        EXPECT_EQ(orderForLaterDay(), (QStringList{U("受付"), U("山田さんの"), U("弁当を受付けました")}));
        EXPECT_EQ(beeps(), QStringList{kBuzzerOK});
        // Each copy ends with a cut, so the cuts tell when the whole ticket has arrived. Waiting
        // for at least that many lets a surplus copy through to the exact count below, which then
        // fails.
        ASSERT_TRUE(QTest::qWaitFor([&] { return printer->cuts() >= c.copies; }, kPatienceMs));
        const QList<Receipt> receipts = printer->receipts();
        ASSERT_EQ(receipts.size(), c.copies);
        int blanks = 0;
        EXPECT_EQ(printedTexts(receipts.at(0), &blanks), c.first);
        EXPECT_EQ(blanks, 6);
        if (c.copies == 2) {
            EXPECT_EQ(printedTexts(receipts.at(1), &blanks), c.second);
            EXPECT_EQ(blanks, 6);
        }
        // Copy, its feeds, a cut between copies, then one status request and
        // the final cut.
        EXPECT_EQ(printer->statusRequests(), 2) << "one before the ticket, one after";
        // Lines after the last cut would still be pending, so this shows that nothing followed the
        // final cut.
        EXPECT_TRUE(printer->pending().lines.isEmpty());
        const Receipt& first = receipts.at(0);
        if (c.layout == 0) {
            const PrintedLine* issue = lineOf(first, U("発行日2026/03/10"));
            ASSERT_TRUE(issue);
            EXPECT_EQ(issue->align, 2);
            EXPECT_EQ(issue->feed, 2);
            EXPECT_EQ(issue->size, 0);
        } else {
            const PrintedLine* header = lineOf(first, U("【食　券】"));
            ASSERT_TRUE(header);
            EXPECT_EQ(header->size, 0x11);
            EXPECT_EQ(header->align, 1);
            EXPECT_EQ(header->feed, 10);
            const PrintedLine* issue = lineOf(first, U("発行日 2026/03/10"));
            ASSERT_TRUE(issue);
            EXPECT_EQ(issue->align, 2);
            EXPECT_EQ(issue->feed, 0);
        }
        // Takes in layout 2 and also the cases -1 and -2, which are expected to fall back to the
        // third layout.
        if (c.layout != 0 && c.layout != 1) {
            const PrintedLine* day = lineOf(first, U("2026/03/12 分"));
            ASSERT_TRUE(day);
            EXPECT_EQ(day->size, 0);
            EXPECT_EQ(day->align, 1);
        }
        const PrintedLine* item = lineOf(first, U("のり弁"));
        ASSERT_TRUE(item);
        EXPECT_EQ(item->size, 0x11);
        EXPECT_EQ(item->align, 1);
        // Printed, so the orders carry their print time.
        for (const QStringList& o : orders())
            EXPECT_NE(o.value(7), QStringLiteral("0"));
        delete board.screen;
        board.screen = nullptr;
    }
}

TEST_F(MealTicketTest, AFaultReportedBeforeTheTicketPrintsNothing)
{
    struct Case {
        const char* name;
        int answer;
        bool accept;
        QStringList box;
        int orders;
    };
    const QStringList refused = {U("エラー"), U("用紙切れ、またはプリンタが接続されていません。"),
        U("注文は受付けできません。")};
    const QStringList storedBare = {U("エラー"), U("用紙切れ、またはプリンタが接続されていません。"),
        U("注文は受付けました。")};
    // An accepted order leaves two rows, one for each box ordered. A printer that gives no answer
    // is expected to be handled like one that reports a fault.
    const Case cases[] = {
        {"paper out, refused", ReceiptPrinter::PaperOut, false, refused, 0},
        {"paper out, accepted without a ticket", ReceiptPrinter::PaperOut, true, storedBare, 2},
        {"cover open, refused", ReceiptPrinter::CoverOpen, false, refused, 0},
        {"no answer, accepted without a ticket", ReceiptPrinter::Silent, true, storedBare, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        exec(QStringLiteral("../DB/bento.db"), QStringLiteral("DELETE FROM [order]"));
        setSettingRow(U("食券用紙切れ時の処理"), c.accept ? 1 : 0);
        printer->setAnswer(c.answer);
        // The order is placed inside the callback, so the bytes compared below are those sent
        // during this one order.
        const QByteArray sent = bytesPrintedBy(*printer, [&] { EXPECT_EQ(orderForLaterDay(), c.box); });
        // Only the status request went out: no set-up, no line, no cut.
        EXPECT_EQ(sent, QByteArray("\x1d\x72\x08", 3));
        // An order that prints gives kBuzzerOK alone; here kTouchNG follows it.
        EXPECT_EQ(beeps(), (QStringList{kBuzzerOK, kTouchNG}));
        const QList<QStringList> stored = orders();
        EXPECT_EQ(stored.size(), c.orders);
        for (const QStringList& o : stored)
            EXPECT_EQ(o.value(7), QStringLiteral("0")) << "no print time";
        // A refused order keeps both boxes selected, while a stored one leaves the selection
        // empty.
        EXPECT_EQ(access->selection().size(), c.orders == 0 ? 2 : 0);
        delete board.screen;
        board.screen = nullptr;
    }
}

TEST_F(MealTicketTest, AFaultFoundOnlyAfterTheTicketLeavesItUncut)
{
    // Ready before the ticket, out of paper after it.
    int asked = 0;
    // The counter is read before it goes up: the first request sees 0 and gets Ready, each later
    // one gets PaperOut.
    printer->setAnswerSource([&asked] { return asked++ == 0 ? ReceiptPrinter::Ready : ReceiptPrinter::PaperOut; });
    EXPECT_EQ(orderForLaterDay(),
        (QStringList{U("エラー"), U("用紙切れ、またはプリンタが接続されていません。"),
            U("注文は受付けできません。")}));
    // Wait for the second request before looking at the cuts, or a count of zero could merely mean
    // that the ticket was still on its way.
    ASSERT_TRUE(QTest::qWaitFor([&] { return printer->statusRequests() == 2; }, kPatienceMs));
    EXPECT_EQ(printer->cuts(), 0);
    int blanks = 0;
    // The ticket's lines did go out, but with no cut they are found in the pending part and not
    // among the receipts.
    EXPECT_TRUE(printedTexts(printer->pending(), &blanks).contains(U("幕の内")));
    EXPECT_EQ(beeps(), (QStringList{kBuzzerOK, kTouchNG}));
    EXPECT_TRUE(orders().isEmpty());
}
