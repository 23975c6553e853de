#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <array>
#include <optional>

// The texts the network code reads from outside the program, turned into
// values: the wireless tools' output (SSIDs come over the air), netstat's
// table, the network status file, /etc/resolv.conf and the interface address
// files. Pure functions of their bytes, so any text can be fed to them alone.
namespace NetworkParse
{

// What the screens show for a value the platform has not filled in yet.
inline const QString kInitialising = QStringLiteral("初期化中...");

// The integer between a marker and the next " dBm" (or the end of the text);
// false when the marker is missing or stands at the very start.
bool levelAfter(const QString& out, const QString& marker, int* level);

// The link level in iwconfig's output.
bool iwconfigLinkLevel(const QByteArray& out, int* level);

// The first cell's level in iwlist's scan output.
bool scanSignalLevel(const QByteArray& out, int* level);

// Every non-empty ESSID of iwlist's scan output, in order. An SSID may hold a
// double quote; only the one ending its line closes it.
QStringList scanSsids(const QByteArray& out);

// The local port of every established connection in netstat's table, in
// the table's order, read once for any number of lookups.
QStringList establishedLocalPorts(const QByteArray& netstat);

// True when netstat's table has an established connection whose local port
// is exactly `port`.
bool hasEstablishedLocalPort(const QByteArray& netstat, const QString& port);

// The first ten lines of the network status file (empty where it has fewer),
// read once for any number of lookups.
using StatusLines = std::array<QString, 10>;
StatusLines statusLines(const QByteArray& file);

// Line `line` (1 to 10) of the network status file for `nic`; the
// initialising text while that interface's lines are still being filled,
// an empty text for a line outside 1 to 10.
QString statusLine(const StatusLines& lines, const QString& nic, int line);
QString statusLine(const QByteArray& file, const QString& nic, int line);

// The lines of resolv.conf that hold "nameserver", in order, read once for
// any number of lookups.
QStringList nameServerLines(const QByteArray& file);

// The address of the first nameserver line of resolv.conf naming `nic`;
// nothing when there is none.
std::optional<QString> resolvNameServer(const QStringList& nameServerLines, const QString& nic);
std::optional<QString> resolvNameServer(const QByteArray& file, const QString& nic);

// The first line of an interface's address file, in upper case.
QString macAddress(const QByteArray& file);

// The text of a file a C program wrote, up to its first NUL.
QString textUpToNul(const QByteArray& bytes);

} // namespace NetworkParse
