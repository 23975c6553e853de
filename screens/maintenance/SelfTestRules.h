#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// The rules of the self-diagnosis menu (page 52) and its eight tests
// (page 53): the entries, where each test's keypad and buttons are, and how
// each test's result lines read.
class SelfTestRules
{
public:
    struct Entry {
        const char* id;
        const char* title;
        short x;
        short y;
    };
    static const QList<Entry>& entries();
    // The title of "00" to "07"; any other id is its own title.
    static QString titleOf(const QString& id);

    // A touch area of a test, relative to its keypad's origin.
    struct Area {
        const char* id;
        short x;
        short y;
        short w;
        short h;
    };
    static QList<Area> areasOf(const QString& title);
    static int keypadX(const QString& title);
    static int keypadY(const QString& title);

    // The identification devices: IC reader, magnetic reader, finger unit.
    static QStringList deviceLines(bool icReader, bool magReader, bool fingerUnit);
    static QString printerLine(bool present);
    // Input line 248 reads 0 when its contact is on.
    static QStringList gpioLines(int inputLevel, bool output1, bool output2);
    // The five devices the kernel found at start-up, by their messages.
    static QStringList kernelLines(const QByteArray& kernelLog);

    // The terminal's own address as the ping keypad starts: four octets, -1
    // for unset (an empty address); a part that is no number reads as 0.
    static QList<int> addressValues(const QString& address);
    // The address to ping, or empty when an octet is unset or out of range:
    // nothing but a whole address may reach the program.
    static QString pingAddress(const QList<int>& values);
    // The telephone relay's level and mode text for "Tel_0" and "Tel_1".
    static QString telephoneMode(int level);
};
