#pragma once

#include <QObject>
#include <QString>
#include <QVariant>

// The wireless network's SSID, passphrase and security type ("OPEN", "WPA",
// "WPA2") in table `wifi` of "../DB/setting.db"; the terminal uses the row
// "無線LAN設定". The network set-up needs the passphrase in clear, so it is
// stored as typed; it never reaches a log line, and setting.db is readable by
// its owner only. Rows come with the installed file: a write to a missing
// row succeeds and changes nothing.
class DBWifi : public QObject
{
    Q_OBJECT
public:
    explicit DBWifi(QObject* parent = nullptr);
    ~DBWifi() override;

    // False for a missing row, with the outputs as the caller preset them.
    static bool getWifi(QString jname, QString* ssid, QString* password, QString* security);
    static bool setWifiSsid(QString jname, QString ssid);
    static bool setWifiPassword(QString jname, QString password);
    static bool setWifiSecurity(QString jname, QString security);

private:
    static bool execQuery(QString sql, const QVariantList& values, QString* a, QString* b = nullptr,
        QString* c = nullptr);
};
