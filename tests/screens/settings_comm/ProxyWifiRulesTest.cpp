// The proxy and Wi-Fi screens' rules as tables: modes, enabled buttons,
// ranges, list pages and how the stored texts are worded and placed.
#include "ProxyRules.h"
#include "WifiRules.h"

#include <gtest/gtest.h>

TEST(ProxyRules, TheTwoSwitchesMakeTheModeAndTheModeTheButtons)
{
    // Mode 0 is off, 1 is proxy alone, 2 is proxy with authentication. Mode 1 enables address and
    // port, mode 2 all four buttons. Stored numbers need not be 0 or 1: a 5 counts as on and a -1
    // as off.
    const struct {
        int proxy, auth, mode;
        bool address, port, id, password;
    } cases[] = {
        {0, 0, 0, false, false, false, false},
        {1, 0, 1, true, true, false, false},
        {0, 1, 2, true, true, true, true}, // authentication alone counts as both
        {1, 1, 2, true, true, true, true},
        {5, 0, 1, true, true, false, false},
        {1, -1, 1, true, true, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.proxy) + "/" + std::to_string(c.auth));
        // The buttons and the stored values below are derived from the mode alone. The round trip
        // therefore promises the same mode, not the same pair: {5, 0} and {1, -1} both become mode
        // 1.
        const int mode = ProxyRules::modeOf(c.proxy, c.auth);
        EXPECT_EQ(mode, c.mode);
        EXPECT_EQ(ProxyRules::changeEnabled(mode, ProxyRules::Address), c.address);
        EXPECT_EQ(ProxyRules::changeEnabled(mode, ProxyRules::Port), c.port);
        EXPECT_EQ(ProxyRules::changeEnabled(mode, ProxyRules::UserId), c.id);
        EXPECT_EQ(ProxyRules::changeEnabled(mode, ProxyRules::Password), c.password);
        // Stored back, the mode gives the same mode.
        EXPECT_EQ(
            ProxyRules::modeOf(ProxyRules::proxySettingOf(mode), ProxyRules::proxyAuthOf(mode)),
            mode);
    }
}

TEST(ProxyRules, EntriesMustLieWithinTheirRowsBoundsOrBeUnset)
{
    // -1 stands for unset and passes even where the lower bound is 1, while -2 and 0 fail there.
    // One value outside the bounds fails the whole row, as the 256 among valid octets shows.
    const struct {
        QList<int> values;
        int min, max;
        bool ok;
    } cases[] = {
        {{192, 168, 0, 255}, 0, 255, true},
        {{192, 168, 0, 256}, 0, 255, false},
        {{-1, -1, -1, -1}, 0, 255, true},
        {{8080}, 1, 65535, true},
        {{0}, 1, 65535, false},
        {{65536}, 1, 65535, false},
        {{-1}, 1, 65535, true},
        {{-2}, 1, 65535, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ProxyRules::inRange(c.values, c.min, c.max), c.ok) << c.values.value(0);
}

TEST(ProxyRules, StoredValuesAreWordedAndPlacedByTheirLength)
{
    // One character past the length that still fits in the large size.
    const QString id21(21, QLatin1Char('u'));
    const QString id40(40, QLatin1Char('v'));
    // Up to 20 characters are shown at 20 px. From 21 on the text shrinks to 12 px and sits 4 px
    // lower, 234 instead of 230 for the id. From 40 on it is cut to 40 characters and "..." is
    // added, so an id of exactly 40 shows whole but still gets the dots, and one of 39 does not. A
    // single unset octet makes the whole address read as unset.
    const struct {
        const char* name;
        ProxyRules::Text t;
        QString text;
        int x, y, px;
    } cases[] = {
        {"address", ProxyRules::addressText({10, 0, 0, 8}), "10.0.0.8", 245, 140, 20},
        {"address with an unset octet", ProxyRules::addressText({10, 0, -1, 8}), "未設定", 245, 140,
            20},
        {"port", ProxyRules::portText(8080), "8080", 245, 185, 20},
        {"port unset", ProxyRules::portText(-1), "未設定", 245, 185, 20},
        {"empty id", ProxyRules::userIdText(QString()), "未設定", 245, 230, 20},
        {"id of 20", ProxyRules::userIdText(QString(20, QLatin1Char('u'))),
            QString(20, QLatin1Char('u')), 245, 230, 20},
        {"id of 21", ProxyRules::userIdText(id21), id21, 245, 234, 12},
        {"id of 39", ProxyRules::userIdText(QString(39, QLatin1Char('w'))),
            QString(39, QLatin1Char('w')), 245, 234, 12},
        {"id of 40 is cut", ProxyRules::userIdText(id40), id40 + "...", 245, 234, 12},
        {"password", ProxyRules::passwordText(QStringLiteral("p'w")), "***", 245, 275, 20},
        {"password of 45", ProxyRules::passwordText(QString(45, QLatin1Char('x'))),
            QString(40, QLatin1Char('*')) + "...", 245, 279, 12},
        {"no password", ProxyRules::passwordText(QString()), "未設定", 245, 275, 20},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.t.text, c.text);
        // x is the same in every row; only y and the size react to the length.
        EXPECT_EQ(QList<int>({c.t.x, c.t.y, c.t.px}), QList<int>({c.x, c.y, c.px}));
    }
}

TEST(WifiRules, TheListPagesFiveAtATime)
{
    // One full page of five and two entries on the next.
    const QStringList seven = {"a", "b", "c", "d", "e", "f", "g"};
    // The offset is the index of the entry in row 0, and -1 marks a row with no entry. At offset
    // 5, row 1 shows entry 6, while row 2 would be entry 7, past the end of seven. Paging down
    // needs an entry beyond the page: 0 + 5 is below 7, but not below 5.
    const struct {
        const char* name;
        QStringList list;
        int offset;
        QList<int> entries; // rows 0 to 4
        bool up, down;
    } cases[] = {
        {"seven, first page", seven, 0, {0, 1, 2, 3, 4}, false, true},
        {"seven, second page", seven, 5, {5, 6, -1, -1, -1}, true, false},
        {"five fit on one page", seven.mid(0, 5), 0, {0, 1, 2, 3, 4}, false, false},
        {"nothing found", {}, 0, {-1, -1, -1, -1, -1}, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QList<int> entries;
        // Comparing the collected list with five expected entries also pins the number of rows.
        for (int row = 0; row < WifiRules::Rows; ++row)
            entries << WifiRules::entryOf(c.list, c.offset, row);
        EXPECT_EQ(entries, c.entries);
        EXPECT_EQ(WifiRules::canPageUp(c.offset), c.up);
        EXPECT_EQ(WifiRules::canPageDown(c.list, c.offset), c.down);
    }
    // Entry 5 exists in the list, but row 5 is not on the page, so the row is checked as well as
    // the resulting index.
    EXPECT_EQ(WifiRules::entryOf(seven, 0, 5), -1);
    EXPECT_EQ(WifiRules::entryOf(seven, 0, -1), -1);
}

TEST(WifiRules, SecurityChoicesAndTexts)
{
    // Tests two steps in a chain: a button id gives the security name, and the name gives its
    // index. An id that is no choice gives an empty name, which in turn gives -1; "Sec_WEP" shows
    // that the prefix alone is not enough.
    const struct {
        const char* id;
        const char* security;
        int index;
    } cases[] = {{"Sec_OPEN", "OPEN", 0}, {"Sec_WPA", "WPA", 1}, {"Sec_WPA2", "WPA2", 2},
        {"Sec_WEP", "", -1}, {"Check_AP", "", -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(WifiRules::securityOf(QLatin1String(c.id)), QLatin1String(c.security));
        EXPECT_EQ(WifiRules::securityIndex(QLatin1String(c.security)), c.index);
    }
    // Names are matched with their case, so a lower-case spelling is unknown.
    EXPECT_EQ(WifiRules::securityIndex(QStringLiteral("wpa2")), -1);

    const QString ssid21(21, QLatin1Char('s'));
    // The same length rules as for the proxy texts: past 20 characters the size drops to 12 px and
    // the text moves 4 px down, 161 to 165 and 206 to 210. The passphrase is masked before it is
    // shown, with one asterisk per character up to 40.
    const struct {
        const char* name;
        WifiRules::Text t;
        QString text;
        int y, px;
    } texts[] = {
        {"SSID", WifiRules::ssidText(QStringLiteral("hx-office")), "hx-office", 161, 20},
        {"SSID of 21", WifiRules::ssidText(ssid21), ssid21, 165, 12},
        {"passphrase", WifiRules::passphraseText(QStringLiteral("secret")), "******", 206, 20},
        {"passphrase of 45", WifiRules::passphraseText(QString(45, QLatin1Char('p'))),
            QString(40, QLatin1Char('*')) + "...", 210, 12},
    };
    for (const auto& c : texts) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.t.text, c.text);
        // Checked apart from the table because x does not depend on the row or the length.
        EXPECT_EQ(c.t.x, 240);
        EXPECT_EQ(QList<int>({c.t.y, c.t.px}), QList<int>({c.y, c.px}));
    }
}
