// The printer module's commands as the bytes the printer receives, its status
// query, and what it does without a printer.
#include "HxClock.h"
#include "LogCapture.h"
#include "PrinterTestSupport.h"

#include <QDateTime>
#include <QFile>

namespace
{

// fromHex skips characters that are not hex digits, so the blanks in the expected strings only
// group the bytes.
QByteArray hex(const char* text)
{
    return QByteArray::fromHex(text);
}

// Normal size, not bold, left-aligned: what printString leaves behind.
const char* const kReset = "1d2100 1b4530 1b6130";

// A fixed day whose weekday character, 水, appears in the expected header as the bytes 9085.
QString wednesdayMorning()
{
    return QStringLiteral("2024-05-01T09:00:00");
}

// The status periods shortened while it lives, when told to: only a printer
// that never answers may be given so little.
class SilentPrinterWait
{
public:
    // With false nothing is changed and the normal period stays in force, so an answering printer
    // keeps its full time.
    explicit SilentPrinterWait(bool shorten)
    {
        if (shorten)
            PrinterModule::setStatusPeriodMs(50);
    }
    // Restores the default rather than the value found before, so two of these must not be nested:
    // the inner one would end the outer one's shortening.
    ~SilentPrinterWait() { PrinterModule::setStatusPeriodMs(PrinterModule::DefaultStatusPeriodMs); }
    // A copy would reset the period when it is destroyed, while the original is still in use.
    SilentPrinterWait(const SilentPrinterWait&) = delete;
    SilentPrinterWait& operator=(const SilentPrinterWait&) = delete;
};

} // namespace

// Each command is run against a fresh printer on the device path, and the complete byte sequence
// is compared, so an extra or missing command byte fails too.
TEST(PrinterCommands, ReachThePrinterAsTheirBytes)
{
    struct Case {
        const char* name;
        std::function<void()> print;
        QByteArray bytes;
    };
    // A printed line is the size, then bold and alignment only if asked for, the text, the feed
    // and the reset. The feed takes one byte: 300 is 0x12c, of which 2c is sent. Headers put the
    // date after column 33: 【弁当】 takes 8 bytes, so 25 blanks follow. Half-width kana are one byte
    // each, kanji two, and ¥ becomes 5c.
    const Case cases[] = {
        {"set-up: Shift_JIS kanji, katakana table", [] { PrinterModule::init(); },
            hex("1c4301 1b7401")},
        {"cut", [] { PrinterModule::cut(); }, hex("1b6d")},
        {"self-test", [] { PrinterModule::printTest(); }, hex("1274")},
        {"feed 10", [] { PrinterModule::lift(10); }, hex("1b4a0a")},
        {"feed of 300 sends its low byte", [] { PrinterModule::lift(300); }, hex("1b4a2c")},
        {"header line, today's date",
            [] {
                // The header takes today's date from this clock, so it is fixed for the print and
                // released again at once, before the next case runs.
                HxClock::set(QDateTime::fromString(wednesdayMorning(), Qt::ISODate));
                PrinterModule::printHeader(QStringLiteral("個人別打刻照会"), QString());
                HxClock::useSystemClock();
            },
            // 【個人別打刻照会】 is 18 bytes: 15 blanks make 33, then the date.
            hex("1d2100") + hex("8179 8cc2 906c 95ca 91c5 8d8f 8fc6 89ef 817a")
                + QByteArray(15, ' ') + QByteArray("2024/05/01(") + hex("9085") + ")\n"
                + hex("1b4a00") + hex(kReset)},
        {"header line, given date",
            [] { PrinterModule::printHeader(QStringLiteral("弁当"), QStringLiteral("05/01")); },
            hex("1d2100") + hex("8179 95d9 9396 817a") + QByteArray(25, ' ') + "05/01\n"
                + hex("1b4a00") + hex(kReset)},
        {"Japanese and half-width text, bold and centred",
            [] {
                PrinterModule::printString(QStringLiteral("ｶﾅ日本 ¥100\n"),
                    PrinterModule::Bold | PrinterModule::Centred, 10);
            },
            hex("1d2100 1b4531 1b6131") + hex("b6c5 93fa967b") + " " + hex("5c") + "100\n"
                + hex("1b4a0a") + hex(kReset)},
        {"double size and centred, no bold",
            [] { PrinterModule::printString(QStringLiteral("合計\n"), 8 | 2, 10); },
            hex("1d2111 1b6131 8d878c76 0a 1b4a0a") + hex(kReset)},
        {"double height wins over double size",
            [] { PrinterModule::printString(QStringLiteral("A"), 4 | 8, 0); },
            hex("1d2101 41 1b4a00") + hex(kReset)},
        {"centred wins over right-aligned",
            [] { PrinterModule::printString(QStringLiteral("A"), 2 | 16, 0); },
            hex("1d2100 1b6131 41 1b4a00") + hex(kReset)},
        {"right-aligned", [] { PrinterModule::printString(QStringLiteral("A"), 16, 0); },
            hex("1d2100 1b6132 41 1b4a00") + hex(kReset)},
        {"a column padded to 33 bytes, the straddling character left out",
            [] {
                PrinterModule::printString(
                    PrinterModule::leftOrPadding(
                        QStringLiteral("ｶﾅあいうえおかきくけこさしすせそた"), 33)
                        + QStringLiteral("|\n"),
                    0, 0);
            },
            // ｶﾅ (2) and 15 full-width characters (30) are 32 bytes; た would
            // make 34, so one blank fills up to 33.
            hex("1d2100") + hex("b6c5")
                + hex("82a0 82a2 82a4 82a6 82a8 82a9 82ab 82ad 82af 82b1 82b3 82b5 82b7 82b9 82bb")
                + " |\n" + hex("1b4a00") + hex(kReset)},
    };
    TestRoot root;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReceiptPrinter printer(root.path(QStringLiteral("/dev/usb/lp0")));
        ASSERT_TRUE(printer.ok());
        EXPECT_EQ(bytesPrintedBy(printer, c.print), c.bytes);
    }
}

// The status is the printer's answer byte unchanged; the three questions look only at its two
// lowest bits.
TEST(PrinterCommands, StatusBitsTellCoverAndPaper)
{
    struct Case {
        const char* name;
        int answer;
        char status;
        bool error, coverOpen, paperOut;
    };
    // 0x16 is 0001 0110 in binary: the paper bit 0x02 is set and the cover bit 0x01 is not. 0xFC
    // has neither and is no error. A silent printer gives 0xFF, which has both bits set and so
    // reads as cover open and paper out.
    const Case cases[] = {
        {"ready", ReceiptPrinter::Ready, 0x00, false, false, false},
        {"cover open", ReceiptPrinter::CoverOpen, 0x01, true, true, false},
        {"paper out", ReceiptPrinter::PaperOut, 0x02, true, false, true},
        {"cover open and paper out", 0x03, 0x03, true, true, true},
        {"other bits are ignored", 0x04, 0x04, false, false, false},
        {"all other bits are ignored", 0xFC, char(0xFC), false, false, false},
        {"paper out among other bits", 0x16, 0x16, true, false, true},
        {"silent printer", ReceiptPrinter::Silent, char(0xFF), true, true, true},
    };
    TestRoot root;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReceiptPrinter printer(root.path(QStringLiteral("/dev/usb/lp0")));
        printer.setAnswer(c.answer);
        // A silent printer is waited for three periods of a second on the
        // terminal; an answering one is never cut short.
        const SilentPrinterWait wait(c.answer == ReceiptPrinter::Silent);
        const char status = PrinterModule::status();
        // Compared as unsigned values, because char may be signed and 0xFC would then be negative;
        // a failure also prints a readable number.
        EXPECT_EQ(
            int(static_cast<unsigned char>(status)), int(static_cast<unsigned char>(c.status)));
        EXPECT_EQ(PrinterModule::isError(status), c.error);
        EXPECT_EQ(PrinterModule::isCoverOpen(status), c.coverOpen);
        EXPECT_EQ(PrinterModule::isPaperOut(status), c.paperOut);
        // Exactly one query is sent per call, and nothing else.
        EXPECT_EQ(printer.bytes(), hex("1d7208"));
    }
}

// Checks the number of waits rather than the time: one logged timeout for each period, then
// NoStatus.
TEST(PrinterCommands, SilentPrinterEndsTheStatusWaitAfterItsPeriods)
{
    PrinterBench bench;
    bench.printer.setAnswer(ReceiptPrinter::Silent);
    // At 50 ms a period the three waits take about 150 ms instead of three seconds.
    const SilentPrinterWait wait(true);
    LogCapture log;
    EXPECT_EQ(PrinterModule::status(), PrinterModule::NoStatus);
    int timeouts = 0;
    for (const QString& line : log.stderrLines())
        timeouts += line.contains(QStringLiteral("select() timeout?")) ? 1 : 0;
    EXPECT_EQ(timeouts, PrinterModule::StatusWaitPeriods);
    // The query is sent once and then only waited for; it is not repeated after a timeout.
    EXPECT_EQ(bench.printer.statusRequests(), 1);
}

// Every call must return normally without a device, leaving only a log line behind, and the status
// must count as an error so that callers do not take a missing printer for a ready one.
TEST(PrinterCommands, AbsentPrinterIsInactiveAndNothingIsSent)
{
    struct Case {
        const char* name;
        std::function<void()> call;
    };
    const Case cases[] = {
        {"send", [] { PrinterModule::cut(); }},
        {"set-up", [] { PrinterModule::init(); }},
        {"print a line", [] { PrinterModule::printString(QStringLiteral("A\n"), 0, 0); }},
        {"status",
            [] {
                const char status = PrinterModule::status();
                EXPECT_EQ(status, PrinterModule::NoStatus);
                EXPECT_TRUE(PrinterModule::isError(status));
            }},
    };
    TestRoot root;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Guards the precondition in each round, so a call that created a file at the device path
        // would be noticed before the next case.
        ASSERT_FALSE(QFile::exists(root.path(QStringLiteral("/dev/usb/lp0"))));
        EXPECT_FALSE(PrinterModule::isActive());
        // A new capture for each case, so that an earlier case's line cannot satisfy the check.
        LogCapture log;
        c.call();
        EXPECT_TRUE(log.syslogContains(QStringLiteral("Open Failed:")));
        // The call has to end at the failed open; a write attempt after it would log this second
        // message.
        EXPECT_FALSE(log.syslogContains(QStringLiteral("Write failed:")));
    }
}

// The device path being there is enough: no status is asked for, so the check costs no wait on the
// printer.
TEST(PrinterCommands, ConnectedPrinterIsActive)
{
    PrinterBench bench;
    EXPECT_TRUE(PrinterModule::isActive());
    // Asking writes nothing.
    EXPECT_EQ(bytesPrintedBy(bench.printer, [] { PrinterModule::isActive(); }), QByteArray());
}
