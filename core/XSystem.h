#pragma once

#include <QObject>
#include <QString>

// The application's facade to the terminal itself: operating mode, version and
// serial number. One instance, created by the first getInstance().
class XSystem : public QObject {
    Q_OBJECT
public:
    enum _xmode { Basic = 0, Cloud = 1, Velto = 2 };

    static XSystem* getInstance();

    static void setMode(_xmode mode);
    static int mode();

    // "X02-" + year digit + month code + two-digit day of the build, plus
    // "-C" in Cloud mode and "-V" in Velto mode.
    static QString applicationVersion();
    // Same text for a given build date in the compiler's __DATE__ form.
    static QString versionFromBuildDate(const char* buildDate, int mode);

    // Runs the EEPROM program every call; "未設定" when it gives no "SN=".
    static QString termSerialNumber();

    static int sysmode;

private:
    XSystem();
};
