#pragma once

#include <QList>
#include <QString>

// The communication settings list's rules, apart from its screen: which
// entries each operating mode lists, which of them the stored choices leave
// meaningful, and where each value text comes from.
class TsusinRules
{
public:
    struct Entry {
        const char* id;
        const char* title;
        short x;
        short y;
    };

    // The setting behind an entry id ("00" IPアドレス ... "20" プロキシ設定);
    // empty for an id no mode lists.
    static QString title(const QString& id);
    // The list of a mode: Cloud and Velto (13 entries) or Basic (11).
    static QList<Entry> entries(bool cloudOrVelto);

    // What the list reads once when it is built.
    struct Stored {
        int wlan = 0; // 無線LAN
        int dhcp = 0; // DHCP
        int dhcpWlan = 0; // DHCP(無線)
        int dns = 0; // DNSの設定
        int kaisen = 0; // 回線切替機能
        int proxy = 0; // プロキシ設定
        int proxyAuth = 0; // プロキシ認証
    };
    struct Flags {
        bool wifiOn = false; // the wireless interface is the active one
        bool dnsAuto = false; // the name server comes from DHCP
        bool activeDhcp = false; // the active interface uses DHCP
        bool dhcpEth = false;
        bool dhcpWlan = false;
        bool kaisenOff = false; // the telephone line switching is off
        bool proxyOn = false;
        bool proxyAuth = false;
    };
    // A standalone terminal has fixed addresses: no DHCP, no name server
    // from DHCP. The name server comes from DHCP only while the active
    // interface uses it.
    static Flags flags(const Stored& s, bool cloudOrVelto);

    // Greyed entries: the other interface's, a DHCP interface's addresses,
    // the name server while DHCP gives it, the line window and the ring
    // switch while line switching is off. DNSの設定 is offered exactly while
    // the active interface uses DHCP.
    static bool isEnabled(const Flags& f, const QString& id);

    // Where an entry's value text comes from.
    enum Source {
        StoredValue, // the stored value, worded by its key type
        EthAddress,
        EthNetmask,
        EthGateway,
        WlanAddress,
        WlanNetmask,
        WlanGateway,
        AccessPoint, // "有効" while an access point is heard, else "無効"
        StoredNameServer, // the stored DNS address
        DhcpNameServerEth, // the name server DHCP gave eth0
        DhcpNameServerWlan,
        DnsManual, // "手動"
        DnsAuto, // "自動(DHCP)"
        Proxy, // "無効", "有効" or "有効＋認証"
    };
    static Source sourceOf(const Flags& f, const QString& id);

    static QString accessPointText(int antennaBars);
    static QString proxyText(const Flags& f);
    static QString dnsText(Source s);

    // A value text of 10 characters or more is set smaller.
    static bool isLongValue(const QString& text) { return text.size() >= 10; }
};
