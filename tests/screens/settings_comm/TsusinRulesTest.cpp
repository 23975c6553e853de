// The communication list's rules as tables: which entries each mode lists,
// which the stored choices grey, and where each value text comes from.
#include "TsusinRules.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace
{

// Keeps the order of the entries, which the tests compare along with the ids.
QStringList idsOf(bool cloud)
{
    QStringList out;
    for (const TsusinRules::Entry& e : TsusinRules::entries(cloud))
        out << QString::fromLatin1(e.id);
    return out;
}

// Asks only about the entries the mode lists and returns them in list order. Expected lists must
// follow that order too, so "14" comes before "05".
QStringList greyed(const TsusinRules::Flags& f, bool cloud)
{
    QStringList out;
    for (const QString& id : idsOf(cloud))
        if (!TsusinRules::isEnabled(f, id))
            out << id;
    return out;
}

} // namespace

TEST(TsusinRules, EachModeListsItsEntriesInOrderAtTheirPlaces)
{
    // Basic mode has "11", "12" and "13" where cloud mode has "03", "04", "14" and "20", and it
    // leaves out "08".
    EXPECT_EQ(idsOf(true),
        (QStringList{
            "00", "01", "02", "03", "04", "14", "20", "05", "06", "07", "08", "09", "10"}));
    EXPECT_EQ(idsOf(false),
        (QStringList{"00", "01", "02", "11", "12", "13", "05", "06", "07", "09", "10"}));
    // Two columns, 41 px apart from y 70; every entry's title is its setting.
    for (bool cloud : {true, false}) {
        // Each column counts its own entries, so the two may interleave in the list. The third
        // entry of a column has to lie at 70 + 41 * 2 = 152.
        int left = 0, right = 0;
        for (const TsusinRules::Entry& e : TsusinRules::entries(cloud)) {
            SCOPED_TRACE(e.id);
            // The title found by id must match the one stored with the entry.
            EXPECT_EQ(TsusinRules::title(QString::fromLatin1(e.id)), QString::fromUtf8(e.title));
            if (e.x == 40)
                EXPECT_EQ(e.y, 70 + 41 * left++);
            else
                EXPECT_EQ(e.y, 70 + 41 * right++);
        }
    }
    EXPECT_EQ(TsusinRules::title(QStringLiteral("14")), QStringLiteral("DNSの設定"));
    // An id in neither list gets an empty title.
    EXPECT_EQ(TsusinRules::title(QStringLiteral("15")), QString());
}

TEST(TsusinRules, StoredChoicesGreyTheEntriesTheyMakeMeaningless)
{
    using S = TsusinRules::Stored;
    // Only the DHCP choice of the connection in use counts: wired reads dhcp, wireless reads
    // dhcpWlan. In the second row dhcp is 0 and dhcpWlan 1, so DHCP is inactive, the stored DNS
    // choice of 1 is ignored and "14" is greyed. With DHCP active, the address entries of that
    // connection are greyed, and "04" as well once DNS comes from DHCP. The entries of the
    // connection not in use are greyed in either case.
    const struct {
        const char* name;
        bool cloud;
        S stored; // wlan, dhcp, dhcpWlan, dns, kaisen, proxy, proxyAuth
        QStringList greyed;
        bool activeDhcp;
        bool dnsAuto;
    } cases[] = {
        {"cloud, wired, DHCP, DNS from DHCP", true, S{0, 1, 0, 1, 0, 0, 0},
            {"00", "01", "02", "04", "05", "06", "07", "08", "10"}, true, true},
        {"cloud, wired, fixed address: DNS stored as auto is ignored", true, S{0, 0, 1, 1, 0, 0, 0},
            {"14", "05", "06", "07", "08", "10"}, false, false},
        {"cloud, wireless with DHCP", true, S{1, 0, 1, 0, 0, 0, 0},
            {"00", "01", "02", "03", "05", "06", "07"}, true, false},
        {"cloud, wireless with DHCP and DNS from DHCP", true, S{1, 1, 1, 1, 0, 0, 0},
            {"00", "01", "02", "03", "04", "05", "06", "07"}, true, true},
        {"cloud, wireless, fixed address, wired DHCP greys nothing more", true,
            S{1, 1, 0, 1, 0, 0, 0}, {"00", "01", "02", "03", "14"}, false, false},
        {"basic: no DHCP whatever is stored; line switching off", false, S{0, 1, 1, 1, 0, 0, 0},
            {"12", "13", "05", "06", "07", "10"}, false, false},
        {"basic, line switching on", false, S{0, 0, 0, 0, 1, 0, 0}, {"05", "06", "07", "10"}, false,
            false},
        {"basic, wireless", false, S{1, 0, 0, 0, 1, 0, 0}, {"00", "01", "02"}, false, false},
        {"a value above 1 counts as on", true, S{2, 0, 3, 0, 0, 0, 0},
            {"00", "01", "02", "03", "05", "06", "07"}, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The stored numbers and the mode are resolved into flags once; isEnabled() then sees only
        // the flags, so rules about stored values belong in flags().
        const TsusinRules::Flags f = TsusinRules::flags(c.stored, c.cloud);
        EXPECT_EQ(greyed(f, c.cloud), c.greyed);
        EXPECT_EQ(f.activeDhcp, c.activeDhcp);
        EXPECT_EQ(f.dnsAuto, c.dnsAuto);
    }
}

TEST(TsusinRules, ValueTextsComeFromTheStoreTheLiveStatusOrFixedWords)
{
    using S = TsusinRules::Stored;
    using R = TsusinRules;
    // Each row lists some ids and where their text must come from. Live addresses are used only
    // for the connection in use and only under active DHCP: in the wireless DHCP row "05" is live
    // while "00" comes from the store. The last row stores the same numbers in basic mode, where
    // DHCP does not count, so "05" falls back to the store.
    const struct {
        const char* name;
        bool cloud;
        S stored;
        QList<QPair<const char*, TsusinRules::Source>> sources;
    } cases[] = {
        {"wired DHCP, DNS from DHCP", true, S{0, 1, 0, 1, 0, 0, 0},
            {{"00", R::EthAddress}, {"01", R::EthNetmask}, {"02", R::EthGateway},
                {"03", R::StoredValue}, {"04", R::DhcpNameServerEth}, {"14", R::DnsAuto},
                {"05", R::StoredValue}, {"10", R::StoredValue}, {"20", R::Proxy}}},
        {"wired fixed", true, S{0, 0, 1, 1, 0, 0, 0},
            {{"00", R::StoredValue}, {"04", R::StoredNameServer}, {"14", R::DnsManual},
                {"05", R::StoredValue}}},
        {"wireless DHCP, DNS from DHCP", true, S{1, 1, 1, 1, 0, 0, 0},
            {{"00", R::StoredValue}, {"05", R::WlanAddress}, {"06", R::WlanNetmask},
                {"07", R::WlanGateway}, {"10", R::AccessPoint}, {"04", R::DhcpNameServerWlan},
                {"14", R::DnsAuto}}},
        {"wireless fixed still shows the access point", true, S{1, 0, 0, 0, 0, 0, 0},
            {{"05", R::StoredValue}, {"10", R::AccessPoint}, {"04", R::StoredNameServer}}},
        {"basic wireless", false, S{1, 1, 1, 1, 0, 0, 0},
            {{"05", R::StoredValue}, {"10", R::AccessPoint}, {"12", R::StoredValue}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TsusinRules::Flags f = TsusinRules::flags(c.stored, c.cloud);
        for (const auto& s : c.sources) {
            // Nested in the row's trace, so a failure names both the row and the entry.
            SCOPED_TRACE(s.first);
            EXPECT_EQ(TsusinRules::sourceOf(f, QString::fromLatin1(s.first)), s.second);
        }
    }
}

TEST(TsusinRules, FixedWords)
{
    // Relies on a default Flags having the proxy switched off.
    TsusinRules::Flags f;
    EXPECT_EQ(TsusinRules::proxyText(f), QStringLiteral("無効"));
    // Authentication without the proxy still reads as off; the word for it appears only once
    // proxyOn is set too.
    f.proxyAuth = true;
    EXPECT_EQ(TsusinRules::proxyText(f), QStringLiteral("無効"));
    f.proxyOn = true;
    EXPECT_EQ(TsusinRules::proxyText(f), QStringLiteral("有効＋認証"));
    f.proxyAuth = false;
    EXPECT_EQ(TsusinRules::proxyText(f), QStringLiteral("有効"));
    // Any of these values other than 0 reads as on; the 3 shows that the test is not for exactly
    // 1.
    const QList<QPair<int, const char*>> ap = {{0, "無効"}, {1, "有効"}, {3, "有効"}};
    for (const auto& a : ap)
        EXPECT_EQ(TsusinRules::accessPointText(a.first), QString::fromUtf8(a.second));
    EXPECT_EQ(TsusinRules::dnsText(TsusinRules::DnsAuto), QStringLiteral("自動(DHCP)"));
    EXPECT_EQ(TsusinRules::dnsText(TsusinRules::DnsManual), QStringLiteral("手動"));
    // The size switch of the value texts.
    EXPECT_FALSE(TsusinRules::isLongValue(QStringLiteral("123456789")));
    // The limit lies between nine and ten characters.
    EXPECT_TRUE(TsusinRules::isLongValue(QStringLiteral("1234567890")));
}
