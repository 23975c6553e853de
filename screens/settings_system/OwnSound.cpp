/*
 * Remembers whether a sound requested here really started, which a result of 0 tells, and ends it
 * later unless a chime is ringing.
 */
#include "OwnSound.h"

void OwnSound::play(const QString& path, SoundModule::Dist dist)
{
    if (SoundModule::play(path, dist) == 0)
        m_started = true;
}

void OwnSound::playForce(const QString& path, SoundModule::Dist dist)
{
    if (SoundModule::playForce(path, dist) == 0)
        m_started = true;
}

void OwnSound::stop()
{
    if (!m_started)
        return;
    m_started = false;
    if (SoundModule::isChimePlaying())
        return;
    SoundModule::stop();
}
