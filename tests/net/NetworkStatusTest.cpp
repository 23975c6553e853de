/*
 * Checks what NetworkManager reports about the network: addresses, link state, signal level,
 * SSIDs, name servers and MAC addresses. Its static calls take their input from files, settings
 * rows and external programs, so a case first builds a TestRoot, fills in or removes what the call
 * will read, and then compares the answer. Where programs are involved, the recorded call list is
 * compared too, which fixes their arguments and order. The status file cases share one complete
 * ten-line file and change single lines of it.
 */
#include "LogCapture.h"
#include "NetTestUtil.h"
#include "NetworkManager.h"
#include "TestRoot.h"

#include <QFile>
#include <functional>
#include <gtest/gtest.h>

using namespace net_test;

namespace
{

const QString kInit = QStringLiteral("初期化中...");

// Ends the last line with a newline too, so a list of three entries gives three terminated lines
// and reading a fourth meets the end of the file.
QByteArray statusFile(const QStringList& lines)
{
    return lines.join('\n').toUtf8() + '\n';
}

// Both interfaces up with every line filled.
const QStringList kBothUp = {"eth0 wlan0", "192.168.1.10", "255.255.255.0", "up", "10.0.0.20",
    "255.255.0.0", "up", "-64", "192.168.1.1", ""};

QStringList withLine(QStringList lines, int line, const QString& value)
{
    lines[line - 1] = value;
    return lines;
}

// A file of nullopt leaves the status file absent, which is a different input from a file with
// empty lines.
struct StatusCase {
    const char* name;
    std::optional<QByteArray> file;
    QStringList expected; // eth ip, mask, gw, wlan ip, mask, gw, eth active, wlan active, antenna
};

// Collects the nine getters in the order StatusCase::expected uses. The comparison goes by
// position, so a getter added or moved here needs the same change in each row of the table.
QStringList readAll()
{
    return {NetworkManager::getEthIpaddr(), NetworkManager::getEthNetmask(),
        NetworkManager::getEthGateway(), NetworkManager::getWlanIpaddr(),
        NetworkManager::getWlanNetmask(), NetworkManager::getWlanGateway(),
        NetworkManager::getEthActive() ? "active" : "inactive",
        NetworkManager::getWlanActive() ? "active" : "inactive",
        QString::number(NetworkManager::getApSignalLevel())};
}

TEST(NetworkStatus, GettersReadTheStatusFileUnderTheInitialisingRule)
{
    const StatusCase cases[] = {
        {"no status file yet", std::nullopt,
            {kInit, kInit, kInit, kInit, kInit, kInit, "inactive", "inactive", "0"}},
        {"both interfaces complete", statusFile(kBothUp),
            {"192.168.1.10", "255.255.255.0", "192.168.1.1", "10.0.0.20", "255.255.0.0",
                "192.168.1.1", "active", "active", "3"}},
        {"eth0 without line 4 is still coming up; wlan0 is not affected",
            statusFile(withLine(withLine(kBothUp, 1, "eth0"), 4, "")),
            {kInit, kInit, kInit, "10.0.0.20", "255.255.0.0", "192.168.1.1", "active", "inactive",
                "3"}},
        {"wlan0 without line 7 is still coming up", statusFile(withLine(kBothUp, 7, "")),
            {"192.168.1.10", "255.255.255.0", "192.168.1.1", kInit, kInit, kInit, "active",
                "active", "0"}},
        {"no gateway yet holds both back", statusFile(withLine(kBothUp, 9, "")),
            {kInit, kInit, kInit, kInit, kInit, kInit, "active", "active", "0"}},
        {"a file cut short reads empty lines",
            statusFile({"eth0", "192.168.1.10", "255.255.255.0"}),
            {kInit, kInit, kInit, "", "", "", "active", "inactive", "0"}},
    };
    for (const StatusCase& c : cases) {
        SCOPED_TRACE(c.name);
        TestRoot root;
        // A case without a file relies on the new TestRoot of this pass, which holds nothing from
        // the case before.
        if (c.file)
            root.writeFile("/var/tmp/network.status", *c.file);
        EXPECT_EQ(readAll(), c.expected);
    }
}

TEST(NetworkStatus, AntennaLevelFollowsTheSignalBands)
{
    // The values sit on both sides of the band edges: -64 still gives 3 and -65 gives 2, -74 gives
    // 2 and -75 gives 1. Zero and positive values give 0, so 0 dBm means no reading, not a perfect
    // one.
    const struct Case {
        int dbm;
        int level;
    } cases[] = {{5, 0}, {0, 0}, {-1, 3}, {-64, 3}, {-65, 2}, {-74, 2}, {-75, 1}, {-120, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dbm);
        EXPECT_EQ(NetworkManager::convertApLevel(c.dbm), c.level);
    }
}

TEST(NetworkStatus, AntennaLevelOfTheStatusFileLine)
{
    const struct Case {
        const char* line8;
        int level;
    } cases[] = {{"-64", 3}, {"-65", 2}, {"-74", 2}, {"-75", 1}, {"0", 0}, {"weak", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line8);
        TestRoot root;
        root.writeFile("/var/tmp/network.status", statusFile(withLine(kBothUp, 8, c.line8)));
        EXPECT_EQ(NetworkManager::getApSignalLevel(), c.level);
    }
}

TEST(NetworkStatus, OneOffSignalReadingBringsWlanUpReadsAndTakesItDown)
{
    // The level is cut from the iwconfig text after its marker, so -80 gives 1, and -70 with no
    // dBm behind it is still read and gives 2. When no level is found, including a marker at
    // position 0 of the output, the result is 0 and the call list ends after iwconfig, without
    // net_down.sh.
    const struct Case {
        const char* name;
        std::optional<QByteArray> iwconfig; // nullopt: the stand-in's own output (-58 dBm)
        bool netUpMissing;
        int level;
        QStringList calls;
    } cases[] = {
        {"linked", std::nullopt, false, 3, {"net_up.sh", "iwconfig wlan0", "net_down.sh"}},
        {"weak link", QByteArray("wlan0  Link Signal level:-80 dBm\n"), false, 1,
            {"net_up.sh", "iwconfig wlan0", "net_down.sh"}},
        {"no dBm: the level runs to the end", QByteArray("wlan0  Link Signal level:-70"), false, 2,
            {"net_up.sh", "iwconfig wlan0", "net_down.sh"}},
        {"no link: wlan0 stays up", QByteArray("wlan0  unassociated\n"), false, 0,
            {"net_up.sh", "iwconfig wlan0"}},
        {"marker at the very start", QByteArray("Link Signal level:-50 dBm"), false, 0,
            {"net_up.sh", "iwconfig wlan0"}},
        {"bring-up program missing", std::nullopt, true, 0, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestRoot root;
        FakeCredentials creds(Wifi{"hx-office", "secret123", "WPA2"});
        if (c.iwconfig)
            root.writeFile("/sim/iwconfig.out", *c.iwconfig);
        // Without net_up.sh the reading stops there: iwconfig is not run and the list of calls
        // stays empty. The profile check at the end of the loop still holds, so the profile is
        // written before the bring-up is tried.
        if (c.netUpMissing)
            QFile::remove(root.path("/HVX/etc/network/net_up.sh"));
        EXPECT_EQ(NetworkManager::getApSignalLevelOnce(), c.level);
        // Compares the whole list, so a call too many, a call left out or a changed order fails.
        EXPECT_EQ(root.calls(), c.calls);
        // The reading uses the stored profile, written first.
        EXPECT_TRUE(root.readFile("/HVX/etc/network/config/wlan0/wifi.sh").contains("hx-office"));
    }
}

TEST(NetworkStatus, SignalOfOneNetworkFromAScan)
{
    // The level comes from the scan output and goes through the same bands: -70 dBm gives 2. The
    // second SSID holds a space, a semicolon and a command substitution, which a shell would act
    // on; it has to reach iwlist unchanged as the text after "essid".
    const struct Case {
        const char* name;
        QString essid;
        std::optional<QByteArray> scan;
        int level;
    } cases[] = {
        {"first cell's level", "hx-office", std::nullopt, 3},
        {"the SSID is one argument of its own", "a b;$(reboot)",
            QByteArray("wlan0 Scan completed :\n  Cell 01\n   ESSID:\"a b;$(reboot)\"\n"
                       "   Quality=30/70  Signal level=-70 dBm\n"),
            2},
        {"nothing found", "gone", QByteArray("wlan0     No scan results\n"), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestRoot root;
        if (c.scan)
            root.writeFile("/sim/iwlist.out", *c.scan);
        EXPECT_EQ(NetworkManager::getApSignalLevel(c.essid), c.level);
        EXPECT_EQ(root.calls(), QStringList{"iwlist wlan0 scanning essid " + c.essid});
    }
}

TEST(NetworkStatus, SsidListTakesEveryNamedCellInOrder)
{
    // A name runs to the last quote of its line, so quotes inside an SSID survive, and an output
    // that breaks off before the closing quote still yields "tail". Cells with an empty name are
    // dropped, but repeated names are kept: two cells called dup give two entries.
    const struct Case {
        const char* name;
        std::optional<QByteArray> scan;
        QStringList expected; // after "kept", which was in the list before
    } cases[] = {
        {"stand-in's two networks", std::nullopt, {"kept", "hx-office", "hx-guest"}},
        {"repeated and hidden cells",
            QByteArray("wlan0     Scan completed :\n"
                       "          Cell 01 - Address: 02:00:00:00:00:01\n"
                       "                    ESSID:\"dup\"\n"
                       "          Cell 02 - Address: 02:00:00:00:00:02\n"
                       "                    ESSID:\"\"\n"
                       "          Cell 03 - Address: 02:00:00:00:00:03\n"
                       "                    ESSID:\"dup\"\n"),
            {"kept", "dup", "dup"}},
        {"a quote inside an SSID",
            QByteArray("          ESSID:\"say \"hi\" there\"\n          ESSID:\"会議室\"\n"),
            {"kept", "say \"hi\" there", "会議室"}},
        {"last SSID without a line end", QByteArray("          ESSID:\"tail"), {"kept", "tail"}},
        {"nothing found", QByteArray("wlan0     No scan results\n"), {"kept"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestRoot root;
        if (c.scan)
            root.writeFile("/sim/iwlist.out", *c.scan);
        // The list starts with one entry to show that getSsidList appends and does not clear what
        // the caller passes in.
        QStringList list{"kept"};
        EXPECT_TRUE(NetworkManager::getSsidList(&list));
        EXPECT_EQ(list, c.expected);
        EXPECT_EQ(root.calls(), QStringList{"iwlist wlan0 scanning"});
    }
}

TEST(NetworkStatus, SsidListWithoutTheScannerIsEmptyButTrue)
{
    TestRoot root;
    // With the program gone the call still returns true, so a caller can't tell a failed scan from
    // one that found nothing by the return value.
    QFile::remove(root.path("/HVX/bin/iwlist"));
    QStringList list;
    EXPECT_TRUE(NetworkManager::getSsidList(&list));
    EXPECT_TRUE(list.isEmpty());
}

TEST(NetworkStatus, NameServerFromTheSettings)
{
    // Octets are stored in separate rows. A stored -1 means unset and turns the whole address into
    // dashes, without a log line. A missing row is different: it is logged and counts as 0, so a
    // single row with 1 for the first octet gives 1.0.0.0.
    const struct Case {
        const char* name;
        Rows rows;
        QString expected;
        bool missingLogged;
    } cases[] = {
        {"complete", address("DNS(共通)", 8, 8, 4, 4), "8.8.4.4", false},
        {"third octet unset", address("DNS(共通)", 8, 8, -1, 4), "---.---.---.---", false},
        {"missing rows read as 0", {{"DNS(共通)0", 1}}, "1.0.0.0", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestRoot root;
        setOnlySettingRows(c.rows);
        LogCapture log;
        EXPECT_EQ(NetworkManager::getDnsAddr(), c.expected);
        EXPECT_EQ(log.syslogContains("Failed get setting:"), c.missingLogged);
    }
}

TEST(NetworkStatus, NameServerThatDhcpGaveAnInterface)
{
    // The interface name in the trailing comment of a nameserver line tells which interface the
    // address belongs to, so the match depends on that comment and not on the order of the lines.
    const QByteArray resolv = "# written by the DHCP client\n"
                              "nameserver 192.168.0.1 # eth0\n"
                              "nameserver 10.0.0.53 # wlan0\n";
    const struct Case {
        const char* name;
        std::optional<QByteArray> file;
        QString nic;
        QString expected;
    } cases[] = {
        {"eth0", resolv, "eth0", "192.168.0.1"},
        {"wlan0", resolv, "wlan0", "10.0.0.53"},
        {"interface without a line", QByteArray("nameserver 192.168.0.1 # eth0\n"), "wlan0", kInit},
        {"no file", std::nullopt, "eth0", kInit},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestRoot root;
        if (c.file)
            root.writeFile("/etc/resolv.conf", *c.file);
        LogCapture log;
        EXPECT_EQ(NetworkManager::getDnsAddrDhcp(c.nic), c.expected);
        // Both failing cases return the initialising text, so the log is what separates them: the
        // open error must appear when the file is absent and must not appear when the file merely
        // lacks the interface.
        EXPECT_EQ(log.syslogContains("Open failed /etc/resolv.conf"), !c.file.has_value());
    }
}

TEST(NetworkStatus, MacAddressInUpperCase)
{
    // The address file ends in a newline and has lower-case digits; the result must have neither.
    // An absent file gives the text 未検出 instead of an empty string.
    const struct Case {
        const char* name;
        std::optional<QByteArray> eth0;
        QString eth;
        QString wlan; // never written here
    } cases[] = {
        {"present", QByteArray("02:ab:cd:ef:00:1f\n"), "02:AB:CD:EF:00:1F", "未検出"},
        {"missing", std::nullopt, "未検出", "未検出"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestRoot root;
        if (c.eth0)
            root.writeFile("/sys/class/net/eth0/address", *c.eth0);
        EXPECT_EQ(NetworkManager::getEthMacaddr(), c.eth);
        EXPECT_EQ(NetworkManager::getWlanMacaddr(), c.wlan);
    }
}

} // namespace
