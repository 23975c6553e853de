#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

// The USB receipt printer: its byte commands, Shift_JIS text with substitutes
// for what the printer cannot show, the width arithmetic that lines receipts
// up in columns, and the header line every receipt starts with.
//
// Every command opens the device, writes and closes it again (PrinterPort),
// each write bounded. Callers print with isActive(), init(), printHeader(),
// printString() per line, then status(), and cut() only when isError() is
// false. A printer that stops taking data is a printer error: after a write
// that hit its bound, nothing more is sent and status() answers NoStatus until
// the next init().
class PrinterModule : public QObject
{
    Q_OBJECT
public:
    // Bits of printString's flags.
    enum PrintFlag {
        Bold = 1,
        Centred = 2,
        DoubleHeight = 4,
        DoubleSize = 8, // double width and height; ignored with DoubleHeight
        RightAligned = 16, // ignored with Centred
    };

    // The status request waits this many periods for the printer's byte:
    // periods of a second on the terminal; tests shorten them.
    static constexpr int StatusWaitPeriods = 3;
    static constexpr int DefaultStatusPeriodMs = 1000;
    static void setStatusPeriodMs(int ms);
    static int statusPeriodMs();
    // status() when the printer did not answer or is not there.
    static constexpr char NoStatus = char(0xFF);

    explicit PrinterModule(QObject* parent = nullptr);

    static bool isActive();
    static void init();
    static char status();
    static bool isError(char status);
    static bool isCoverOpen(char status);
    static bool isPaperOut(char status);

    static void send(const char* data, int length);
    static void lift(int units);
    static void cut();
    static void printTest();
    static void printString(QString text, int flags, int feed);
    static void printHeader(QString title, QString date);

    static QByteArray utf8ToSJis(QString text);
    // The number of bytes the text prints as (utf8ToSJis(text).size()).
    static int toByteCount(const QString& text);
    static QString left(const QString& text, int width);
    static QString appendBlankPadding(const QString& text, int width);
    static QString leftOrPadding(const QString& text, int width);
};
