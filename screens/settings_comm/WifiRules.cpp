/*
 * Maps visible rows to list entries, converts security names to indexes and back, and sizes the
 * SSID and passphrase texts.
 */
#include "WifiRules.h"

namespace
{

const char* const kSecurity[] = {"OPEN", "WPA", "WPA2"};

WifiRules::Text sized(const QString& text, int length, int y)
{
    WifiRules::Text t;
    t.text = text;
    t.y = length > 20 ? y + 4 : y;
    t.px = length > 20 ? 12 : 20;
    return t;
}

} // namespace

int WifiRules::entryOf(const QStringList& list, int offset, int row)
{
    // With offset 4, row 2 is entry 6, which exists only from seven networks on; a row below the
    // end gives -1.
    const int index = offset + row;
    return row >= 0 && row < Rows && index >= 0 && index < list.size() ? index : -1;
}

int WifiRules::securityIndex(const QString& security)
{
    for (int i = 0; i < 3; ++i)
        if (security == QLatin1String(kSecurity[i]))
            return i;
    return -1;
}

QString WifiRules::securityText(int index)
{
    return index >= 0 && index < 3 ? QLatin1String(kSecurity[index]) : QString();
}

QString WifiRules::securityOf(const QString& id)
{
    if (!id.startsWith(QLatin1String("Sec_")))
        return QString();
    // Going through the index lets only the three known names pass: "Sec_WPA2" gives "WPA2",
    // another ending an empty string.
    const int index = securityIndex(id.mid(4));
    return securityText(index);
}

WifiRules::Text WifiRules::ssidText(const QString& ssid)
{
    return sized(ssid, ssid.size(), 161);
}

WifiRules::Text WifiRules::passphraseText(const QString& passphrase)
{
    const int n = passphrase.size();
    const QString stars = n >= 40 ? QString(40, QLatin1Char('*')) + QStringLiteral("...")
                                  : QString(n, QLatin1Char('*'));
    // The real length decides the size, not that of the shortened stars.
    return sized(stars, n, 206);
}
