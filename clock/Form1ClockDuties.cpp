/*
 * Carries out the duties that come due on timers: resetting selections and modes on the clock
 * screen, requesting data from the attendance service, closing lunch-box windows, rebooting, and
 * watching the lock files of a data transfer. Handlers that change what is shown set their fields
 * first and then call updateScreen. Duties that would disturb a user or a transfer look at
 * formActive, transferLocked or cloudBusy, and put themselves off by setting their MyTimer entry
 * again. The lock watch ends in reloadAfterTransfer, which clears the transfer state and returns
 * to the clock screen.
 */
#include "Form1Clock.h"
#include "Form1ClockShared.h"

#include "CloudAPI.h"
#include "CloudWarker.h"
#include "CommandRunner.h"
#include "DBBento.h"
#include "DBDakoku.h"
#include "FingerModule.h"
#include "Heartbeat.h"
#include "HxClock.h"
#include "HxRoot.h"
#include "Keypad.h"
#include "MyDebug.h"
#include "MyTimer.h"
#include "NetworkManager.h"
#include "VeltoAPI.h"
#include "VeltoWarker.h"
#include "XSystem.h"

#include <QFile>
#include <QTimer>

// Form1Clock: the scheduled duties.

using namespace form1clock;

// ---------------------------------------------------------------------------
// Scheduled duties

void Form1Clock::deleteLockFile()
{
    const QString path = hxPath(L(kLockFile));
    if (QFile::exists(path)) {
        IFO_LOG << "halvernx.lock 削除";
        QFile::remove(path);
    }
}

void Form1Clock::deleteUnlockFile()
{
    // The file must go once it has been handled: while it exists and no transfer is marked as
    // locked, timeoutHandlerHvxLock reloads at each check made on the live clock screen.
    const QString path = hxPath(L(kUnlockFile));
    if (QFile::exists(path)) {
        IFO_LOG << "halvernx.unlock 削除";
        QFile::remove(path);
    }
}

// Asks only the client of the current operating mode; modes other than Cloud and Velto have no
// client to wait for and count as idle.
bool Form1Clock::cloudBusy()
{
    switch (XSystem::mode()) {
    case XSystem::Cloud:
        return cloudClient()->busy();
    case XSystem::Velto:
        return veltoClient()->busy();
    default:
        return false;
    }
}

void Form1Clock::timeoutHandlerUraMenu()
{
    // Back to step 0, so a half-finished corner gesture has to start again from its first touch.
    uraMenuStep = 0;
}

void Form1Clock::timeoutHandlerTouchYusen()
{
    resetSelectedKubunList(true, DBPanel::PanelItem());
    updateScreen();
}

void Form1Clock::timeoutHandlerDaiichiModori(bool update)
{
    DBG_LOG << "update:" << update;
    // On the first page there is nothing to go back to, so the keypad and the selection are left
    // as they are.
    if (panelPage == 0)
        return;
    clockKeypad->deactivate();
    // With a setting of 0, or none, the page stays where it is, but the keypad and the selection
    // are still reset.
    if (settingOr("第1画面に戻る秒数", 0) > 0)
        panelPage = 0;
    resetSelectedKubunList(true, DBPanel::PanelItem());
    if (update)
        updateScreen();
}

void Form1Clock::timeoutHandlerFukusuKubun()
{
    // Acts only on a multiple selection: of A, B and C just C, the last one, is handed on to stay
    // selected, while a single category is left alone.
    if (selectedKubunList.size() < 2)
        return;
    resetSelectedKubunList(false, selectedKubunList.last());
    updateScreen();
}

void Form1Clock::timeoutHandlerCardValidTime(bool update)
{
    if (update)
        updateScreen();
}

void Form1Clock::timeoutHandlerShukinMukou(bool enabled)
{
    if (enabled) {
        // The text is composed once, when the period begins, and kept for later redraws; a changed
        // start or end shows only after this handler has run again.
        shukinMukouText = L("出勤無効時間帯　%1～%2")
                              .arg(Keypad::toText(L("時刻"), settingOr("出勤無効時間帯(開始)", -1), false),
                                  Keypad::toText(L("時刻"), settingOr("出勤無効時間帯(終了)", -1), false));
    } else {
        shukinMukouText.clear();
    }
    shukinMukou = enabled;
    resetSelectedKubunList(true, DBPanel::PanelItem());
    updateScreen();
}

void Form1Clock::timeoutHandlerShukinMode(bool enabled, bool update)
{
    shukinModeActive = enabled;
    resetSelectedKubunList(true, DBPanel::PanelItem());
    if (update)
        updateScreen();
}

void Form1Clock::timeoutHandlerTaikinMode(bool enabled)
{
    taikinModeActive = enabled;
    resetSelectedKubunList(true, DBPanel::PanelItem());
    updateScreen();
}

void Form1Clock::timeoutHandlerClockModori()
{
    IFO_LOG << "時計画面戻り";
    // An open screen comes first and is passed on as the one being left; the keypad counts only
    // when there is none. With neither, nothing happens.
    if (currentForm)
        returnPage(currentForm, false);
    else if (clockKeypad->active())
        returnPage(nullptr, false);
}

// Each pass outside Basic mode either starts a request or sets the timer again, so a new branch
// must do one of the two or the requests stop. shotFlag leaves out the clock synchronisation and
// changes what is sent: with 5 unsent stamps, Cloud starts nothing and waits for the next time,
// while Velto starts request 2. Without the flag, Velto starts request 3 even when nothing is
// unsent, but Cloud only when something is.
void Form1Clock::timeoutDataRequest(bool shotFlag)
{
    if (XSystem::mode() == XSystem::Basic)
        return;
    if (formActive != 2) {
        IFO_LOG << "時計画面以外のためパス";
        MyTimer::getInstance()->setDataRequest();
        return;
    }
    if (!shotFlag)
        NetworkManager::syncNtpServer();
    // Only whether anything is unsent matters here.
    unsigned int unsent = 0;
    if (!DBDakoku::getDakokuUnsentCount(&unsent, 1)) {
        ERR_LOG << "未送信打刻件数 取得失敗";
        MyTimer::getInstance()->setDataRequest();
        return;
    }
    if (XSystem::mode() == XSystem::Cloud) {
        if (!shotFlag && unsent > 0) {
            cloudProxy()->startDataRequest(3);
        } else {
            DBG_LOG << "定時送信しない";
            MyTimer::getInstance()->setDataRequest();
        }
        return;
    }
    if (!shotFlag)
        veltoProxy()->startDataRequest(3, QString(), QString());
    else if (unsent > 0)
        veltoProxy()->startDataRequest(2, QString(), QString());
    else
        MyTimer::getInstance()->setDataRequest();
}

void Form1Clock::timeoutBentoClose(int pageCode, QDateTime starttime)
{
    const int date = int(starttime.toSecsSinceEpoch());
    // User 0 marks a close by the deadline rather than by a person, which is why GetClosedUserName
    // finds no name for it.
    if (DBBento::setOrderClose(date, pageCode, 0, 0, false)) {
        IFO_LOG << "弁当を締めきりました。" << pageCode << date;
        return;
    }
    ERR_LOG << "弁当の締切に失敗しました。" << pageCode << date;
    // A failed close is not left for tomorrow: the orders would stay open
    // and unstamped. It is tried again at every tick until it succeeds.
    const QPair<int, QDateTime> close(pageCode, starttime);
    // The same window and start are queued once only, however often the close fails.
    if (!pendingBentoCloses.contains(close))
        pendingBentoCloses.append(close);
    bentoCloseRetryTimer->start();
}

void Form1Clock::retryBentoClose()
{
    // The closes that fail again are gathered in a new list, so the pending one is not changed
    // while the loop walks through it.
    QList<QPair<int, QDateTime>> still;
    for (const auto& close : pendingBentoCloses) {
        const int date = int(close.second.toSecsSinceEpoch());
        // Closed meanwhile by someone else: nothing left to do.
        if (DBBento::existsOrderClose(date, close.first))
            continue;
        if (DBBento::setOrderClose(date, close.first, 0, 0, false))
            IFO_LOG << "弁当を締めきりました。" << close.first << date;
        else
            still.append(close);
    }
    pendingBentoCloses = still;
    if (pendingBentoCloses.isEmpty())
        bentoCloseRetryTimer->stop();
}

// Reboots only from the live clock screen, with no transfer locked and the service client idle;
// otherwise setReboot2 puts it off.
void Form1Clock::timeoutReboot()
{
    if (formActive == 2 && !transferLocked && !cloudBusy()) {
        // The trailing & lets the shell return at once, so the process can exit while the
        // power-off script runs.
        CommandRunner::runShell(QStringLiteral("/HVX/bin/hvx_force_power_off &"));
        IFO_LOG << "Reboot exit";
        exitProcess(1);
        // Needed because an installed exit handler may return, and the reboot would then be put
        // off as well.
        return;
    }
    DBG_LOG << "リブート延長";
    MyTimer::getInstance()->setReboot2();
}

void Form1Clock::reloadAfterTransfer()
{
    IFO_LOG << "TransHVX後、更新";
    deleteUnlockFile();
    settingsChanged = true;
    transferLocked = false;
    // Second 0 stands for no lock time, the value that the age check in timeoutHandlerHvxLock
    // leaves out.
    transferLockTime = QDateTime::fromSecsSinceEpoch(0);
    if (settingOr("着信切替", 0) == 1) {
        DBG_LOG << "回線を切り替える";
        XSystem::endModemLine();
    } else {
        DBG_LOG << "回線は継続する";
    }
    const QString fingerUpdate = hxPath(L(kFingerUpdateFile));
    if (QFile::exists(fingerUpdate)) {
        // The marker is removed before the transfer starts, so one marker leads to one transfer of
        // the finger data.
        QFile::remove(fingerUpdate);
        finger->transAllFvData();
    }
    returnPage(nullptr, false);
}

// Follows a transfer through its files. A lock file marks it as running; its disappearance after
// that, or an unlock file on its own, means it has ended and the data is reloaded. Away from the
// live clock screen nothing is examined, and the state is picked up at a later check.
void Form1Clock::timeoutHandlerHvxLock()
{
    const QString lockPath = hxPath(L(kLockFile));
    const QString unlockPath = hxPath(L(kUnlockFile));
    bool reload = false;
    if (formActive == 2) {
        if (QFile::exists(lockPath)) {
            transferLocked = true;
            QFile f(lockPath);
            if (!f.open(QIODevice::ReadOnly)) {
                ERR_LOG << "Open failed " << kLockFile;
            } else {
                const QString text = QString::fromLatin1(f.read(256));
                DBG_LOG << "halvernx.lock 読取" << text;
                bool ok = false;
                const qulonglong t = text.trimmed().toULongLong(&ok);
                // Text that is not a number becomes 0, and such a lock is never removed for its
                // age.
                transferLockTime = QDateTime::fromSecsSinceEpoch(ok ? qint64(t) : 0);
                bool connected = false;
                {
                    // netstat is waited for up to its bound.
                    HeartbeatPass pass;
                    connected = NetworkManager::apiPortStatus();
                }
                if (connected) {
                    DBG_LOG << "通信中";
                } else {
                    const qint64 lockSecs = transferLockTime.toSecsSinceEpoch();
                    const qint64 now = HxClock::currentSecs();
                    // Only a lock without a live connection can expire, and only after more than
                    // 300 seconds: one written at 1000 still holds at 1300 and is removed at 1301.
                    if (lockSecs != 0 && now > lockSecs + 300) {
                        IFO_LOG << "halvernx.lock 削除(異常あり)" << QString::number(now);
                        QFile::remove(lockPath);
                        reload = true;
                    }
                }
            }
        } else if (transferLocked) {
            IFO_LOG << "halvernx.lock 削除済み(正常)";
            if (QFile::exists(unlockPath))
                DBG_LOG << "halvernx.unlock あり";
            else
                ERR_LOG << "halvernx.unlock なし";
            reload = true;
        } else if (QFile::exists(unlockPath)) {
            IFO_LOG << "halvernx.unlock あり";
            reload = true;
        }
    }
    if (reload)
        reloadAfterTransfer();
    // Set again on every path, including the passes that examined nothing; without it the watch
    // would end after one run.
    MyTimer::getInstance()->setHvxLock();
}
