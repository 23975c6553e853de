// The simulator's demo data as hx_demodata writes it into a root: each demo
// employee is identified by the terminal's own card modules from the IC card
// and the magnetic card that sim/present presents, holds the finger
// templates that the sensor simulator recognises in the finger sim/present
// places, and the clock screen preselects a category, so that a new user's
// first card stamps at once.

#include "DemoData.h"
#include "CardMessage.h"
#include "DBAlert.h"
#include "DBBento.h"
#include "DBMaster.h"
#include "DBPanel.h"
#include "DBSetting.h"
#include "FvSensorSim.h"
#include "HxRoot.h"
#include "ICCardModule.h"
#include "MagCardModule.h"
#include "QtPrinters.h"
#include "TestRoot.h"

#include <QCryptographicHash>
#include <QFile>
#include <QLocalSocket>
#include <QMessageAuthenticationCode>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace
{

constexpr int kPatienceMs = 10000;

// One card message on a connection of its own, as the reader services send it.
void sendCardMessage(const char* socketPath, const std::string& message)
{
    QLocalSocket socket;
    socket.connectToServer(hxPath(QString::fromLatin1(socketPath)));
    ASSERT_TRUE(socket.waitForConnected(kPatienceMs)) << socket.errorString().toStdString();
    socket.write(QByteArray::fromStdString(message));
    ASSERT_TRUE(socket.waitForBytesWritten(kPatienceMs));
    socket.disconnectFromServer();
}

QString base64Of(const FvSensorSim::Vein& vein)
{
    return QString::fromLatin1(
        QByteArray(reinterpret_cast<const char*>(vein.data()), int(vein.size())).toBase64());
}

class DemoDataTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QString why;
        ASSERT_TRUE(demo.load(QStringLiteral(HX_DEMO_DATA), &why)) << why.toStdString();
        ASSERT_FALSE(demo.employees().isEmpty());
        QProcess tool;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HX_ROOT"), root.root());
        tool.setProcessEnvironment(env);
        tool.setProcessChannelMode(QProcess::MergedChannels);
        tool.start(QStringLiteral(HX_DEMO_TOOL), {QStringLiteral(HX_DEMO_DATA)});
        ASSERT_TRUE(tool.waitForFinished(kPatienceMs));
        ASSERT_EQ(tool.exitCode(), 0) << tool.readAll().constData();
    }

    TestRoot root;
    DemoData demo;
};

TEST_F(DemoDataTest, EveryEmployeeIsIdentifiedByCardAndBySwipe)
{
    ICCardModule ic;
    MagCardModule mag;
    QSignalSpy icTouches(&ic, &ICCardModule::cardTouch);
    QSignalSpy magTouches(&mag, &MagCardModule::cardTouch);
    for (const DemoEmployee& e : demo.employees()) {
        SCOPED_TRACE(e.name.toStdString());
        // The NFC service writes the IDm in lower case, hxcrd the track's digits.
        icTouches.clear();
        sendCardMessage(CardMessage::IcSocketPath,
            CardMessage::writeIcCard(
                0x33, 0x01b7, CardMessage::TypeFeliCa, 8, e.idm.toLower().toStdString()));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !icTouches.isEmpty(); }, kPatienceMs));
        EXPECT_TRUE(icTouches.first().at(0).toBool());
        EXPECT_EQ(icTouches.first().at(2).toInt(), 0) << "an employee's card is no administrator's";
        EXPECT_EQ(icTouches.first().at(3).toInt(), e.id);
        EXPECT_EQ(icTouches.first().at(4).toString(), e.name);

        magTouches.clear();
        sendCardMessage(CardMessage::MagSocketPath,
            CardMessage::writeMagCard(CardMessage::MagResultGood, e.track.toStdString()));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !magTouches.isEmpty(); }, kPatienceMs));
        EXPECT_TRUE(magTouches.first().at(0).toBool());
        EXPECT_EQ(magTouches.first().at(2).toInt(), -1)
            << "the swipe was not read as an employee's";
        EXPECT_EQ(magTouches.first().at(3).toInt(), e.id);
        EXPECT_EQ(magTouches.first().at(4).toString(), e.name);
    }
}

TEST_F(DemoDataTest, TheMasterCardOpensTheAdministratorsMenus)
{
    int auth = -1;
    ASSERT_TRUE(DBMaster::getCardAuthByCardID(demo.masterCardIdm(), &auth));
    EXPECT_EQ(auth, 2);
}

// The demo gives the backup's day code a key, so the README's way to the
// backup works in a run; the tool reads it from the run's settings and
// derives the code as the README says.
TEST_F(DemoDataTest, TheDemoSetsTheBackupKeyThatTheDayCodeToolReads)
{
    QString key;
    ASSERT_TRUE(DBSetting::getSettingText(QStringLiteral("バックアップ暗証キー"), &key));
    ASSERT_FALSE(key.isEmpty());
    QProcess tool;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("HX_ROOT"));
    env.remove(QStringLiteral("HX_TEST_CLOCK"));
    tool.setProcessEnvironment(env);
    tool.start(QStringLiteral(HX_DAYCODE), {QStringLiteral("--root"), root.root(), QStringLiteral("2025-02-28")});
    ASSERT_TRUE(tool.waitForFinished(kPatienceMs));
    ASSERT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().constData();
    // Eight digits: the first four bytes of HMAC-SHA256 over "yyyyMMdd",
    // big-endian, modulo 10^8.
    const QByteArray mac = QMessageAuthenticationCode::hash("20250228", key.toUtf8(), QCryptographicHash::Sha256);
    const quint32 head = quint32(quint8(mac[0])) << 24 | quint32(quint8(mac[1])) << 16
        | quint32(quint8(mac[2])) << 8 | quint32(quint8(mac[3]));
    EXPECT_EQ(tool.readAllStandardOutput(),
        QStringLiteral("%1\n").arg(head % 100000000u, 8, 10, QLatin1Char('0')).toLatin1());
}

// The root's own sim/present takes --root as the repository's does, so the
// command a run prints works with either.
TEST_F(DemoDataTest, TheRootsPresenterTakesTheRootAsTheRepositorysDoes)
{
    ASSERT_TRUE(QFile::copy(QStringLiteral(HX_DEMO_DATA), root.path(QStringLiteral("/sim/demo.json"))));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("HX_ROOT"));
    for (const QStringList& rootArgs :
        {QStringList{QStringLiteral("--root"), root.root()}, QStringList{QStringLiteral("--root=") + root.root()}}) {
        SCOPED_TRACE(rootArgs.join(QLatin1Char(' ')).toStdString());
        QProcess present;
        present.setProcessEnvironment(env);
        present.start(QStringLiteral(HX_BUILD_DIR "/root/sim/present"), rootArgs + QStringList{QStringLiteral("list")});
        ASSERT_TRUE(present.waitForFinished(kPatienceMs));
        EXPECT_EQ(present.exitCode(), 0) << present.readAllStandardError().constData();
        EXPECT_TRUE(present.readAllStandardOutput().contains(demo.employees().first().idm.toUtf8()));
    }
}

TEST_F(DemoDataTest, EveryEmployeesFingerIsTheVeinThePresenterPlaces)
{
    for (const DemoEmployee& e : demo.employees()) {
        SCOPED_TRACE(e.name.toStdString());
        int userID = 0;
        QString name;
        ASSERT_TRUE(DBMaster::getUserByFingerID(e.fingerId, &userID, &name, nullptr, nullptr));
        EXPECT_EQ(userID, e.id);
        QString first;
        QString second;
        ASSERT_TRUE(DBMaster::getFingerDataByFingerID(e.fingerId, &first, &second));
        // The sensor identifies a placed finger by the first template.
        EXPECT_EQ(first, base64Of(FvSensorSim::veinOf(e.fingerSeed)));
        EXPECT_NE(second, first);
    }
}

TEST_F(DemoDataTest, TheClockScreenPreselectsInAndOutSoACardStampsAtOnce)
{
    // In/out by order (mode 3) preselects the first panel item of kind 800
    // when it lies on the first page of the design shown.
    int design = -1;
    int inOutMode = -1;
    ASSERT_TRUE(DBSetting::getSetting(QStringLiteral("時計画面"), &design));
    ASSERT_TRUE(DBSetting::getSetting(QStringLiteral("出勤退勤モード"), &inOutMode));
    EXPECT_EQ(inOutMode, 3);
    ASSERT_TRUE(design == 0 || design == 1) << "the four-button design has no in/out button";
    QMap<QString, DBPanel::PanelItem> panel;
    ASSERT_TRUE(DBPanel::getPanel(DBPanel::GamenCode(design), &panel, true));
    const DBPanel::PanelItem* preset = nullptr;
    for (const DBPanel::PanelItem& item : panel) {
        if (item.kubun == 800) {
            preset = &item;
            break;
        }
    }
    ASSERT_NE(preset, nullptr);
    EXPECT_EQ(preset->page_code, 0);
    EXPECT_FALSE(preset->need_mastercard);
}

TEST_F(DemoDataTest, LunchBoxesCanBeOrderedAllDayFromTheClockMenu)
{
    // Windows that follow one another from 00:00 to 23:59, each with buttons.
    QList<QStringList> buttons;
    ASSERT_TRUE(DBBento::getBento(&buttons));
    int covered = 0;
    for (int w = 0; w < 4; ++w) {
        SCOPED_TRACE(w);
        int start = -1;
        int end = -1;
        ASSERT_TRUE(DBSetting::getSetting(QStringLiteral("弁当受付時間帯%1(開始)").arg(w + 1), &start));
        ASSERT_TRUE(DBSetting::getSetting(QStringLiteral("弁当受付時間帯%1(終了)").arg(w + 1), &end));
        if (start < 0)
            continue;
        EXPECT_EQ(start, covered);
        EXPECT_GE(end, start);
        covered = end + 1;
        int inWindow = 0;
        for (const QStringList& b : buttons) {
            inWindow += b.value(1).toInt() == w ? 1 : 0;
            EXPECT_GE(b.value(3).toInt(), 500);
            EXPECT_LE(b.value(3).toInt(), 599);
        }
        EXPECT_GT(inWindow, 0);
    }
    EXPECT_EQ(covered, 24 * 60);
    // お弁当 (5) stands in the menu column before the menu button (1) ends it.
    QList<int> menu;
    for (int slot = 0; slot < 7; ++slot) {
        int value = -1;
        DBSetting::getSetting(QStringLiteral("時計画面メニュー%1").arg(slot), &value);
        menu << value;
        if (value == 1)
            break;
    }
    EXPECT_TRUE(menu.contains(5)) << "menu slots read:" << menu.size();
    int tickets = 0;
    ASSERT_TRUE(DBSetting::getSetting(QStringLiteral("食券の印刷"), &tickets));
    EXPECT_EQ(tickets, 1);
}

TEST_F(DemoDataTest, EveryEmployeeHasAlertsOfBothKindsListedFromTheMenu)
{
    bool result = false;
    bool prevention = false;
    for (const DemoEmployee& e : demo.employees()) {
        SCOPED_TRACE(e.name.toStdString());
        QList<DBAlert::AlertItem> listed;
        ASSERT_TRUE(DBAlert::getAlertShown(QString::number(e.id), &listed));
        for (const DBAlert::AlertItem& a : listed)
            (a.type == 0 ? result : prevention) = true;
        // Shown already: a stamp confirms as before, with no alert popup.
        QList<DBAlert::AlertItem> unseen;
        DBAlert::getAlert(e.id, 10, &unseen);
        EXPECT_TRUE(unseen.isEmpty());
    }
    EXPECT_TRUE(result);
    EXPECT_TRUE(prevention);
    QList<DBAlert::AlertItem> all;
    ASSERT_TRUE(DBAlert::getAlertShownByGroupCode(QStringLiteral("-1"), &all));
    EXPECT_GT(all.size(), 10) << "the group list pages";
    QList<int> menu;
    for (int slot = 0; slot < 7; ++slot) {
        int value = -1;
        DBSetting::getSetting(QStringLiteral("時計画面メニュー%1").arg(slot), &value);
        menu << value;
        if (value == 1)
            break;
    }
    EXPECT_TRUE(menu.contains(8));
    EXPECT_TRUE(menu.contains(9));
    for (const char* name : {"アラート照会", "アラート照会印刷"}) {
        int value = 0;
        ASSERT_TRUE(DBSetting::getSetting(QString::fromUtf8(name), &value));
        EXPECT_EQ(value, 1) << name;
    }
}

} // namespace
