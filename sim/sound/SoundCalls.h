#pragma once

#include <QByteArray>
#include <QString>

// What the platform's sound programs were asked to do, read from the lines
// their stand-ins record in sim/calls.log: "hvx_play_sound PATH",
// "hvx_play_chime PATH", "hvx_stop_sound" and the mixer's
// "amixer -c 0 sset PCM N" (N from 0 to 31).
struct SoundCall {
    enum Kind { None, Play, Stop, Volume };
    Kind kind = None;
    QString path; // Play: the sound file as the application named it
    int volume = 0; // Volume: the mixer value, 0 to 31
};

SoundCall parseSoundCall(const QString& line);

// The file of a sound path below the platform root: an absolute platform path
// lies below the root, a relative one in the application folder, where the
// players run.
QString soundFileOf(const QString& root, const QString& path);

// Follows a growing log file from the size it had when the follower was
// made: each call gives the whole lines added since the last one (the first
// call, those added since the making).
class LogFollower
{
public:
    explicit LogFollower(QString path);
    QList<QString> newLines();

private:
    QString m_path;
    qint64 m_offset = 0;
    QByteArray m_partial;
};
