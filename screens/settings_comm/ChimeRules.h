#pragma once

#include <QList>
#include <QString>

// The chime and clock pages' rules, apart from their screens: the menu's
// entries and which of them the stored choices grey, the schedule editor's
// tabs and entry places, the time text, the invalid-entry rule, the sort of
// a tab, the time check, and the sound picker's buttons.
class ChimeRules
{
public:
    // ---- the menu (page 40)
    struct MenuEntry {
        const char* id;
        const char* title;
        short x;
        short y;
    };
    static QList<MenuEntry> menuEntries();
    // The title of an entry id; any other id comes back unchanged.
    static QString menuTitle(const QString& id);
    // 接点出力秒数 only with the chime on the relay contact, the NTP server and
    // its time only with NTP in use.
    static bool menuEnabled(const QString& id, bool chimeContact, bool ntpUse);

    // ---- the schedule (page 42)
    static constexpr int Slots = 20;
    static constexpr int LastMinute = 1439;
    struct Tab {
        const char* name;
        short x;
        short y;
    };
    static QList<Tab> tabs();
    static bool isTab(const QString& name);
    // Top-left corner of an entry: five a row.
    static int entryX(int slot) { return 33 + 116 * (slot % 5); }
    static int entryY(int slot) { return 138 + 40 * (slot / 5); }

    // "hh:mm"; empty for a negative time.
    static QString timeText(int minutes);

    struct Entry {
        int time = -1;
        int sound = -1;
        bool operator==(const Entry& o) const { return time == o.time && sound == o.sound; }
    };
    static bool isSet(const Entry& e) { return e.time >= 0 && e.sound >= 0; }
    // Exactly one of time and sound set.
    static bool isInvalid(const Entry& e) { return (e.time >= 0) != (e.sound >= 0); }
    // Invalid entries become unset; true when one did.
    static bool clearInvalid(QList<Entry>* entries);

    // A tab sorted by time, stable, unset entries last; each sound moves
    // with its time. A time beyond the day sorts after every valid one and
    // comes back unset.
    struct Sorted {
        QList<Entry> entries;
        bool changed = false;
    };
    static Sorted sort(const QList<Entry>& entries);

    // The keypad's time: missing, unset or beyond 23:59 is refused.
    static bool isTimeOutOfRange(const QList<int>& values);
    static QString timeRangeMessage();

    // ---- the sound picker
    static constexpr int Sounds = 20;
    // "Snd_05"
    static QString soundId(int n);
    // The sound number of a button id ("Snd_00" to "Snd_19"); -1 for any
    // other id.
    static int soundOf(const QString& id);
    static int soundX(int n) { return 34 + 147 * (n % 4); }
    static int soundY(int n) { return 92 + 48 * (n / 4); }
};
