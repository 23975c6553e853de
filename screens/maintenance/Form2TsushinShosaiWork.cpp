/*
 * Carries out a detail page's USB operations and its forced time synchronisation. A USB operation
 * begins in showKeypad, which mounts the memory, and passes the code check and the confirmation;
 * work starts the program after a pause and onFinishWork reports its end. The synchronisation
 * shares work, but its outcome comes back as a result file that evaluateSync looks for, and
 * endTimeSync gives the page back to the user. The members op, m_title and m_syncState steer both
 * paths. The clock return timer is stopped in work and set again at either end.
 */
#include "Form2TsushinShosai.h"

#include "BeepModule.h"
#include "BoundedProgram.h"
#include "DBAlert.h"
#include "DBBulletin.h"
#include "DBDakoku.h"
#include "DBKinmuKubun.h"
#include "DBMaster.h"
#include "DBPanel.h"
#include "DBSetting.h"
#include "DBShift.h"
#include "DBShoukai.h"
#include "Form3Popup.h"
#include "Heartbeat.h"
#include "HxClock.h"
#include "HxRoot.h"
#include "Keypad.h"
#include "MyDebug.h"
#include "MyLabel.h"
#include "NetworkManager.h"
#include "PageSwitchboard.h"
#include "XSystem.h"

#include <QFile>
#include <QTimer>

// Form2TsushinShosai: the USB operations and the forced time synchronisation.

int tsushinShosaiTickMs();

namespace
{

// Kept outside the class, so one value serves every instance of the page and outlives each of
// them.
int g_programBoundMs = Form2TsushinShosai::ProgramBoundMs;

// The key of the day code, a text row; empty, no day code exists.
const QString kDayCodeKey = QStringLiteral("バックアップ暗証キー");
// The synchronisation reports through the mere existence of one of these two files; their content
// is not read.
const QString kSyncOk = QStringLiteral("/var/log/timesync_OK");
const QString kSyncNg = QStringLiteral("/var/log/timesync_NG");
const QString kWriteFailed = QStringLiteral("USBメモリへの書き込みに失敗しました。");
const QString kReadFailed = QStringLiteral("USBメモリの読み込みに失敗しました。");
const QString kStillRunning = QStringLiteral("前回の処理がまだ終わっていません。");

bool exists(const QString& path)
{
    return QFile::exists(hxPath(path));
}

void removeFile(const QString& path)
{
    QFile::remove(hxPath(path));
}

} // namespace

// Zero or a negative value brings the default back. The bound is read when a program starts, so
// one already running is not affected.
void Form2TsushinShosai::setProgramBoundMs(int ms)
{
    g_programBoundMs = ms > 0 ? ms : ProgramBoundMs;
}

// ---------------------------------------------------------------- USB

void Form2TsushinShosai::showKeypad()
{
    // Asked before the mount, so the memory is not touched while an earlier program may still be
    // using it.
    if (refuseBesideRunningProgram())
        return;
    bool mounted = false;
    {
        // mount is waited for up to its bound: the watchdog is told to wait.
        HeartbeatPass pass;
        mounted = XSystem::mountUsbmem();
    }
    selftick.fetch_add(1);
    if (!mounted) {
        BeepModule::playBuzzerNG();
        showErrorUsbmem();
        return;
    }
    statusText.clear();
    // Page and keypad take turns: with active false startTimeSync returns at once, and tryWork
    // needs the keypad active.
    active = false;
    keypad->activate();
    updateScreenFade();
    myLabel->setClear();
    keypad->setOriginalValue(-1);
    keypad->setBackground();
    myLabel->setFadeIn();
    myLabel->setCopy();
    keypad->setForeground();
    myLabel->setFlash();
}

// A transfer or restore that outlived its bound still writes: none starts
// beside it, on this page or another.
bool Form2TsushinShosai::refuseBesideRunningProgram()
{
    // The result is true once buzzer and popup have told the user, so a caller only has to return.
    if (!BoundedProgram::stillRunning())
        return false;
    IFO_LOG << "前回の処理が実行中";
    BeepModule::playBuzzerNG();
    showFinUsbError(kStillRunning);
    return true;
}

void Form2TsushinShosai::showErrorUsbmem()
{
    preparePopup();
    Form3Popup::showError(QStringLiteral("USBメモリが見つかりません"), QString(), QString());
}

void Form2TsushinShosai::tryWork()
{
    // A match leads only to the confirmation popup; no program is started from here.
    if (!keypad->active())
        return;
    if (codeMatches()) {
        showYesNoUsb();
        return;
    }
    // Another try starts empty; nothing of the entry reaches the log.
    BeepModule::playTouchNG();
    keypad->entryRefused();
    keypad->updateScreen();
}

// Compares the entry with the code that belongs to m_title, either calculated for the day or read
// from a setting. Too short an entry, a setting that cannot be read and a negative code all end in
// false.
bool Form2TsushinShosai::codeMatches()
{
    if (!keypad->isMinimumOrMore())
        return false;
    // An empty list gives -1 as well, so the next test covers both no value and an unset one.
    const int typed = keypad->getValues().value(0, -1);
    if (typed < 0)
        return false;
    const TsushinShosaiRules::CodeKind kind = TsushinShosaiRules::codeOf(m_title);
    if (kind == TsushinShosaiRules::DayCode) {
        QString secret;
        if (!DBSetting::getSettingText(kDayCodeKey, &secret))
            return false;
        // The code follows the date of HxClock at this moment, so an entry that matched before
        // midnight is compared with another day's code after it. A negative result means there is
        // no code, and is tested before the comparison.
        const int code = TsushinShosaiRules::dayCode(HxClock::now().date(), secret.toUtf8());
        return code >= 0 && typed == code;
    }
    // A missing row or an unset code (-1) lets no entry in.
    int code = -1;
    return DBSetting::getSetting(TsushinShosaiRules::codeSetting(kind), &code) && code >= 0
        && typed == code;
}

void Form2TsushinShosai::showYesNoUsb()
{
    // value() yields an empty string for an index past the end, so fewer than three lines still
    // make a popup.
    const QStringList lines = TsushinShosaiRules::confirmLines(m_title);
    preparePopup();
    Form3Popup::showYesNoLeftAdjust(lines.value(0), lines.value(1), lines.value(2));
}

void Form2TsushinShosai::work()
{
    if (op == TsushinShosaiRules::NoOperation || program->isRunning())
        return;
    // Asked again although showKeypad did so, since a program may have passed its bound in
    // between. The time synchronisation runs no USB program and is let through.
    if (op != TsushinShosaiRules::TimeSync && refuseBesideRunningProgram())
        return;
    // The page must not be left for the clock while the work runs; onFinishWork and endTimeSync
    // set the timer again.
    if (PageSwitchboard* b = board())
        b->stopClockModoriTimer();
    // Armed before the dots' timer, so the pause ends just before its first tick.
    pauseThen([this] {
        // op is read when the pause ends, not when work was called, so it has to stay unchanged
        // until then.
        if (op == TsushinShosaiRules::TimeSync)
            timeSync();
        else
            startOperation();
    });
    startBlink();
    updateScreenBlink();
}

void Form2TsushinShosai::startOperation()
{
    bool unsentOnly = false;
    // The call both decides whether to count and sets unsentOnly. The count is taken before the
    // start and shown at the end, so stamps added during the transfer are not in the figure.
    if (TsushinShosaiRules::countsStamps(op, &unsentOnly))
        stampCount = int(DBDakoku::getDakokuCount(unsentOnly));
    const QString name = TsushinShosaiRules::programOf(op);
    IFO_LOG << "start:" << name;
    program->start(name, TsushinShosaiRules::argumentsOf(op, port), g_programBoundMs);
    // What the program reads in replaces the terminal's data, whatever its end.
    if (TsushinShosaiRules::changesData(op))
        if (PageSwitchboard* b = board())
            b->changeSettings();
}

// Ends the blinking, then reports by operation. The two stamp transfers, the read and the log save
// a timestamp when they succeed; backup and restore save none.
void Form2TsushinShosai::onFinishWork(CommandResult result)
{
    // A program past its bound is left to finish; its end is not awaited here.
    IFO_LOG << "enter" << result.exitCode << (result.started ? "started" : "not started")
            << (result.timedOut ? "timed out, still running" : "");
    // Stopped before any popup is drawn, so no further blink tick disturbs the result.
    timer->stop();
    blinkCount = 0;
    const bool ok = result.ok();
    switch (op) {
    case TsushinShosaiRules::WriteUsb:
    case TsushinShosaiRules::WriteUsbDakokuAll:
        if (ok) {
            showFinUsbWrite(stampCount);
            saveTimestamp();
        } else {
            BeepModule::playBuzzerNG();
            showFinUsbError(kWriteFailed);
        }
        break;
    case TsushinShosaiRules::ReadUsb: {
        int mask = 0;
        // Output that is no number tells nothing of the files: a failed read.
        if (ok && TsushinShosaiRules::parseMask(result.out, &mask)) {
            DBG_LOG << "retCode" << mask;
            showFinUsbRead(mask);
            saveTimestamp();
        } else {
            BeepModule::playBuzzerNG();
            showFinUsbError(kReadFailed);
        }
        break;
    }
    case TsushinShosaiRules::WriteUsbLog:
        if (ok) {
            // A written log gets no popup: the text is set first so that it is in place when
            // backToScreen runs.
            statusText = QStringLiteral("完了");
            backToScreen();
            saveTimestamp();
        } else {
            BeepModule::playBuzzerNG();
            showFinUsbError(kWriteFailed);
        }
        break;
    case TsushinShosaiRules::Backup:
        if (ok) {
            showFinInfo(QStringLiteral("USBメモリへの書き込みが完了しました。"), QString());
        } else {
            BeepModule::playBuzzerNG();
            showFinUsbError(kWriteFailed);
        }
        break;
    case TsushinShosaiRules::Restore:
        if (ok) {
            showFinInfo(QStringLiteral("USBメモリの読み込みが完了しました。"), QString());
        } else {
            BeepModule::playBuzzerNG();
            showFinUsbError(kReadFailed);
        }
        break;
    // An operation without a case shows nothing, yet the timer below is still set.
    default:
        break;
    }
    if (PageSwitchboard* b = board())
        b->setClockModoriTimer();
}

void Form2TsushinShosai::showFinUsbWrite(int count)
{
    showFinInfo(QStringLiteral("USBメモリへの書き込みが完了しました。"),
        QStringLiteral("打刻：%1件").arg(count));
}

void Form2TsushinShosai::showFinInfo(QString text, QString line3)
{
    preparePopup();
    Form3Popup::showInfo(text, QString(), line3);
}

void Form2TsushinShosai::showFinUsbRead(int mask)
{
    // Read after the program has ended, so these are the figures now in the database. The list
    // carries no names: readLines can tell the counts apart only by position, and the order must
    // stay.
    const QList<int> counts = {DBMaster::getUserCount(), DBMaster::getGroupCount(),
        DBPanel::getPanelCount(), DBShoukai::getShoukaiCount(), DBShift::getShiftCount(),
        DBAlert::getAlertCount(), DBBulletin::getBulletinCount(), DBSetting::getChimeCount(),
        DBMaster::getFingerCount(), DBKinmuKubun::getKinkuCount()};
    const QStringList lines = TsushinShosaiRules::readLines(
        mask, [](const QString& file) { return exists(QStringLiteral("/mnt/usbmemA/") + file); },
        counts);
    preparePopup();
    Form3Popup::showInfoLarge(lines);
}

void Form2TsushinShosai::showFinUsbError(QString text)
{
    preparePopup();
    Form3Popup::showError(text, QString(), QString());
}

void Form2TsushinShosai::saveTimestamp()
{
    // The entry is stored under the page's title, so each operation page keeps its own time.
    DBSetting::setTsushin(m_title, int(HxClock::currentSecs()));
}

// ---------------------------------------------------------------- time synchronisation

void Form2TsushinShosai::startTimeSync()
{
    // A second touch during a run returns here; the state goes back to SyncIdle only in
    // endTimeSync.
    if (!active || m_syncState != SyncIdle)
        return;
    IFO_LOG << "[強制]時刻同期_処理開始";
    // An earlier run's result must not decide this one.
    removeFile(kSyncOk);
    removeFile(kSyncNg);
    active = false;
    keypad->deactivate();
    work();
}

void Form2TsushinShosai::timeSync()
{
    pollCount = 0;
    syncResult.clear();
    // A failed start is only noted as a state; evaluateSync turns it into the text shown, so both
    // outcomes take the same way out.
    if (NetworkManager::syncNtpServerDouki()) {
        IFO_LOG << "timeSync start";
        m_syncState = SyncRunning;
    } else {
        IFO_LOG << "timeSync error...";
        m_syncState = SyncStartFailed;
    }
}

// Moves the state one step per call and returns without waiting. Every outcome ends in
// SyncFinished with syncResult filled.
void Form2TsushinShosai::evaluateSync()
{
    if (m_syncState == SyncStartFailed) {
        IFO_LOG << "[強制]時刻同期_失敗";
        syncResult = QStringLiteral("失敗");
        m_syncState = SyncFinished;
        return;
    }
    if (m_syncState != SyncRunning)
        return;
    ++pollCount;
    // The count is raised first, so were SyncPolls 3, calls 1 to 3 would look for the files and
    // call 4 would time out.
    if (pollCount > SyncPolls) {
        IFO_LOG << "[強制]時刻同期_タイムアウト";
        syncResult = QStringLiteral("失敗");
        m_syncState = SyncFinished;
    } else if (exists(kSyncOk)) {
        IFO_LOG << "[強制]時刻同期_成功";
        // The file is used up with its result. Only this branch saves a timestamp, so the stored
        // time is that of the last success.
        removeFile(kSyncOk);
        syncResult = QStringLiteral("成功");
        m_syncState = SyncFinished;
        saveTimestamp();
    } else if (exists(kSyncNg)) {
        IFO_LOG << "[強制]時刻同期_失敗";
        removeFile(kSyncNg);
        syncResult = QStringLiteral("失敗");
        m_syncState = SyncFinished;
    }
}

// The result shows in the tick that found it and stays until the next touch.
void Form2TsushinShosai::endTimeSync()
{
    // Reverses what startTimeSync did to the page; the keypad stays off.
    active = true;
    keypad->deactivate();
    myLabel->setNew();
    myLabel->setClear();
    setBackground();
    myLabel->setCopy();
    myLabel->setFlash();
    myLabel->setPast();
    setForeground();
    myLabel->setFlash();
    m_syncState = SyncIdle;
    timer->stop();
    if (PageSwitchboard* b = board())
        b->setClockModoriTimer();
}
