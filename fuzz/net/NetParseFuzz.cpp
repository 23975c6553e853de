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

    // A match needs an established connection in the table.
    for (const char* port : {"80", "8080", ""}) {
        if (NetworkParse::hasEstablishedLocalPort(bytes, QString::fromLatin1(port)))
            check(bytes.contains("ESTABLISHED"));
    }

    // The status file is read once for every lookup, as a caller asking for
    // many lines would; the lookup straight from the bytes is the same read
    // and must give the same line.
    const NetworkParse::StatusLines status = NetworkParse::statusLines(bytes);
    const int someLine = size > 0 ? int(data[0] % 13) - 1 : 0;
    check(NetworkParse::statusLine(bytes, kNics[size % 3], someLine)
          == NetworkParse::statusLine(status, kNics[size % 3], someLine));
    for (const QString& nic : kNics) {
        for (int line = -1; line <= 11; ++line) {
            const QString value = NetworkParse::statusLine(status, nic, line);
            if (line < 1 || line > 10)
                check(value.isEmpty());
            check(!value.contains(QLatin1Char('\n')));
        }
        const std::optional<QString> server = NetworkParse::resolvNameServer(bytes, nic);
        if (server)
            check(!server->contains(QLatin1Char('\n')) && !server->contains(QLatin1String(" #")));
    }

    check(!NetworkParse::macAddress(bytes).contains(QLatin1Char('\n')));
    check(!NetworkParse::textUpToNul(bytes).contains(QChar(0)));
    return 0;
}
