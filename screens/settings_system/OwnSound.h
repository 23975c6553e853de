#pragma once

#include "SoundModule.h"

#include <QString>

// The sound a settings screen started itself (a preview of a sound, a
// speaker test), so that the screen ends that one only. The platform's stop
// program ends every player, the chime's too: a screen that merely stopped
// "any sound" on each touch would cut off the chime ringing the hour.
//
// stop() ends the sound only when this screen started one and no chime
// rings (a chime started since has ended ours already); the destructor
// stops as well, so a screen that is left ends its own sound.
class OwnSound
{
public:
    OwnSound() = default;
    ~OwnSound() { stop(); }
    OwnSound(const OwnSound&) = delete;
    OwnSound& operator=(const OwnSound&) = delete;

    // SoundModule::play: nothing while a chime rings.
    void play(const QString& path, SoundModule::Dist dist);
    // SoundModule::playForce.
    void playForce(const QString& path, SoundModule::Dist dist);
    void stop();
    bool started() const { return m_started; }

private:
    bool m_started = false;
};
