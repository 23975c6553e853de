/*
 * Reads and updates Wi-Fi entries by jname in the file that also holds the settings. Each setter
 * writes one column in its own statement, so changing ssid, password and security together takes
 * three separate writes.
 */
#include "DBWifi.h"

#include "DB.h"
#include "DBText.h"

namespace
{

const QString File = QStringLiteral("../DB/setting.db");

} // namespace

DBWifi::DBWifi(QObject* parent)
    : QObject(parent)
{
}

DBWifi::~DBWifi() = default;

bool DBWifi::execQuery(QString sql, const QVariantList& values, QString* a, QString* b, QString* c)
{
    return DB::getInstance()->execQuery(File, sql, values, a, b, c, nullptr);
}

bool DBWifi::getWifi(QString jname, QString* ssid, QString* password, QString* security)
{
    return execQuery(QStringLiteral("SELECT ssid, password, security FROM wifi WHERE jname = ?"),
        {jname}, ssid, password, security);
}

bool DBWifi::setWifiSsid(QString jname, QString ssid)
{
    // An UPDATE returns no row; the pointer selects the text overload's required first output.
    QString unused;
    return execQuery(
        QStringLiteral("UPDATE wifi SET ssid = ? WHERE jname = ?"), {dbText(ssid), jname}, &unused);
}

bool DBWifi::setWifiPassword(QString jname, QString password)
{
    QString unused;
    return execQuery(QStringLiteral("UPDATE wifi SET password = ? WHERE jname = ?"),
        {dbText(password), jname}, &unused);
}

bool DBWifi::setWifiSecurity(QString jname, QString security)
{
    QString unused;
    // A null security is stored as empty text, and an unknown jname matches no row, so nothing is
    // added.
    return execQuery(QStringLiteral("UPDATE wifi SET security = ? WHERE jname = ?"),
        {dbText(security), jname}, &unused);
}
