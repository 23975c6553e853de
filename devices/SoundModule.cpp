/*
 * Plays sounds and chimes by running external player programs, after setting two GPIO lines that
 * choose where the sound goes. Starting a player follows one order: stop what is playing, set the
 * lines, then launch in the background. No playback state is kept here; whether a chime is running
 * is read from the process list, and output choice and volume come from the settings database when
 * needed.
 */
#include "SoundModule.h"

#include "CommandRunner.h"
#include "DBSetting.h"
#include "MyDebug.h"
#include "XSystem.h"

namespace
{

const QString kStopSound = QStringLiteral("/HVX/bin/hvx_stop_sound");
const QString kPlaySound = QStringLiteral("/HVX/bin/hvx_play_sound");
const QString kPlayChime = QStringLiteral("/HVX/bin/hvx_play_chime");
const QString kChimeOutput = QStringLiteral("チャイム出力");

// How long the process list may take before it counts as empty.
constexpr int kPsWaitMs = 30000;

// Waits for the stop program to finish, because it ends every player: still running, it could end
// the one started next.
void stopSound()
{
    CommandRunner::runShellToEnd(kStopSound);
}

} // namespace

SoundModule::SoundModule(QObject* parent)
    : QObject(parent)
{
}

void SoundModule::route(int dist)
{
    XSystem::gpio(XSystem::Gpio3, dist & 1 ? 1 : 0);
    XSystem::gpio(XSystem::Gpio192, dist & 2 ? 1 : 0);
}

Q_PID SoundModule::startPlayer(const QString& program, const QString& path)
{
    // The path comes from the sound table: it goes to the player as its own
    // argument, never into a shell line. The player runs on in the background.
    return CommandRunner::startDetached(program, {path}) ? 0 : -1;
}

// Does not look for a running chime, so it cuts one off; play() makes that check first.
Q_PID SoundModule::playForce(QString path, SoundModule::Dist dist)
{
    stopSound();
    int d = dist;
    // In demo mode the chime output setting replaces the caller's dist; a value outside 0 to 2
    // leaves it as passed.
    if (XSystem::isDemoMode()) {
        int level = 0;
        DBSetting::getSetting(kChimeOutput, &level);
        switch (level) {
        case 0:
            d = DistInternal;
            DBG_LOG << "チャイム 内部SP 鳴動" << path;
            break;
        case 1:
            d = DistExternal;
            DBG_LOG << "チャイム 外部出力 鳴動" << path;
            break;
        case 2:
            d = DistBoth;
            IFO_LOG << "チャイム 外部＋内部 鳴動" << path;
            break;
        default:
            break;
        }
    }
    route(d);
    return startPlayer(kPlaySound, path);
}

bool SoundModule::isChimePlaying()
{
    const CommandResult ps = CommandRunner::run(QStringLiteral("ps"), {}, kPsWaitMs);
    return QString::fromLocal8Bit(ps.out).contains(QLatin1String("hvx_play_chime"));
}

Q_PID SoundModule::play(QString path, SoundModule::Dist dist)
{
    if (isChimePlaying()) {
        // A chime is never cut off by an ordinary sound; the sound is dropped.
        ERR_LOG << "サウンドバッティング？";
        return -1;
    }
    return playForce(path, dist);
}

void SoundModule::stop()
{
    // Afterwards the lines stand as route(DistExternal) would set them, not both at 0.
    stopSound();
    XSystem::gpio(XSystem::Gpio3, 0);
    XSystem::gpio(XSystem::Gpio192, 1);
}

void SoundModule::setVolume(int value)
{
    // An out-of-range value leaves the mixer as it was.
    if (value < 0 || value > 31) {
        ERR_LOG << "Bad sound volume :" << value;
        return;
    }
    CommandRunner::runShellToEnd(QStringLiteral("amixer -c 0 sset PCM %1").arg(value));
}

int SoundModule::mixerValueOfLevel(int level)
{
    switch (level) {
    case 1:
        return 15;
    case 2:
        return 22;
    case 3:
        return 30;
    default:
        // Never 0: the lowest level stays faintly audible.
        return 1;
    }
}

void SoundModule::applySystemVolume(int level)
{
    // Level 2, for example, becomes mixer value 22; level 0 or 7 becomes 1.
    setVolume(mixerValueOfLevel(level));
}

void SoundModule::setSystemVolume()
{
    int level = 0;
    DBSetting::getSetting(QStringLiteral("内部スピーカー音量"), &level);
    applySystemVolume(level);
}

Q_PID SoundModule::playChime(QString path, SoundModule::Dist dist)
{
    stopSound();
    route(dist);
    return startPlayer(kPlayChime, path);
}

Q_PID SoundModule::playChime(QString path)
{
    int level = 0;
    if (!DBSetting::getSetting(kChimeOutput, &level)) {
        ERR_LOG << "チャイム出力設定 取得失敗";
        return -1;
    }
    switch (level) {
    case 0:
        IFO_LOG << "チャイム 内部SP 鳴動" << path;
        return playChime(path, DistInternal);
    case 1:
        IFO_LOG << "チャイム 外部出力 鳴動" << path;
        return playChime(path, DistExternal);
    case 2:
        IFO_LOG << "チャイム 外部＋内部 鳴動" << path;
        return playChime(path, DistBoth);
    // The relay contact replaces the sound: no player is stopped or started, and path is only
    // logged.
    case 3: {
        int seconds = 0;
        if (!DBSetting::getSetting(QStringLiteral("接点出力秒数"), &seconds)) {
            ERR_LOG << "接点出力秒数 参照失敗";
            return -1;
        }
        IFO_LOG << "チャイム GPIO 出力" << path;
        XSystem::getInstance()->gpio(XSystem::Gpio249, 1, seconds);
        return 0;
    }
    default:
        ERR_LOG << "チャイム出力 異常値" << path << level;
        return -1;
    }
}
