// The communication screens under the real page switchboard (Form1Clock):
// what happens when the controller's return deadline deletes them, and what
// the log holds after a whole session of typing secrets.
#include "ClockTestSupport.h"
#include "CommScreenSupport.h"
#include "DBProxy.h"
#include "DBWifi.h"
#include "Form4Settei6Proxy.h"
#include "Form4Settei6Wifi.h"
#include "LogCapture.h"
#include "PageRegistry.h"
#include "SettingsCommPages.h"

#include <QPointer>
#include <QRegularExpression>

using namespace comm_test;

// Joins ClockTest's running switchboard with the communication pages, so that the tests open
// screens by page number through the clock, touch them, and then compare root's recorded calls and
// files, the stored rows or the captured log.
class CommUnderClockTest : public ClockTest
{
protected:
    void SetUp() override
    {
        ClockTest::SetUp();
        registerSettingsCommPages();
    }
    // The screen the controller shows now, once its drawing is answered.
    QObject* shown()
    {
        // The drawing is answered before the controller is asked, so the form returned is the one
        // left once that answer has been worked off.
        replyAndSettle("<gui><status>ready</status></gui>");
        return access->currentForm();
    }
};

TEST_F(CommUnderClockTest, TheReturnDeadlineDeletingTheWifiScreenBringsTheNetworkUp)
{
    ModeGuard mode(XSystem::Cloud);
    // One minute until the clock page returns, which is why 61 seconds are advanced further down.
    setSettingRow(U("時計画面に戻る時間"), 1);
    setSettingRow(U("無線LAN"), 1);
    DBWifi::setWifiSsid(U("無線LAN設定"), QStringLiteral("hx-office"));
    DBWifi::setWifiPassword(U("無線LAN設定"), QStringLiteral("s3cret"));
    // Stored as WPA on purpose: the WPA2 in the file at the end can then come only from the touch
    // on the screen.
    DBWifi::setWifiSecurity(U("無線LAN設定"), QStringLiteral("WPA"));
    startClock();
    root.clearCalls();
    clock->moveToShosai(38, nullptr, QStringLiteral("10"));
    // A QPointer turns null when its object is deleted, so the deletion can be checked without
    // touching the dead screen.
    QPointer<QObject> wifi = shown();
    ASSERT_TRUE(qobject_cast<Form4Settei6Wifi*>(wifi));
    // Opening the Wi-Fi screen already stops the watcher and takes the network down, in this
    // order. The pattern leaves out other recorded calls, such as beeps.
    EXPECT_EQ(root.calls().filter(QRegularExpression(QStringLiteral("^(killall|net_|hvx_netif)"))),
        (QStringList{"killall hvx_netif_watch", "net_down.sh"}));
    touch(QStringLiteral("Sec_WPA2"));
    // Cleared so that a starter call found later must come from the deadline.
    root.clearCalls();
    advance(61);
    EXPECT_TRUE(wifi.isNull());
    // The set-up may end after the screen is gone, so its last program is waited for.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return root.calls().contains(QStringLiteral("hvx_netif_watch_starter")); },
        kPatienceMs));
    // The security is the touched one, while password and SSID are the stored ones: an unsaved
    // choice on the screen counts even when the deadline closes it.
    EXPECT_EQ(root.readFile(QStringLiteral("/HVX/etc/network/config/wlan0/wifi.sh")),
        "WLAN_SMODE=WPA2\nWLAN_PASS=s:s3cret\nWLAN_ESSID=hx-office\n");
}

TEST_F(CommUnderClockTest, ASessionOfTypingSecretsLeavesNoneOfThemInTheLog)
{
    ModeGuard mode(XSystem::Velto);
    setSettingRow(U("プロキシ設定"), 1);
    setSettingRow(U("プロキシ認証"), 1);
    setSettingRow(U("無線LAN"), 1);
    DBWifi::setWifiSsid(U("無線LAN設定"), QStringLiteral("hx-office"));
    // Mixed letters, digits and signs make it unlikely that an ordinary log line holds three of
    // these characters in a row by chance.
    const QString userId = QStringLiteral("Qz7uSr");
    const QString password = QStringLiteral("Kx9#pW'v");
    const QString passphrase = QStringLiteral("Jw4$Rq{m}");
    startClock();
    LogCapture log;

    clock->moveToShosai(39, nullptr, QStringLiteral("20"));
    ASSERT_TRUE(qobject_cast<Form4Settei6Proxy*>(shown()));
    for (const auto& field : {qMakePair(QStringLiteral("ModeId"), userId),
             qMakePair(QStringLiteral("ModePass"), password)}) {
        touch(field.first);
        for (const QString& k : keyboardKeys(field.second))
            touch(k);
        touch(QStringLiteral("Full_Enter"));
    }
    touch(QStringLiteral("_BG_Back"));
    ASSERT_TRUE(shown());
    clock->moveToShosai(38, access->currentForm(), QStringLiteral("10"));
    ASSERT_TRUE(qobject_cast<Form4Settei6Wifi*>(shown()));
    touch(QStringLiteral("Mode_PW_INP"));
    // The passphrase field is emptied before typing; anything left over would show in the
    // comparison with the stored phrase below.
    for (int i = 0; i < 70; ++i)
        touch(QStringLiteral("Full_Del"));
    for (const QString& k : keyboardKeys(passphrase))
        touch(k);
    touch(QStringLiteral("Full_Enter"));
    touch(QStringLiteral("_BG_Back"));
    ASSERT_TRUE(shown());

    QString id, pass, ssid, phrase, security;
    DBProxy::getAuth(U("プロキシ認証"), &id, &pass);
    DBWifi::getWifi(U("無線LAN設定"), &ssid, &phrase, &security);
    // Proves that the typing reached the database. Without it, a log free of secrets would say
    // nothing.
    ASSERT_EQ(id, userId);
    ASSERT_EQ(pass, password);
    ASSERT_EQ(phrase, passphrase);

    QStringList lines = log.stderrLines();
    for (const QByteArray& l : log.syslogLines())
        lines << QString::fromUtf8(l);
    // With no captured line the loop below would pass without checking anything.
    ASSERT_FALSE(lines.isEmpty());
    for (const QString& l : lines) {
        SCOPED_TRACE(l.toStdString());
        // Neither a key of the keyboard nor three characters of a secret in a row.
        EXPECT_FALSE(l.contains(QStringLiteral("Full_")));
        // A window of three characters slides over each secret: Qz7uSr gives Qz7, z7u, 7uS and
        // uSr. This also finds a secret that was logged in part.
        for (const QString& secret : {userId, password, passphrase})
            for (int i = 0; i + 3 <= secret.size(); ++i)
                EXPECT_FALSE(l.contains(secret.mid(i, 3))) << secret.mid(i, 3).toStdString();
    }
}
