#include "ChimeModule.h"

#include "DBSetting.h"
#include "HxClock.h"
#include "MyDebug.h"
#include "SoundModule.h"

#include <QTimer>

namespace
{

constexpr int kSlots = 20;
constexpr int kTickMs = 300;
// A tick further than this from the previous one sees a clock jump.
constexpr qint64 kJumpSecs = 10;
// Jumped ticks in a row before the module starts afresh from the new time.
constexpr int kJumpTicks = 20;
constexpr int kDayMinutes = 1440;
constexpr qint64 kDaySecs = 24 * 60 * 60;

const QDateTime& disarmed()
{
    static const QDateTime zero = QDateTime::fromSecsSinceEpoch(0);
    return zero;
}

bool isArmed(const QDateTime& t)
{
    return t.isValid() && t.toSecsSinceEpoch() != 0;
}

} // namespace

QTimer* ChimeModule::eventTicker = nullptr;

ChimeModule::ChimeModule()
    : QObject(nullptr)
    , nextChime(disarmed())
{
}

ChimeModule* ChimeModule::getInstance()
{
    static ChimeModule* const instance = new ChimeModule();
    return instance;
}

QString ChimeModule::categoryName(int category)
{
    static const char* const names[] = {"毎日", "月", "火", "水", "木", "金", "土", "日"};
    if (category < 0 || category > 7)
        return QString();
    return QString::fromUtf8(names[category]);
}

bool ChimeModule::init()
{
    if (!eventTicker) {
        IFO_LOG << "Chime ticker start !!";
        eventTicker = new QTimer(this);
        connect(eventTicker, &QTimer::timeout, this, &ChimeModule::tickerTask);
        eventTicker->setInterval(kTickMs);
        eventTicker->start();
    }
    lastTick = HxClock::now();
    nextChime = disarmed();
    chimeSound.clear();
    cnt = 0;
    return true;
}

bool ChimeModule::stop()
{
    SoundModule::stop();
    nextChime = disarmed();
    chimeSound.clear();
    return true;
}

void ChimeModule::setChime(QDateTime now, int category, int* best)
{
    const int nowMinutes = now.time().hour() * 60 + now.time().minute();
    DBG_LOG << "分換算" << nowMinutes;
    const QString name = categoryName(category);
    for (int slot = 0; slot < kSlots; ++slot) {
        int minutes = -1;
        if (!DBSetting::getChimeTime(name, slot, &minutes))
            continue;
        if (minutes > nowMinutes && (*best == -1 || minutes < *best)) {
            QString sound;
            DBSetting::getChimeSound(name, slot, &sound);
            chimeSound = sound;
            *best = minutes;
        }
    }
}

void ChimeModule::setChimeZero(int category, int* best)
{
    int result = *best;
    const QString name = categoryName(category);
    for (int slot = 0; slot < kSlots; ++slot) {
        int minutes = -1;
        if (!DBSetting::getChimeTime(name, slot, &minutes) || minutes != 0)
            continue;
        QString sound;
        DBSetting::getChimeSound(name, slot, &sound);
        chimeSound = sound;
        DBG_LOG << "chime hit " << slot << 0 << sound;
        result = 0;
    }
    *best = result;
}

bool ChimeModule::rangAlready(const QDateTime& due) const
{
    // Only within a day: a clock corrected back from a wrong date far ahead
    // must not keep the chimes silent until that date comes round.
    return lastRung.isValid() && due <= lastRung && due.secsTo(lastRung) < kDaySecs;
}

void ChimeModule::setNextChime()
{
    int best = -1;
    const QDateTime now = HxClock::now();
    const int weekday = now.date().dayOfWeek();
    chimeSound.clear();

    // After a chime has rung, the search of that day starts from its moment,
    // so a clock set back does not ring today's chimes a second time.
    QDateTime from = now;
    if (lastRung.isValid() && lastRung.date() == now.date() && lastRung > now)
        from = lastRung;

    setChime(from, 0, &best);
    setChime(from, weekday, &best);
    if (best < 0) {
        setChimeZero(0, &best);
        if (best == 0) {
            best = kDayMinutes;
        } else {
            DBG_LOG << "chime next day";
            const int nextWeekday = weekday == 7 ? 1 : weekday + 1;
            setChimeZero(nextWeekday, &best);
            if (best == 0) {
                best = kDayMinutes;
            } else {
                ERR_LOG << "chime non hits";
                best = kDayMinutes;
                chimeSound.clear();
            }
        }
    }

    QDateTime due(now.date(), QTime(0, 0));
    DBG_LOG << "playDatetime1 " << due;
    due = due.addSecs(qint64(best) * 60);
    DBG_LOG << "playDatetime2 " << due;
    if (rangAlready(due)) {
        // The clock went back past a chime that rang (over midnight): its
        // moment stays armed, silent, and the search goes on from there.
        DBG_LOG << "chime already rung" << due;
        chimeSound.clear();
    }
    nextChime = due;
}

void ChimeModule::tickerTask()
{
    const QDateTime now = HxClock::now();
    const qint64 d = qAbs(lastTick.secsTo(now));
    if (d <= kJumpSecs) {
        cnt = 0;
        if (isArmed(nextChime) && now >= nextChime) {
            IFO_LOG << "Chime Event Time !!" << uint(now.toSecsSinceEpoch())
                    << uint(nextChime.toSecsSinceEpoch());
            if (!chimeSound.isEmpty()) {
                const int sound = chimeSound.toInt();
                QString path;
                if (DBSetting::getSoundPath(sound, &path)) {
                    chimeSound = path;
                    SoundModule::playChime(chimeSound);
                } else {
                    // The sound table changed since the search: nothing to play.
                    ERR_LOG << "チャイム音源パス 取得失敗" << sound;
                }
                lastRung = nextChime;
            }
            nextChime = disarmed();
            chimeSound.clear();
            setNextChime();
        }
        lastTick = now;
        return;
    }
    // A clock jump: lastTick stays, so the jump keeps showing until the module
    // starts afresh; nothing fires meanwhile.
    if (cnt++ > kJumpTicks) {
        ERR_LOG << "チャイムタイマー復帰？" << uint(now.toSecsSinceEpoch())
                << uint(lastTick.toSecsSinceEpoch());
        init();
        setNextChime();
        cnt = 0;
    }
}
