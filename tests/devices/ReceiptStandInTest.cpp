// The receipt printer stand-in reads back what the printer module printed:
// the text of each line with its size, emphasis and alignment, the cut, and a
// picture of the receipt.
#include "HxClock.h"
#include "PrinterTestSupport.h"
#include "ReceiptDecoder.h"
#include "ReceiptPicture.h"
#include "SelfTestPage.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

namespace
{

// A receipt as the printing screens print one.
void printReceipt(const QStringList& body)
{
    // A failed ASSERT returns from this helper only, not from the test that called it; the test
    // then goes on and fails at its own wait for the cut.
    ASSERT_TRUE(PrinterModule::isActive());
    PrinterModule::init();
    PrinterModule::printHeader(QStringLiteral("個人別打刻照会"), QString());
    for (const QString& line : body)
        PrinterModule::printString(line + QLatin1Char('\n'), 0, 0);
    // Size, alignment and feed differ from the lines before, so that the decoder has something to
    // read back: these become size 0x11, align 1 and feed 10.
    PrinterModule::printString(
        QStringLiteral("合計\n"), PrinterModule::DoubleSize | PrinterModule::Centred, 10);
    PrinterModule::printString(
        QStringLiteral("以上\n"), PrinterModule::Bold | PrinterModule::RightAligned, 0);
    // A printer in error gets no cut, and the receipt then never counts as finished for a test
    // that waits for cuts().
    if (!PrinterModule::isError(PrinterModule::status()))
        PrinterModule::cut();
}

// PNG width and height from its header.
QPair<int, int> pngSize(const QByteArray& png)
{
    // The 8-byte signature is followed by the length and the type of the IHDR chunk, 4 bytes each,
    // so the width starts at byte 16 and the height at byte 20. Anything shorter than 24 bytes
    // cannot hold both and gives 0 by 0.
    if (!png.startsWith("\x89PNG\r\n\x1a\n") || png.size() < 24)
        return {0, 0};
    // PNG stores its numbers with the high byte first. The cast to uchar keeps a byte of 0x80 or
    // more from being sign-extended and spoiling the higher bits: 00 00 02 40 must give 576.
    auto be32 = [&png](int at) {
        return (uchar(png[at]) << 24) | (uchar(png[at + 1]) << 16) | (uchar(png[at + 2]) << 8)
            | uchar(png[at + 3]);
    };
    return {be32(16), be32(20)};
}

} // namespace

TEST(ReceiptStandIn, DecodesAPrintedReceiptBackToItsText)
{
    PrinterBench bench;
    // The header prints the date when it is given no text for the right side, so the clock has to
    // stand still for the expected line to be known.
    HxClock::set(QDateTime::fromString(QStringLiteral("2024-05-01T09:00:00"), Qt::ISODate));
    // Both lines are laid out in columns of 12 bytes. "山田太郎" is 8 bytes and gets 4 blanks, while
    // "Suzuki Ichiro" has 13 and loses its last letter. The expected texts reuse these strings, so
    // the cut name is what must come back.
    const QStringList body = {
        PrinterModule::leftOrPadding(QStringLiteral("山田太郎"), 12)
            + PrinterModule::leftOrPadding(QStringLiteral("ｼｭｯｷﾝ 08:59"), 12)
            + QStringLiteral("¥1,000"),
        PrinterModule::leftOrPadding(QStringLiteral("Suzuki Ichiro"), 12)
            + QStringLiteral("退勤 18:02"),
    };
    printReceipt(body);
    HxClock::useSystemClock();

    ASSERT_TRUE(QTest::qWaitFor([&] { return bench.printer.cuts() == 1; }, 10000));
    const Receipt receipt = bench.printer.receipts().value(0);
    // The title is 18 bytes and 15 blanks fill it to 33. The date with its weekday adds 14, which
    // makes the 47 checked below.
    EXPECT_EQ(receipt.texts(),
        (QStringList{QStringLiteral("【個人別打刻照会】") + QString(15, QLatin1Char(' '))
                + QStringLiteral("2024/05/01(水)"),
            body[0], body[1], QStringLiteral("合計"), QStringLiteral("以上")}));
    ASSERT_EQ(receipt.lines.size(), 5);
    EXPECT_EQ(receipt.lines[0].widthBytes, 47);
    EXPECT_EQ(receipt.lines[3].size, 0x11);
    EXPECT_EQ(receipt.lines[3].align, 1);
    EXPECT_EQ(receipt.lines[3].feed, 10);
    // The centred line is not bold, and the bold line after it is back at size 0: the settings of
    // one printString call must not leak into another.
    EXPECT_FALSE(receipt.lines[3].bold);
    EXPECT_TRUE(receipt.lines[4].bold);
    EXPECT_EQ(receipt.lines[4].align, 2);
    EXPECT_EQ(receipt.lines[4].size, 0);
    for (const PrintedLine& l : receipt.lines)
        EXPECT_FALSE(l.wrapped) << l.text.toStdString();
    // A command the decoder does not know would be listed here, so an empty list means that it
    // understood everything the module sent.
    EXPECT_EQ(bench.printer.unknownCommands(), QList<QByteArray>{});
}

TEST(ReceiptStandIn, LineWiderThanThePaperWrapsBeforeADoubleByteCharacter)
{
    struct Case {
        const char* name;
        QByteArray bytes;
        QStringList lines;
    };
    // FS C 1 selects Shift_JIS for double-byte characters; the cases need it for 82 A0 to be read
    // as あ.
    const QByteArray kanji = QByteArray::fromHex("1c4301");
    // The paper holds 48 cells. 47 + 2 = 49 does not fit, so the character moves down whole and
    // one cell stays empty; 46 + 2 = 48 just fits. At double width 23 letters take 46 cells and
    // the character needs 4 more, 50 in all.
    const Case cases[] = {
        {"47 cells and a full-width character",
            kanji + QByteArray(47, 'a') + QByteArray::fromHex("82a0") + "\n",
            {QString(47, QLatin1Char('a')), QStringLiteral("あ")}},
        {"48 cells exactly", kanji + QByteArray(46, 'a') + QByteArray::fromHex("82a0") + "\n",
            {QString(46, QLatin1Char('a')) + QStringLiteral("あ")}},
        {"double width halves the line",
            kanji + QByteArray::fromHex("1d2111") + QByteArray(23, 'b')
                + QByteArray::fromHex("82a0") + "\n",
            {QString(23, QLatin1Char('b')), QStringLiteral("あ")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReceiptDecoder decoder;
        decoder.feed(c.bytes);
        QStringList texts;
        for (const PrintedLine& l : decoder.lines())
            texts << l.text;
        EXPECT_EQ(texts, c.lines);
    }
}

TEST(ReceiptStandIn, CharacterOrCommandSplitBetweenReadsIsDecodedWhole)
{
    struct Case {
        const char* name;
        QByteArray first, second;
    };
    // Each case breaks off where the bytes so far mean nothing alone: after the lead byte 82 of あ,
    // after the GS that opens the size command, and before the parameter of FS C. Blanks in the
    // hex are skipped by fromHex.
    const Case cases[] = {
        {"double-byte character", QByteArray::fromHex("1c4301 78 82"),
            QByteArray::fromHex("a0 0a")},
        {"size command", QByteArray::fromHex("1c4301 1d"), QByteArray::fromHex("2111 78 82a0 0a")},
        {"kanji command", QByteArray::fromHex("1c43"), QByteArray::fromHex("01 78 82a0 0a")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReceiptDecoder decoder;
        decoder.feed(c.first);
        // No line feed has come yet, so there must be no line, and the unfinished part has to be
        // kept for the next feed().
        EXPECT_TRUE(decoder.lines().isEmpty());
        decoder.feed(c.second);
        ASSERT_EQ(decoder.lines().size(), 1);
        EXPECT_EQ(decoder.lines()[0].text, QStringLiteral("xあ"));
        EXPECT_TRUE(decoder.unknownCommands().isEmpty());
    }
}

// The self-test command prints the printer's own page, apart from what it
// was printing: its name and settings and every character it prints, each
// line on the paper whole.
TEST(ReceiptStandIn, TheSelfTestCommandPrintsTheTestPage)
{
    PrinterBench bench;
    PrinterModule::init();
    // This line is left without a cut on purpose: it is the unfinished receipt that the test page
    // must neither contain nor lose.
    PrinterModule::printString(QStringLiteral("before\n"), 0, 0);
    PrinterModule::printTest();
    // The test sends no cut for the page; the self-test itself has to finish it as a receipt.
    ASSERT_TRUE(QTest::qWaitFor([&] { return bench.printer.receipts().size() == 1; }, 10000));
    const Receipt page = bench.printer.receipts().value(0);
    const QStringList texts = page.texts();
    ASSERT_GE(texts.size(), 10);
    EXPECT_EQ(texts.first(), QStringLiteral("SELF TEST"));
    EXPECT_EQ(page.lines.first().size, 0x11);
    EXPECT_EQ(texts.last(), QStringLiteral("*** END ***"));
    EXPECT_FALSE(texts.contains(QStringLiteral("before")));
    // Every printable single byte, as this printer prints it.
    QString printable;
    // Runs from 20 to 7E. In JIS Roman the byte 5C is the yen sign and 7E the overline, which is
    // where it departs from ASCII.
    for (int b = 0x20; b < 0x7F; ++b)
        printable += b == 0x5C ? QChar(0x00A5) : b == 0x7E ? QChar(0x203E) : QChar(b);
    // The half-width katakana bytes A1 to DF lie in the same order as U+FF61 to U+FF9F, so one
    // offset maps them all: DF gives FF61 + 3E = FF9F.
    for (int b = 0xA1; b <= 0xDF; ++b)
        printable += QChar(0xFF61 + b - 0xA1);
    // The run is 95 + 63 = 158 characters, far more than the 48 cells of a line, so the lines are
    // joined without a separator before searching.
    EXPECT_TRUE(texts.join(QString()).contains(printable));
    EXPECT_TRUE(texts.contains(QStringLiteral("漢字 ひらがな カタカナ ＡＢＣ１２３ ￥")));
    for (const PrintedLine& l : page.lines) {
        EXPECT_FALSE(l.wrapped) << l.text.toStdString();
        EXPECT_LE(l.widthBytes, ReceiptDecoder::LineCells) << l.text.toStdString();
        // U+FFFD is the usual mark for bytes that could not be decoded.
        EXPECT_FALSE(l.text.contains(QChar(0xFFFD))) << l.text.toStdString();
    }
    EXPECT_EQ(bench.printer.selfTests(), 1);
    EXPECT_EQ(bench.printer.unknownCommands(), QList<QByteArray>{});
    // What was being printed goes on after the page.
    EXPECT_EQ(bench.printer.pending().texts(), QStringList{QStringLiteral("before")});
}

TEST(ReceiptStandIn, DrawsAPictureOfEachReceipt)
{
    QTemporaryDir dir;
    Receipt shortOne;
    // The last value is the width in cells: 8 + 1 + 5 = 14 here, and 8 for the two double-width
    // characters of the line added below.
    shortOne.lines << PrintedLine{QStringLiteral("【弁当】 05/01"), 0, false, 0, 0, false, 14};
    // Copying the first receipt leaves one added line as the sole difference, so the difference in
    // height is that line's height.
    Receipt longer = shortOne;
    longer.lines << PrintedLine{QStringLiteral("合計"), 0x11, true, 1, 10, false, 8};

    const QString a = dir.filePath(QStringLiteral("a.png"));
    const QString b = dir.filePath(QStringLiteral("b.png"));
    ASSERT_TRUE(ReceiptPicture::write(shortOne, a, QStringLiteral(HX_PRINTER_FONT)));
    ASSERT_TRUE(ReceiptPicture::write(longer, b, QStringLiteral(HX_PRINTER_FONT)));
    QFile fa(a), fb(b);
    ASSERT_TRUE(fa.open(QIODevice::ReadOnly));
    ASSERT_TRUE(fb.open(QIODevice::ReadOnly));
    const auto sa = pngSize(fa.readAll());
    const auto sb = pngSize(fb.readAll());
    EXPECT_EQ(sa.first, ReceiptPicture::PaperDots + 2 * ReceiptPicture::Margin);
    EXPECT_EQ(sb.first, sa.first);
    // The double-height line takes 48 dots, its spacing 6 and its feed 10.
    EXPECT_EQ(sb.second - sa.second, 48 + 6 + 10);
    // A font that cannot be loaded must make write() fail instead of leaving a picture without
    // text.
    EXPECT_FALSE(ReceiptPicture::write(shortOne, a, dir.filePath(QStringLiteral("no-font.ttf"))));
}

TEST(ReceiptStandIn, ProgramWritesEachReceiptAndAnswersFromItsStatusFile)
{
    TestRoot root;
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The program runs as a process of its own. HX_ROOT points it at this test's root, where
    // PrinterModule in the test process meets it.
    env.insert(QStringLiteral("HX_ROOT"), root.root());
    program.setProcessEnvironment(env);
    program.start(QStringLiteral(HX_PRINTER_PROGRAM), QStringList());
    ASSERT_TRUE(program.waitForStarted(10000));
    // It reports the device once the printer is there.
    QByteArray out;
    // The output is collected across reads because the marker may arrive in pieces. Nothing may be
    // printed before it has been seen.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return (out += program.readAllStandardOutput()).contains("->"); }, 10000));

    // The status file is changed twice while the program runs, so the second answer shows that it
    // is read again and not remembered from the first query.
    root.writeFile(QStringLiteral("/sim/printer/status"), "paper-out\n");
    EXPECT_EQ(PrinterModule::status(), char(ReceiptPrinter::PaperOut));
    root.writeFile(QStringLiteral("/sim/printer/status"), "ready\n");
    EXPECT_EQ(PrinterModule::status(), char(ReceiptPrinter::Ready));

    PrinterModule::init();
    PrinterModule::printHeader(QStringLiteral("弁当"), QStringLiteral("05/01"));
    PrinterModule::printString(QStringLiteral("幕の内 ｘ2\n"), 0, 0);
    PrinterModule::cut();
    const QString png = root.path(QStringLiteral("/sim/printer/receipt-0001.png"));
    // The text file is read right after the picture appears, with no wait of its own, so the
    // program has to write the text before the picture.
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(png); }, 10000));
    EXPECT_EQ(QString::fromUtf8(root.readFile(QStringLiteral("/sim/printer/receipt-0001.txt"))),
        QStringLiteral("【弁当】") + QString(25, QLatin1Char(' '))
            + QStringLiteral("05/01\n幕の内 ｘ2\n"));

    // The self-test's page lands beside the receipts.
    PrinterModule::printTest();
    const QString page = root.path(QStringLiteral("/sim/printer/receipt-0002.png"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(page); }, 10000));
    // The expected page is built in the test process from SelfTestPage, each line ended by a line
    // feed, the last one included.
    EXPECT_EQ(QString::fromUtf8(root.readFile(QStringLiteral("/sim/printer/receipt-0002.txt"))),
        SelfTestPage::receipt().texts().join(QLatin1Char('\n')) + QLatin1Char('\n'));
    EXPECT_TRUE(root.readFile(QStringLiteral("/sim/printer/receipt-0002.txt")).startsWith("SELF TEST\n"));

    // terminate() sends SIGTERM. Qt reports a process killed by a signal as a crash, so NormalExit
    // requires the program to catch the signal and leave by itself.
    program.terminate();
    EXPECT_TRUE(program.waitForFinished(10000));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    // The link goes with the program.
    EXPECT_FALSE(QFileInfo(root.path(QStringLiteral("/dev/usb/lp0"))).isSymLink());
}
