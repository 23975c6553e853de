// Every secret entry of the terminal typed under the real controller, whose
// keypad lives as long as the application and sees every touch: no key of
// what was typed reaches standard error or the system log.
#include "ClockTestSupport.h"
#include "CommScreenSupport.h"
#include "DBWifi.h"
#include "Form4Settei0MenuBase.h"
#include "LogCapture.h"
#include "MaintenancePages.h"
#include "RegistrationPages.h"
#include "SettingsCommPages.h"

#include <QRegularExpression>
#include <ostream>

using comm_test::U;

namespace
{

// The touch ids that type the characters of `text`: ten keys, or the keys
// of the full keyboard (its layer keys say no character).
QStringList keysOf(const QString& text, bool keyboard)
{
    if (keyboard)
        return comm_test::keyboardKeys(text).filter(QStringLiteral("Full_"));
    QStringList out;
    for (const QChar d : text)
        out << QStringLiteral("Sel3x4_") + d;
    return out;
}

} // namespace

// One secret entry: the page and the touches that open it, what is typed.
struct SecretEntry {
    const char* name;
    XSystem::_xmode mode;
    int page;
    const char* item; // the page's key, or the menu level for a list
    const char* open; // the touch that opens the entry, "" when it is open
    const char* typed;
    bool keyboard; // the full keyboard, else the ten keys
    const char* enter;
};

std::ostream& operator<<(std::ostream& os, const SecretEntry& e)
{
    return os << e.name;
}

class TypedCodesTest : public ClockTest, public ::testing::WithParamInterface<SecretEntry>
{
protected:
    void SetUp() override
    {
        ClockTest::SetUp();
        registerMaintenancePages();
        registerRegistrationPages();
        registerSettingsCommPages();
        // Codes of their own, never the ones typed below.
        setSettingRow(U("管理者パスワード"), 111111);
        setSettingRow(U("マスターモード暗証番号"), 222222);
        setSettingRow(U("メンテナンスモード暗証番号"), 333333);
        setSettingRow(U("USB転送暗証番号"), 444444);
        execSettingDb(QStringLiteral("INSERT INTO setting (item, value, update_time, jname) "
                                     "VALUES ('', 'hx-backup-key', 0, 'バックアップ暗証キー') "
                                     "ON CONFLICT(jname) DO UPDATE SET value = excluded.value"));
        root.writeFile(
            QStringLiteral("/sim/mount"), "/dev/sda1 on /mnt/usbmemA type vfat (rw)\n");
        setSettingRow(U("プロキシ設定"), 1);
        setSettingRow(U("プロキシ認証"), 1);
        setSettingRow(U("無線LAN"), 1);
        DBWifi::setWifiSsid(U("無線LAN設定"), QStringLiteral("hx-office"));
    }
    void TearDown() override
    {
        Form4Settei0MenuBase::StaticMenuMode = MenuModes::Normal;
        ClockTest::TearDown();
    }
    // The page the controller shows now, once its drawing is answered.
    QObject* shown()
    {
        replyAndSettle("<gui><status>ready</status></gui>");
        return access->currentForm();
    }
    // From the clock screen to the entry, as a person gets there.
    void openEntry(const SecretEntry& e)
    {
        const QString item = QString::fromLatin1(e.item);
        if (e.page == 23)
            clock->movePage(23, nullptr);
        else if (item == QLatin1String("menu"))
            clock->moveToMenu(e.page, nullptr, MenuModes::Normal);
        else if (item == QLatin1String("master"))
            clock->moveToMenu(e.page, nullptr, MenuModes::Master);
        else
            clock->moveToShosai(e.page, nullptr, item);
        ASSERT_TRUE(shown());
        if (*e.open)
            touch(QString::fromLatin1(e.open));
    }
};

const SecretEntry kEntries[] = {
    {"administrator password on the pop-up menu", XSystem::Basic, 23, "", "Kanri", "864209",
        false, "Enter"},
    {"mode code on the settings menu", XSystem::Basic, 24, "menu", "Maintenance", "864209", false,
        "Enter"},
    {"USB transfer code", XSystem::Basic, 13, "00", "Run", "864209", false, "Enter"},
    {"master mode code on the USB page", XSystem::Basic, 13, "03", "Run", "864209", false,
        "Enter"},
    {"day code of a backup", XSystem::Basic, 13, "04", "Run", "86420975", false, "Enter"},
    {"master mode code to send every stamp", XSystem::Cloud, 14, "12", "DA_Send", "864209", false,
        "Enter"},
    {"administrator password being set", XSystem::Basic, 51, "03", "", "864209", false, "Enter"},
    {"security number of a magnetic card", XSystem::Basic, 49, "master", "03_1", "7531", false,
        "Enter"},
    {"proxy password", XSystem::Basic, 39, "20", "ModePass", "Kx9pWv", true, "Full_Enter"},
    {"Wi-Fi passphrase", XSystem::Basic, 38, "10", "Mode_PW_INP", "Jw4Rqm", true, "Full_Enter"},
};

TEST_P(TypedCodesTest, NoKeyOfTheEntryReachesTheLogWithTheClockKeypadAlive)
{
    const SecretEntry& e = GetParam();
    ModeGuard mode(e.mode);
    // The administrator pages open at the master level.
    Form4Settei0MenuBase::StaticMenuMode = e.page == 51 ? MenuModes::Master : MenuModes::Normal;
    startClock();
    // The clock screen's keypad lives, inactive, under every page.
    ASSERT_TRUE(access->keypad());
    ASSERT_FALSE(access->keypadActive());
    openEntry(e);
    LogCapture log;
    const QString typed = QString::fromLatin1(e.typed);
    for (const QString& k : e.keyboard ? comm_test::keyboardKeys(typed) : keysOf(typed, false))
        touch(k);
    touch(QLatin1String(e.enter));

    QStringList lines = log.stderrLines();
    for (const QByteArray& l : log.syslogLines())
        lines << QString::fromUtf8(l);
    // The entry took the touches, and they were logged without what they typed.
    ASSERT_FALSE(lines.filter(QStringLiteral("end parse:")).isEmpty());
    ASSERT_FALSE(lines.filter(QRegularExpression(QStringLiteral("[Aa]ctive: true"))).isEmpty());
    const QStringList keys = keysOf(typed, e.keyboard);
    for (const QString& l : lines) {
        SCOPED_TRACE(l.toStdString());
        for (const QString& k : keys)
            EXPECT_FALSE(l.contains(k));
        EXPECT_FALSE(l.contains(QStringLiteral("Value:")));
        for (int i = 0; i + 3 <= typed.size(); ++i)
            EXPECT_FALSE(l.contains(typed.mid(i, 3))) << typed.mid(i, 3).toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(EverySecretEntry, TypedCodesTest, ::testing::ValuesIn(kEntries),
    [](const ::testing::TestParamInfo<SecretEntry>& info) {
        std::string name;
        for (const QString& word : QString::fromLatin1(info.param.name)
                 .split(QRegularExpression(QStringLiteral("[^A-Za-z0-9]")), Qt::SkipEmptyParts))
            name += (word.left(1).toUpper() + word.mid(1)).toStdString();
        return name;
    });
