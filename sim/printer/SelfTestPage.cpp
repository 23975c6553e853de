/*
 * Builds the self-test page as a stream of printer commands, and gets its printed form by running
 * that stream through a ReceiptDecoder of its own. The page is thus decoded like any received
 * data, without touching the state of the printer that asked for it.
 */
#include "SelfTestPage.h"

#include <QString>
#include <QTextCodec>

namespace
{

QByteArray sjis(const char* utf8)
{
    static QTextCodec* const codec = QTextCodec::codecForName("Shift_JIS");
    const QString text = QString::fromUtf8(utf8);
    return codec ? codec->fromUnicode(text) : text.toLatin1();
}

// Takes integers so that zero bytes survive, as in ESC a 0; a C string would end there.
QByteArray command(std::initializer_list<int> bytes)
{
    QByteArray out;
    for (int b : bytes)
        out += char(b);
    return out;
}

// Single bytes from `first` to `last`, one line of at most 48 for each.
QByteArray rows(int first, int last)
{
    QByteArray out;
    for (int b = first; b <= last; ++b) {
        out += char(b);
        // 0x20 to 0x7E is 95 bytes, giving rows of 48 and 47, the first ending after 0x4F. The
        // test for the last byte closes a short row, and a full last row still gets just one line
        // end.
        if ((b - first) % ReceiptDecoder::LineCells == ReceiptDecoder::LineCells - 1 || b == last)
            out += '\n';
    }
    return out;
}

} // namespace

QByteArray SelfTestPage::bytes()
{
    const QByteArray centred = command({0x1B, 'a', 1});
    const QByteArray left = command({0x1B, 'a', 0});
    const QByteArray normal = command({0x1D, '!', 0x00});
    const QByteArray feed = command({0x1B, 'J', 24});
    QByteArray page;
    page += command({0x1B, '@'});
    page += command({0x1C, 'C', 1});
    page += centred + command({0x1D, '!', 0x11}) + "SELF TEST\n" + normal;
    page += "HX receipt printer (simulated)\n" + feed;
    page += left;
    page += "Firmware      : sim\n";
    page += "Interface     : USB (pseudo-terminal)\n";
    page += "Paper         : 80 mm, 48 columns\n";
    page += "Font          : A, 12 x 24 dots\n";
    page += "Characters    : JIS X 0201, Shift_JIS\n" + feed;
    // Every single-byte character: ASCII (0x5C the yen sign, 0x7E the
    // overline), then the half-width katakana.
    page += rows(0x20, 0x7E);
    page += rows(0xA1, 0xDF);
    page += sjis("漢字 ひらがな カタカナ ＡＢＣ１２３ ￥\n");
    page += command({0x1B, 'E', 1}) + "Emphasised\n" + command({0x1B, 'E', 0});
    page += command({0x1D, '!', 0x01}) + "Double height\n" + normal + feed;
    page += centred + "*** END ***\n";
    // The cut must come last: receipt() obtains the page only through onCut and would return an
    // empty one without it.
    page += command({0x1B, 'J', 48}) + command({0x1B, 'm'});
    return page;
}

Receipt SelfTestPage::receipt()
{
    ReceiptDecoder decoder;
    Receipt page;
    // The callback runs during feed(), so the page is filled by the time feed() returns.
    decoder.onCut = [&page](const Receipt& r) { page = r; };
    decoder.feed(bytes());
    return page;
}
