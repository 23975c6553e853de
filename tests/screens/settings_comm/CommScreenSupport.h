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

#include "FullKeyboardKeys.h"

namespace comm_test
{

// The keys a person touches on the full keyboard to type `text`, layer keys
// included, starting on the lower-case layer and ending there.
inline QStringList keyboardKeys(const QString& text)
{
    QStringList out;
    FullKeyboardKeys::Layer layer = FullKeyboardKeys::Lower;
    auto to = [&](FullKeyboardKeys::Layer wanted) {
        if (layer == wanted)
            return;
        layer = wanted;
        out << (wanted == FullKeyboardKeys::Lower   ? QStringLiteral("Mode_Pad_Low")
                : wanted == FullKeyboardKeys::Upper ? QStringLiteral("Mode_Pad_Up")
                                                    : QStringLiteral("Mode_Pad_Sym"));
    };
    for (const QChar c : text) {
        if (c.isDigit()) {
            if (layer == FullKeyboardKeys::Symbols)
                to(FullKeyboardKeys::Lower);
            out << QStringLiteral("Full_") + c;
        } else if (c.isLower()) {
            to(FullKeyboardKeys::Lower);
            out << QStringLiteral("Full_") + c;
        } else if (c.isUpper()) {
            to(FullKeyboardKeys::Upper);
            out << QStringLiteral("Full_") + c;
        } else {
            to(FullKeyboardKeys::Symbols);
            for (const auto& k : FullKeyboardKeys::keys(FullKeyboardKeys::Symbols))
                if (FullKeyboardKeys::symbolOf(k.id) == c)
                    out << k.id;
        }
    }
    to(FullKeyboardKeys::Lower);
    return out;
}

// The texts of one or more requests, in order.
inline QStringList textsOf(const QString& requests)
{
    QStringList out;
    for (const QString& one : requests.split(QStringLiteral("</items>"), Qt::SkipEmptyParts))
        for (const SentItem& i : parseRequest(one + QStringLiteral("</items>")).texts())
            out << i.label.text;
    return out;
}

// A write the store refuses: a trigger on a table of the settings file
// aborts every change of the named row.
inline void refuseWrites(const QString& table, const QString& jname)
{
    execSettingDb(
        QStringLiteral("CREATE TRIGGER refuse_%1 BEFORE UPDATE ON %1 WHEN NEW.jname = '%2' "
                       "BEGIN SELECT RAISE(ABORT, 'refused'); END")
            .arg(table, jname));
}
inline void allowWrites(const QString& table)
{
    execSettingDb(QStringLiteral("DROP TRIGGER IF EXISTS refuse_%1").arg(table));
}

} // namespace comm_test
