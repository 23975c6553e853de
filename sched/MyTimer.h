#pragma once

#include <QDateTime>
#include <QObject>
#include <initializer_list>

class QTimer;

// The one scheduler of the application's timed duties. A 300 ms tick compares
// the clock with a fixed set of deadlines and, for each that has come, switches
// the backlight off, starts the time synchronisation or tells the clock screen
// by a signal. The clock screen arms the deadlines from the settings.
//
// A deadline is a local date and time; time_t 0 means disarmed. It has come
// when the current time is not earlier than it.
class MyTimer : public QObject
{
    Q_OBJECT
public:
    // The deadlines, in the order the tick checks them.
    enum Deadline {
        UraMenu,
        HvxLock,
        BacklightOff,
        ClockModori,
        DaiichiModori,
        CardValidTime,
        TouchYusen,
        FukusuKubun,
        ShukinMukouStart,
        ShukinMukouEnd,
        ShukinModeStart,
        ShukinModeEnd,
        TaikinModeStart,
        TaikinModeEnd,
        DataRequest,
        BentoClose1,
        BentoClose2,
        BentoClose3,
        BentoClose4,
        SntpSync,
        Reboot,
        Reboot2,
        DeadlineCount
    };

    // A hold taken with lock() ends by itself when it is this old: an owner that
    // never releases it must not keep the terminal from returning to the clock
    // screen, sending its stamps or rebooting. A finger capture, the only
    // holder, answers within seconds, and each new placement renews the hold.
    static constexpr qint64 LockLimitMs = 60000;

    static MyTimer* getInstance();
    ~MyTimer() override;

    // Hold of the whole scheduler (finger capture): no deadline fires meanwhile.
    void lock();
    void unlock();
    // Last tick = now; called after the settings have been reloaded.
    void unlockTimer();
    // Hold of the return to the clock screen alone.
    void lockClockModori();
    void unlockClockModori();

    // True when both times lie in the same second.
    bool isShortSpan(QDateTime t1, QDateTime t2);

    // Disarming. Each stop is the reset of its name; the clock screen calls
    // either.
    void resetUraMenu() { disarm({UraMenu}); }
    void stopUraMenu() { resetUraMenu(); }
    void resetHvxLock() { disarm({HvxLock}); }
    void stopHvxLock() { resetHvxLock(); }
    void resetBacklight();
    void stopBacklight();
    void stopClockModori() { disarm({ClockModori}); }
    void stopTouchYusen() { disarm({TouchYusen}); }
    void stopDaiichiModori() { disarm({DaiichiModori}); }
    void stopFukusuKubun() { disarm({FukusuKubun}); }
    void stopCardValidTime() { disarm({CardValidTime}); }
    void resetShukinMukou() { disarm({ShukinMukouStart, ShukinMukouEnd}); }
    void stopShukinMukou() { resetShukinMukou(); }
    void resetShukinMode() { disarm({ShukinModeStart, ShukinModeEnd}); }
    void stopShukinMode() { resetShukinMode(); }
    void resetTaikinMode() { disarm({TaikinModeStart, TaikinModeEnd}); }
    void stopTaikinMode() { resetTaikinMode(); }
    void resetDataRequest();
    void stopDataRequest() { resetDataRequest(); }
    void resetBentoClose();
    void stopBentoClose() { resetBentoClose(); }
    void resetSntpSync() { disarm({SntpSync}); }
    void stopSntpSync() { resetSntpSync(); }
    void resetReboot() { disarm({Reboot}); }
    void stopReboot() { resetReboot(); }
    void resetReboot2() { disarm({Reboot2}); }
    void stopReboot2() { resetReboot2(); }

    // Arming from the settings and the current time.
    void loadTouchYusen();
    void loadDaiichiModori();
    void loadFukusuKubun();
    void setUraMenu();
    void setHvxLock();
    void setClockModori();
    void setTouchYusen();
    void setDaiichiModori();
    void setFukusuKubun();
    void setCardVlidTime();
    void setShukinMukou();
    void setKinmuMode();
    void setDataRequest();
    void setBentoClose();
    void setSntpSync();
    void setReboot();
    void setReboot2();

    // Switches the backlight; true when its state changed.
    static bool backlightOnOff(bool on);
    // Backlight on and its off-time restarted (touch, card, finger); true when it
    // had been dark, so the event only woke the screen.
    bool setBacklight();
    // Off-time from the settings without switching on while a period runs.
    bool setBacklight2();

    // State as it stands, for the clock screen's handlers and for checks.
    QDateTime deadline(Deadline which) const { return m_deadline[which]; }
    QDateTime bentoCloseDate(int n) const { return m_bentoCloseDate[n - 1]; } // n = 1 to 4
    QDateTime backlightLitAt() const { return m_backlightLitAt; }
    bool shotFlag() const { return m_shotFlag; }
    bool isLocked() const { return m_locked; }
    bool isClockModoriHeld() const { return m_clockModoriHold; }
    static bool isArmed(const QDateTime& t);

public slots:
    void tickerTask();

signals:
    void timeoutUraMenu();
    void timeoutHvxLock();
    void timeoutClockModori();
    void timeoutDaiichiModori(bool update);
    void timeoutCardValidTime(bool update);
    void timeoutTouchYusen();
    void timeoutFukusuKubun();
    void timeoutShukinMukou(bool enabled);
    void timeoutShukinMode(bool enabled, bool update);
    void timeoutTaikinMode(bool enabled);
    void timeoutDataRequest(bool shotFlag);
    void timeoutBentoClose(int pageCode, QDateTime starttime);
    void timeoutReboot();

protected:
    // The application has one scheduler, from getInstance().
    MyTimer();

    static QDateTime disarmed();
    bool hasCome(Deadline which, const QDateTime& now) const;
    void disarm(std::initializer_list<Deadline> which);
    // The duty of a deadline that has come (its time was `was`); `update` as
    // the deadline's signal carries it.
    void fire(Deadline which, const QDateTime& was, const QDateTime& now, bool update);
    void armIn(Deadline which, qint64 secs);
    void armDaily(Deadline which, const char* name, const QDateTime& now);
    // The reboot setting; when it is off, both reboots are disarmed.
    bool rebootWanted();

    QTimer* m_ticker = nullptr;
    QDateTime m_lastTick;
    QDateTime m_deadline[DeadlineCount];
    QDateTime m_backlightLitAt;
    QDateTime m_bentoCloseDate[4];
    bool m_clockModoriHold = false;
    int m_touchYusenSecs = 0;
    int m_daiichiModoriSecs = 0;
    int m_fukusuKubunSecs = 0;
    bool m_shotFlag = false;
    // Velto mode: the regular point a short request stands in front of; a
    // short request still running when it passes must not make the regular
    // request wait a whole cycle.
    QDateTime m_regularDue;
    bool m_locked = false;
    qint64 m_lockedAtMs = 0; // monotonic time of the last lock()
    int m_jumpTicks = 0; // consecutive ticks that saw the clock jump
};
