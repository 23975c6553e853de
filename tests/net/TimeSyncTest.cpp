/*
 * Checks which time synchronisation program NetworkManager starts, with which arguments, and what
 * it logs on the way. Settings rows, the operating mode and the proxy credentials are put in place
 * first; the routine or the forced call then starts a program in the background, or none. The
 * program leaves its arguments in a file under the TestRoot, so the tests wait for that file
 * before reading it. The later tests follow the proxy credentials through the same path, into the
 * option text and into the log lines.
 */
#include "BackgroundPrograms.h"
#include "LogCapture.h"
#include "NetTestUtil.h"
#include "NetworkManager.h"
#include "TestRoot.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace net_test;

namespace
{

// The exact arguments a time synchronisation stand-in was started with.
QStringList argsOf(const TestRoot& root, const QString& program)
{
    // Arguments are stored with a zero byte after each one, so splitting leaves one empty piece at
    // the end. Dropping just that piece keeps real empty arguments: a file holding a single zero
    // byte gives a list with one empty string, while an empty file gives an empty list.
    QList<QByteArray> parts = root.readFile("/sim/" + program + ".args").split('\0');
    parts.removeLast(); // after the last terminator
    QStringList args;
    for (const QByteArray& p : parts)
        args << QString::fromUtf8(p);
    return args;
}

// Builds the complete set of proxy rows; an octet or port of -1 stands for unset. Cases that need
// a row to be absent leave out this helper.
Rows proxy(int use, int auth, int a, int b, int c, int d, int port)
{
    return Rows{{"プロキシ設定", use}, {"プロキシ認証", auth}, {"プロキシポート番号", port}}
    + address("プロキシアドレス", a, b, c, d);
}

// Each case runs twice, once through the routine call and once through the forced one, so the
// fields hold the routine form and the loop derives the forced one.
struct SyncCase {
    const char* name;
    XSystem::_xmode mode;
    Rows rows;
    std::optional<ProxyAuth> auth;
    bool result;
    QString program; // the routine program started ("" none); the forced one adds _douki
    QStringList args;
    QString logged; // the routine log text; the forced one starts with [強制] where it differs
};

TEST(TimeSync, StartsTheProgramTheSettingsChoose)
{
    // Stored as 0, which is a row that exists and says no; the case with the NTP row missing uses
    // proxyOff alone.
    const Rows noNtp{{"NTPサーバーを使用", 0}};
    const Rows proxyOff = proxy(0, 0, 192, 168, 1, 5, 8080);
    // A non-zero NTP setting (1 and 2 are tried) selects the NTP program in any of the three
    // modes. Without it, Cloud and Velto use HTTP and Basic starts nothing. Once NTP is selected,
    // a bad address ends the attempt with false: four zeros, or missing rows that count as zeros,
    // log ALL 0, and an octet of -1 logs -1. The proxy options travel as one argument with its
    // trailing space, and with no proxy that argument is empty but still passed. The password with
    // %1 in it would be altered if a later QString::arg step filled the marker.
    const SyncCase cases[] = {
        {"cloud without NTP or proxy: HTTP with one empty argument", XSystem::Cloud,
            noNtp + proxyOff, std::nullopt, true, "hvx_sync_ntp_http", {""},
            "HTTP時刻同期_CLOUD/VELTO:"},
        {"velto through a proxy without authentication", XSystem::Velto,
            noNtp + proxy(1, 0, 192, 168, 1, 5, 8080), std::nullopt, true, "hvx_sync_ntp_http",
            {"--proxy 192.168.1.5:8080 "}, "HTTP時刻同期_CLOUD/VELTO:"},
        {"cloud through an authenticating proxy, password taken literally", XSystem::Cloud,
            noNtp + proxy(1, 1, 10, 1, 2, 3, 3128), ProxyAuth{"taro", "p\"a$s%1'd*"}, true,
            "hvx_sync_ntp_http", {"--proxy-anyauth -U taro:p\"a$s%1'd* --proxy 10.1.2.3:3128 "},
            "HTTP時刻同期_CLOUD/VELTO:"},
        {"NTP row missing counts as not used", XSystem::Velto, proxyOff, std::nullopt, true,
            "hvx_sync_ntp_http", {""}, "HTTP時刻同期_CLOUD/VELTO:"},
        {"basic without NTP starts nothing", XSystem::Basic, noNtp + proxyOff, std::nullopt, false,
            "", {}, "NTP同期 NTPサーバー使用しない"},
        {"NTP server in every mode", XSystem::Cloud,
            Rows{{"NTPサーバーを使用", 1}} + address("NTPサーバー", 133, 243, 238, 164),
            std::nullopt, true, "hvx_sync_ntp", {"133.243.238.164"}, "NTP同期:"},
        {"basic NTP", XSystem::Basic,
            Rows{{"NTPサーバーを使用", 2}} + address("NTPサーバー", 10, 0, 0, 1), std::nullopt,
            true, "hvx_sync_ntp", {"10.0.0.1"}, "NTP同期:"},
        {"NTP address all zero never falls back to HTTP", XSystem::Cloud,
            Rows{{"NTPサーバーを使用", 1}} + address("NTPサーバー", 0, 0, 0, 0) + proxyOff,
            std::nullopt, false, "", {}, "NTP同期 不可（ALL 0）"},
        {"NTP octet unset", XSystem::Velto,
            Rows{{"NTPサーバーを使用", 1}} + address("NTPサーバー", 10, -1, 0, 1), std::nullopt,
            false, "", {}, "NTP同期 不可（-1）"},
        {"NTP octet rows missing count as 0", XSystem::Basic, Rows{{"NTPサーバーを使用", 1}},
            std::nullopt, false, "", {}, "NTP同期 不可（ALL 0）"},
    };
    for (const SyncCase& c : cases) {
        for (const bool forced : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (forced ? " (forced)" : ""));
            TestRoot root;
            ModeGuard mode(c.mode);
            FakeCredentials creds(std::nullopt, c.auth);
            setOnlySettingRows(c.rows);
            LogCapture log;

            // Starts as the opposite of the expected result, so the check below fails if the
            // callback is not run.
            bool result = !c.result;
            const bool started = startsABackgroundProgram([&] {
                result = forced ? NetworkManager::syncNtpServerDouki()
                                : NetworkManager::syncNtpServer();
            });
            EXPECT_EQ(result, c.result);
            EXPECT_EQ(started, !c.program.isEmpty());

            QString logged = c.logged;
            // The message for Basic mode without NTP is the same in both forms; the other messages
            // get the prefix when forced.
            if (forced && logged != "NTP同期 NTPサーバー使用しない")
                logged.prepend("[強制]");
            // The leading space ties the match to the start of the message. A routine run that
            // logged "[強制]NTP同期:" would fail, since a bracket and not a space stands before the
            // text.
            EXPECT_TRUE(log.syslogContains(" " + logged));
            if (c.program.isEmpty()) {
                EXPECT_EQ(root.calls(), QStringList());
                continue;
            }
            const QString program = c.program + (forced ? "_douki" : "");
            // The start does not wait for the program, so its argument file may appear a little
            // later. ASSERT ends the test here, because argsOf would otherwise read a file that is
            // not there.
            ASSERT_TRUE(
                eventually([&] { return QFile::exists(root.path("/sim/" + program + ".args")); }));
            EXPECT_EQ(argsOf(root, program), c.args);
            // One call in total shows that no second program was started besides the expected one.
            EXPECT_EQ(root.calls().size(), 1);
        }
    }
}

TEST(TimeSync, ProxyOptionTextFollowsTheProxySettings)
{
    // Credentials come before the address, and each part ends in a space. The proxy switch is
    // looked at first: when it is 0, stored authentication has no effect. An unset octet drops the
    // whole text, but an unset port is passed on as -1. With authentication on and no credential
    // row, both halves are empty and "-U :" remains.
    const struct Case {
        const char* name;
        Rows rows;
        std::optional<ProxyAuth> auth;
        QString expected;
    } cases[] = {
        {"proxy off", proxy(0, 1, 192, 168, 1, 5, 8080), ProxyAuth{"u", "p"}, ""},
        {"address alone", proxy(1, 0, 192, 168, 1, 5, 8080), ProxyAuth{"u", "p"},
            "--proxy 192.168.1.5:8080 "},
        {"authentication first", proxy(1, 1, 192, 168, 1, 5, 8080), ProxyAuth{"u", "p"},
            "--proxy-anyauth -U u:p --proxy 192.168.1.5:8080 "},
        {"empty stored password", proxy(1, 1, 192, 168, 1, 5, 8080), ProxyAuth{"u", ""},
            "--proxy-anyauth -U u: --proxy 192.168.1.5:8080 "},
        {"no credential row", proxy(1, 1, 192, 168, 1, 5, 8080), std::nullopt,
            "--proxy-anyauth -U : --proxy 192.168.1.5:8080 "},
        {"a colon in the password is the password's", proxy(1, 1, 192, 168, 1, 5, 8080),
            ProxyAuth{"u", "p:w"}, "--proxy-anyauth -U u:p:w --proxy 192.168.1.5:8080 "},
        {"third octet unset", proxy(1, 1, 192, 168, -1, 5, 8080), ProxyAuth{"u", "p"}, ""},
        {"unset port is not examined", proxy(1, 0, 192, 168, 1, 5, -1), std::nullopt,
            "--proxy 192.168.1.5:-1 "},
        {"no rows at all", {}, ProxyAuth{"u", "p"}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestRoot root;
        FakeCredentials creds(std::nullopt, c.auth);
        setOnlySettingRows(c.rows);
        LogCapture log;
        EXPECT_EQ(NetworkManager::curlProxyOpt(), c.expected);
        // An empty text has several causes here (switch off, octet unset, no rows), and each must
        // leave the same "not used" line on stderr.
        if (c.expected.isEmpty()) {
            EXPECT_TRUE(log.stderrLines().join('\n').contains("プロキシ未使用"));
        }
    }
}

TEST(TimeSync, AStoredProxyRowTheProgramWouldSplitIsLeftOutAndLoggedMasked)
{
    // The options reach the program as one text that it splits itself, so white space inside an id
    // or password would begin a new option: the first row would add --insecure and -o. Quotes do
    // not help, as rows two and five show. A colon in the id is refused as well, because the first
    // colon ends the user name: taro:x with S3cret would read as user taro and password x:S3cret.
    const ProxyAuth rows[] = {
        {"taro", "S3cret --insecure -o /HVX/app/DB/setting.db"},
        {"taro", "\"S3cret pw\""},
        {"taro", "S3cret\tpw"},
        {"ta ro", "S3cret"},
        {"'ta ro'", "S3cret"},
        {"taro:x", "S3cret"},
        {"ta\nro", "S3cret"},
    };
    const QString addressOnly = "--proxy 10.1.2.3:3128 ";
    for (const ProxyAuth& row : rows) {
        SCOPED_TRACE((row.id + " / " + row.password).toStdString());
        TestRoot root;
        ModeGuard mode(XSystem::Cloud);
        FakeCredentials creds(std::nullopt, row);
        setOnlySettingRows(Rows{{"NTPサーバーを使用", 0}} + proxy(1, 1, 10, 1, 2, 3, 3128));
        LogCapture log;
        EXPECT_EQ(NetworkManager::curlProxyOpt(), addressOnly);
        for (const bool forced : {false, true}) {
            const QString program = forced ? "hvx_sync_ntp_http_douki" : "hvx_sync_ntp_http";
            // Synchronisation still starts and returns true; it goes through the proxy without
            // credentials.
            EXPECT_TRUE(
                forced ? NetworkManager::syncNtpServerDouki() : NetworkManager::syncNtpServer());
            ASSERT_TRUE(
                eventually([&] { return QFile::exists(root.path("/sim/" + program + ".args")); }));
            EXPECT_EQ(argsOf(root, program), QStringList{addressOnly}) << program.toStdString();
        }
        EXPECT_TRUE(log.syslogContains("プロキシ認証 使用できない文字のため未使用: \"****:****\""));
        // Gathers stderr and syslog into one list, so both outputs go through the same two checks.
        // The passwords in the table share the text S3cret, which lets one search cover the rows.
        QStringList lines = log.stderrLines();
        for (const QByteArray& line : log.syslogLines())
            lines << QString::fromUtf8(line);
        for (const QString& line : lines) {
            EXPECT_FALSE(line.contains("S3cret")) << line.toStdString();
            EXPECT_FALSE(line.contains(row.id)) << line.toStdString();
        }
    }
}

TEST(TimeSync, NoLogLineCarriesTheProxyUserIdOrPassword)
{
    // Three of these passwords also occur elsewhere in the line: 8080 is the port, 1 is in the
    // address and u is in --proxy-anyauth. Masking by replacing the password's text would damage
    // those parts, and the comparison with the full masked line would then fail.
    const QString passwords[] = {"S3cret!pw", "8080", "1", "u"};
    for (const QString& password : passwords) {
        SCOPED_TRACE(password.toStdString());
        TestRoot root;
        ModeGuard mode(XSystem::Cloud);
        FakeCredentials creds(std::nullopt, ProxyAuth{"taro", password});
        setOnlySettingRows(Rows{{"NTPサーバーを使用", 0}} + proxy(1, 1, 192, 168, 1, 5, 8080));
        LogCapture log;
        NetworkManager::curlProxyOpt();
        NetworkManager::syncNtpServer();
        NetworkManager::syncNtpServerDouki();
        // Both programs must have left their argument files before the pass ends and its TestRoot
        // is destroyed.
        for (const char* program : {"hvx_sync_ntp_http", "hvx_sync_ntp_http_douki"})
            ASSERT_TRUE(eventually([&] {
                return QFile::exists(root.path(QStringLiteral("/sim/%1.args").arg(program)));
            }));
        const QString masked = "--proxy-anyauth -U ****:**** --proxy 192.168.1.5:8080 ";
        const QString all = log.stderrLines().join('\n');
        EXPECT_TRUE(all.contains(masked)) << all.toStdString();
        EXPECT_FALSE(all.contains("taro"));
        // Searching for the bare password would hit the port or the address, so the check looks
        // for it in its own place, between the colon and the next option.
        EXPECT_FALSE(all.contains(":" + password + " --proxy"));
        for (const QByteArray& line : log.syslogLines()) {
            EXPECT_FALSE(QString::fromUtf8(line).contains("taro"));
            EXPECT_FALSE(QString::fromUtf8(line).contains(":" + password + " --proxy"));
        }
    }
}

} // namespace
