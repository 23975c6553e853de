#include "NetworkParse.h"

#include <QStringView>

namespace NetworkParse
{

namespace
{

// A text file's lines as a text stream reads them: each ends at a '\n', and a
// '\r' just before it (or at the very end of the file) is left out; the end of
// the file after a last '\n' starts no empty line. The file is read as UTF-8
// once, and the lines are views into it, so reading many lines costs no more
// than the one text. A NUL is a character like any other, as in the stream.
class Lines
{
public:
    explicit Lines(const QByteArray& file)
        : m_text(QString::fromUtf8(file.constData(), file.size()))
    {
    }

    // The next line; false past the last one.
    bool next(QStringView* line)
    {
        const int size = m_text.size();
        if (m_at >= size)
            return false;
        int end = m_text.indexOf(QLatin1Char('\n'), m_at);
        const int after = end < 0 ? size : end + 1;
        if (end < 0)
            end = size;
        int length = end - m_at;
        if (length > 0 && m_text.at(end - 1) == QLatin1Char('\r'))
            --length;
        *line = QStringView(m_text).mid(m_at, length);
        m_at = after;
        return true;
    }

private:
    const QString m_text;
    int m_at = 0;
};

bool hasText(QStringView text, QLatin1String part)
{
    return text.indexOf(part) >= 0;
}

} // namespace

bool levelAfter(const QString& out, const QString& marker, int* level)
{
    const int at = out.indexOf(marker);
    if (at <= 0)
        return false;
    const int start = at + marker.size();
    int end = out.indexOf(QLatin1String(" dBm"), start);
    if (end < 0)
        end = out.size();
    *level = out.mid(start, end - start).toInt();
    return true;
}

bool iwconfigLinkLevel(const QByteArray& out, int* level)
{
    return levelAfter(QString::fromUtf8(out), QStringLiteral("Link Signal level:"), level);
}

bool scanSignalLevel(const QByteArray& out, int* level)
{
    return levelAfter(QString::fromUtf8(out), QStringLiteral("Signal level="), level);
}

QStringList scanSsids(const QByteArray& bytes)
{
    const QString out = QString::fromUtf8(bytes);
    const QString marker = QStringLiteral("ESSID:\"");
    QStringList ssids;
    int from = 0;
    while (true) {
        const int at = out.indexOf(marker, from);
        if (at < 0)
            break;
        const int start = at + marker.size();
        int end = out.indexOf(QLatin1String("\"\n"), start);
        if (end < 0)
            end = out.size();
        const QString ssid = out.mid(start, end - start);
        if (!ssid.isEmpty())
            ssids.append(ssid);
        from = end;
    }
    return ssids;
}

QStringList establishedLocalPorts(const QByteArray& netstat)
{
    // The terminal's side of a connection is the local address: the fourth
    // column, the state the sixth, columns being split at any white space.
    QStringList ports;
    const QString text = QString::fromUtf8(netstat);
    const QChar* const chars = text.constData();
    const int size = text.size();
    int at = 0;
    while (at <= size) {
        int end = text.indexOf(QLatin1Char('\n'), at);
        if (end < 0)
            end = size;
        QStringView cols[6];
        int count = 0;
        for (int i = at; count < 6;) {
            while (i < end && chars[i].isSpace())
                ++i;
            if (i >= end)
                break;
            const int start = i;
            while (i < end && !chars[i].isSpace())
                ++i;
            cols[count++] = QStringView(chars + start, i - start);
        }
        if (count == 6 && cols[5] == QLatin1String("ESTABLISHED")) {
            const QStringView local = cols[3];
            int colon = local.size();
            while (colon > 0 && local.at(colon - 1) != QLatin1Char(':'))
                --colon;
            if (colon > 0)
                ports.append(local.mid(colon).toString());
        }
        at = end + 1;
    }
    return ports;
}

bool hasEstablishedLocalPort(const QByteArray& netstat, const QString& port)
{
    // The port must match exactly (80 is not 8080).
    return establishedLocalPorts(netstat).contains(port);
}

StatusLines statusLines(const QByteArray& file)
{
    Lines in(file);
    StatusLines l;
    QStringView line;
    for (QString& s : l) {
        if (!in.next(&line))
            break;
        s = line.toString();
    }
    return l;
}

QString statusLine(const QByteArray& file, const QString& nic, int line)
{
    return statusLine(statusLines(file), nic, line);
}

QString statusLine(const StatusLines& l, const QString& nic, int line)
{
    if (line < 1 || line > 10)
        return QString();
    // Lines 4 and 7 tell whether an interface is up; the others wait until
    // the interface's address, mask, state and the gateway are all there.
    if (line != 4 && line != 7) {
        if (nic == QLatin1String("eth0") && l[0].contains(QLatin1String("eth0"))
            && (l[1].isEmpty() || l[2].isEmpty() || l[8].isEmpty() || l[3].isEmpty()))
            return kInitialising;
        if (nic == QLatin1String("wlan0") && l[0].contains(QLatin1String("wlan0"))
            && (l[4].isEmpty() || l[5].isEmpty() || l[8].isEmpty() || l[6].isEmpty()))
            return kInitialising;
    }
    return l[line - 1];
}

QStringList nameServerLines(const QByteArray& file)
{
    Lines in(file);
    QStringList lines;
    QStringView line;
    while (in.next(&line)) {
        if (hasText(line, QLatin1String("nameserver")))
            lines.append(line.toString());
    }
    return lines;
}

std::optional<QString> resolvNameServer(const QByteArray& file, const QString& nic)
{
    return resolvNameServer(nameServerLines(file), nic);
}

std::optional<QString> resolvNameServer(const QStringList& nameServerLines, const QString& nic)
{
    for (const QString& line : nameServerLines) {
        if (!line.contains(nic))
            continue;
        QString addr = line.mid(11);
        const int comment = addr.indexOf(QLatin1String(" #"));
        if (comment >= 0)
            addr.truncate(comment);
        return addr;
    }
    return std::nullopt;
}

QString macAddress(const QByteArray& file)
{
    Lines in(file);
    QStringView line;
    return in.next(&line) ? line.toString().toUpper() : QString();
}

QString textUpToNul(const QByteArray& bytes)
{
    const int nul = bytes.indexOf('\0');
    return QString::fromUtf8(bytes.constData(), nul < 0 ? bytes.size() : nul);
}

} // namespace NetworkParse
