// The receipts' shared frame against the printer stand-in: what reaches the
// paper, whether it is cut, the outcome and the sounds, for each state the
// printer can be in.
#include "Heartbeat.h"
#include "HxClock.h"
#include "LogCapture.h"
#include "MyTimer.h"
#include "PrinterTestSupport.h"
#include "ReceiptFrame.h"
#include "SettingRows.h"

#include <QStringList>
#include <memory>

namespace
{

// Prints receipts through ReceiptFrame::print into a simulated printer below a temporary root,
// then compares the text lines, cuts, returned outcome, log and recorded program calls.
// bytesPrintedBy runs the print inside a lambda and collects what the printer got, so the outcome
// is carried out through a captured variable. Settings, clock and timer are shared state and are
// set before the print that depends on them. The helper here counts error beeps by matching the
// recorded calls, so its number covers everything since the last clearCalls.
int ngBeeps(const TestRoot& root)
{
    return root.calls().filter(QStringLiteral("Chirpd 4 ")).size();
}

} // namespace

TEST(ReceiptFrame, EachPrinterStateGivesItsOutcome)
{
    // linesSent follows the device, not the outcome: with paper out the lines still go to the
    // printer and the start is logged, yet nothing is cut and one beep sounds.
    struct Case {
        const char* name;
        bool device;
        int answer;
        ReceiptFrame::Outcome outcome;
        bool linesSent;
        int cuts;
        int ngBeeps;
        const char* errorLine; // empty: none
    };
    const Case cases[] = {
        {"ready", true, ReceiptPrinter::Ready, ReceiptFrame::Printed, true, 1, 0, ""},
        {"paper out", true, ReceiptPrinter::PaperOut, ReceiptFrame::PrinterError, true, 0, 1,
            "プリント異常終了(エラーあり) status: 2"},
        {"cover open", true, ReceiptPrinter::CoverOpen, ReceiptFrame::PrinterError, true, 0, 1,
            "プリント異常終了(エラーあり) status: 1"},
        {"silent", true, ReceiptPrinter::Silent, ReceiptFrame::PrinterError, true, 0, 1,
            "プリント異常終了(エラーあり) status: 255"},
        {"no device", false, ReceiptPrinter::Ready, ReceiptFrame::NotActive, false, 0, 1,
            "プリンタがアクティブではありません。"},
    };
    const QStringList lines = {QStringLiteral("一行目 12:00\n"), QStringLiteral("second line\n")};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh root for each case, so a device made for one state is not there for the "no
        // device" case.
        TestRoot root;
        std::unique_ptr<ReceiptPrinter> printer;
        if (c.device) {
            printer = std::make_unique<ReceiptPrinter>(root.path(QStringLiteral("/dev/usb/lp0")));
            ASSERT_TRUE(printer->ok());
            // The answer must be in place before printing, because print asks for the status
            // itself and gets this value back.
            printer->setAnswer(c.answer);
        }
        // Setting up may have recorded calls; ngBeeps must count those of the print alone.
        root.clearCalls();
        LogCapture log;
        ReceiptFrame::Outcome outcome = ReceiptFrame::Printed;
        if (printer) {
            const QByteArray bytes = bytesPrintedBy(*printer, [&] {
                outcome = ReceiptFrame::print(QStringLiteral("日別打刻照会"),
                    QStringLiteral("2026/12/14(月)"), lines);
            });
            // Compared on the raw bytes, since these six must come before the first text.
            EXPECT_TRUE(bytes.startsWith(QByteArray::fromHex("1c43011b7401")))
                << "the set-up comes first";
            const QStringList printed = printer->lines();
            ASSERT_GE(printed.size(), 3);
            // trimmed() takes off the outer padding only; the spaces between title and date are
            // part of what is checked.
            EXPECT_EQ(printed.at(0).trimmed(),
                QStringLiteral("【日別打刻照会】                 2026/12/14(月)"));
            EXPECT_EQ(printed.at(1), QStringLiteral("一行目 12:00"));
            EXPECT_EQ(printed.at(2), QStringLiteral("second line"));
            // Six empty lines close the receipt.
            EXPECT_EQ(printed.mid(3), (QStringList{"", "", "", "", "", ""}));
            // One status request per receipt, also when the printer stays silent: it is not asked
            // a second time.
            EXPECT_EQ(printer->statusRequests(), 1);
            EXPECT_EQ(printer->cuts(), c.cuts);
        } else {
            // Without a device there is nothing to collect bytes from, so print is called directly
            // and must return by itself.
            outcome = ReceiptFrame::print(QStringLiteral("日別打刻照会"), QString(), lines);
        }
        EXPECT_EQ(outcome, c.outcome);
        EXPECT_EQ(ngBeeps(root), c.ngBeeps);
        // The word searched for in the good case, プリンタ, does not match the start line プリント開始。,
        // which is expected in the log there.
        if (*c.errorLine)
            EXPECT_TRUE(log.syslogContains(QString::fromUtf8(c.errorLine)))
                << log.syslogLines().join('\n').toStdString();
        else
            EXPECT_FALSE(log.syslogContains(QStringLiteral("プリンタ"))) << log.syslogLines().join('\n').toStdString();
        EXPECT_EQ(log.syslogContains(QStringLiteral("プリント開始。")), c.linesSent);
    }
}

TEST(ReceiptFrame, EveryLineMovesTheHeartbeat)
{
    // Uses the form of print that fetches its lines one by one from a callback until that returns
    // false.
    PrinterBench bench;
    // The heartbeat as each line is asked for: it must have moved since the
    // line before went out.
    QList<int> ticks;
    int n = 0;
    // Starts as a failure value, so a lambda that never ran cannot pass as Printed.
    ReceiptFrame::Outcome outcome = ReceiptFrame::NotActive;
    (void)bytesPrintedBy(bench.printer, [&] {
        outcome = ReceiptFrame::print(QStringLiteral("T"), QString(), [&](QString* line) {
            // Noted before the end check, so the last call, which gives no line, is counted too:
            // 200 lines make 201 ticks.
            ticks << selftick.load();
            if (n == 200)
                return false;
            *line = QStringLiteral("%1\n").arg(n++);
            return true;
        });
    });
    EXPECT_EQ(outcome, ReceiptFrame::Printed);
    ASSERT_EQ(ticks.size(), 201);
    for (int i = 1; i < ticks.size(); ++i)
        ASSERT_GT(ticks.at(i), ticks.at(i - 1)) << "after line " << i;
    const QStringList printed = bench.printer.lines();
    // The header takes index 0, so line n is found at n + 1 and "199" at 200.
    ASSERT_GE(printed.size(), 201);
    EXPECT_EQ(printed.at(1), QStringLiteral("0"));
    EXPECT_EQ(printed.at(200), QStringLiteral("199"));
}

TEST(ReceiptFrame, TheReturnToTheClockIsPutOffOnlyWhenAsked)
{
    // With the setting at 1 the return is due 60 seconds after it is armed. Armed at 9:00:00 and
    // printed at 9:00:30, it moves to 9:01:30 by default and stays at 9:01:00 with keepingReturn.
    PrinterBench bench;
    setSettingRow(QStringLiteral("時計画面に戻る時間"), 1);
    const QDateTime start(QDate(2026, 3, 10), QTime(9, 0));
    struct Case {
        const char* name;
        ReceiptFrame::Options options;
        QDateTime deadline;
    };
    const Case cases[] = {
        {"put off", ReceiptFrame::Options(), start.addSecs(30 + 60)},
        {"kept", ReceiptFrame::keepingReturn(), start.addSecs(60)},
    };
    MyTimer* timer = MyTimer::getInstance();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The case before left the clock 30 seconds on, so it goes back before the timer is armed
        // again.
        HxClock::set(start);
        timer->setClockModori();
        ASSERT_EQ(timer->deadline(MyTimer::ClockModori), start.addSecs(60));
        HxClock::set(start.addSecs(30));
        (void)bytesPrintedBy(bench.printer, [&] {
            EXPECT_EQ(ReceiptFrame::print(QStringLiteral("T"), QString(),
                          QStringList{QStringLiteral("a\n"), QStringLiteral("b\n")}, c.options),
                ReceiptFrame::Printed);
        });
        EXPECT_EQ(timer->deadline(MyTimer::ClockModori), c.deadline);
    }
    // Timer and clock outlive this test; left as they are, they would reach into later ones.
    timer->stopClockModori();
    HxClock::useSystemClock();
}

TEST(ReceiptFrame, AReceiptMayStartWithEmptyLinesAboveItsHeader)
{
    PrinterBench bench;
    for (int empty : {0, 1, 2}) {
        SCOPED_TRACE(empty);
        (void)bytesPrintedBy(bench.printer, [&] {
            EXPECT_EQ(ReceiptFrame::print(QStringLiteral("T"), QStringLiteral("S"),
                          QStringList{QStringLiteral("a\n")},
                          ReceiptFrame::withEmptyLinesBefore(empty)),
                ReceiptFrame::Printed);
        });
        // The bench is shared by the three rounds, so the receipt of this round is the last one.
        const QList<Receipt> receipts = bench.printer.receipts();
        ASSERT_FALSE(receipts.isEmpty());
        const QStringList texts = receipts.last().texts();
        // Guards the look-ups below: with two empty lines the header is at 2 and the text at 3, so
        // four lines are needed.
        ASSERT_GT(texts.size(), empty + 1);
        for (int i = 0; i < empty; ++i)
            EXPECT_EQ(texts.at(i), QString()) << i;
        EXPECT_TRUE(texts.at(empty).startsWith(QStringLiteral("【T】"))) << texts.at(empty).toStdString();
        EXPECT_EQ(texts.at(empty + 1), QStringLiteral("a"));
    }
}
