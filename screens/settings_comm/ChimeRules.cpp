/*
 * Holds the fixed tables and the pure calculations behind the chime and clock pages. The menu and
 * tab functions look things up in two constant tables, while the others convert, check or sort
 * values handed in by the caller. No state is kept between calls, so they can be used in any
 * order; only clearInvalid changes its argument in place.
 */
#include "ChimeRules.h"

namespace
{

// Titles are UTF-8 and are read back with fromUtf8; the ids are plain ASCII, so QLatin1String is
// enough for them.
const ChimeRules::MenuEntry kMenu[] = {
    {"00", "チャイムの時刻", 40, 70},
    {"01", "チャイム出力", 40, 111},
    {"02", "接点出力秒数", 40, 152},
    {"03", "年月日設定", 422, 70},
    {"04", "時刻設定", 422, 111},
    {"05", "NTPサーバーを使用", 422, 152},
    {"06", "NTPサーバー", 422, 193},
    {"07", "NTPサーバーの同期時刻", 422, 234},
};

// The name is both the caption and the key that isTab compares, so changing a caption changes the
// accepted id. The tabs stand 68 apart.
const ChimeRules::Tab kTabs[] = {
    {"毎日", 31, 91},
    {"日", 99, 91},
    {"月", 167, 91},
    {"火", 235, 91},
    {"水", 303, 91},
    {"木", 371, 91},
    {"金", 439, 91},
    {"土", 507, 91},
};

// Sorts after every time of the day.
constexpr int kLast = 1440;

} // namespace

QList<ChimeRules::MenuEntry> ChimeRules::menuEntries()
{
    QList<MenuEntry> out;
    for (const MenuEntry& e : kMenu)
        out << e;
    return out;
}

QString ChimeRules::menuTitle(const QString& id)
{
    for (const MenuEntry& e : kMenu)
        if (id == QLatin1String(e.id))
            return QString::fromUtf8(e.title);
    return id;
}

bool ChimeRules::menuEnabled(const QString& id, bool chimeContact, bool ntpUse)
{
    if (id == QLatin1String("02"))
        return chimeContact;
    if (id == QLatin1String("06") || id == QLatin1String("07"))
        return ntpUse;
    return true;
}

QList<ChimeRules::Tab> ChimeRules::tabs()
{
    QList<Tab> out;
    for (const Tab& t : kTabs)
        out << t;
    return out;
}

bool ChimeRules::isTab(const QString& name)
{
    for (const Tab& t : kTabs)
        if (name == QString::fromUtf8(t.name))
            return true;
    return false;
}

QString ChimeRules::timeText(int minutes)
{
    if (minutes < 0)
        return QString();
    // Both parts are padded to two digits: 545 gives 545 / 60 = 9 and 545 % 60 = 5, hence "09:05".
    return QStringLiteral("%1:%2")
        .arg(minutes / 60, 2, 10, QLatin1Char('0'))
        .arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

bool ChimeRules::clearInvalid(QList<Entry>* entries)
{
    bool cleared = false;
    for (Entry& e : *entries) {
        if (isInvalid(e)) {
            // Resets both halves, so neither a lone time nor a lone sound remains.
            e = Entry();
            cleared = true;
        }
    }
    return cleared;
}

ChimeRules::Sorted ChimeRules::sort(const QList<Entry>& in)
{
    Sorted out;
    out.entries = in;
    QList<Entry>& e = out.entries;
    // Unset times borrow kLast for the sorting: -1, 600, 480 becomes 1440, 600, 480, is sorted to
    // 480, 600, 1440, and ends as 480, 600, -1 after the last loop.
    for (Entry& x : e)
        if (x.time < 0)
            x.time = kLast;
    // Bubble sort from the end: equal times keep their order.
    for (int i = 0; i < e.size(); ++i) {
        for (int j = e.size() - 1; j > i; --j) {
            if (e[j - 1].time > e[j].time) {
                qSwap(e[j - 1], e[j]);
                out.changed = true;
            }
        }
    }
    // Turns the borrowed kLast back into unset; the whole entry is replaced, so a sound without a
    // time goes too.
    for (Entry& x : e)
        if (x.time > LastMinute)
            x = Entry();
    return out;
}

bool ChimeRules::isTimeOutOfRange(const QList<int>& values)
{
    // The empty test must come first, because first() may not be called on an empty list.
    return values.isEmpty() || values.first() < 0 || values.first() > LastMinute;
}

QString ChimeRules::timeRangeMessage()
{
    return QStringLiteral("入力可能範囲は00:00～23:59です。");
}

QString ChimeRules::soundId(int n)
{
    return QStringLiteral("Snd_%1").arg(n, 2, 10, QLatin1Char('0'));
}

int ChimeRules::soundOf(const QString& id)
{
    if (id.size() != 6 || !id.startsWith(QLatin1String("Snd_")))
        return -1;
    bool ok = false;
    const int n = id.mid(4).toInt(&ok);
    // The digit tests refuse what toInt alone would accept: "Snd_+5" has six characters and
    // converts to 5, but is no button id.
    return ok && n >= 0 && n < Sounds && id.at(4).isDigit() && id.at(5).isDigit() ? n : -1;
}
