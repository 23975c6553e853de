#pragma once

#include <QObject>
#include <QProcess>
#include <QString>

// Sound files and chimes through the platform's players, routed to the
// internal speaker, the external output or both by two GPIO lines; the
// speaker volume through the mixer; a chime as a timed relay contact when
// the chime output says so.
//
// The play operations answer -1 when they refused or could not start the
// player, 0 for a relay contact, and 0 when the player was started.
class SoundModule : public QObject
{
    Q_OBJECT
public:
    // Bit 0: internal speaker (line 3), bit 1: external output (line 192).
    enum Dist { DistInternal = 1, DistExternal = 2, DistBoth = 3 };

    explicit SoundModule(QObject* parent = nullptr);

    static Q_PID play(QString path, SoundModule::Dist dist);
    static Q_PID playForce(QString path, SoundModule::Dist dist);
    static void stop();
    // Whether the chime player is running (the process list names it); a
    // list that cannot be read counts as no chime. The stop program ends
    // every player, so a caller that ends only a sound of its own asks first.
    static bool isChimePlaying();
    static void setVolume(int value);
    static void applySystemVolume(int level);
    static void setSystemVolume();
    static Q_PID playChime(QString path, SoundModule::Dist dist);
    static Q_PID playChime(QString path);

    // The mixer value (0 to 31) for a speaker level of the settings.
    static int mixerValueOfLevel(int level);

private:
    static void route(int dist);
    static Q_PID startPlayer(const QString& program, const QString& path);
};
