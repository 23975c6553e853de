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
#include <iterator>

namespace
{

// The backlight program switches a display line; it answers at once. The bound
// keeps a hung program from stalling the main thread until the watchdog acts.
const int kBacklightWaitMs = 10000;

// A clock change of more than this many seconds between two ticks is a jump.
const qint64 kJumpSecs = 10;
// Ticks that wait out a jump before the deadlines are derived anew.
const int kJumpWaitTicks = 21;

// Read from memory while setting.db is unchanged: the backlight's time is
// read on every touch and card.
bool readSetting(const char* jname, int* value)
{
    return DBSetting::getCachedSetting(QString::fromUtf8(jname), value);
}

bool readParamJ(const char* jname, int* value)
{
    return readSetting(jname, value);
}

// time_t as the log lines show it.
unsigned int secsOf(const QDateTime& t)
{
    return unsigned(t.toSecsSinceEpoch());
}

// A count of seconds from the settings; 0 when it cannot be read.
int secsSetting(const char* jname)
{
    int v = 0;
    if (readSetting(jname, &v))
        DBG_LOG << jname << v;
    return v;
}

// The backlight's lit time in minutes; 0 (always lit) when it cannot be read.
int backlightMinutes()
{
    int m = 0;
    if (!readParamJ("バックライト点灯時間", &m)) {
        ERR_LOG << "バックライト点灯時間取得NG";
        m = 0;
    }
    return m;
}

// What becomes of a deadline once the tick has done its duty.
enum class Then {
    Disarm, // a one-shot time limit
    // A daily deadline moves on by one day from its own time, not from now, so
    // a late tick does not shift it.
    NextDay,
    Own, // the duty arms or disarms it itself
};

const MyTimer::Deadline NoPartner = MyTimer::DeadlineCount;

struct Duty {
    const char* label; // logged as it fires; null: the duty logs for itself or not at all
    bool info; // logged at info level, else at debug level
    Then then;
    // The update flag of the signal: false when this deadline and the partner
    // fall in the same second, so the partner's signal alone redraws.
    MyTimer::Deadline partner;
};

// One row per deadline, in the order of MyTimer::Deadline, which is the order
// the tick checks them in.
const Duty kDuties[] = {
    {"裏メニュー タイムアウト！！", false, Then::Disarm, NoPartner},
    {nullptr, false, Then::Disarm, NoPartner}, // HvxLock
    {nullptr, false, Then::Own, NoPartner}, // BacklightOff
    {"時計画面戻り タイムアウト！！", false, Then::Disarm, NoPartner},
    {"第1画面戻り タイムアウト！！", false, Then::Disarm, MyTimer::TouchYusen},
    {"カード有効時間 タイムアウト！！", false, Then::Disarm, MyTimer::TouchYusen},
    {"タッチ優先 タイムアウト！！", false, Then::Disarm, NoPartner},
    {"複数区分選択 タイムアウト！！", false, Then::Disarm, NoPartner},
    {"出勤無効時間(開始) タイムアウト！！", true, Then::NextDay, NoPartner},
    {"出勤無効時間(終了) タイムアウト！！", true, Then::NextDay, NoPartner},
    {"出勤モード(開始) タイムアウト！！", true, Then::NextDay, MyTimer::TaikinModeEnd},
    {"出勤モード(終了) タイムアウト！！", true, Then::NextDay, MyTimer::TaikinModeStart},
    {"退勤モード(開始) タイムアウト！！", true, Then::NextDay, NoPartner},
    {"退勤モード(終了) タイムアウト！！", true, Then::NextDay, NoPartner},
    {"定時リクエスト！！", false, Then::Disarm, NoPartner},
    {nullptr, true, Then::NextDay, NoPartner}, // BentoClose1
    {nullptr, true, Then::NextDay, NoPartner}, // BentoClose2
    {nullptr, true, Then::NextDay, NoPartner}, // BentoClose3
    {nullptr, true, Then::NextDay, NoPartner}, // BentoClose4
    {"SNTP同期！！", true, Then::Own, NoPartner},
    {"リブート時刻！！", true, Then::Disarm, NoPartner},
    {"リブート２時刻！！", true, Then::Disarm, NoPartner},
};
static_assert(std::size(kDuties) == MyTimer::DeadlineCount, "one row per deadline");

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

    for (int i = 0; i < DeadlineCount; ++i) {
        const Deadline which = Deadline(i);
        // A held return to the clock screen waits until the hold ends.
        if (!hasCome(which, now) || (which == ClockModori && m_clockModoriHold))
            continue;
        const Duty& duty = kDuties[which];
        const QDateTime was = m_deadline[which];
        if (duty.label && duty.info)
            IFO_LOG << duty.label;
        else if (duty.label)
            DBG_LOG << duty.label;
        const bool update
            = duty.partner != DeadlineCount && !isShortSpan(was, m_deadline[duty.partner]);
        if (duty.then == Then::Disarm)
            m_deadline[which] = disarmed();
        else if (duty.then == Then::NextDay)
            m_deadline[which] = was.addDays(1);
        fire(which, was, now, update);
    }

    m_lastTick = now;
}

void MyTimer::fire(Deadline which, const QDateTime& was, const QDateTime& now, bool update)
{
    switch (which) {
    case UraMenu:
        emit timeoutUraMenu();
        break;
    case HvxLock:
        emit timeoutHvxLock();
        break;
    case BacklightOff:
        DBG_LOG << "バックライト タイムアウト！！" << now.toSecsSinceEpoch() << ","
                << was.toSecsSinceEpoch();
        backlightOnOff(false);
        resetBacklight();
        break;
    case ClockModori:
        emit timeoutClockModori();
        break;
    case DaiichiModori:
        emit timeoutDaiichiModori(update);
        break;
    case CardValidTime:
        emit timeoutCardValidTime(update);
        break;
    case TouchYusen:
        emit timeoutTouchYusen();
        break;
    case FukusuKubun:
        emit timeoutFukusuKubun();
        break;
    case ShukinMukouStart:
    case ShukinMukouEnd:
        emit timeoutShukinMukou(which == ShukinMukouStart);
        break;
    case ShukinModeStart:
    case ShukinModeEnd:
        emit timeoutShukinMode(which == ShukinModeStart, update);
        break;
    case TaikinModeStart:
    case TaikinModeEnd:
        emit timeoutTaikinMode(which == TaikinModeStart);
        break;
    case DataRequest:
        emit timeoutDataRequest(m_shotFlag);
        break;
    case BentoClose1:
    case BentoClose2:
    case BentoClose3:
    case BentoClose4: {
        const int n = which - BentoClose1 + 1;
        const QByteArray label = QByteArray("弁当締切") + QByteArray::number(n) + "！！";
        IFO_LOG << label.constData() << secsOf(was) << secsOf(now);
        emit timeoutBentoClose(n - 1, m_bentoCloseDate[n - 1]);
        m_bentoCloseDate[n - 1] = m_bentoCloseDate[n - 1].addDays(1);
        break;
    }
    case SntpSync:
        NetworkManager::syncNtpServer();
        setSntpSync();
        break;
    case Reboot:
    case Reboot2:
        emit timeoutReboot();
        break;
    case DeadlineCount:
        break;
    }
}

// ---- disarming ----------------------------------------------------------------------

void MyTimer::disarm(std::initializer_list<Deadline> which)
{
    for (Deadline d : which)
        m_deadline[d] = disarmed();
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

void MyTimer::resetDataRequest()
{
    m_deadline[DataRequest] = disarmed();
    m_regularDue = disarmed();
}

void MyTimer::resetBentoClose()
{
    for (int n = 0; n < 4; ++n) {
        m_deadline[BentoClose1 + n] = disarmed();
        m_bentoCloseDate[n] = disarmed();
    }
}

// ---- arming -------------------------------------------------------------------------

void MyTimer::loadTouchYusen()
{
    m_touchYusenSecs = secsSetting("タッチ選択優先秒数");
}

void MyTimer::loadDaiichiModori()
{
    m_daiichiModoriSecs = secsSetting("第1画面に戻る秒数");
}

void MyTimer::loadFukusuKubun()
{
    int on = 0;
    if (!readSetting("複数区分選択", &on) || on == 0) {
        m_fukusuKubunSecs = 0;
        return;
    }
    m_fukusuKubunSecs = secsSetting("複数区分選択有効秒数");
}

void MyTimer::armIn(Deadline which, qint64 secs)
{
    m_deadline[which] = HxClock::now().addSecs(secs);
}

void MyTimer::setUraMenu()
{
    armIn(UraMenu, 8);
}

void MyTimer::setHvxLock()
{
    armIn(HvxLock, 5);
}

void MyTimer::setClockModori()
{
    int m = 0;
    if (readSetting("時計画面に戻る時間", &m) && m >= 1)
        armIn(ClockModori, qint64(m) * 60);
    else
        stopClockModori();
}

void MyTimer::setTouchYusen()
{
    DBG_LOG << "タッチ優先秒数:" << m_touchYusenSecs;
    armIn(TouchYusen, m_touchYusenSecs);
}

void MyTimer::setDaiichiModori()
{
    DBG_LOG << "第1画面戻り秒数:" << m_daiichiModoriSecs;
    if (m_daiichiModoriSecs > 0)
        armIn(DaiichiModori, m_daiichiModoriSecs);
    else
        stopDaiichiModori();
}

void MyTimer::setFukusuKubun()
{
    DBG_LOG << "複数区分選択有効秒数:" << m_fukusuKubunSecs;
    armIn(FukusuKubun, m_fukusuKubunSecs);
}

void MyTimer::setCardVlidTime()
{
    armIn(CardValidTime, m_touchYusenSecs);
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

bool MyTimer::rebootWanted()
{
    int f = 0;
    readSetting("リブート機能", &f);
    if (f == 1)
        return true;
    ERR_LOG << "リブート不要";
    resetReboot();
    resetReboot2();
    return false;
}

void MyTimer::setReboot()
{
    if (!rebootWanted())
        return;
    const QDateTime now = HxClock::now();
    DBG_LOG << "today->" << ScheduleRules::midnightOf(now).toString(QStringLiteral("MMddhhmm"));
    const QTime r = XSystem::rebootTime();
    const qint64 offset = qint64(r.hour()) * 3600 + r.minute() * 60 + r.second();
    m_deadline[Reboot] = ScheduleRules::nextOccurrence(now, offset);
    IFO_LOG << "Reboot->" << m_deadline[Reboot].toString(QStringLiteral("MMdd hhmmss"));
}

void MyTimer::setReboot2()
{
    if (!rebootWanted())
        return;
    // A spread of 60 to 299 s, so terminals that had to wait do not all go at once.
    const int q = int(QRandomGenerator::global()->bounded(240u));
    armIn(Reboot2, q + 60);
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
    const int m = backlightMinutes();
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
    const int m = backlightMinutes();
    if (m != 0) {
        const QDateTime base = isArmed(m_backlightLitAt) ? m_backlightLitAt : HxClock::now();
        m_deadline[BacklightOff] = base.addSecs(qint64(m) * 60);
        return true;
    }
    resetBacklight();
    return backlightOnOff(true);
}
