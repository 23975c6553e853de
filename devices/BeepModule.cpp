#include "BeepModule.h"

#include "CommandRunner.h"
#include "DBSetting.h"

int BeepModule::touchVol = 128;
int BeepModule::buzzerVol = 128;
bool BeepModule::mute = false;

BeepModule::BeepModule(QObject* parent)
    : QObject(parent)
{
}

void BeepModule::play(int count, int volume)
{
    // Both numbers are integers: the line holds nothing from outside. The
    // tool lives beside the application, relative to its working folder.
    // The application waits for the beeps to end; the tool's own length bounds the wait.
    CommandRunner::runShell(QStringLiteral("../Service/Chirpd %1 %2").arg(count).arg(volume),
        CommandRunner::chirpdWaitMs(count));
}

void BeepModule::playOK(int volume)
{
    play(1, volume);
}

void BeepModule::playNG(int volume)
{
    play(4, volume);
}

void BeepModule::playTouchOK()
{
    if (!mute)
        playOK(touchVol);
}

void BeepModule::playTouchNG()
{
    if (!mute)
        playNG(touchVol);
}

void BeepModule::playBuzzerOK()
{
    if (!mute)
        playOK(buzzerVol);
}

void BeepModule::playBuzzerNG()
{
    if (!mute)
        playNG(buzzerVol);
}

void BeepModule::stop()
{
    CommandRunner::runShell(QStringLiteral("killall Chirpd"));
}

int BeepModule::volumeOfLevel(int level)
{
    switch (level) {
    case 3:
        return 128;
    case 2:
        return 80;
    case 1:
        return 60;
    default:
        return 0;
    }
}

void BeepModule::setSystemVolume()
{
    // A setting without a row leaves the level at 0: silent beeps.
    int level = 0;
    DBSetting::getSetting(QStringLiteral("タッチ音量"), &level);
    touchVol = volumeOfLevel(level);
    level = 0;
    DBSetting::getSetting(QStringLiteral("ブザー音量"), &level);
    buzzerVol = volumeOfLevel(level);
}

void BeepModule::setMute(bool on)
{
    mute = on;
}
