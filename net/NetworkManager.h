#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

// The application's only link to the terminal's network set-up: it turns the
// communication settings into the shell-variable fragments under
// /HVX/etc/network/config that the platform's scripts read, starts and stops
// the platform's network watcher, restarts the web server, starts the time
// synchronisation and reads the live network state for the screens.
//
// Nothing is kept between calls: every operation reads the settings anew.
// All run in the caller's thread and block it; the wireless operations and
// downNetwork wait up to 30 s per program, so callers that may exceed the
// freeze watchdog's period take a heartbeat hold around them.
class NetworkManager : public QObject
{
    Q_OBJECT
public:
    // Interface and address mode together.
    enum NetworkMode { Lan = 0x01, Wlan = 0x02, Static = 0x10, Dhcp = 0x20 };

    explicit NetworkManager(QObject* parent = nullptr);

    // Network configuration.
    static bool setNetwork();
    static bool setLanWlan(NetworkManager::NetworkMode mode);
    static bool setStaticDhcp(NetworkManager::NetworkMode mode);
    static bool setAccessPoint();
    static bool downNetwork();
    static bool resetWebServer();
    static bool apiPortStatus();
    static bool nowSettingNic();
    static QString getWlanVersion();

    // Time synchronisation.
    static bool syncNtpServer();
    static bool syncNtpServerDouki();
    static QString curlProxyOpt();

    // Network status and Wi-Fi survey.
    static QString getNetStatus(QString nic, int line);
    static QString getEthIpaddr();
    static QString getEthNetmask();
    static QString getEthGateway();
    static QString getWlanIpaddr();
    static QString getWlanNetmask();
    static QString getWlanGateway();
    static bool getEthActive();
    static bool getWlanActive();
    static int getApSignalLevel();
    static int convertApLevel(int dbm);
    static int getApSignalLevelOnce();
    static int getApSignalLevel(QString essid);
    static bool getSsidList(QStringList* list);
    static QString getDnsAddr();
    static QString getDnsAddrDhcp(QString nic);
    static QString getNetMacaddress(QString nic);
    static QString getEthMacaddr();
    static QString getWlanMacaddr();
};

inline NetworkManager::NetworkMode operator|(
    NetworkManager::NetworkMode a, NetworkManager::NetworkMode b)
{
    return NetworkManager::NetworkMode(int(a) | int(b));
}
