#include "PrinterModule.h"

#include "DateText.h"
#include "HxClock.h"
#include "MyDebug.h"
#include "PrinterPort.h"

#include <QTextCodec>

#include <atomic>
#include <cerrno>

namespace
{

// Set when the printer stopped taking data within a write's bound: the rest
// of the receipt is not sent (each write would wait out its bound again) and
// the status is a printer error. The next receipt's set-up tries again.
std::atomic<bool> g_stalled{false};

// One write of a command; false when it failed (logged).
bool writeCommand(PrinterPort& port, const char* data, int length)
{
    if (port.write(data, length) >= 0)
        return true;
    if (port.errorNumber() == ETIMEDOUT) {
        ERR_LOG << "プリンタ書込みタイムアウト" << PrinterPort::WriteWaitMs << "ms";
        g_stalled = true;
    } else {
        ERR_LOG << "Write failed:" << port.errorNumber();
    }
    return false;
}

// Printer commands.
const char kKanjiShiftJis[] = {0x1C, 0x43, 0x01}; // FS C 1
const char kKatakanaTable[] = {0x1B, 0x74, 0x01}; // ESC t 1
const char kStatusRequest[] = {0x1D, 0x72, 0x08}; // GS r 8
const char kSizeNormal[] = {0x1D, 0x21, 0x00}; // GS ! 0
const char kSizeDoubleHeight[] = {0x1D, 0x21, 0x01}; // GS ! 1
const char kSizeDouble[] = {0x1D, 0x21, 0x11}; // GS ! 0x11
const char kBoldOn[] = {0x1B, 0x45, 0x31}; // ESC E "1"
const char kBoldOff[] = {0x1B, 0x45, 0x30}; // ESC E "0"
const char kAlignLeft[] = {0x1B, 0x61, 0x30}; // ESC a "0"
const char kAlignCentre[] = {0x1B, 0x61, 0x31}; // ESC a "1"
const char kAlignRight[] = {0x1B, 0x61, 0x32}; // ESC a "2"
const char kCut[] = {0x1B, 0x6D}; // ESC m
const char kSelfTest[] = {0x12, 0x74}; // DC2 t

// The status byte's bits that the screens look at.
constexpr unsigned char kCoverOpen = 0x01;
constexpr unsigned char kPaperOut = 0x02;

QTextCodec* sjisCodec()
{
    static QTextCodec* const codec = [] {
        QTextCodec* c = QTextCodec::codecForName("SJIS");
        if (!c)
            ERR_LOG << "SJIS codec not found";
        return c;
    }();
    return codec;
}

// Code units of the character that starts at i: a whole surrogate pair is one
// character, so it is never cut in two nor counted twice.
int unitsAt(const QString& text, int i)
{
    return text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()
        ? 2
        : 1;
}

// The Shift_JIS bytes of one character (one or two code units), with the
// substitutes for what the codec cannot carry both ways.
QByteArray encodeCharacter(const QString& ch, bool logSubstitutes)
{
    const ushort u = ch.at(0).unicode();
    if (ch.size() == 1) {
        if (u == '\n')
            return QByteArray(1, '\n');
        // Other control characters would reach the printer as commands (ESC,
        // GS and FS start them); they print as a blank instead.
        if (u < 0x20) {
            if (logSubstitutes)
                DBG_LOG << "制御文字" << u;
            return QByteArray(1, ' ');
        }
        if (u < 0x7F)
            return QByteArray(1, char(u));
        // Yen sign and overline are the single bytes of JIS X 0201's Roman set,
        // the printer's Japanese character set, as their one-byte width says.
        if (u == 0x00A5)
            return QByteArray(1, 0x5C);
        if (u == 0x203E)
            return QByteArray(1, 0x7E);
        QTextCodec* codec = sjisCodec();
        // DEL is carried by the codec as FS (0x1C), a command byte: it never is.
        if (codec && u != 0x7F) {
            const QByteArray bytes = codec->fromUnicode(ch);
            if (codec->toUnicode(bytes) == ch)
                return bytes;
        }
        switch (u) {
        case 0x2053: // swung dash
        case 0x301C: // wave dash
        case 0xFF5E: // fullwidth tilde
            if (logSubstitutes)
                DBG_LOG << "チルダ";
            return QByteArray("\x81\x60"); // JIS X 0208 wave dash 〜
        case 0x2012: // figure dash
        case 0x2013: // en dash
        case 0x2014: // em dash
            if (logSubstitutes)
                DBG_LOG << "半マイナス";
            return QByteArray(1, '-');
        case 0x2010: // hyphen
        case 0x2015: // horizontal bar
        case 0x2212: // minus sign
        case 0xFF0D: // fullwidth hyphen-minus
            if (logSubstitutes)
                DBG_LOG << "全マイナス";
            return QByteArray("\x81\x5D"); // JIS X 0208 hyphen ‐
        default:
            break;
        }
    }
    if (logSubstitutes)
        DBG_LOG << "over? " << ch << QString::number(ch.toUcs4().value(0), 16);
    return QByteArray("==");
}

int widthOf(const QString& ch)
{
    const ushort u = ch.at(0).unicode();
    if (ch.size() == 1 && u >= 0x20 && u < 0x7F)
        return 1;
    return encodeCharacter(ch, false).size();
}

int statusPeriod = PrinterModule::DefaultStatusPeriodMs;

} // namespace

void PrinterModule::setStatusPeriodMs(int ms)
{
    statusPeriod = ms;
}

int PrinterModule::statusPeriodMs()
{
    return statusPeriod;
}

PrinterModule::PrinterModule(QObject* parent)
    : QObject(parent)
{
}

bool PrinterModule::isActive()
{
    PrinterPort port;
    return port.open();
}

void PrinterModule::send(const char* data, int length)
{
    if (g_stalled) {
        ERR_LOG << "プリンタ停止中のため送信しない";
        return;
    }
    PrinterPort port;
    if (!port.open()) {
        ERR_LOG << "Open Failed:" << port.errorNumber();
        return;
    }
    writeCommand(port, data, length);
}

void PrinterModule::init()
{
    // A new receipt: a printer that stalled before is tried again.
    g_stalled = false;
    PrinterPort port;
    if (!port.open()) {
        ERR_LOG << "Open Failed:" << port.errorNumber();
        return;
    }
    DBG_LOG << "SJIS指定(FS C n)";
    if (!writeCommand(port, kKanjiShiftJis, sizeof kKanjiShiftJis) && g_stalled)
        return;
    DBG_LOG << "文字コードテーブルの選択(カナ)";
    writeCommand(port, kKatakanaTable, sizeof kKatakanaTable);
}

char PrinterModule::status()
{
    if (g_stalled) {
        ERR_LOG << "プリンタ停止中";
        return NoStatus;
    }
    PrinterPort port;
    if (!port.open()) {
        ERR_LOG << "Open Failed:" << port.errorNumber();
        return NoStatus;
    }
    DBG_LOG << "紙検出(GS r 8)";
    if (!writeCommand(port, kStatusRequest, sizeof kStatusRequest) && g_stalled)
        return NoStatus;
    // The main thread waits here: a printer that never answers costs a few
    // seconds, then counts as a failed read, well inside the watchdog's period.
    for (int period = 0; period < StatusWaitPeriods; ++period) {
        const PrinterPort::Wait wait = port.waitReadable(statusPeriod);
        if (wait == PrinterPort::TimedOut) {
            DBG_LOG << "select() timeout?";
            continue;
        }
        if (wait == PrinterPort::WaitFailed) {
            ERR_LOG << "Read failed:" << port.errorNumber();
            return NoStatus;
        }
        unsigned char byte = 0;
        const int n = port.readByte(&byte);
        if (n < 0) {
            ERR_LOG << "Read failed:" << port.errorNumber();
            return NoStatus;
        }
        if (n == 1)
            return char(byte);
        // Nothing read: wait again, within the same bound.
    }
    ERR_LOG << "プリンタ応答なし";
    return NoStatus;
}

bool PrinterModule::isError(char status)
{
    return (static_cast<unsigned char>(status) & (kCoverOpen | kPaperOut)) != 0;
}

bool PrinterModule::isCoverOpen(char status)
{
    return (static_cast<unsigned char>(status) & kCoverOpen) != 0;
}

bool PrinterModule::isPaperOut(char status)
{
    return (static_cast<unsigned char>(status) & kPaperOut) != 0;
}

void PrinterModule::lift(int units)
{
    const char command[] = {0x1B, 0x4A, char(units & 0xFF)}; // ESC J n
    send(command, sizeof command);
}

void PrinterModule::cut()
{
    send(kCut, sizeof kCut);
}

void PrinterModule::printTest()
{
    send(kSelfTest, sizeof kSelfTest);
}

void PrinterModule::printString(QString text, int flags, int feed)
{
    if (flags & DoubleHeight)
        send(kSizeDoubleHeight, sizeof kSizeDoubleHeight);
    else if (flags & DoubleSize)
        send(kSizeDouble, sizeof kSizeDouble);
    else
        send(kSizeNormal, sizeof kSizeNormal);
    if (flags & Bold)
        send(kBoldOn, sizeof kBoldOn);
    if (flags & Centred)
        send(kAlignCentre, sizeof kAlignCentre);
    else if (flags & RightAligned)
        send(kAlignRight, sizeof kAlignRight);
    const QByteArray bytes = utf8ToSJis(text);
    send(bytes.constData(), bytes.size());
    lift(feed);
    send(kSizeNormal, sizeof kSizeNormal);
    send(kBoldOff, sizeof kBoldOff);
    send(kAlignLeft, sizeof kAlignLeft);
}

void PrinterModule::printHeader(QString title, QString date)
{
    if (date.isEmpty()) {
        const QDate today = HxClock::now().date();
        date = today.toString(QStringLiteral("yyyy/MM/dd"))
            + QStringLiteral("(%1)").arg(DateText::weekday(today));
    }
    const QString line
        = appendBlankPadding(QStringLiteral("【%1】").arg(title), 33) + date + QLatin1Char('\n');
    printString(line, 0, 0);
}

QByteArray PrinterModule::utf8ToSJis(QString text)
{
    QByteArray out;
    out.reserve(text.size() * 2);
    for (int i = 0; i < text.size();) {
        const int n = unitsAt(text, i);
        out += encodeCharacter(text.mid(i, n), true);
        i += n;
    }
    return out;
}

int PrinterModule::toByteCount(const QString& text)
{
    int width = 0;
    for (int i = 0; i < text.size();) {
        const int n = unitsAt(text, i);
        width += widthOf(text.mid(i, n));
        i += n;
    }
    return width;
}

QString PrinterModule::left(const QString& text, int width)
{
    int used = 0;
    int i = 0;
    while (i < text.size()) {
        const int n = unitsAt(text, i);
        const int w = widthOf(text.mid(i, n));
        // A double-byte character that would straddle the edge is left out whole.
        if (used + w > width)
            break;
        used += w;
        i += n;
    }
    return text.left(i);
}

QString PrinterModule::appendBlankPadding(const QString& text, int width)
{
    // A text already wider than the width gets no blanks (never a negative count).
    const int blanks = width - toByteCount(text);
    return blanks > 0 ? text + QString(blanks, QLatin1Char(' ')) : text;
}

QString PrinterModule::leftOrPadding(const QString& text, int width)
{
    const QString cut = toByteCount(text) > width ? left(text, width) : text;
    return appendBlankPadding(cut, width);
}
