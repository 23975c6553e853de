#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QTime>

class QTimer;

// The application's facade to the terminal itself: operating mode, card model,
// version, serial number, parameter files, GPIO lines, the 300 ms ticker and the
// telephone jack relay. One instance, created by the first getInstance().
class XSystem : public QObject
{
    Q_OBJECT
public:
    enum _xmode { Basic = 0, Cloud = 1, Velto = 2 };

    // GPIO lines by their sysfs numbers.
    enum GpioCh {
        Gpio3 = 3, // sound output routing
        Gpio192 = 192, // sound output routing
        Gpio44 = 44, // telephone jack relay: 1 modem, 0 fax
        Gpio248 = 248, // external input
        Gpio249 = 249, // output 1, also the chime relay contact
        Gpio250 = 250, // output 2
        Gpio240 = 240,
        Gpio241 = 241,
        Gpio242 = 242,
        Gpio243 = 243,
        Gpio244 = 244,
        Gpio245 = 245,
        Gpio246 = 246,
        Gpio247 = 247,
        Gpio40 = 40, // backlight state (not exported here)
    };

    // Where the facade reads its settings: main installs the store's settings
    // table, tests their own reader. Without one (nullptr) no setting is read.
    using SettingReader = bool (*)(QString jname, int* value);
    static void setSettingReader(SettingReader reader);

    static XSystem* getInstance();

    static void setMode(_xmode mode);
    static int mode();

    // 0 contactless reader, 2 finger vein unit, 1 magnetic card reader.
    static int getModel();
    static bool isDemoMode();

    // "X02-" + year digit + month code + two-digit day of the build, plus
    // "-C" in Cloud mode and "-V" in Velto mode.
    static QString applicationVersion();
    // Same text for a given build date in the compiler's __DATE__ form.
    static QString versionFromBuildDate(const char* buildDate, int mode);
    static bool needUpdate(QString version);
    // needUpdate against a given running version.
    static bool versionIsNewer(const QString& version, const QString& running);

    // Runs the EEPROM program every call; "未設定" when it gives no "SN=".
    static QString termSerialNumber();

    static bool getCloudInfo(QString* url, QString* key, QString* third);
    static bool getVeltoInfo(QString* url, QString* key);

    static bool lockWebSerive();
    static bool unlockWebSerive();
    static bool mountUsbmem();

    // The setting "リブート時間帯" plus this terminal's own offset.
    static QTime rebootTime();
    // The offset in seconds (0 to 3599) that a serial number gives.
    static int rebootOffsetFor(const QString& serial);
    // A reboot minute of the day moved by an offset; an invalid minute counts as 00:00.
    static QTime rebootTimeFor(int minutes, int offsetSecs);

    static void initGpip();
    static int gpio(GpioCh line);
    static void gpio(GpioCh line, int level);
    static bool getTelephoneLine();
    static void endModemLine();

    // Timed output on lines 44, 249 and 250: the ticker inverts the line again
    // once the seconds are up.
    void gpio(GpioCh line, int level, int seconds);
    void initTelephoneLine(bool first);
    void checkTelephoneLine(bool first);
    void forceModemLine(bool on);

Q_SIGNALS:
    // Input line 248 changed; val is its level before the change.
    void trigerEvent(int val);

public Q_SLOTS:
    void tickerTask();

private:
    friend class XSystemTestAccess;
    // The operating mode, written once by main; the card model, found once.
    static int sysmode;
    static int sysmodel;

    XSystem();
    static bool readSetting(const QString& jname, int* value);

    QTimer* ticker = nullptr;
    QDateTime switchBack249;
    QDateTime switchBack250;
    QDateTime switchBack44;
    int lastInput = 0;
    bool lineSwitchOn = false;
    bool modemForced = false;
    int windowStart = 0;
    int windowEnd = 0;
};
