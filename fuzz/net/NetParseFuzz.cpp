// Every parser of the network code on any bytes: the same text may reach any
// of them, since a scan result, a status file or resolv.conf is whatever the
// air, the platform's scripts or the DHCP server put there. Besides staying
// inside memory, each must keep to the shape its callers rely on.
#include "NetworkParse.h"

#include <QString>
#include <cstdint>
#include <cstdlib>

namespace
{

void check(bool ok)
{
    if (!ok)
        std::abort();
}

const QString kNics[] = {QStringLiteral("eth0"), QStringLiteral("wlan0"), QString()};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), int(size));

    int level = 0;
    NetworkParse::iwconfigLinkLevel(bytes, &level);
    NetworkParse::scanSignalLevel(bytes, &level);

    // An SSID is never empty and never runs over the quote that ends its line.
    for (const QString& ssid : NetworkParse::scanSsids(bytes))
        check(!ssid.isEmpty() && !ssid.contains(QLatin1String("\"\n")));

    // A match needs an established connection in the table. The table is
    // read once for every port (hasEstablishedLocalPort is a lookup in this
    // list), as a caller asking for many would.
    const QStringList ports = NetworkParse::establishedLocalPorts(bytes);
    check(ports.isEmpty() || bytes.contains("ESTABLISHED"));

    // The status file and resolv.conf are read once for every lookup, as a
    // caller asking for many lines would (the lookups from the bytes read
    // them the same way, then look in what was read).
    const NetworkParse::StatusLines status = NetworkParse::statusLines(bytes);
    const QStringList servers = NetworkParse::nameServerLines(bytes);
    for (const QString& nic : kNics) {
        for (int line = -1; line <= 11; ++line) {
            const QString value = NetworkParse::statusLine(status, nic, line);
            if (line < 1 || line > 10)
                check(value.isEmpty());
            check(!value.contains(QLatin1Char('\n')));
        }
        const std::optional<QString> server = NetworkParse::resolvNameServer(servers, nic);
        if (server)
            check(!server->contains(QLatin1Char('\n')) && !server->contains(QLatin1String(" #")));
    }

    check(!NetworkParse::macAddress(bytes).contains(QLatin1Char('\n')));
    check(!NetworkParse::textUpToNul(bytes).contains(QChar(0)));
    return 0;
}
