/*
 * Turns the byte stream sent to a receipt printer into printed lines and receipts. feed() hands
 * the collected bytes to step(), which takes one command or character at a time; characters gather
 * in m_line through put(), and printLine() files the finished line in both the current receipt and
 * the list of all lines. A cut closes the receipt and passes it to onCut. Size, bold, alignment
 * and kanji mode persist between bytes and shape the characters that follow.
 */
#include "ReceiptDecoder.h"

#include <QStringList>
#include <QTextCodec>

namespace
{

// The gap from 0xA0 to 0xDF is left out because 0xA1 to 0xDF are the single-byte half-width
// katakana.
bool isLeadByte(unsigned char b)
{
    return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}

// JIS X 0201 rather than ASCII: 0x5C is the yen sign and 0x7E the overline. Katakana map by
// offset, so 0xB1 becomes U+FF71. A byte without a character becomes U+FFFD.
QString singleByte(unsigned char b)
{
    if (b == 0x5C)
        return QString(QChar(0x00A5));
    if (b == 0x7E)
        return QString(QChar(0x203E));
    if (b >= 0x20 && b < 0x7F)
        return QString(QChar(b));
    if (b >= 0xA1 && b <= 0xDF)
        return QString(QChar(0xFF61 + (b - 0xA1)));
    return QString(QChar(0xFFFD));
}

QString doubleByte(unsigned char lead, unsigned char trail)
{
    static QTextCodec* const codec = QTextCodec::codecForName("Shift_JIS");
    if (!codec)
        return QString(QChar(0xFFFD));
    const char bytes[] = {char(lead), char(trail)};
    // The state makes invalid pairs countable, so that they come out as one U+FFFD like the other
    // unreadable bytes.
    QTextCodec::ConverterState state(QTextCodec::ConvertInvalidToNull);
    const QString s = codec->toUnicode(bytes, 2, &state);
    if (state.invalidChars > 0 || s.isEmpty())
        return QString(QChar(0xFFFD));
    return s;
}

} // namespace

QStringList Receipt::texts() const
{
    QStringList out;
    for (const PrintedLine& l : lines)
        out << l.text;
    return out;
}

// Forgets what was printed and counted, including a line in progress. The print modes and the
// bytes of an incomplete command in m_pending stay, so the stream can go on where it was.
void ReceiptDecoder::clearRecords()
{
    m_all.clear();
    m_current = Receipt{};
    m_cuts = 0;
    m_statusRequests = 0;
    m_selfTests = 0;
    m_unknown.clear();
    m_line = PrintedLine{};
    m_lineStarted = false;
}

void ReceiptDecoder::feed(const QByteArray& bytes)
{
    m_pending += bytes;
    int at = 0;
    while (at < m_pending.size()) {
        const int used = step(m_pending.constData() + at, m_pending.size() - at);
        // The command is still incomplete: its bytes stay in m_pending and are read again from
        // their start once more have arrived.
        if (used == 0)
            break;
        at += used;
    }
    m_pending.remove(0, at);
}

// Returns how many bytes were used, or 0 when more are needed. Each length check comes before any
// change of state, since an incomplete command is run through again from its first byte.
int ReceiptDecoder::step(const char* data, int length)
{
    const auto byte = [data](int i) { return static_cast<unsigned char>(data[i]); };
    const unsigned char b = byte(0);
    switch (b) {
    case 0x0A: // LF: print the line
        printLine(0, false);
        return 1;
    case 0x1B: // ESC
        if (length < 2)
            return 0;
        switch (byte(1)) {
        case 'm': // partial cut
        case 'i': {
            if (m_lineStarted)
                printLine(0, false);
            ++m_cuts;
            // The new receipt is in place before the callback runs, so onCut finds m_current empty
            // and gets the finished one as its own copy.
            const Receipt done = m_current;
            m_current = Receipt{};
            if (onCut)
                onCut(done);
            return 2;
        }
        case '@': // initialise
            m_size = 0;
            m_bold = false;
            m_align = 0;
            return 2;
        case 'E':
        case 'a':
        case 'J':
        case 't':
            if (length < 3)
                return 0;
            if (byte(1) == 'E') {
                // Just the low bits count, so the digit '1' (0x31) works like the value 1, for
                // bold and for the alignment below.
                m_bold = byte(2) & 1;
            } else if (byte(1) == 'a') {
                m_align = byte(2) & 3;
            } else if (byte(1) == 'J') {
                if (m_lineStarted)
                    printLine(byte(2), false);
                else if (!m_current.lines.isEmpty()) {
                    // printLine() appends to both lists, so their last entries are the same line;
                    // the feed must be added to both to keep them equal.
                    m_current.lines.last().feed += byte(2);
                    m_all.last().feed += byte(2);
                } else {
                    // Nothing is printed on this receipt yet, so the feed belongs to the space
                    // above its first line.
                    m_current.feedBefore += byte(2);
                }
            }
            // ESC t: the code table; the single bytes above are table 1's.
            return 3;
        default:
            // Two bytes are taken; whatever follows is read as ordinary input.
            m_unknown << QByteArray(data, 2);
            return 2;
        }
    case 0x1D: // GS
        if (length < 2)
            return 0;
        if (byte(1) == '!' || byte(1) == 'r') {
            if (length < 3)
                return 0;
            if (byte(1) == '!') {
                m_size = byte(2);
            } else {
                ++m_statusRequests;
                if (onStatusRequest)
                    onStatusRequest(byte(2));
            }
            return 3;
        }
        m_unknown << QByteArray(data, 2);
        return 2;
    case 0x1C: // FS
        if (length < 2)
            return 0;
        if (byte(1) == 'C') {
            if (length < 3)
                return 0;
            m_kanji = (byte(2) == 1 || byte(2) == '1');
            return 3;
        }
        // Accepted without effect: the kanji mode here follows FS C alone.
        if (byte(1) == '&' || byte(1) == '.')
            return 2;
        m_unknown << QByteArray(data, 2);
        return 2;
    case 0x12: // DC2
        if (length < 2)
            return 0;
        if (byte(1) == 't') {
            ++m_selfTests;
            if (onSelfTest)
                onSelfTest();
        } else {
            m_unknown << QByteArray(data, 2);
        }
        return 2;
    default:
        break;
    }
    if (b < 0x20 || b == 0x7F)
        return 1; // other control bytes move nothing on paper
    if (m_kanji && isLeadByte(b)) {
        if (length < 2)
            return 0;
        // The trail byte is used up even when the pair is invalid, and the replacement character
        // still takes two cells.
        put(doubleByte(b, byte(1)), 2);
        return 2;
    }
    put(singleByte(b), 1);
    return 1;
}

void ReceiptDecoder::put(const QString& ch, int cells)
{
    // A set high half of the size byte counts as double width: a double-byte character then takes
    // 4 cells, and with 2 left on the line it wraps.
    const int scale = (m_size & 0xF0) ? 2 : 1;
    const int width = cells * scale;
    // A character that does not fit whole goes to the next line, double-byte
    // ones included: the printer never splits one at the edge.
    if (m_lineStarted && m_line.widthBytes + width > LineCells)
        printLine(0, true);
    if (!m_lineStarted) {
        // The line takes its style from its first character; a mode changed later in the line
        // shows from the next line on.
        m_line = PrintedLine{};
        m_line.size = m_size;
        m_line.bold = m_bold;
        m_line.align = m_align;
        m_lineStarted = true;
    }
    m_line.text += ch;
    m_line.widthBytes += width;
}

void ReceiptDecoder::printLine(int feed, bool wrapped)
{
    if (!m_lineStarted) {
        // An empty line: the paper moves on by one line.
        m_line = PrintedLine{};
        // With no character to set the style, the empty line takes the modes in force now.
        m_line.size = m_size;
        m_line.bold = m_bold;
        m_line.align = m_align;
    }
    m_line.feed = feed;
    m_line.wrapped = wrapped;
    m_current.lines << m_line;
    m_all << m_line;
    m_line = PrintedLine{};
    // The next character starts a fresh line, and a cut right after this adds no empty one.
    m_lineStarted = false;
}
