#pragma once

// What the communication screens' tests share: stored addresses, the
// network status files, and reading a settings list's bars back from a
// request.

#include "ScreenTestBed.h"
#include "SettingsScreenSupport.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace comm_test
{

inline QString U(const char* s)
{
    return QString::fromUtf8(s);
}

// The four octet rows of an address setting.
inline void setAddress(const QString& title, const QList<int>& octets)
{
    for (int i = 0; i < 4; ++i)
        setSettingRow(title + QString::number(i), octets.value(i, -1));
}

// The platform's network status file, one value a line: active interfaces;
// eth0 address, mask, state; wlan0 address, mask, state, signal; gateway.
inline QByteArray statusFile(const QStringList& lines)
{
    return lines.join(QLatin1Char('\n')).toUtf8() + '\n';
}
inline QByteArray ethUp(const QString& ip, const QString& mask, const QString& gw)
{
    return statusFile({"eth0", ip, mask, "up", "", "", "", "", gw, ""});
}
inline QByteArray wlanUp(
    const QString& ip, const QString& mask, const QString& gw, const QString& signal)
{
    return statusFile({"wlan0", "", "", "", ip, mask, "up", signal, gw, ""});
}

// One entry of a settings list as drawn: its caption bar and value box,
// found by their places (a greyed entry has no ids).
struct DrawnBar {
    bool found = false;
    SentItem caption;
    SentItem value;
    bool touchable() const { return !caption.id.isEmpty() && !value.id.isEmpty(); }
};

inline DrawnBar barAt(const SentRequest& r, int x, int y)
{
    DrawnBar bar;
    bool caption = false, value = false;
    for (const SentItem& i : r.items) {
        if (i.x == x && i.y == y && i.w == 215 && i.h == 40) {
            bar.caption = i;
            caption = true;
        } else if (i.x == x + 219 && i.y == y && i.w == 121 && i.h == 40) {
            bar.value = i;
            value = true;
        }
    }
    bar.found = caption && value;
    return bar;
}

} // namespace comm_test
