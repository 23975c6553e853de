/*
 * Turns recorded command lines into sound calls, maps their paths to files below the root, and
 * follows the log those lines come from. The follower keeps a byte offset and an unfinished line
 * between calls.
 */
#include "SoundCalls.h"

#include <QFile>
#include <QList>

SoundCall parseSoundCall(const QString& line)
{
    SoundCall call;
    const QString text = line.trimmed();
    for (const QLatin1String player : {QLatin1String("hvx_play_sound "), QLatin1String("hvx_play_chime ")}) {
        // The blank ending each name is part of the match, so a longer program name with the same
        // start is not taken for a player.
        if (text.startsWith(player)) {
            // The path is the rest of the line, blanks and all: the stand-in
            // records its one argument as it came.
            call.path = text.mid(player.size()).trimmed();
            if (!call.path.isEmpty())
                call.kind = SoundCall::Play;
            return call;
        }
    }
    if (text == QLatin1String("hvx_stop_sound")) {
        call.kind = SoundCall::Stop;
        return call;
    }
    const QLatin1String mixer("amixer -c 0 sset PCM ");
    if (text.startsWith(mixer)) {
        bool ok = false;
        const int value = text.mid(mixer.size()).toInt(&ok);
        // "31" is accepted; "32" or "80%" leaves the kind None and the volume 0.
        if (ok && value >= 0 && value <= 31) {
            call.kind = SoundCall::Volume;
            call.volume = value;
        }
    }
    return call;
}

QString soundFileOf(const QString& root, const QString& path)
{
    if (path.startsWith(QLatin1Char('/')))
        return root + path;
    return root + QStringLiteral("/HVX/app/App/") + path;
}

LogFollower::LogFollower(QString path)
    : m_path(std::move(path))
{
    // Not there yet: whatever it will hold is new.
    QFile file(m_path);
    m_offset = file.exists() ? file.size() : 0;
}

QList<QString> LogFollower::newLines()
{
    QList<QString> lines;
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly))
        return lines;
    if (file.size() < m_offset) {
        // Started afresh: read it from its beginning.
        m_offset = 0;
        m_partial.clear();
    }
    if (!file.seek(m_offset))
        return lines;
    const QByteArray added = file.readAll();
    // Advances by the bytes really read, not by the file's size, which may have grown since it was
    // checked.
    m_offset += added.size();
    m_partial += added;
    int start = 0;
    // Splits the bytes before decoding, so a UTF-8 character cut between two reads stays whole.
    // "ab\ncd" gives "ab" and keeps "cd"; a later "e\n" gives "cde".
    for (int end = m_partial.indexOf('\n'); end >= 0; end = m_partial.indexOf('\n', start)) {
        lines.append(QString::fromUtf8(m_partial.mid(start, end - start)));
        start = end + 1;
    }
    m_partial.remove(0, start);
    return lines;
}
