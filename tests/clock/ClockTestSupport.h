#pragma once

// The controller's in-process test bed: the screen test bed (a GUI server
// peer that records every request, touches by id), the settable clock, the
// settings and data rows the clock screen reads, and a Form1Clock of the
// test's own in Basic mode unless the test chooses another.

#include "BeepModule.h"
#include "DB.h"
#include "Form1Clock.h"
#include "HxClock.h"
#include "ICCardModule.h"
#include "Keypad.h"
#include "MagCardModule.h"
#include "FingerModule.h"
#include "ModeGuard.h"
#include "MyTimer.h"
#include "ScreenTestBed.h"
#include "SettingRows.h"
#include "XSystem.h"

#include <QDateTime>
#include <QFile>
#include <QPointer>
#include <memory>
#include <unistd.h>

// What the tests read and do inside the controller.
class Form1ClockTestAccess
{
public:
    explicit Form1ClockTestAccess(Form1Clock* c)
        : c(c)
    {
    }
    int formActive() const { return c->formActive; }
    bool allowCardTouch() const { return c->allowCardTouch; }
    QObject* currentForm() const { return c->currentForm; }
    Form3PopAlart* popAlart() const { return c->popAlart; }
    int gamenMode() const { return int(c->gamenMode); }
    int clockFormat() const { return c->clockFormat; }
    int dakokuDisplay() const { return c->dakokuDisplay; }
    bool shukinMukou() const { return c->shukinMukou; }
    bool shukinModeActive() const { return c->shukinModeActive; }
    bool taikinModeActive() const { return c->taikinModeActive; }
    bool transferLocked() const { return c->transferLocked; }
    bool settingsChanged() const { return c->settingsChanged; }
    int uraMenuStep() const { return c->uraMenuStep; }
    int panelPage() const { return c->panelPage; }
    int lastUserID() const { return c->lastUserID; }
    int level() const { return c->dakokuCapacityLevel; }
    QString infoText() const { return c->infoText; }
    bool keypadActive() const { return c->clockKeypad && c->clockKeypad->active(); }
    Keypad* keypad() const { return c->clockKeypad; }
    QList<int> selectedKinds() const
    {
        QList<int> out;
        for (const DBPanel::PanelItem& i : c->selectedKubunList)
            out << i.kubun;
        return out;
    }
    int pendingKind() const { return c->pendingKubun.kubun; }
    int pendingBentoCloses() const { return c->pendingBentoCloses.size(); }
    void setCapacityLevelFor(unsigned int unsent) { c->setDakokuCapacityLevel(unsent); }
    void uploadFinger(int cnt, int max) { c->uploadFinger(cnt, max); }
    void dispClockParts() { c->dispClockParts(); }
    void forceRedraw() { c->lastSecond = -1; }

private:
    Form1Clock* c;
};

// Rows of the data files, through the store's own door.
namespace clockdb
{
inline void exec(const QString& file, const QString& sql, const QVariantList& values = {})
{
    QList<QVariant> unused;
    ASSERT_TRUE(DB::getInstance()->execQueryBase(file, sql, values, &unused))
        << sql.toStdString();
}
inline QList<QStringList> rows(const QString& file, const QString& sql,
    const QVariantList& values = {})
{
    QList<QStringList> out;
    DB::getInstance()->selectQueryBase(file, sql, values, &out);
    return out;
}
// An employee with a card (the card number in upper case).
inline void addEmployee(int id, const QString& name, const QString& card, int auth = 0)
{
    exec(QStringLiteral("../DB/master.db"),
        QStringLiteral("INSERT INTO master (user_id, name, password, group_code, auth, "
                       "login_name) VALUES (?, ?, '', 1, ?, '')"),
        {id, name, auth});
    exec(QStringLiteral("../DB/master.db"),
        QStringLiteral("INSERT INTO card (card_id, card_type, id_length, reg_datetime, "
                       "user_id) VALUES (?, 'FeliCa', 8, 0, ?)"),
        {card, id});
}
// A stamp button of the clock screen (code: design digit, page digit, position).
inline void addPanel(const QString& code, int kind, const QString& name, bool restricted = false,
    const QString& caption = QString())
{
    exec(QStringLiteral("../DB/panel.db"),
        QStringLiteral("INSERT INTO panel (button_code, gamen_code, page_code, pos_code, kubun, "
                       "name, need_mastercard, touch_caption) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
        {code, code.mid(0, 1).toInt(), code.mid(1, 1).toInt(), code.mid(2, 2).toInt(), kind,
            name, restricted ? 1 : 0, caption});
}
// Every stamp row: user, kind, flag, send, stamp time (decimal time_t).
inline QList<QStringList> stamps()
{
    return rows(QStringLiteral("../DB/dakoku.db"),
        QStringLiteral("SELECT user_id, kubun, flag, send, stamptime FROM dakoku ORDER BY rowid"));
}
} // namespace clockdb

// A database file that cannot be written while the object lives: read-only
// for an ordinary user; for root, who writes read-only files all the same,
// the file is set aside and something that is not a database takes its place.
class UnwritableFile
{
public:
    explicit UnwritableFile(const QString& path)
        : m_path(path)
        , m_root(::geteuid() == 0)
    {
        if (m_root) {
            QFile::rename(m_path, m_path + QStringLiteral(".aside"));
            QFile f(m_path);
            if (f.open(QIODevice::WriteOnly))
                f.write(QByteArray(4096, 'x'));
        } else {
            QFile::setPermissions(m_path, QFileDevice::ReadOwner | QFileDevice::ReadGroup);
        }
    }
    ~UnwritableFile() { restore(); }
    void restore()
    {
        if (m_restored)
            return;
        m_restored = true;
        if (m_root) {
            QFile::remove(m_path);
            QFile::rename(m_path + QStringLiteral(".aside"), m_path);
        } else {
            QFile::setPermissions(m_path, QFileDevice::ReadOwner | QFileDevice::WriteOwner
                    | QFileDevice::ReadGroup);
        }
    }

private:
    QString m_path;
    bool m_root;
    bool m_restored = false;
};

// A fresh root with its GUI server peer, the settable clock at a Tuesday
// morning, the settings table read by the system facade, and no deadline of
// the process's scheduler left armed from an earlier test.
class ClockTest : public ScreenTest
{
protected:
    static QDateTime at(int h, int m, int s = 0)
    {
        return QDateTime(QDate(2026, 3, 10), QTime(h, m, s));
    }

    void SetUp() override
    {
        HxClock::set(at(9, 0, 1));
        ScreenTest::SetUp();
        resetScheduler();
        Form1Clock::setExitHandler(&recordExit);
        exitCode() = -1;
        // Defaults that keep the screens quiet: no design-dependent surprises.
        setSettingRow(QStringLiteral("時計画面"), 0);
    }
    void TearDown() override
    {
        clock.reset();
        Form1Clock::setExitHandler(nullptr);
        Form1Clock::setCloudClients(nullptr, nullptr);
        Form1Clock::setVeltoClients(nullptr, nullptr);
        resetScheduler();
        ScreenTest::TearDown();
        HxClock::useSystemClock();
    }

    static void resetScheduler()
    {
        MyTimer* t = MyTimer::getInstance();
        t->unlock();
        t->stopUraMenu();
        t->stopHvxLock();
        t->stopClockModori();
        t->stopTouchYusen();
        t->stopDaiichiModori();
        t->stopFukusuKubun();
        t->stopCardValidTime();
        t->stopShukinMukou();
        t->stopShukinMode();
        t->stopTaikinMode();
        t->stopDataRequest();
        t->stopBentoClose();
        t->stopSntpSync();
        t->stopReboot();
        t->stopReboot2();
        t->stopBacklight();
        t->unlockTimer();
    }

    // Builds the controller; with `live`, answers the clock screen's drawing
    // with ready so the screen is live, and drops what it sent.
    void startClock(bool live = true)
    {
        clock = std::make_unique<Form1Clock>(nullptr);
        access = std::make_unique<Form1ClockTestAccess>(clock.get());
        if (live)
            goLive();
    }
    // Reads the rebuilt clock screen's request and answers ready.
    // In Cloud and Velto mode the start screen's status lines come first and
    // the clock screen only once the first data request has ended, however
    // fast it fails: every screen is answered until the clock screen is live.
    QString goLive()
    {
        QString r;
        int screens = 0;
        do {
            r = vellum.nextRequestWhere(
                [](const QString& q) { return q.contains(QLatin1String("<action>New</action>")); });
            if (r.isEmpty())
                break;
            replyAndSettle("<gui><status>ready</status></gui>");
        } while (access->formActive() != 2 && ++screens < 4);
        EXPECT_FALSE(r.isEmpty()) << "no clock screen was drawn";
        EXPECT_EQ(access->formActive(), 2);
        vellum.drain();
        return r;
    }

    // An identification as the card module announces it.
    static void card(bool ok, const QString& id, int auth, int user, const QString& name)
    {
        Q_EMIT ICCardModule::getInstance()->cardTouch(ok, id, auth, user, name);
    }
    // A touch on an item of the screen shown, handled before this returns.
    void touch(const QString& id) { touchAndSettle(id, 0); }
    void longTouch(const QString& id) { touchAndSettle(id, 3); }
    void touchAndSettle(const QString& id, int event)
    {
        QSignalSpy readySpy(label, &MyLabel::ready);
        vellum.touch(id, event);
        vellum.reply("<gui><status>ready</status></gui>");
        (void)QTest::qWaitFor([&] { return readySpy.count() >= 1; }, kPatienceMs);
    }
    // Moves the settable clock on, letting the scheduler's tick run at every
    // step of at most five seconds (a longer step is a clock jump to it).
    static void advance(qint64 secs)
    {
        while (secs > 0) {
            const qint64 step = qMin<qint64>(secs, 5);
            HxClock::advanceMs(step * 1000);
            MyTimer::getInstance()->tickerTask();
            secs -= step;
        }
    }

    // The calls of the recording stand-ins since the last clearCalls().
    QStringList calls() const { return root.calls(); }
    bool called(const QString& prefix) const
    {
        for (const QString& c : root.calls())
            if (c.startsWith(prefix))
                return true;
        return false;
    }

    static int& exitCode()
    {
        static int code = -1;
        return code;
    }
    static void recordExit(int code) { exitCode() = code; }

    XSystemReadsSettingTable settingsReader;
    ModeGuard mode{XSystem::Basic};
    std::unique_ptr<Form1Clock> clock;
    std::unique_ptr<Form1ClockTestAccess> access;
};
