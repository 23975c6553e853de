#pragma once

#include "SoundModule.h"

#include <QString>

// A sound a screen plays itself to let the administrator hear it, ended by
// the same screen only. The platform's stop program ends every player, the
// chime's too: a screen that stopped "any sound" on each touch would cut off
// the chime ringing the hour. So stop() ends the sound only when this screen
// started one and no chime rings now (a chime started since has ended it
// already); the destructor stops it as well.
class PreviewSound
{
public:
    PreviewSound() = default;
    ~PreviewSound() { stop(); }
    PreviewSound(const PreviewSound&) = delete;
    PreviewSound& operator=(const PreviewSound&) = delete;

    // SoundModule::play: nothing while a chime rings.
    void play(const QString& path, SoundModule::Dist dist);
    void stop();
    bool started() const { return playing; }

    // Whether the chime player runs now, from the process list.
    static bool chimeRinging();

private:
    bool playing = false;
};
