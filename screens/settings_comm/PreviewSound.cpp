/*
 * Remembers whether play() succeeded, so that stop() without a started sound returns before
 * listing processes.
 */
#include "PreviewSound.h"

#include "CommandRunner.h"

void PreviewSound::play(const QString& path, SoundModule::Dist dist)
{
    if (SoundModule::play(path, dist) == 0)
        playing = true;
}

void PreviewSound::stop()
{
    if (!playing)
        return;
    // Cleared even if a chime turns out to be ringing, so a later stop() does nothing.
    playing = false;
    if (chimeRinging())
        return;
    SoundModule::stop();
}

bool PreviewSound::chimeRinging()
{
    const CommandResult ps
        = CommandRunner::run(QStringLiteral("ps"), {}, CommandRunner::DefaultWaitMs);
    return QString::fromLocal8Bit(ps.out).contains(QLatin1String("hvx_play_chime"));
}
