#pragma once

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

// The rules of the USB exchange screen (page 13) by its title: which
// operation a title runs, the code it asks, the program it starts, the texts
// of its boxes, and the list a read from USB memory ends with.
class TsushinShosaiRules
{
public:
    enum Operation {
        NoOperation,
        WriteUsb, // unsent stamps and the data to USB memory
        ReadUsb, // the data files from USB memory
        WriteUsbLog,
        WriteUsbDakokuAll, // every stamp to USB memory
        Backup,
        Restore,
        TimeSync,
        ModemDialIn,
    };
    enum CodeKind { NoCode, UsbTransferCode, MasterCode, DayCode };

    static Operation operationOf(const QString& title);
    static CodeKind codeOf(const QString& title);
    // The keypad of the code: eight digits for the day code, else six.
    static QString keyTypeOf(const QString& title);
    // The setting row that holds a code (empty for the day code).
    static QString codeSetting(CodeKind kind);

    // The program an operation starts and its arguments (the web server's
    // port where the program takes it).
    static QString programOf(Operation op);
    static QStringList argumentsOf(Operation op, int port);
    // Writes count their stamps first: unsent ones for the plain write, all
    // for the all-stamp write.
    static bool countsStamps(Operation op, bool* unsentOnly);
    // A read and a restore change the terminal's data.
    static bool changesData(Operation op);
    static bool isWrite(Operation op);

    // The confirmation's three lines.
    static QStringList confirmLines(const QString& title);

    // The read program's standard output as its result mask: one decimal
    // number, white space around it allowed. False for anything else.
    static bool parseMask(const QByteArray& out, int* mask);

    // The list a read ends with: the heading, then one line per data file:
    // "なし" when the file is absent, "失敗" when its bit is set, else its
    // table's count ("成功" for the two files without one).
    struct ReadFile {
        const char* file; // below /mnt/usbmemA
        int bit;
        const char* label; // padded to eight full-width characters
        int table; // index into the counts, -1 none
    };
    static const QList<ReadFile>& readFiles();
    static QStringList readLines(
        int mask, const std::function<bool(const QString& file)>& exists, const QList<int>& counts);

    // The day code of a local date: eight decimal digits of the HMAC-SHA256
    // of "yyyyMMdd" under the key. No key, no code (-1).
    static int dayCode(const QDate& date, const QByteArray& key);

    // The screen's background for a title in the operating mode.
    static QString backgroundOf(int mode, const QString& title);
};
