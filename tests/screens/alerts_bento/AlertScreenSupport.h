#pragma once

// The alert lists' test bed: employees in two groups, alerts received on
// consecutive days, beeps told apart by volume, and the screens on a
// recording switchboard.

#include "BeepModule.h"
#include "DB.h"
#include "DBAlert.h"
#include "Form2AlertGroup.h"
#include "Form2AlertKojin.h"
#include "HxClock.h"
#include "MasterRows.h"
#include "MyTimer.h"
#include "RecordingSwitchboard.h"
#include "ScreenTestBed.h"
#include "SettingRows.h"

#include <QDateTime>

// What the tests read inside the lists.
class AlertListTestAccess
{
public:
    template <class Screen> static bool active(Screen* s) { return s->active; }
    template <class Screen> static int page(Screen* s) { return s->pageCurrent; }
    template <class Screen> static int pageMax(Screen* s) { return s->pageMax; }
};

namespace alerttest
{

inline QString U(const char* s)
{
    return QString::fromUtf8(s);
}

const QString kTouchOK = QStringLiteral("Chirpd 1 60");
const QString kTouchNG = QStringLiteral("Chirpd 4 60");

// Alert i (from 0) of an employee: received on 2026-03-01 plus i days at
// noon, so that a larger i is newer; "alert i" as its message.
inline uint received(int i)
{
    return uint(QDateTime(QDate(2026, 3, 1).addDays(i), QTime(12, 0)).toSecsSinceEpoch());
}
inline void addAlerts(int user, int count, int type = 1, int firstIndex = 0)
{
    for (int i = firstIndex; i < firstIndex + count; ++i)
        ASSERT_TRUE(DBAlert::setAlert(user, 100 + i, 1, 1, type, QStringLiteral("alert %1").arg(i), received(i)));
}

inline void clearAlerts()
{
    QList<QVariant> unused;
    ASSERT_TRUE(DB::getInstance()->execQueryBase(
        QStringLiteral("../DB/alert.db"), QStringLiteral("DELETE FROM alert2"), {}, &unused));
}

} // namespace alerttest

class AlertScreenTest : public ScreenTest
{
protected:
    void SetUp() override
    {
        using namespace alerttest;
        HxClock::set(QDateTime(QDate(2026, 3, 30), QTime(9, 0)));
        MyTimer::getInstance()->unlockTimer();
        ScreenTest::SetUp();
        setSettingRow(U("タッチ音量"), 1);
        setSettingRow(U("ブザー音量"), 3);
        BeepModule::setSystemVolume();
        setSettingRow(U("バックライト点灯時間"), 0);
        MyTimer::getInstance()->stopBacklight();
        masterrows::addGroup(1, U("総務部"));
        masterrows::addGroup(2, U("製造部"));
        masterrows::addEmployee(7, U("山田"), 1, QStringLiteral("0102030405060708"));
        masterrows::addEmployee(8, U("佐藤"), 2, QStringLiteral("0102030405060709"));
        root.clearCalls();
    }
    void TearDown() override
    {
        delete board.screen;
        board.screen = nullptr;
        ScreenTest::TearDown();
        HxClock::useSystemClock();
        MyTimer::getInstance()->unlockTimer();
    }

    // The list's first drawings (the background, then the rows) read back
    // as one.
    SentRequest openGroup(const QString& code)
    {
        group = new Form2AlertGroup(&board, code);
        board.screen = group;
        return drawing(2);
    }
    SentRequest openPerson(const QString& user)
    {
        person = new Form2AlertKojin(&board, user);
        board.screen = person;
        return drawing(2);
    }
    // The next `requests` requests as one drawing.
    SentRequest drawing(int requests)
    {
        SentRequest all;
        for (int i = 0; i < requests; ++i) {
            const QString r = vellum.nextRequest();
            EXPECT_FALSE(r.isEmpty()) << "request " << i << " never came";
            const SentRequest one = parseRequest(r);
            all.steps += one.steps;
            all.items += one.items;
        }
        return all;
    }
    // A touch and the requests it brings.
    SentRequest tap(const QString& id, int requests = 1)
    {
        vellum.touch(id);
        return drawing(requests);
    }
    void expectNothingDrawn() { EXPECT_TRUE(vellum.strayBeforeMarker(label).isEmpty()); }

    QStringList beeps() const
    {
        QStringList out;
        for (const QString& c : root.calls())
            if (c.startsWith(QLatin1String("Chirpd")))
                out << c;
        return out;
    }
    // The rows of a drawing: the texts at row baselines (y 122 + 30 r), by row.
    static QList<QStringList> rowsOf(const SentRequest& r)
    {
        QMap<int, QStringList> byRow;
        for (const SentItem& i : r.items) {
            if (!i.label.present || i.label.y < 122 || i.label.y > 392 || (i.label.y - 122) % 30)
                continue;
            byRow[(i.label.y - 122) / 30] << i.label.text;
        }
        return byRow.values();
    }
    static const SentItem* textAt(const SentRequest& r, const QString& text)
    {
        for (const SentItem& i : r.items)
            if (i.label.present && i.label.text == text)
                return &i;
        return nullptr;
    }

    XSystemReadsSettingTable settingsReader;
    RecordingSwitchboard board;
    Form2AlertGroup* group = nullptr;
    Form2AlertKojin* person = nullptr;
};
