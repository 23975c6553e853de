#pragma once

#include <QString>
#include <QStringList>

// The texts the screens show for a result code of the attendance services:
// the four lines of a screen's result area, an empty text being a line not
// drawn. Cloud codes arrive as text, Velto codes as int; a Velto code is
// written as its decimal text first, so one table serves both services (their
// codes do not overlap). "0" is success, which every screen words itself.
//
// Three screens show codes, each in its own form of the one table:
//  - the communication operations screen: the whole table;
//  - the server connection check: an ASCII colon in line 1, only the codes of
//    its own service, and its own success lines;
//  - the firmware update: a set of its own for the few codes it names, the
//    network lines (or the image lines) for every other one.
class CloudResultText
{
public:
    // The whole table: the four lines of a failure code; a code no row names
    // gives "エラー：<code>" and "内部エラー".
    static QStringList lines(const QString& code);
    static QStringList lines(int code);

    // The server connection check of the operating mode (1 Cloud, 2 Velto):
    // its success lines for "0", else the table's lines 2 to 4 for the codes
    // of that service and -9999, with "エラー:<code>" as line 1.
    static QStringList connectionCheck(const QString& code, int mode);

    // The firmware update's set; `imageCheck` for the page of a failed image
    // check, whose other codes read "イメージが異常です".
    static QStringList firmwareUpdate(const QString& code, bool imageCheck);

    // The code no answer gives (network failure, time-out, refusal).
    static QString noAnswer() { return QStringLiteral("-9999"); }
};
