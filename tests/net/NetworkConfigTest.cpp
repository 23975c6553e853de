/*
 * These tests run NetworkManager's set-up, take-down and query functions inside a TestRoot and
 * compare the files written, the programs called and the lines logged with tables of exact texts.
 * A case first creates its root, then lays whatever setting rows, credentials or input files it
 * needs, and makes the NetworkManager call last. Rows and credentials are shared state that the
 * call under test reads by itself, so they must be in place before it and still be there while it
 * runs. A new root per case keeps files and recorded calls of one case out of the next.
 */
#include "BackgroundPrograms.h"
#include "CommandRunner.h"
#include "LogCapture.h"
#include "NetTestUtil.h"
#include "NetworkManager.h"
#include "TestRoot.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <gtest/gtest.h>

using namespace net_test;

namespace
{

// The path as the program under test names it. Root's own readFile() and writeFile() take it as it
// stands, while direct Qt file calls need root.path() around it.
const QString kConfig = QStringLiteral("/HVX/etc/network/config");
// Differs from every text the cases expect to be written, so a fragment that still holds it was
// left alone.
const QString kUntouched = QStringLiteral("untouched\n");

// Rows of a terminal on 192.168.1.10/24 behind 192.168.1.1 on both
// interfaces, with the name server 8.8.4.4.
Rows wiredAddress()
{
    // Adding lists appends their rows, so this gives twelve rows, four for each setting.
    return address("IPアドレス", 192, 168, 1, 10) + address("サブネットマスク", 255, 255, 255, 0)
        + address("ゲートウェイ", 192, 168, 1, 1);
}
Rows wirelessAddress()
{
    return address("IPアドレス(無線)", 10, 0, 0, 20)
        + address("サブネットマスク(無線)", 255, 255, 0, 0)
        + address("ゲートウェイ(無線)", 10, 0, 0, 1);
}
// The argument is the third octet. nameServer(-1) keeps all four rows but marks that octet as
// unset, which is a different case from a missing row.
Rows nameServer(int third = 4)
{
    return address("DNS(共通)", 8, 8, third, 4);
}
// Gives the row this value, adding it if the name is absent. The list is taken by value, so one
// base list can serve many cases without a change in one leaking into another.
Rows with(Rows rows, const QString& name, int value)
{
    // The reference must not be const: the assignment has to reach the row in the list and not a
    // copy of it.
    for (auto& r : rows)
        if (r.first == name) {
            r.second = value;
            return rows;
        }
    rows.append({name, value});
    return rows;
}
// Makes a missing row, where with(rows, name, -1) makes a row that is present but unset. The
// caller's list is left as it was.
Rows without(Rows rows, const QString& name)
{
    // remove_if moves the kept rows to the front and returns where they end, and erase cuts off
    // the rest. With an unknown name that range is empty and nothing changes.
    rows.erase(
        std::remove_if(rows.begin(), rows.end(), [&](const auto& r) { return r.first == name; }),
        rows.end());
    return rows;
}

// Builds the whole expected static.sh. Tests compare it as one text, so the order of the lines and
// the final line feed count too. An empty ns still leaves a line, "NAMESERVER=".
QString staticText(const QString& ip, const QString& mask, const QString& bcast, const QString& gw,
    const QString& ns)
{
    return "IPADDR=" + ip + "\nNETMASK=" + mask + "\nBROADCAST=" + bcast + "\nGATEWAY=" + gw
        + "\nNAMESERVER=" + ns + "\n";
}

const QString kWiredStatic
    = staticText("192.168.1.10", "255.255.255.0", "192.168.1.255", "192.168.1.1", "192.168.1.1");

// One set-up and what it must leave behind. The QString members from iface to wifiSh are complete
// file contents, compared for equality, and not fragments to search for.
struct ConfigCase {
    const char* name;
    XSystem::_xmode mode;
    Rows rows;
    std::optional<Wifi> wifi;
    // Stands for two things: what setNetwork() returns and whether the watcher is started.
    bool result;
    QString iface; // interface.sh
    QString nic; // the interface whose fragments are written
    QString amode; // its amode.sh
    QString statics; // its static.sh
    QString wifiSh; // wlan0/wifi.sh; kUntouched when not written
    QString logged; // a system-log line that must appear, if any
};

// Covers the choice of interface, address mode and name server, and the fact that a failing set-up
// still writes its fragments.
TEST(NetworkConfiguration, WritesTheFragmentsOfTheConfiguredInterface)
{
    const Wifi office{"hx-office", "secret123", "WPA2"};
    // The passphrase is written with "s:" before it; the other two values are written as they are.
    const QString officeSh = "WLAN_SMODE=WPA2\nWLAN_PASS=s:secret123\nWLAN_ESSID=hx-office\n";
    const QString wlanStatic
        = staticText("10.0.0.20", "255.255.0.0", "10.0.0.255", "10.0.0.1", "8.8.4.4");
    const Rows wired = wiredAddress() + nameServer();
    const Rows wireless = wirelessAddress() + nameServer();
    const ConfigCase cases[] = {
        {"basic wired keeps its fixed address even with DHCP on", XSystem::Basic,
            with(with(wired, "無線LAN", 0), "DHCP", 1), std::nullopt, true, "IFACE=eth0\n", "eth0",
            "AMODE=static\n", kWiredStatic, kUntouched, ""},
        {"basic: the name server is the gateway, whatever the DNS rows say", XSystem::Basic,
            with(with(wiredAddress() + nameServer(-1), "無線LAN", 0), "DHCP", 0), std::nullopt,
            true, "IFACE=eth0\n", "eth0", "AMODE=static\n", kWiredStatic, kUntouched, ""},
        {"basic with an unset address octet writes 0 and fails", XSystem::Basic,
            with(with(with(wired, "無線LAN", 0), "DHCP", 0), "IPアドレス2", -1), std::nullopt,
            false, "IFACE=eth0\n", "eth0", "AMODE=static\n",
            staticText(
                "192.168.0.10", "255.255.255.0", "192.168.0.255", "192.168.1.1", "192.168.1.1"),
            kUntouched, ""},
        {"basic with a missing address row writes 0 and fails", XSystem::Basic,
            without(with(with(wired, "無線LAN", 0), "DHCP", 0), "ゲートウェイ3"), std::nullopt,
            false, "IFACE=eth0\n", "eth0", "AMODE=static\n",
            staticText(
                "192.168.1.10", "255.255.255.0", "192.168.1.255", "192.168.1.0", "192.168.1.0"),
            kUntouched, "Failed get setting:  \"ゲートウェイ3\""},
        {"cloud wired DHCP with automatic DNS leaves the name server to DHCP", XSystem::Cloud,
            with(with(with(wiredAddress() + nameServer(-1), "無線LAN", 0), "DHCP", 1), "DNSの設定",
                1),
            std::nullopt, true, "IFACE=eth0\n", "eth0", "AMODE=dhcp\n",
            staticText("192.168.1.10", "255.255.255.0", "192.168.1.255", "192.168.1.1", ""),
            kUntouched, ""},
        {"cloud wired fixed address takes the DNS rows", XSystem::Cloud,
            with(with(with(wired, "無線LAN", 0), "DHCP", 0), "DNSの設定", 1), std::nullopt, true,
            "IFACE=eth0\n", "eth0", "AMODE=static\n",
            staticText("192.168.1.10", "255.255.255.0", "192.168.1.255", "192.168.1.1", "8.8.4.4"),
            kUntouched, ""},
        {"cloud: an unset name server octet fails", XSystem::Cloud,
            with(with(wiredAddress() + nameServer(-1), "無線LAN", 0), "DHCP", 0), std::nullopt,
            false, "IFACE=eth0\n", "eth0", "AMODE=static\n",
            staticText("192.168.1.10", "255.255.255.0", "192.168.1.255", "192.168.1.1", ""),
            kUntouched, ""},
        {"cloud: a complete name server outweighs an unset address octet", XSystem::Cloud,
            with(with(with(wired, "無線LAN", 0), "DHCP", 0), "IPアドレス3", -1), std::nullopt, true,
            "IFACE=eth0\n", "eth0", "AMODE=static\n",
            staticText("192.168.1.0", "255.255.255.0", "192.168.1.255", "192.168.1.1", "8.8.4.4"),
            kUntouched, ""},
        {"velto wireless fixed address", XSystem::Velto,
            with(with(wireless, "無線LAN", 1), "DHCP(無線)", 0), office, true, "IFACE=wlan0\n",
            "wlan0", "AMODE=static\n", wlanStatic, officeSh, ""},
        {"wireless without its DHCP row falls back to DHCP", XSystem::Cloud,
            with(wireless, "無線LAN", 1), office, true, "IFACE=wlan0\n", "wlan0", "AMODE=dhcp\n",
            wlanStatic, officeSh, "強制的にWiFi・DHCP(参照失敗)"},
        {"wired without its DHCP row falls back to DHCP", XSystem::Basic, with(wired, "無線LAN", 0),
            std::nullopt, true, "IFACE=eth0\n", "eth0", "AMODE=dhcp\n", kWiredStatic, kUntouched,
            "強制的に有線LAN・DHCP(参照失敗)"},
        {"basic wireless", XSystem::Basic, with(with(wireless, "無線LAN", 1), "DHCP(無線)", 1),
            office, true, "IFACE=wlan0\n", "wlan0", "AMODE=static\n",
            staticText("10.0.0.20", "255.255.0.0", "10.0.0.255", "10.0.0.1", "10.0.0.1"), officeSh,
            ""},
        {"wireless without a Wi-Fi profile fails", XSystem::Cloud,
            with(with(wireless, "無線LAN", 1), "DHCP(無線)", 1), std::nullopt, false,
            "IFACE=wlan0\n", "wlan0", "AMODE=dhcp\n", wlanStatic, "", "Failed getWifi:"},
        {"no interface row: wired DHCP", XSystem::Cloud, with(wired, "DHCP", 0), std::nullopt, true,
            "IFACE=eth0\n", "eth0", "AMODE=dhcp\n",
            staticText("192.168.1.10", "255.255.255.0", "192.168.1.255", "192.168.1.1", "8.8.4.4"),
            kUntouched, "強制的に有線LAN・DHCP(無線LAN 参照失敗)"},
        {"an unknown interface value: wired DHCP", XSystem::Basic,
            with(with(wired, "無線LAN", 2), "DHCP", 0), std::nullopt, true, "IFACE=eth0\n", "eth0",
            "AMODE=dhcp\n", kWiredStatic, kUntouched, ""},
    };
    for (const ConfigCase& c : cases) {
        // Adds the case name to any failure reported further down in this scope.
        SCOPED_TRACE(c.name);
        TestRoot root;
        ModeGuard mode(c.mode);
        // The constructor installs the object and the destructor uninstalls it, so it has to be a
        // named variable that lives past the setNetwork() call.
        FakeCredentials creds(c.wifi);
        setOnlySettingRows(c.rows);
        // The other interface's fragments must keep what they hold.
        const QString other = c.nic == "eth0" ? "wlan0" : "eth0";
        // wlan0/wifi.sh is seeded whichever interface is used. A wired case can then show that it
        // was not touched, and a wireless one that the old text was replaced.
        for (const QString& f : {kConfig + "/" + other + "/amode.sh",
                 kConfig + "/" + other + "/static.sh", kConfig + "/wlan0/wifi.sh"})
            root.writeFile(f, kUntouched.toUtf8());
        LogCapture log;

        // Starts as the opposite of the expected value, so the check below fails if the lambda is
        // never run.
        bool result = !c.result;
        const bool started
            = startsABackgroundProgram([&] { result = NetworkManager::setNetwork(); });
        EXPECT_EQ(result, c.result);

        const QString dir = kConfig + "/" + c.nic;
        EXPECT_EQ(QString::fromUtf8(root.readFile(kConfig + "/interface.sh")), c.iface);
        EXPECT_EQ(QString::fromUtf8(root.readFile(dir + "/amode.sh")), c.amode);
        EXPECT_EQ(QString::fromUtf8(root.readFile(dir + "/static.sh")), c.statics);
        EXPECT_EQ(QString::fromUtf8(root.readFile(kConfig + "/wlan0/wifi.sh")), c.wifiSh);
        EXPECT_EQ(
            QString::fromUtf8(root.readFile(kConfig + "/" + other + "/amode.sh")), kUntouched);
        // An empty text means the case makes no demand on the log; it does not mean that nothing
        // may be logged.
        if (!QString(c.logged).isEmpty()) {
            EXPECT_TRUE(log.syslogContains(c.logged));
        }
        // The watcher starts only after a complete set-up.
        EXPECT_EQ(started, c.result);
        // The lists are compared whole, so the starter has to be called exactly once and nothing
        // else may be called beside it.
        const QStringList starter{"hvx_netif_watch_starter"};
        if (c.result) {
            // The starter runs in the background and may record its call after setNetwork() has
            // returned, hence the polling, for up to ten seconds.
            EXPECT_TRUE(eventually([&] { return root.calls() == starter; }));
        } else {
            EXPECT_EQ(root.calls(), QStringList());
        }
    }
}

// A folder standing at the fragment's name makes the write fail. Each step is called directly and
// not through setNetwork(), so that its own return value is seen.
TEST(NetworkConfiguration, FragmentsThatCannotBeWrittenFailTheSetUp)
{
    const struct Case {
        const char* name;
        QString blocked; // made a folder so that no file can take its name
        // A plain function pointer is enough because the lambdas capture nothing.
        bool (*op)();
    } cases[] = {
        {"interface.sh", kConfig + "/interface.sh",
            [] { return NetworkManager::setLanWlan(NetworkManager::Lan | NetworkManager::Dhcp); }},
        {"amode.sh", kConfig + "/eth0/amode.sh",
            [] {
                return NetworkManager::setStaticDhcp(NetworkManager::Lan | NetworkManager::Dhcp);
            }},
        {"static.sh", kConfig + "/wlan0/static.sh",
            [] {
                return NetworkManager::setStaticDhcp(NetworkManager::Wlan | NetworkManager::Dhcp);
            }},
        {"wifi.sh", kConfig + "/wlan0/wifi.sh", [] { return NetworkManager::setAccessPoint(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestRoot root;
        FakeCredentials creds(Wifi{"a", "b", "WPA"});
        // Rows for both interfaces and complete credentials are supplied, so that the blocked file
        // is what fails the step and not a missing setting.
        setOnlySettingRows(wiredAddress() + wirelessAddress() + nameServer());
        // A regular file cannot be renamed over a folder. The new text can still be written beside
        // it under ".new", but cannot take its final name.
        QDir().mkpath(root.path(c.blocked));
        LogCapture log;
        EXPECT_FALSE(c.op());
        // Tells a failed write from another reason for returning false.
        EXPECT_TRUE(log.syslogContains("Can't write"));
        EXPECT_TRUE(QFileInfo(root.path(c.blocked)).isDir());
        EXPECT_FALSE(QFile::exists(root.path(c.blocked + ".new")))
            << "the file written aside is removed";
    }
}

struct WifiCase {
    const char* name;
    Wifi wifi;
    QString expected; // wifi.sh
};

// A value that needs quoting is quoted whole, prefix included: "pass word" becomes 's:pass word'.
// A single quote closes the quoted text, adds an escaped quote and opens it again, so it's becomes
// 's:it'\''s'.
TEST(NetworkConfiguration, WifiFragmentQuotesWhatAShellWouldInterpret)
{
    // The open network has no passphrase and gets "s:OPEN". The values with %1 and %2 matter
    // because text put together with chained QString::arg() calls would take them for
    // placeholders.
    const WifiCase cases[] = {
        {"plain", {"hx-office", "secret123", "WPA2"},
            "WLAN_SMODE=WPA2\nWLAN_PASS=s:secret123\nWLAN_ESSID=hx-office\n"},
        {"open network needs no passphrase", {"cafe", "", "OPEN"},
            "WLAN_SMODE=OPEN\nWLAN_PASS=s:OPEN\nWLAN_ESSID=cafe\n"},
        {"blank", {"My Office", "pass word", "WPA"},
            "WLAN_SMODE=WPA\nWLAN_PASS='s:pass word'\nWLAN_ESSID='My Office'\n"},
        {"single quote", {"a'b", "it's", "WPA2"},
            "WLAN_SMODE=WPA2\nWLAN_PASS='s:it'\\''s'\nWLAN_ESSID='a'\\''b'\n"},
        {"percent and digits stay literal", {"net%1", "%1%2x", "WPA2"},
            "WLAN_SMODE=WPA2\nWLAN_PASS=s:%1%2x\nWLAN_ESSID=net%1\n"},
        {"safe punctuation stays bare", {"a-b_c.d:e/f+g,h=i", "p", "WPA"},
            "WLAN_SMODE=WPA\nWLAN_PASS=s:p\nWLAN_ESSID=a-b_c.d:e/f+g,h=i\n"},
        {"non-ASCII stays bare", {"会議室", "ぱすわーど", "WPA2"},
            "WLAN_SMODE=WPA2\nWLAN_PASS=s:ぱすわーど\nWLAN_ESSID=会議室\n"},
    };
    for (const WifiCase& c : cases) {
        SCOPED_TRACE(c.name);
        TestRoot root;
        FakeCredentials creds(c.wifi);
        EXPECT_TRUE(NetworkManager::setAccessPoint());
        EXPECT_EQ(QString::fromUtf8(root.readFile(kConfig + "/wlan0/wifi.sh")), c.expected);
    }
}

// Checks the quoting by its effect: a real shell reads the file and must give back the same
// characters, whatever quoting style was used.
TEST(NetworkConfiguration, ShellSourcingTheWifiFragmentGetsTheExactTexts)
{
    const Wifi cases[] = {
        {"a'b", "$(reboot)", "WPA2"},
        {"`reboot`", "x\"y\\z", "WPA"},
        {"semi;colon && amp | pipe", "  lead and trail  ", "WPA2"},
        {"*", "~root #hash", "WPA2"},
        {"'", "''", "WPA2"},
        {"$HOME", "${PATH}", "WPA2"},
    };
    for (const Wifi& w : cases) {
        // These cases have no name of their own, so the SSID identifies them.
        SCOPED_TRACE(w.ssid.toStdString());
        TestRoot root;
        FakeCredentials creds(w);
        ASSERT_TRUE(NetworkManager::setAccessPoint());
        // A shell variable cannot hold a NUL, so ending each value with one marks its limits
        // beyond doubt. The double quotes keep the shell from splitting the values at blanks or
        // expanding an SSID of * into file names. The && keeps printf from running if the file
        // cannot be sourced.
        const CommandResult r = CommandRunner::runShell(". " + kConfig
            + "/wlan0/wifi.sh && printf '%s\\0%s\\0%s\\0' \"$WLAN_SMODE\" \"$WLAN_PASS\" "
              "\"$WLAN_ESSID\"");
        ASSERT_TRUE(r.ok());
        const QList<QByteArray> values = r.out.split('\0');
        // Three closing NULs split into four parts, the last one empty. The check also guards the
        // indexing below.
        ASSERT_EQ(values.size(), 4);
        EXPECT_EQ(QString::fromUtf8(values[0]), w.security);
        EXPECT_EQ(QString::fromUtf8(values[1]), "s:" + w.password);
        EXPECT_EQ(QString::fromUtf8(values[2]), w.ssid);
    }
}

// A refusal must empty the fragment as well as return false, so that the credentials of an earlier
// set-up do not stay in use.
TEST(NetworkConfiguration, WifiFragmentRefusesMissingOrUnwritableCredentials)
{
    // An empty passphrase is refused here because the kind is WPA2; with OPEN it is accepted. The
    // NUL is added as a QChar because a QString made from a plain literal would end there.
    const struct Case {
        const char* name;
        std::optional<Wifi> wifi;
    } cases[] = {
        {"no profile", std::nullopt},
        {"empty SSID", Wifi{"", "secret", "WPA2"}},
        {"empty passphrase", Wifi{"net", "", "WPA2"}},
        {"empty kind", Wifi{"net", "secret", ""}},
        {"line feed in the SSID", Wifi{"a\nIFACE=eth9", "secret", "WPA2"}},
        {"carriage return in the passphrase", Wifi{"net", "se\rcret", "WPA2"}},
        {"NUL in the passphrase", Wifi{"net", QString("se") + QChar(0) + "cret", "WPA2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestRoot root;
        // Old text is laid first, so that the empty result below shows it was cleared.
        root.writeFile(kConfig + "/wlan0/wifi.sh", "WLAN_SMODE=old\n");
        FakeCredentials creds(c.wifi);
        LogCapture log;
        EXPECT_FALSE(NetworkManager::setAccessPoint());
        EXPECT_EQ(root.readFile(kConfig + "/wlan0/wifi.sh"), QByteArray());
        EXPECT_TRUE(log.syslogContains("Failed getWifi:"));
    }
}

// The fragment holds the passphrase in plain text, so neither the group nor others may read it.
TEST(NetworkConfiguration, WifiFragmentIsReadableByItsOwnerOnly)
{
    TestRoot root;
    FakeCredentials creds(Wifi{"net", "secret", "WPA2"});
    ASSERT_TRUE(NetworkManager::setAccessPoint());
    const QFile::Permissions p = QFileInfo(root.path(kConfig + "/wlan0/wifi.sh")).permissions();
    EXPECT_TRUE(p & QFileDevice::ReadOwner);
    // The two flags are tested together: either one being set fails the check.
    EXPECT_FALSE(p & (QFileDevice::ReadGroup | QFileDevice::ReadOther));
}

TEST(NetworkConfiguration, DownNetworkStopsTheWatcherThenTakesTheNetworkDown)
{
    TestRoot root;
    EXPECT_TRUE(NetworkManager::downNetwork());
    // The order counts: the watcher is stopped before the network goes down. The parentheses keep
    // the macro from taking the comma inside the braces as one between its own arguments.
    EXPECT_EQ(root.calls(), (QStringList{"killall hvx_netif_watch", "net_down.sh"}));

    // Missing programs change nothing in the result.
    QFile::remove(root.path("/HVX/etc/network/net_down.sh"));
    QFile::remove(root.path("/HVX/bin/killall"));
    EXPECT_TRUE(NetworkManager::downNetwork());
}

// The port row's value becomes the program's argument. Without that row the call must return false
// and start nothing, rather than fall back to some default port.
TEST(NetworkConfiguration, WebServerRestartsOnTheApiPort)
{
    const struct Case {
        const char* name;
        Rows rows;
        bool result;
        QStringList calls;
    } cases[] = {
        {"port 8080", {{"ポート番号", 8080}}, true, {"hvx_lighttpd_reboot 8080"}},
        {"no port row runs nothing", {}, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestRoot root;
        setOnlySettingRows(c.rows);
        EXPECT_EQ(NetworkManager::resetWebServer(), c.result);
        EXPECT_EQ(root.calls(), c.calls);
    }
}

TEST(NetworkConfiguration, ApiPortStatusMatchesTheLocalPortExactly)
{
    // The two heading lines that netstat prints before its connections. They stand in front of
    // every case's text, so the parser must get past them.
    const QByteArray header = "Active Internet connections (w/o servers)\n"
                              "Proto Recv-Q Send-Q Local Address           Foreign Address         "
                              "State\n";
    const struct Case {
        const char* name;
        Rows rows;
        QByteArray connections;
        bool expected;
    } cases[] = {
        {"a client on the API port", {{"ポート番号", 80}},
            "tcp        0      0 192.168.1.10:80         192.168.1.50:51234      ESTABLISHED\n",
            true},
        {"8080 is not 80", {{"ポート番号", 80}},
            "tcp        0      0 192.168.1.10:8080       192.168.1.50:51234      ESTABLISHED\n",
            false},
        {"an address holding 80 is not the port", {{"ポート番号", 80}},
            "tcp        0      0 192.168.80.10:443       10.0.80.80:51234        ESTABLISHED\n",
            false},
        {"our own request to a remote port 80", {{"ポート番号", 80}},
            "tcp        0      0 192.168.1.10:40312      203.0.113.7:80          ESTABLISHED\n",
            false},
        {"closing connections do not count", {{"ポート番号", 80}},
            "tcp        0      0 192.168.1.10:80         192.168.1.50:51234      TIME_WAIT\n",
            false},
        {"IPv6 form", {{"ポート番号", 8080}},
            "tcp6       0      0 ::ffff:192.168.1.10:8080 ::ffff:192.168.1.50:5 ESTABLISHED\n",
            true},
        {"no connections", {{"ポート番号", 80}}, "", false},
        {"no port row", {},
            "tcp        0      0 10.0.0.10:8000          10.0.0.50:51234         ESTABLISHED\n",
            false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestRoot root;
        setOnlySettingRows(c.rows);
        root.writeFile("/sim/netstat.out", header + c.connections);
        EXPECT_EQ(NetworkManager::apiPortStatus(), c.expected);
        // netstat is called once in each case, even when there is no port row to compare with.
        EXPECT_EQ(root.calls(), QStringList{"netstat -nt"});
    }
}

// Stricter than setNetwork(): a missing row or the value 2 makes that one fall back to eth0, but
// here both give false. False therefore does not prove that wireless is selected.
TEST(NetworkConfiguration, NowSettingNicIsTrueOnlyForTheWiredInterface)
{
    const struct Case {
        const char* name;
        Rows rows;
        bool expected;
    } cases[] = {
        {"wired", {{"無線LAN", 0}}, true},
        {"wireless", {{"無線LAN", 1}}, false},
        {"unknown value", {{"無線LAN", 2}}, false},
        {"no row", {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestRoot root;
        setOnlySettingRows(c.rows);
        EXPECT_EQ(NetworkManager::nowSettingNic(), c.expected);
    }
}

TEST(NetworkConfiguration, WlanVersionIsTheFileTextUpToANul)
{
    const struct Case {
        const char* name;
        // With nullopt no file is created, which is different from an empty file.
        std::optional<QByteArray> file;
        QString expected;
    } cases[] = {
        {"not there yet", std::nullopt, "初期化中..."},
        {"kept whole with its line end", QByteArray("WLAN v2.1.0\n"), "WLAN v2.1.0\n"},
        {"cut at a NUL", QByteArray("v3\0garbage", 10), "v3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestRoot root;
        if (c.file)
            root.writeFile("/tmp/wifi.version", *c.file);
        EXPECT_EQ(NetworkManager::getWlanVersion(), c.expected);
    }
}

} // namespace
