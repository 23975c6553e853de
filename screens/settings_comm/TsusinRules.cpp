/*
 * Decides what the communication list shows, working from plain values without reading any setting
 * itself. entries() picks the table for the operating mode, and flags() condenses the stored
 * numbers into booleans. isEnabled() and sourceOf() then take those flags with an entry id, so
 * both judge an entry from the same state. The order matters: flags() settles which interface is
 * active and whether DHCP supplies the name server, and the later functions rely on that.
 */
#include "TsusinRules.h"

#include <QStringList>

namespace
{

// Each column runs downwards in steps of 41 px from y 70, the wired and general entries at x 40
// and the wireless ones at x 422.
const TsusinRules::Entry kCloud[] = {
    {"00", "IPアドレス", 40, 70},
    {"01", "サブネットマスク", 40, 111},
    {"02", "ゲートウェイ", 40, 152},
    {"03", "DHCP", 40, 193},
    {"04", "DNS(共通)", 40, 234},
    {"14", "DNSの設定", 40, 275},
    {"20", "プロキシ設定", 40, 316},
    {"05", "IPアドレス(無線)", 422, 70},
    {"06", "サブネットマスク(無線)", 422, 111},
    {"07", "ゲートウェイ(無線)", 422, 152},
    {"08", "DHCP(無線)", 422, 193},
    {"09", "無線LAN", 422, 234},
    {"10", "無線LAN設定", 422, 275},
};

// Without the DHCP and DNS entries the rows close up, so 無線LAN stands at y 193 here and at 234 in
// the other table.
const TsusinRules::Entry kBasic[] = {
    {"00", "IPアドレス", 40, 70},
    {"01", "サブネットマスク", 40, 111},
    {"02", "ゲートウェイ", 40, 152},
    {"11", "回線切替機能", 40, 193},
    {"12", "回線切替時間帯", 40, 234},
    {"13", "着信切替", 40, 275},
    {"05", "IPアドレス(無線)", 422, 70},
    {"06", "サブネットマスク(無線)", 422, 111},
    {"07", "ゲートウェイ(無線)", 422, 152},
    {"09", "無線LAN", 422, 193},
    {"10", "無線LAN設定", 422, 234},
};

// Covers the ids of both lists, so a title can be found without knowing the mode. A caption
// changed here has to be changed in the tables above too.
const struct {
    const char* id;
    const char* title;
} kTitles[] = {
    {"00", "IPアドレス"},
    {"01", "サブネットマスク"},
    {"02", "ゲートウェイ"},
    {"03", "DHCP"},
    {"04", "DNS(共通)"},
    {"05", "IPアドレス(無線)"},
    {"06", "サブネットマスク(無線)"},
    {"07", "ゲートウェイ(無線)"},
    {"08", "DHCP(無線)"},
    {"09", "無線LAN"},
    {"10", "無線LAN設定"},
    {"11", "回線切替機能"},
    {"12", "回線切替時間帯"},
    {"13", "着信切替"},
    {"14", "DNSの設定"},
    {"20", "プロキシ設定"},
};

bool among(const QString& id, std::initializer_list<const char*> ids)
{
    for (const char* i : ids)
        if (id == QLatin1String(i))
            return true;
    return false;
}

} // namespace

QString TsusinRules::title(const QString& id)
{
    for (const auto& t : kTitles)
        if (id == QLatin1String(t.id))
            return QString::fromUtf8(t.title);
    return QString();
}

QList<TsusinRules::Entry> TsusinRules::entries(bool cloudOrVelto)
{
    QList<Entry> out;
    if (cloudOrVelto) {
        for (const Entry& e : kCloud)
            out << e;
    } else {
        for (const Entry& e : kBasic)
            out << e;
    }
    return out;
}

TsusinRules::Flags TsusinRules::flags(const Stored& s, bool cloudOrVelto)
{
    Flags f;
    f.wifiOn = s.wlan > 0;
    // In Basic mode the three DHCP-based flags stay false whatever is stored, so values left from
    // another mode have no effect.
    f.dnsAuto = cloudOrVelto && s.dns > 0;
    f.dhcpEth = cloudOrVelto && s.dhcp > 0;
    f.dhcpWlan = cloudOrVelto && s.dhcpWlan > 0;
    f.kaisenOff = s.kaisen == 0;
    f.proxyOn = s.proxy > 0;
    f.proxyAuth = s.proxyAuth > 0;
    if (cloudOrVelto) {
        // Only the active interface counts: with wireless on, dhcp 1, dhcpWlan 0 and dns 1,
        // activeDhcp is false and dnsAuto is cleared although it was stored.
        f.activeDhcp = f.wifiOn ? f.dhcpWlan : f.dhcpEth;
        if (!f.activeDhcp)
            f.dnsAuto = false;
    }
    return f;
}

bool TsusinRules::isEnabled(const Flags& f, const QString& id)
{
    // Each step may only grey an entry; DNSの設定 alone is decided last.
    bool on = f.wifiOn ? !among(id, {"00", "01", "02", "03"})
                       : !among(id, {"05", "06", "07", "08", "10"});
    // The switch itself, "11", stays enabled, or line switching could not be turned on again.
    if (f.kaisenOff && among(id, {"12", "13"}))
        on = false;
    if (f.dhcpEth && among(id, {"00", "01", "02"}))
        on = false;
    if (f.dhcpWlan && among(id, {"05", "06", "07"}))
        on = false;
    if (f.dnsAuto && id == QLatin1String("04"))
        on = false;
    // This replaces the result so far in both directions, unlike the steps above.
    if (id == QLatin1String("14"))
        on = f.activeDhcp;
    return on;
}

TsusinRules::Source TsusinRules::sourceOf(const Flags& f, const QString& id)
{
    // Live addresses are used for the active interface only. With wireless on, "00" to "02" fall
    // through to their stored values even if the wired side uses DHCP.
    if (!f.wifiOn && f.dhcpEth) {
        if (id == QLatin1String("00"))
            return EthAddress;
        if (id == QLatin1String("01"))
            return EthNetmask;
        if (id == QLatin1String("02"))
            return EthGateway;
    }
    if (f.wifiOn) {
        if (f.dhcpWlan) {
            if (id == QLatin1String("05"))
                return WlanAddress;
            if (id == QLatin1String("06"))
                return WlanNetmask;
            if (id == QLatin1String("07"))
                return WlanGateway;
        }
        // Reached only with wireless on; otherwise "10" ends at StoredValue.
        if (id == QLatin1String("10"))
            return AccessPoint;
    }
    // flags() never leaves dnsAuto set without activeDhcp; testing both keeps the rule for flags
    // filled in by hand.
    const bool fromDhcp = f.activeDhcp && f.dnsAuto;
    if (id == QLatin1String("04"))
        return fromDhcp ? (f.wifiOn ? DhcpNameServerWlan : DhcpNameServerEth) : StoredNameServer;
    if (id == QLatin1String("14"))
        return fromDhcp ? DnsAuto : DnsManual;
    if (id == QLatin1String("20"))
        return Proxy;
    return StoredValue;
}

QString TsusinRules::accessPointText(int antennaBars)
{
    return antennaBars == 0 ? QStringLiteral("無効") : QStringLiteral("有効");
}

QString TsusinRules::proxyText(const Flags& f)
{
    if (!f.proxyOn)
        return QStringLiteral("無効");
    return f.proxyAuth ? QStringLiteral("有効＋認証") : QStringLiteral("有効");
}

QString TsusinRules::dnsText(Source s)
{
    // Meant for the two sources of entry "14"; whatever is not DnsAuto reads 手動.
    return s == DnsAuto ? QStringLiteral("自動(DHCP)") : QStringLiteral("手動");
}
