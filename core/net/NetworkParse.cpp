/*
 * Turns the text output of network tools and the lines of status files into values, without
 * running anything or keeping state. Each function works only on the bytes or lines passed in, so
 * captured text is enough to exercise it. The status and name server functions come in two steps,
 * splitting the file once and then picking from the lines, and the overloads taking bytes do both.
 */
#include "NetworkParse.h"

#include <QTextStream>

namespace NetworkParse
{

// Reads the number between the marker and the next " dBm": "Signal level=-56 dBm" gives -56.
// Without the marker level stays untouched; text that is no number gives 0 and still true.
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
        // The closing quote counts only together with the line end, so a quote inside a network
        // name is kept.
        int end = out.indexOf(QLatin1String("\"\n"), start);
        if (end < 0)
            end = out.size();
        const QString ssid = out.mid(start, end - start);
        // Networks that hide their name report an empty one and are left out. Repeated names stay
        // in the list.
        if (!ssid.isEmpty())
            ssids.append(ssid);
        // Searching on from the end of this name guarantees progress, also after an empty name.
        from = end;
    }
    return ssids;
}

QStringList establishedLocalPorts(const QByteArray& netstat)
{
    // The terminal's side of a connection is the local address.
    QStringList ports;
    const QStringList lines = QString::fromUtf8(netstat).split(QLatin1Char('\n'));
    for (const QString& line : lines) {
        // simplified() folds the padding between columns into single spaces, so the indexes hold:
        // 3 is the local address, 5 the state.
        const QStringList cols = line.simplified().split(QLatin1Char(' '));
        if (cols.size() < 6 || cols.at(5) != QLatin1String("ESTABLISHED"))
            continue;
        const QString& local = cols.at(3);
        // The last colon, because an IPv6 address has colons of its own: ":::80" gives "80".
        const int colon = local.lastIndexOf(QLatin1Char(':'));
        if (colon >= 0)
            ports.append(local.mid(colon + 1));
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
    QTextStream in(file);
    in.setCodec("UTF-8");
    StatusLines l;
    // Every entry is filled, with an empty string where the file is too short, so statusLine() can
    // test them all.
    for (QString& s : l)
        s = in.atEnd() ? QString() : in.readLine();
    return l;
}

QString statusLine(const QByteArray& file, const QString& nic, int line)
{
    return statusLine(statusLines(file), nic, line);
}

QString statusLine(const StatusLines& l, const QString& nic, int line)
{
    // Line numbers count from 1, the array from 0; anything outside gives an empty text.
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
    QTextStream in(file);
    in.setCodec("UTF-8");
    QStringList lines;
    while (!in.atEnd()) {
        const QString line = in.readLine();
        if (line.contains(QLatin1String("nameserver")))
            lines.append(line);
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
        // "nameserver " is 11 characters long; "nameserver ADDR # eth0" asked for eth0 gives
        // "ADDR". The first line naming the interface wins.
        QString addr = line.mid(11);
        const int comment = addr.indexOf(QLatin1String(" #"));
        if (comment >= 0)
            addr.truncate(comment);
        return addr;
    }
    // Tells "no line for this interface" apart from a line with an empty address.
    return std::nullopt;
}

QString macAddress(const QByteArray& file)
{
    QTextStream in(file);
    return in.readLine().toUpper();
}

QString textUpToNul(const QByteArray& bytes)
{
    const int nul = bytes.indexOf('\0');
    // The length is passed explicitly, so bytes without a zero are taken whole and those after the
    // first zero are dropped.
    return QString::fromUtf8(bytes.constData(), nul < 0 ? bytes.size() : nul);
}

} // namespace NetworkParse
