/*
 * Exercises the Wi-Fi and proxy credential accessors against a real setting.db: texts written by
 * the setters must come back from the getters unchanged, an absent row must stay absent, and a
 * failing statement must return false without putting a password in the log. The fixture gives
 * each test its own root and known starting values in both tables. Several checks read the tables
 * directly through rowsOf, so a setter and a getter that erred in the same way would still show.
 * The last test uses no fixture and looks at file modes in the stage directory.
 */
#include "DBProxy.h"
#include "DBWifi.h"
#include "LogCapture.h"
#include "StoreTestUtil.h"
#include "TestRoot.h"

#include <QFileInfo>
#include <gtest/gtest.h>

namespace
{

const QString File = QStringLiteral("../DB/setting.db");
const QString Wifi = QStringLiteral("無線LAN設定");
const QString Proxy = QStringLiteral("プロキシ認証");

// The updates in SetUp have no WHERE clause and rely on the installed row of each table: on an
// empty table they would succeed and change nothing. The root is a member, so it exists before
// SetUp runs its SQL.
class Credentials : public ::testing::Test
{
protected:
    void SetUp() override
    {
        runSql(File, "UPDATE wifi SET ssid = 'office', password = 'secret-1', security = 'WPA2'");
        runSql(File, "UPDATE proxy SET id = 'proxyuser', password = 'secret-2'");
    }
    TestRoot root;
};

// Texts a user may type on the keyboard.
const QString Typed[] = {
    QStringLiteral("it's"),
    QStringLiteral("say \"hi\""),
    QStringLiteral("back\\slash\\"),
    QStringLiteral("  blanks around  "),
    QStringLiteral("x'); DROP TABLE wifi; --"),
    QStringLiteral("日本語のネットワーク"),
    QStringLiteral("%_*?"),
    QStringLiteral(""),
};

TEST_F(Credentials, WifiTextsAreStoredAndReadBackExactly)
{
    for (const QString& text : Typed) {
        SCOPED_TRACE(text.toStdString());
        // The index is the position of the setter's field among the outputs of getWifi, so
        // setWifiSecurity is checked in out[2].
        struct Field {
            bool (*set)(QString, QString);
            int index;
        } fields[] = {{&DBWifi::setWifiSsid, 0}, {&DBWifi::setWifiPassword, 1},
            {&DBWifi::setWifiSecurity, 2}};
        for (const Field& f : fields) {
            SCOPED_TRACE(f.index);
            ASSERT_TRUE(f.set(Wifi, text));
            // The outputs start as "p" so that a getter that leaves one untouched fails even for
            // the empty text.
            QString out[3] = {"p", "p", "p"};
            ASSERT_TRUE(DBWifi::getWifi(Wifi, &out[0], &out[1], &out[2]));
            EXPECT_EQ(out[f.index], text);
        }
    }
}

TEST_F(Credentials, ProxyTextsAreStoredAndReadBackExactly)
{
    for (const QString& text : Typed) {
        SCOPED_TRACE(text.toStdString());
        ASSERT_TRUE(DBProxy::setId(Proxy, text));
        // The added "!" keeps the two columns different, so swapped fields show: the empty text is
        // stored as id "" and password "!".
        ASSERT_TRUE(DBProxy::setPass(Proxy, text + "!"));
        QString id = "p", password = "p";
        ASSERT_TRUE(DBProxy::getAuth(Proxy, &id, &password));
        EXPECT_EQ(id, text);
        EXPECT_EQ(password, text + "!");
    }
}

// A null QString would normally be bound as SQL NULL. NULL and '' look alike once read as text,
// hence the separate IS NULL columns, which must be 0.
TEST_F(Credentials, AnEmptyOrNullTextIsStoredAsEmpty)
{
    EXPECT_TRUE(DBWifi::setWifiSsid(Wifi, QString()));
    EXPECT_TRUE(DBWifi::setWifiPassword(Wifi, QStringLiteral("")));
    EXPECT_TRUE(DBProxy::setPass(Proxy, QString()));
    EXPECT_EQ(rowsOf(File, "SELECT ssid IS NULL, ssid, password FROM wifi"),
        (QList<QStringList>{{"0", "", ""}}));
    EXPECT_EQ(rowsOf(File, "SELECT password IS NULL, password FROM proxy"),
        (QList<QStringList>{{"0", ""}}));
}

TEST_F(Credentials, EachWriteChangesOnlyItsOwnField)
{
    // The cases build on each other: each expected row contains the changes of the cases before
    // it, so their order matters.
    struct Case {
        const char* name;
        std::function<bool()> write;
        QStringList wifi, proxy;
    } cases[] = {
        {"ssid", [] { return DBWifi::setWifiSsid(Wifi, "home"); }, {"home", "secret-1", "WPA2"},
            {"proxyuser", "secret-2"}},
        {"passphrase", [] { return DBWifi::setWifiPassword(Wifi, "new-pass"); },
            {"home", "new-pass", "WPA2"}, {"proxyuser", "secret-2"}},
        {"security", [] { return DBWifi::setWifiSecurity(Wifi, "OPEN"); },
            {"home", "new-pass", "OPEN"}, {"proxyuser", "secret-2"}},
        {"proxy id", [] { return DBProxy::setId(Proxy, "other"); }, {"home", "new-pass", "OPEN"},
            {"other", "secret-2"}},
        {"proxy password", [] { return DBProxy::setPass(Proxy, "pw"); },
            {"home", "new-pass", "OPEN"}, {"other", "pw"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(c.write());
        EXPECT_EQ(
            rowsOf(File, "SELECT ssid, password, security FROM wifi"), QList<QStringList>{c.wifi});
        EXPECT_EQ(rowsOf(File, "SELECT id, password FROM proxy"), QList<QStringList>{c.proxy});
    }
}

TEST_F(Credentials, AMissingRowIsNotFoundAndNeverCreated)
{
    QString ssid = "s", password = "p", security = "x", id = "i";
    EXPECT_FALSE(DBWifi::getWifi("別の設定", &ssid, &password, &security));
    EXPECT_FALSE(DBProxy::getAuth("別の設定", &id, &password));
    EXPECT_EQ(ssid, "s");
    EXPECT_EQ(password, "p");
    EXPECT_EQ(security, "x");
    EXPECT_EQ(id, "i");

    // True from a setter means that the statement ran, not that a row matched. The jname lists
    // below prove that no row was inserted.
    EXPECT_TRUE(DBWifi::setWifiSsid("別の設定", "x"));
    EXPECT_TRUE(DBWifi::setWifiPassword("別の設定", "x"));
    EXPECT_TRUE(DBWifi::setWifiSecurity("別の設定", "x"));
    EXPECT_TRUE(DBProxy::setId("別の設定", "x"));
    EXPECT_TRUE(DBProxy::setPass("別の設定", "x"));
    EXPECT_EQ(rowsOf(File, "SELECT jname FROM wifi"), QList<QStringList>{{Wifi}});
    EXPECT_EQ(rowsOf(File, "SELECT jname FROM proxy"), QList<QStringList>{{Proxy}});
}

TEST_F(Credentials, FailuresReportFalseAndNeverLogTheSecrets)
{
    runSql(File, "DROP TABLE wifi");
    runSql(File, "DROP TABLE proxy");
    LogCapture log;
    QString a, b, c;
    EXPECT_FALSE(DBWifi::getWifi(Wifi, &a, &b, &c));
    EXPECT_FALSE(DBWifi::setWifiPassword(Wifi, "wifi-secret-xyz"));
    EXPECT_FALSE(DBProxy::getAuth(Proxy, &a, &b));
    // Both test passwords end in "secret-xyz", so one search of the joined log output covers them.
    EXPECT_FALSE(DBProxy::setPass(Proxy, "proxy-secret-xyz"));
    const QString all
        = log.stderrLines().join('\n') + QString::fromUtf8(log.syslogLines().join('\n'));
    EXPECT_TRUE(all.contains("wifi")) << all.toStdString(); // the failures were logged
    EXPECT_FALSE(all.contains("secret-xyz")) << all.toStdString();
}

TEST(SecretDatabaseFiles, AreInstalledReadableByTheirOwnerOnly)
{
    const QFileDevice::Permissions groupOrOther = QFileDevice::ReadGroup | QFileDevice::WriteGroup
        | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::WriteOther
        | QFileDevice::ExeOther;
    for (const char* name : {"master.db", "master.temp.db", "setting.db"}) {
        SCOPED_TRACE(name);
        const QFileInfo info(TestRoot::stageDir() + "/HVX/app/DB/" + name);
        ASSERT_TRUE(info.exists());
        EXPECT_TRUE(info.permissions() & QFileDevice::ReadOwner);
        // The mask must leave nothing: mode 0600 passes, while 0640 fails on ReadGroup.
        EXPECT_EQ(info.permissions() & groupOrOther, QFileDevice::Permissions());
    }
}

} // namespace
