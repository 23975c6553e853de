#include "MyTimer.h"

#include "DBBento.h"

#include "CommandRunner.h"
#include "DBSetting.h"
#include "Heartbeat.h"
#include "HxClock.h"
#include "MyDebug.h"
#include "NetworkManager.h"
#include "ScheduleRules.h"
#include "XSystem.h"

#include <QRandomGenerator>
#include <QTimer>

namespace
{

// The backlight program switches a display line; it answers at once. The bound
// keeps a hung program from stalling the main thread until the watchdog acts.
const int kBacklightWaitMs = 10000;

// A clock change of more than this many seconds between two ticks is a jump.
const qint64 kJumpSecs = 10;
// Ticks that wait out a jump before the deadlines are derived anew.
const int kJumpWaitTicks = 21;

bool readSetting(const char* jname, int* value)
{
    return DBSetting::getSetting(QString::fromUtf8(jname), value);
}

bool readParamJ(const char* jname, int* value)
{
    return DBSetting::getParamJ(QString::fromUtf8(jname), value) == 0;
}

// time_t as the log lines show it.
unsigned int secsOf(const QDateTime& t)
{
    return unsigned(t.toSecsSinceEpoch());
}

} // namespace

MyTimer* MyTimer::getInstance()
{
    static MyTimer instance;
    return &instance;
}

MyTimer::MyTimer()
    : QObject(nullptr)
{
    m_lastTick = HxClock::now();
    unlock();
    m_clockModoriHold = false;
    for (QDateTime& t : m_deadline)
        t = disarmed();
    for (QDateTime& t : m_bentoCloseDate)
        t = disarmed();
    m_backlightLitAt = disarmed();
    m_regularDue = disarmed();

    m_ticker = new QTimer(this);
    connect(m_ticker, &QTimer::timeout, this, &MyTimer::tickerTask);
    m_ticker->setInterval(300);
    m_ticker->start();
}

MyTimer::~MyTimer() = default;

QDateTime MyTimer::disarmed()
{
    return QDateTime::fromSecsSinceEpoch(0);
}

bool MyTimer::isArmed(const QDateTime& t)
{
    return t.isValid() && t.toSecsSinceEpoch() != 0;
}

bool MyTimer::hasCome(Deadline which, const QDateTime& now) const
{
    const QDateTime& t = m_deadline[which];
    return isArmed(t) && now >= t;
}

// ---- hold, lock and tick ------------------------------------------------------------

void MyTimer::lock()
{
    DBG_LOG << m_locked;
    m_locked = true;
    m_lockedAtMs = HxClock::monotonicMs();
}

void MyTimer::unlock()
{
    DBG_LOG << m_locked;
    m_locked = false;
}

void MyTimer::unlockTimer()
{
    m_lastTick = HxClock::now();
}

void MyTimer::lockClockModori()
{
    m_clockModoriHold = true;
}

void MyTimer::unlockClockModori()
{
    m_clockModoriHold = false;
    setClockModori();
}

bool MyTimer::isShortSpan(QDateTime t1, QDateTime t2)
{
    const qint64 s1 = t1.toSecsSinceEpoch();
    const qint64 s2 = t2.toSecsSinceEpoch();
    DBG_LOG << "t1" << s1 << "t2" << s2 << "span" << (s1 - s2);
    return s1 == s2;
}

void MyTimer::tickerTask()
{
    const QDateTime now = HxClock::now();
    ++selftick;

    const qint64 d = qAbs(now.toSecsSinceEpoch() - m_lastTick.toSecsSinceEpoch());
    if (d > kJumpSecs) {
        // The clock was set, or the main thread stood still: wait a few ticks for
        // things to settle, then derive the daily and cycle deadlines anew.
        const int c = m_jumpTicks++;
        if (c < kJumpWaitTicks)
            return;
        ERR_LOG << "タイマー復帰？" << secsOf(now) << secsOf(m_lastTick);
        loadTouchYusen();
        loadDaiichiModori();
        loadFukusuKubun();
        setHvxLock();
        setShukinMukou();
        setKinmuMode();
        setBentoClose();
        setSntpSync();
        setReboot();
        if (XSystem::mode() == XSystem::Cloud || XSystem::mode() == XSystem::Velto)
            setDataRequest();
        stopBacklight();
        unlockTimer();
        m_jumpTicks = 0;
        DBBento::checkBentoOrder(true);
        return;
    }
    m_jumpTicks = 0;

    if (m_locked) {
        if (HxClock::monotonicMs() - m_lockedAtMs < LockLimitMs) {
            m_lastTick = now;
            return;
        }
        ERR_LOG << "スケジューラ保持 上限超過 解除";
        unlock();
    }

    if (hasCome(UraMenu, now)) {
        DBG_LOG << "裏メニュー タイムアウト！！";
        m_deadline[UraMenu] = disarmed();
        emit timeoutUraMenu();
    }
    if (hasCome(HvxLock, now)) {
        m_deadline[HvxLock] = disarmed();
        emit timeoutHvxLock();
    }
    if (hasCome(BacklightOff, now)) {
        DBG_LOG << "バックライト タイムアウト！！" << now.toSecsSinceEpoch() << ","
                << m_deadline[BacklightOff].toSecsSinceEpoch();
        backlightOnOff(false);
        resetBacklight();
    }
    if (!m_clockModoriHold && hasCome(ClockModori, now)) {
        DBG_LOG << "時計画面戻り タイムアウト！！";
        m_deadline[ClockModori] = disarmed();
        emit timeoutClockModori();
    }
    if (hasCome(DaiichiModori, now)) {
        DBG_LOG << "第1画面戻り タイムアウト！！";
        const bool update = !isShortSpan(m_deadline[DaiichiModori], m_deadline[TouchYusen]);
        m_deadline[DaiichiModori] = disarmed();
        emit timeoutDaiichiModori(update);
    }
    if (hasCome(CardValidTime, now)) {
        DBG_LOG << "カード有効時間 タイムアウト！！";
        const bool update = !isShortSpan(m_deadline[CardValidTime], m_deadline[TouchYusen]);
        m_deadline[CardValidTime] = disarmed();
        emit timeoutCardValidTime(update);
    }
    if (hasCome(TouchYusen, now)) {
        DBG_LOG << "タッチ優先 タイムアウト！！";
        m_deadline[TouchYusen] = disarmed();
        emit timeoutTouchYusen();
    }
    if (hasCome(FukusuKubun, now)) {
        DBG_LOG << "複数区分選択 タイムアウト！！";
        m_deadline[FukusuKubun] = disarmed();
        emit timeoutFukusuKubun();
    }
    // Daily deadlines move on by one day from their own time, not from now, so a
    // late tick does not shift them.
    if (hasCome(ShukinMukouStart, now)) {
        IFO_LOG << "出勤無効時間(開始) タイムアウト！！";
        m_deadline[ShukinMukouStart] = m_deadline[ShukinMukouStart].addDays(1);
        emit timeoutShukinMukou(true);
    }
    if (hasCome(ShukinMukouEnd, now)) {
        IFO_LOG << "出勤無効時間(終了) タイムアウト！！";
        m_deadline[ShukinMukouEnd] = m_deadline[ShukinMukouEnd].addDays(1);
        emit timeoutShukinMukou(false);
    }
    if (hasCome(ShukinModeStart, now)) {
        IFO_LOG << "出勤モード(開始) タイムアウト！！";
        const bool update = !isShortSpan(m_deadline[ShukinModeStart], m_deadline[TaikinModeEnd]);
        m_deadline[ShukinModeStart] = m_deadline[ShukinModeStart].addDays(1);
        emit timeoutShukinMode(true, update);
    }
    if (hasCome(ShukinModeEnd, now)) {
        IFO_LOG << "出勤モード(終了) タイムアウト！！";
        const bool update = !isShortSpan(m_deadline[ShukinModeEnd], m_deadline[TaikinModeStart]);
        m_deadline[ShukinModeEnd] = m_deadline[ShukinModeEnd].addDays(1);
        emit timeoutShukinMode(false, update);
    }
    if (hasCome(TaikinModeStart, now)) {
        IFO_LOG << "退勤モード(開始) タイムアウト！！";
        m_deadline[TaikinModeStart] = m_deadline[TaikinModeStart].addDays(1);
        emit timeoutTaikinMode(true);
    }
    if (hasCome(TaikinModeEnd, now)) {
        IFO_LOG << "退勤モード(終了) タイムアウト！！";
        m_deadline[TaikinModeEnd] = m_deadline[TaikinModeEnd].addDays(1);
        emit timeoutTaikinMode(false);
    }
    if (hasCome(DataRequest, now)) {
        DBG_LOG << "定時リクエスト！！";
        m_deadline[DataRequest] = disarmed();
        emit timeoutDataRequest(m_shotFlag);
    }
    for (int n = 1; n <= 4; ++n) {
        const Deadline which = Deadline(BentoClose1 + n - 1);
        if (!hasCome(which, now))
            continue;
        const QDateTime was = m_deadline[which];
        const QByteArray label = QByteArray("弁当締切") + QByteArray::number(n) + "！！";
        IFO_LOG << label.constData() << secsOf(was) << secsOf(now);
        m_deadline[which] = was.addDays(1);
        emit timeoutBentoClose(n - 1, m_bentoCloseDate[n - 1]);
        m_bentoCloseDate[n - 1] = m_bentoCloseDate[n - 1].addDays(1);
    }
    if (hasCome(SntpSync, now)) {
        IFO_LOG << "SNTP同期！！";
        NetworkManager::syncNtpServer();
        setSntpSync();
    }
    if (hasCome(Reboot, now)) {
        IFO_LOG << "リブート時刻！！";
        m_deadline[Reboot] = disarmed();
        emit timeoutReboot();
    }
    if (hasCome(Reboot2, now)) {
        IFO_LOG << "リブート２時刻！！";
        m_deadline[Reboot2] = disarmed();
        emit timeoutReboot();
    }

    m_lastTick = now;
}

// ---- disarming ----------------------------------------------------------------------

void MyTimer::resetUraMenu()
{
    m_deadline[UraMenu] = disarmed();
}

void MyTimer::stopUraMenu()
{
    resetUraMenu();
}

void MyTimer::resetHvxLock()
{
    m_deadline[HvxLock] = disarmed();
}

void MyTimer::stopHvxLock()
{
    resetHvxLock();
}

void MyTimer::resetBacklight()
{
    m_deadline[BacklightOff] = disarmed();
    m_backlightLitAt = disarmed();
}

void MyTimer::stopBacklight()
{
    backlightOnOff(true);
    m_deadline[BacklightOff] = disarmed();
}

void MyTimer::stopClockModori()
{
    m_deadline[ClockModori] = disarmed();
}

void MyTimer::stopTouchYusen()
{
    m_deadline[TouchYusen] = disarmed();
}

void MyTimer::stopDaiichiModori()
{
    m_deadline[DaiichiModori] = disarmed();
}

void MyTimer::stopFukusuKubun()
{
    m_deadline[FukusuKubun] = disarmed();
}

void MyTimer::stopCardValidTime()
{
    m_deadline[CardValidTime] = disarmed();
}

void MyTimer::resetShukinMukou()
{
    m_deadline[ShukinMukouStart] = disarmed();
    m_deadline[ShukinMukouEnd] = disarmed();
}

void MyTimer::stopShukinMukou()
{
    resetShukinMukou();
}

void MyTimer::resetShukinMode()
{
    m_deadline[ShukinModeStart] = disarmed();
    m_deadline[ShukinModeEnd] = disarmed();
}

void MyTimer::stopShukinMode()
{
    resetShukinMode();
}

void MyTimer::resetTaikinMode()
{
    m_deadline[TaikinModeStart] = disarmed();
    m_deadline[TaikinModeEnd] = disarmed();
}

void MyTimer::stopTaikinMode()
{
    resetTaikinMode();
}

void MyTimer::resetDataRequest()
{
    m_deadline[DataRequest] = disarmed();
    m_regularDue = disarmed();
}

void MyTimer::stopDataRequest()
{
    resetDataRequest();
}

void MyTimer::resetBentoClose()
{
    for (int n = 0; n < 4; ++n) {
        m_deadline[BentoClose1 + n] = disarmed();
        m_bentoCloseDate[n] = disarmed();
    }
}

void MyTimer::stopBentoClose()
{
    resetBentoClose();
}

void MyTimer::resetSntpSync()
{
    m_deadline[SntpSync] = disarmed();
}

void MyTimer::stopSntpSync()
{
    resetSntpSync();
}

void MyTimer::resetReboot()
{
    m_deadline[Reboot] = disarmed();
}

void MyTimer::stopReboot()
{
    resetReboot();
}

void MyTimer::resetReboot2()
{
    m_deadline[Reboot2] = disarmed();
}

void MyTimer::stopReboot2()
{
    resetReboot2();
}

// ---- arming -------------------------------------------------------------------------

void MyTimer::loadTouchYusen()
{
    int v = 0;
    if (readSetting("タッチ選択優先秒数", &v))
        DBG_LOG << "タッチ選択優先秒数" << v;
    m_touchYusenSecs = v;
}

void MyTimer::loadDaiichiModori()
{
    int v = 0;
    if (readSetting("第1画面に戻る秒数", &v))
        DBG_LOG << "第1画面に戻る秒数" << v;
    m_daiichiModoriSecs = v;
}

void MyTimer::loadFukusuKubun()
{
    int on = 0;
    if (!readSetting("複数区分選択", &on) || on == 0) {
        m_fukusuKubunSecs = 0;
        return;
    }
    int v = 0;
    if (readSetting("複数区分選択有効秒数", &v))
        DBG_LOG << "複数区分選択有効秒数" << v;
    m_fukusuKubunSecs = v;
}

void MyTimer::setUraMenu()
{
    m_deadline[UraMenu] = HxClock::now().addSecs(8);
}

void MyTimer::setHvxLock()
{
    m_deadline[HvxLock] = HxClock::now().addSecs(5);
}

void MyTimer::setClockModori()
{
    int m = 0;
    if (readSetting("時計画面に戻る時間", &m) && m >= 1)
        m_deadline[ClockModori] = HxClock::now().addSecs(qint64(m) * 60);
    else
        stopClockModori();
}

void MyTimer::setTouchYusen()
{
    DBG_LOG << "タッチ優先秒数:" << m_touchYusenSecs;
    m_deadline[TouchYusen] = HxClock::now().addSecs(m_touchYusenSecs);
}

void MyTimer::setDaiichiModori()
{
    DBG_LOG << "第1画面戻り秒数:" << m_daiichiModoriSecs;
    if (m_daiichiModoriSecs > 0)
        m_deadline[DaiichiModori] = HxClock::now().addSecs(m_daiichiModoriSecs);
    else
        stopDaiichiModori();
}

void MyTimer::setFukusuKubun()
{
    DBG_LOG << "複数区分選択有効秒数:" << m_fukusuKubunSecs;
    m_deadline[FukusuKubun] = HxClock::now().addSecs(m_fukusuKubunSecs);
}

void MyTimer::setCardVlidTime()
{
    m_deadline[CardValidTime] = HxClock::now().addSecs(m_touchYusenSecs);
}

void MyTimer::armDaily(Deadline which, const char* jname, const QDateTime& now)
{
    int v = -1;
    if (!readSetting(jname, &v) || v < 0)
        return;
    m_deadline[which] = ScheduleRules::nextOccurrence(now, qint64(v) * 60);
    IFO_LOG << jname << m_deadline[which].toString(Qt::TextDate);
}

void MyTimer::setShukinMukou()
{
    DBG_LOG << "出勤無効時間帯を設定";
    resetShukinMukou();
    const QDateTime now = HxClock::now();
    armDaily(ShukinMukouStart, "出勤無効時間帯(開始)", now);
    armDaily(ShukinMukouEnd, "出勤無効時間帯(終了)", now);
}

void MyTimer::setKinmuMode()
{
    DBG_LOG << "出勤モード/退勤モードを設定";
    resetShukinMode();
    resetTaikinMode();
    const QDateTime now = HxClock::now();
    armDaily(ShukinModeStart, "出勤モード(開始)", now);
    armDaily(ShukinModeEnd, "出勤モード(終了)", now);
    armDaily(TaikinModeStart, "退勤モード(開始)", now);
    armDaily(TaikinModeEnd, "退勤モード(終了)", now);
}

void MyTimer::setDataRequest()
{
    const QDateTime now = HxClock::now();
    int start = 0;
    readSetting("通信開始秒", &start);
    int cycle = ScheduleRules::DefaultCycleSecs;
    readSetting("通信周期", &cycle);

    const ScheduleRules::DataRequest r
        = ScheduleRules::dataRequest(now, start, cycle, XSystem::mode(), m_shotFlag);
    const QString fmt = QStringLiteral("yyyyMMddhhmmss");
    DBG_LOG << "通信開始秒！！" << r.at.toString(fmt) << now.toString(fmt);
    if (XSystem::mode() == XSystem::Velto && isArmed(m_regularDue) && now >= m_regularDue) {
        // The regular point passed while the short request before it ran:
        // the regular request is due now, not a cycle later.
        IFO_LOG << "イベント周期時間！！" << now.toString(fmt) << false << "遅延";
        m_deadline[DataRequest] = now;
        m_shotFlag = false;
        m_regularDue = disarmed();
        return;
    }
    m_deadline[DataRequest] = r.at;
    m_shotFlag = r.shotFlag;
    m_regularDue = r.shotFlag ? r.regular : disarmed();
    if (!m_shotFlag)
        IFO_LOG << "イベント周期時間！！" << r.at.toString(fmt) << false;
    else
        DBG_LOG << "ショット周期時間！！" << r.at.toString(fmt) << true;
}

void MyTimer::setBentoClose()
{
    DBG_LOG << "弁当の締切時刻を設定";
    resetBentoClose();
    const QDateTime now = HxClock::now();
    for (int n = 1; n <= 4; ++n) {
        int v = -1;
        const QByteArray name = QByteArray("弁当受付時間帯") + QByteArray::number(n) + "(終了)";
        if (!readSetting(name.constData(), &v) || v < 0)
            continue;
        const ScheduleRules::BentoClose b = ScheduleRules::bentoClose(now, v);
        m_deadline[BentoClose1 + n - 1] = b.close;
        m_bentoCloseDate[n - 1] = b.date;
        const QByteArray closeLabel = QByteArray("弁当締切") + QByteArray::number(n);
        const QByteArray startLabel = QByteArray("弁当締切開始") + QByteArray::number(n);
        IFO_LOG << closeLabel.constData() << b.close.toString(Qt::TextDate);
        IFO_LOG << startLabel.constData() << b.date.toString(Qt::TextDate);
    }
}

void MyTimer::setSntpSync()
{
    int use = 0;
    readParamJ("NTPサーバーを使用", &use);
    if (use == 0) {
        IFO_LOG << "SNTP同期不要";
        resetSntpSync();
        return;
    }
    // A missing time row counts as unset: the installed settings always hold it.
    int v = -1;
    readParamJ("NTPサーバーの同期時刻", &v);
    if (v < 0) {
        ERR_LOG << "SNTP時刻エラー";
        resetSntpSync();
        return;
    }
    const QDateTime now = HxClock::now();
    DBG_LOG << "SNTPval->" << v;
    DBG_LOG << "today->" << ScheduleRules::midnightOf(now).toString(QStringLiteral("MMddhhmm"));
    m_deadline[SntpSync] = ScheduleRules::nextOccurrence(now, qint64(v) * 60);
    IFO_LOG << "SNTP->" << m_deadline[SntpSync].toString(QStringLiteral("MMddhhmm"));
}

void MyTimer::setReboot()
{
    int f = 0;
    readSetting("リブート機能", &f);
    if (f != 1) {
        ERR_LOG << "リブート不要";
        resetReboot();
        resetReboot2();
        return;
    }
    const QDateTime now = HxClock::now();
    DBG_LOG << "today->" << ScheduleRules::midnightOf(now).toString(QStringLiteral("MMddhhmm"));
    const QTime r = XSystem::rebootTime();
    const qint64 offset = qint64(r.hour()) * 3600 + r.minute() * 60 + r.second();
    m_deadline[Reboot] = ScheduleRules::nextOccurrence(now, offset);
    IFO_LOG << "Reboot->" << m_deadline[Reboot].toString(QStringLiteral("MMdd hhmmss"));
}

void MyTimer::setReboot2()
{
    int f = 0;
    readSetting("リブート機能", &f);
    if (f != 1) {
        ERR_LOG << "リブート不要";
        resetReboot();
        resetReboot2();
        return;
    }
    // A spread of 60 to 299 s, so terminals that had to wait do not all go at once.
    const int q = int(QRandomGenerator::global()->bounded(240u));
    m_deadline[Reboot2] = HxClock::now().addSecs(q + 60);
    IFO_LOG << "Reboot2->" << m_deadline[Reboot2].toString(QStringLiteral("MMdd hhmmss"));
}

// ---- backlight ----------------------------------------------------------------------

bool MyTimer::backlightOnOff(bool on)
{
    const bool lit = XSystem::gpio(XSystem::Gpio40) != 0;
    if (lit)
        DBG_LOG << "バックライト点灯";
    else
        DBG_LOG << "バックライト消灯";
    if (on == lit)
        return false;
    if (on) {
        IFO_LOG << "バックライト消灯->点灯";
        CommandRunner::runShell(QStringLiteral("/HVX/bin/hvx_backlight on"), kBacklightWaitMs);
    } else {
        IFO_LOG << "バックライト点灯->消灯";
        CommandRunner::runShell(QStringLiteral("/HVX/bin/hvx_backlight off"), kBacklightWaitMs);
    }
    return true;
}

bool MyTimer::setBacklight()
{
    int m = 0;
    if (!readParamJ("バックライト点灯時間", &m)) {
        ERR_LOG << "バックライト点灯時間取得NG";
        m = 0;
    }
    if (m != 0) {
        const QDateTime now = HxClock::now();
        m_deadline[BacklightOff] = now.addSecs(qint64(m) * 60);
        m_backlightLitAt = now;
    } else {
        resetBacklight();
    }
    return backlightOnOff(true);
}

bool MyTimer::setBacklight2()
{
    int m = 0;
    if (!readParamJ("バックライト点灯時間", &m)) {
        ERR_LOG << "バックライト点灯時間取得NG";
        m = 0;
    }
    if (m != 0) {
        const QDateTime base = isArmed(m_backlightLitAt) ? m_backlightLitAt : HxClock::now();
        m_deadline[BacklightOff] = base.addSecs(qint64(m) * 60);
        return true;
    }
    resetBacklight();
    return backlightOnOff(true);
}
