#pragma once

#include <QObject>

// The buzzer. Every pattern is one run of the buzzer tool with a beep count
// and a volume, waited for: OK is one beep, NG four. Touch and buzzer beeps
// differ only in their volume, and both can be muted.
class BeepModule : public QObject
{
    Q_OBJECT
public:
    explicit BeepModule(QObject* parent = nullptr);

    static void play(int count, int volume);
    static void playOK(int volume);
    static void playNG(int volume);
    static void playTouchOK();
    static void playTouchNG();
    static void playBuzzerOK();
    static void playBuzzerNG();
    static void stop();
    // Reloads both volumes from the settings "タッチ音量" and "ブザー音量".
    static void setSystemVolume();
    static void setMute(bool on);

    // The buzzer tool's volume (0 to 255) for a volume level of the settings.
    static int volumeOfLevel(int level);

private:
    friend class BeepModuleTestAccess;
    // Volumes of the touch and buzzer beeps (0 to 255), and the mute.
    static int touchVol;
    static int buzzerVol;
    static bool mute;
};
