#pragma once

#include <QString>

// Where the network set-up reads the Wi-Fi profile and the proxy user id and
// password. The credential tables of the store plug in here; until a source is
// installed every read behaves as a missing row (false, outputs untouched), so
// the Wi-Fi set-up fails and the proxy goes without authentication rather
// than with made-up values.
class NetworkCredentials
{
public:
    virtual ~NetworkCredentials() = default;

    // The profile row named jname: SSID, passphrase and security kind
    // ("OPEN", "WPA" or "WPA2"); false when there is no such row.
    virtual bool getWifi(const QString& jname, QString* ssid, QString* password, QString* security)
        = 0;
    // The proxy row named jname; false when there is no such row.
    virtual bool getAuth(const QString& jname, QString* id, QString* password) = 0;

    // The source used from now on; not owned, nullptr removes it.
    static void install(NetworkCredentials* source);
    static NetworkCredentials* installed();

    // Through the installed source, or as a missing row without one.
    static bool readWifi(const QString& jname, QString* ssid, QString* password, QString* security);
    static bool readAuth(const QString& jname, QString* id, QString* password);
};
