#pragma once

// The system settings screens on the screen test bed: a recording
// switchboard as their parent, the settable clock, the settings table read
// by the system facade, and helpers to open a page, touch it and read back
// what it drew and sounded.

#include "BeepModule.h"
#include "CommandRunner.h"
#include "Form4Settei0MenuBase.h"
#include "HxClock.h"
#include "ModeGuard.h"
#include "ScreenTestBed.h"
#include "SettingsScreenSupport.h"

#include <QDateTime>
#include <QStringList>
#include <functional>

inline QString U(const char* s)
{
    return QString::fromUtf8(s);
}

class SystemScreenTest : public ScreenTest
{
protected:
    void SetUp() override
    {
        ScreenTest::SetUp();
        HxClock::set(QDateTime(QDate(2026, 3, 10), QTime(9, 30)));
        Form4Settei0MenuBase::StaticMenuMode = MenuModes::Normal;
        BeepModule::setMute(false);
        // The shipped volumes: touch and buzzer beeps at 80.
        BeepModule::setSystemVolume();
    }
    void TearDown() override
    {
        delete board.screen;
        board.screen = nullptr;
        BeepModule::setMute(false);
        HxClock::useSystemClock();
        ScreenTest::TearDown();
    }

    // A screen made by `make` with the board as parent; what it drew first is
    // returned (every request up to a marker of ours), and the moves and
    // calls so far are forgotten.
    template <class Screen> Screen* open(const std::function<Screen*(QObject*)>& make)
    {
        delete board.screen;
        Screen* s = make(&board);
        board.screen = s;
        board.moves.clear();
        first = drawn();
        root.clearCalls();
        return s;
    }
    // Every request since the last look, read back one by one.
    QList<SentRequest> drawn()
    {
        const QString all = vellum.strayBeforeMarker(label);
        QList<SentRequest> out;
        int from = 0;
        while (true) {
            const int end = all.indexOf(QStringLiteral("</items>"), from);
            if (end < 0)
                break;
            out << parseRequest(all.mid(from, end + 8 - from));
            from = end + 8;
        }
        return out;
    }
    static QStringList textsOf(const QList<SentRequest>& requests)
    {
        QStringList out;
        for (const SentRequest& r : requests)
            for (const SentItem& i : r.texts())
                out << i.label.text;
        return out;
    }
    QStringList shownTexts() { return textsOf(drawn()); }
    // The last item with this touch id in the requests, or null.
    static const SentItem* lastWithId(const QList<SentRequest>& requests, const QString& id)
    {
        const SentItem* found = nullptr;
        for (const SentRequest& r : requests)
            if (const SentItem* i = r.withId(id))
                found = i;
        return found;
    }
    // The touch ids of the requests, behind their screen digit, in order.
    static QStringList idsOf(const QList<SentRequest>& requests)
    {
        QStringList out;
        for (const SentRequest& r : requests)
            for (const SentItem& i : r.items)
                if (!i.id.isEmpty())
                    out << i.id.mid(1);
        return out;
    }

    // A touch on an item of the screen shown, handled before this returns.
    void tap(const QString& id)
    {
        replyAndSettle(QStringLiteral("<gui><id>%1%2</id><event>0</event></gui>")
                           .arg(MyLabelTestAccess::counter())
                           .arg(id)
                           .toUtf8());
    }
    // Keys of the ten-key pad: digits, F (fill), C (clear).
    void type(const char* keys)
    {
        for (const char* k = keys; *k; ++k)
            tap(QStringLiteral("Sel3x4_") + QLatin1Char(*k));
    }

    QStringList callsStartingWith(const QString& prefix) const
    {
        QStringList out;
        for (const QString& c : root.calls())
            if (c.startsWith(prefix))
                out << c;
        return out;
    }
    // The buzzer tool's runs, "Chirpd <count> <volume>".
    QStringList beeps() const { return callsStartingWith(QStringLiteral("Chirpd ")); }
    // Players keep "playing" long enough for a test to see them.
    void longPlayers() { root.writeFile(QStringLiteral("/sim/player-seconds"), "30\n"); }
    bool listed(const char* player) const
    {
        return CommandRunner::run(QStringLiteral("ps"), {}).out.contains(player);
    }

    RecordingSwitchboard board;
    XSystemReadsSettingTable settingReader;
    QList<SentRequest> first;
};
