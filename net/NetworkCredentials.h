#pragma once

#include <QString>

// Where the network set-up reads the Wi-Fi profile and the proxy user id and
// password: the store's credential tables, unless a test installs its own
// source.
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

    // Through the installed source, or the credential tables without one.
    static bool readWifi(const QString& jname, QString* ssid, QString* password, QString* security);
    static bool readAuth(const QString& jname, QString* id, QString* password);

    // The time synchronisation hands the proxy user id and password over as
    // "id:password" inside one option text that its program splits at
    // blanks: a user id can hold neither a blank nor a colon, a password no
    // blank.
    static bool isUsableProxyId(const QString& id);
    static bool isUsableProxyPassword(const QString& password);
};
