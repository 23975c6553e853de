/*
 * Chooses for each read between an installed source and the credential tables, and tests whether a
 * proxy id and password survive being joined and split at blanks.
 */
#include "NetworkCredentials.h"

#include "DBProxy.h"
#include "DBWifi.h"

#include <atomic>

namespace
{
std::atomic<NetworkCredentials*> g_source{nullptr};

// The characters a program splitting a text into words takes for blanks.
bool hasBlank(const QString& text)
{
    for (const QChar c : text)
        if (c == QLatin1Char(' ') || (c.unicode() >= 0x09 && c.unicode() <= 0x0d))
            return true;
    return false;
}
} // namespace

void NetworkCredentials::install(NetworkCredentials* source)
{
    g_source.store(source);
}

NetworkCredentials* NetworkCredentials::installed()
{
    return g_source.load();
}

bool NetworkCredentials::readWifi(
    const QString& jname, QString* ssid, QString* password, QString* security)
{
    // The pointer is loaded once, so the null test and the call use the same source even if
    // install runs in between.
    NetworkCredentials* s = installed();
    return s ? s->getWifi(jname, ssid, password, security)
             : DBWifi::getWifi(jname, ssid, password, security);
}

bool NetworkCredentials::readAuth(const QString& jname, QString* id, QString* password)
{
    NetworkCredentials* s = installed();
    return s ? s->getAuth(jname, id, password) : DBProxy::getAuth(jname, id, password);
}

bool NetworkCredentials::isUsableProxyId(const QString& id)
{
    // With a colon allowed, id a:b and password c would join to a:b:c, where the first colon no
    // longer ends the id.
    return !hasBlank(id) && !id.contains(QLatin1Char(':'));
}

bool NetworkCredentials::isUsableProxyPassword(const QString& password)
{
    return !hasBlank(password);
}
