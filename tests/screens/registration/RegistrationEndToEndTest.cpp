// The card and finger vein registration in the real HalvernX on the real
// Vellum, reached as people reach them: the pop-up menu, the master card, the
// menu's entry. Cards come through the real card socket; fingers from the
// sensor simulator through the real Dactyld. HalvernX is also killed in the
// middle of saves: the employee keeps his old registration or has the new
// one, never none.
#include "DB.h"
#include "DBMaster.h"
#include "FvSensorControl.h"
#include "FvSensorSim.h"
#include "HalvernXProgram.h"
#include "MasterRows.h"
#include "RegistrationTestSupport.h"
#include "SettingsScreenSupport.h"
#include "TouchOnGlass.h"
#include "VellumProgram.h"

#include <QProcess>
#include <QRandomGenerator>
#include <QProcessEnvironment>
#include <optional>

using namespace registration_test;

namespace
{

const QString kMasterCard = QStringLiteral("0123456789ABCF00");

// Touch points of the screens (the centres of their areas).
struct Point {
    int x;
    int y;
};
const Point kMenuButton{677, 325};
const Point kCardReg{522, 206};
const Point kFingerReg{522, 254};
const Point kFirstCell{117, 148};
const Point kYes{335, 321};
const Point kChange{270, 321};
const Point kBack{741, 39};

int loops()
{
    return qMax(1, qEnvironmentVariableIntValue("HX_KILL_LOOPS") ?: 3);
}

QString base64Of(const FvSensorSim::Vein& vein)
{
    return QString::fromLatin1(
        QByteArray(reinterpret_cast<const char*>(vein.data()), int(vein.size())).toBase64());
}

bool integrityOk()
{
    QList<QVariant> check;
    return DB::getInstance()->execQueryBase(QStringLiteral("../DB/master.db"),
               QStringLiteral("PRAGMA integrity_check"), {}, &check)
        && check.value(0).toString() == QLatin1String("ok");
}

} // namespace

class RegistrationEndToEnd : public ::testing::Test
{
protected:
    void SetUp() override
    {
        vellum.root().writeFile(QStringLiteral("/sys/class/gpio/gpio40/value"), "1\n");
        vellum.start();
        ASSERT_TRUE(vellum.waitForSocket());
        setSettingRowWithRange(U("非接触カードの登録"), 1, 0, 1);
        // The clock-in button is chosen by itself, so an identified finger stamps.
        setSettingRow(U("出勤退勤モード"), 1);
        masterrows::exec(QStringLiteral("INSERT INTO card_auth (card_id, card_type, id_length, "
                                        "reg_datetime, auth) VALUES (?, 'FeliCa', 8, 0, 2)"),
            {kMasterCard});
    }
    void TearDown() override
    {
        halvernx.kill();
        stopFingerVein();
    }

    void startHalvernX()
    {
        halvernx.setClock(QDateTime(QDate(2026, 12, 14), QTime(9, 0)));
        halvernx.start({QStringLiteral("-Basic")});
        ASSERT_TRUE(halvernx.waitForLog(U("アクティブ化"), 30000))
            << halvernx.log().right(3000).toStdString();
    }

    ::testing::AssertionResult tapFor(Point p, const QString& text)
    {
        return tapThenLog(vellum, halvernx, p.x, p.y, text);
    }
    ::testing::AssertionResult tapForScreen(Point p, const QString& text)
    {
        return tapThenScreen(vellum, halvernx, p.x, p.y, text);
    }

    // The pop-up menu, the master card, then an entry of the menu; true once
    // the log shows `opened` and the page is on the glass.
    ::testing::AssertionResult openFromPopUpMenu(Point entry, const QString& opened)
    {
        const int from = halvernx.log().size();
        const ::testing::AssertionResult touched = tapOnGlass(vellum, halvernx, kMenuButton.x, kMenuButton.y);
        if (!touched)
            return touched;
        if (!halvernx.waitForLog(QStringLiteral("Form3PopMenu::readyVellum"), 20000, from))
            return ::testing::AssertionFailure() << "no pop-up menu";
        if (!halvernx.sendIcCard(kMasterCard))
            return ::testing::AssertionFailure() << "the master card was not sent";
        // The menu is drawn anew for the master mode.
        if (!halvernx.waitForScreen(QStringLiteral("Form3PopMenu::changeMode"), from))
            return ::testing::AssertionFailure() << "the menu did not change to the master mode";
        return tapForScreen(entry, opened);
    }

    // A card held to the reader of a box that asks for one (on the glass,
    // so the read is taken); true once the box that follows is shown.
    ::testing::AssertionResult presentCard(const QString& card)
    {
        const int from = halvernx.log().size();
        if (!halvernx.sendIcCard(card))
            return ::testing::AssertionFailure() << "the card was not sent";
        if (halvernx.waitForScreen(U("カード採用"), from))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "the card was not taken, or what follows not drawn:\n"
                                             << halvernx.log().mid(from).right(3000).toStdString();
    }

    // Taps Yes on the confirmation and kills HalvernX in the save: on even
    // loops while the Yes is being handled, a moment of 0 to 40 ms after its
    // log line (before, in or after the transaction); on odd loops at the
    // line that follows the commit.
    void killInTheSave(int loop, const QString& savedLine)
    {
        if (loop % 2 == 0) {
            ASSERT_TRUE(tapFor(kYes, QStringLiteral("id: \"Pop_Yes\"")));
            QTest::qWait(QRandomGenerator::global()->bounded(40));
        } else {
            ASSERT_TRUE(tapFor(kYes, savedLine));
        }
        halvernx.kill();
    }

    // ---- finger vein ---------------------------------------------------------

    // The sensor simulator and Dactyld, until the service announced the sensor.
    void startFingerVein()
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HX_ROOT"), vellum.root().root());
        sensorProcess.setProcessEnvironment(env);
        sensorProcess.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        sensorProcess.start(QStringLiteral(HX_FVSENSOR_PROGRAM), QStringList());
        ASSERT_TRUE(sensorProcess.waitForStarted(5000));
        ASSERT_TRUE(sensor.connectTo(FvSensorSim::controlPath(vellum.root().root().toStdString()), 10000));
        dactyld.setProcessEnvironment(env);
        dactyld.setWorkingDirectory(vellum.root().path(QStringLiteral("/HVX/app/Service")));
        dactyld.setStandardOutputFile(vellum.root().path(QStringLiteral("/sim/dactyld.out")));
        dactyld.start(vellum.root().path(QStringLiteral("/HVX/app/Service/Dactyld")), QStringList());
        ASSERT_TRUE(dactyld.waitForStarted(5000));
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return QFile::exists(vellum.root().path(QStringLiteral("/tmp/FINGER_OK"))); }, 30000))
            << "Dactyld did not announce the sensor";
    }
    void stopFingerVein()
    {
        sensor.close();
        for (QProcess* p : {&dactyld, &sensorProcess}) {
            if (p->state() != QProcess::NotRunning) {
                p->terminate();
                if (!p->waitForFinished(5000)) {
                    p->kill();
                    p->waitForFinished(5000);
                }
            }
        }
        FakeFingerService::removeQueues();
    }
    bool control(const std::string& line, std::string* reply = nullptr)
    {
        return sensor.request(line, reply);
    }
    // A finger the sensor never saw (or `line`'s), left until the capture's
    // result is logged, then lifted.
    bool placeUntilCaptured(const std::string& line = "place")
    {
        const int from = halvernx.log().size();
        if (!control(line))
            return false;
        const bool captured = halvernx.waitForLog(QStringLiteral("level:"), 20000, from);
        control("lift");
        halvernx.waitForLog(QStringLiteral("status: 0"), 10000, from);
        return captured;
    }

    VellumProgram vellum;
    HalvernXProgram halvernx{vellum.root()};
    QProcess sensorProcess;
    QProcess dactyld;
    FvSensorControl sensor;
};

TEST_F(RegistrationEndToEnd, ACardIsRegisteredFromThePopUpMenuThroughAGroup)
{
    masterrows::addGroup(1, U("総務部"));
    masterrows::addEmployee(1001, U("青木 一郎"), 1);
    startHalvernX();
    ASSERT_TRUE(openFromPopUpMenu(kCardReg, QStringLiteral("Form2Group::Form2Group")));
    // The group's button, then the employee and a card.
    ASSERT_TRUE(tapForScreen({23 + 94, 126 + 22}, QStringLiteral("Form2CardTouroku::Form2CardTouroku")));
    ASSERT_TRUE(tapForScreen(kFirstCell, QStringLiteral("id: \"1001\"")));
    ASSERT_TRUE(presentCard(QStringLiteral("AAAABBBBCCCC0001")));
    // The list is drawn anew after the save.
    ASSERT_TRUE(tapForScreen(kYes, U("カード保存 userID: 1001")));
    EXPECT_EQ(cardRows(1001), (QList<QStringList>{{"AAAABBBBCCCC0001", "FeliCa", "8"}}));
    // Back reopens the group choice.
    EXPECT_TRUE(tapForScreen(kBack, QStringLiteral("Form2Group::Form2Group")));
    EXPECT_TRUE(halvernx.running());
}

TEST_F(RegistrationEndToEnd, ACardSaveKilledMidwayLeavesTheOldOrTheNewCard)
{
    masterrows::addEmployee(1001, U("青木 一郎"), 1, QStringLiteral("0000000000000001"));
    QString stored = QStringLiteral("0000000000000001");
    int saved = 0;
    for (int loop = 0; loop < loops(); ++loop) {
        SCOPED_TRACE(loop);
        const QString fresh = QStringLiteral("AAAABBBBCCCC%1").arg(loop + 1, 4, 10, QLatin1Char('0'));
        startHalvernX();
        // No group: the menu opens the registration directly.
        ASSERT_TRUE(openFromPopUpMenu(kCardReg, QStringLiteral("Form2CardTouroku::Form2CardTouroku")));
        ASSERT_TRUE(tapForScreen(kFirstCell, QStringLiteral("id: \"1001\"")));
        ASSERT_TRUE(tapForScreen(kChange, QStringLiteral("id: \"Pop_C_Yes\"")));
        ASSERT_TRUE(presentCard(fresh));
        killInTheSave(loop, U("カード保存 userID: 1001"));
        EXPECT_TRUE(integrityOk());
        const QList<QStringList> rows = cardRows(1001);
        ASSERT_EQ(rows.size(), 1) << "the employee must keep exactly one card row";
        EXPECT_TRUE(rows.first().first() == stored || rows.first().first() == fresh)
            << rows.first().first().toStdString();
        saved += rows.first().first() == fresh ? 1 : 0;
        stored = rows.first().first();
    }
    // The kills after the commit prove that the saves did happen.
    if (loops() > 1)
        EXPECT_GT(saved, 0);
}

TEST_F(RegistrationEndToEnd, TwoUnknownFingersAreEnrolledAndTheFirstThenStamps)
{
    masterrows::addEmployee(7, U("山田太郎"), 1, QStringLiteral("0102030405060708"));
    startFingerVein();
    startHalvernX();
    ASSERT_TRUE(openFromPopUpMenu(kFingerReg, QStringLiteral("Form2FingerTouroku::Form2FingerTouroku")));
    ASSERT_TRUE(tapForScreen(kFirstCell, QStringLiteral("id: \"7\"")));
    ASSERT_TRUE(placeUntilCaptured()) << halvernx.log().right(3000).toStdString();
    ASSERT_TRUE(placeUntilCaptured()) << halvernx.log().right(3000).toStdString();
    ASSERT_TRUE(tapFor(kYes, U("指静脈保存 userID: 7")));
    const QList<QStringList> rows = fingerRows(7);
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows.first().at(0), QStringLiteral("1"));
    EXPECT_EQ(rows.first().at(1).size(), 716);
    EXPECT_EQ(rows.first().at(2).size(), 716);
    EXPECT_NE(rows.first().at(1), rows.first().at(2));
    // The sensor writes follow the table's commit.
    std::string templates;
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return control("templates", &templates) && templates.find("32768:1") != std::string::npos
                && templates.find("32767:0") == std::string::npos;
        },
        20000));
    EXPECT_NE(templates.find("0:1"), std::string::npos) << templates;
    EXPECT_NE(templates.find("32768:1"), std::string::npos) << templates;
    // The test template went with the save.
    EXPECT_EQ(templates.find("32767:0"), std::string::npos) << templates;

    // Back to the clock screen; the first finger stamps as the employee.
    const int from = halvernx.log().size();
    ASSERT_TRUE(tapFor(kBack, QStringLiteral("id: \"Back\"")));
    ASSERT_TRUE(halvernx.waitForLog(U("アクティブ化"), 20000, from));
    ASSERT_TRUE(control("place-id 1"));
    EXPECT_TRUE(halvernx.waitForLog(U("打刻保存 userID: 7"), 20000, from))
        << halvernx.log().right(3000).toStdString();
    control("lift");
}

TEST_F(RegistrationEndToEnd, AFingerSaveKilledMidwayLeavesTheOldOrTheNewRow)
{
    masterrows::addEmployee(7, U("山田太郎"), 1, QStringLiteral("0102030405060708"));
    const QString old1 = base64Of(FvSensorSim::veinOf(701));
    const QString old2 = base64Of(FvSensorSim::veinOf(702));
    masterrows::addFinger(7, QStringLiteral("1"), old1, old2);
    startFingerVein();
    QStringList stored{QStringLiteral("1"), old1, old2};
    int saved = 0;
    for (int loop = 0; loop < loops(); ++loop) {
        SCOPED_TRACE(loop);
        startHalvernX();
        ASSERT_TRUE(openFromPopUpMenu(kFingerReg, QStringLiteral("Form2FingerTouroku::Form2FingerTouroku")));
        ASSERT_TRUE(tapForScreen(kFirstCell, QStringLiteral("id: \"7\"")));
        ASSERT_TRUE(tapForScreen(kChange, QStringLiteral("id: \"Pop_C_Yes\"")));
        ASSERT_TRUE(placeUntilCaptured()) << halvernx.log().right(3000).toStdString();
        ASSERT_TRUE(placeUntilCaptured()) << halvernx.log().right(3000).toStdString();
        killInTheSave(loop, U("指静脈保存 userID: 7"));
        EXPECT_TRUE(integrityOk());
        const QList<QStringList> rows = fingerRows(7);
        ASSERT_EQ(rows.size(), 1) << "the employee must keep exactly one finger row";
        EXPECT_EQ(rows.first().at(0), QStringLiteral("1")) << "a change keeps the id";
        // Either the old templates or two new ones, never a mixture.
        const bool old = rows.first() == stored;
        const bool fresh = rows.first().at(1) != stored.at(1) && rows.first().at(2) != stored.at(2)
            && rows.first().at(1).size() == 716 && rows.first().at(2).size() == 716;
        EXPECT_TRUE(old || fresh);
        saved += fresh ? 1 : 0;
        stored = rows.first();
    }
    if (loops() > 1)
        EXPECT_GT(saved, 0);
}

TEST_F(RegistrationEndToEnd, TheAdministratorPagesOpenFromTheSettingsMenuAtMasterLevel)
{
    setSettingRowWithRange(U("出勤退勤モード"), 0, 0, 4);
    startHalvernX();
    // The pop-up menu with the master card, X設定メニュー: the settings top
    // menu at the Normal level, raised to Master by the master card.
    ASSERT_TRUE(openFromPopUpMenu({522, 350}, QStringLiteral("Mode: Normal")));
    const int from = halvernx.log().size();
    ASSERT_TRUE(halvernx.sendIcCard(kMasterCard));
    ASSERT_TRUE(halvernx.waitForScreen(QStringLiteral("Mode: Master"), from))
        << halvernx.log().right(3000).toStdString();

    // 非接触カードの設定, マスターカードの登録: a new master card.
    ASSERT_TRUE(tapForScreen({396, 146}, QStringLiteral("Form5KanriMenu::Form5KanriMenu")));
    ASSERT_TRUE(tapForScreen({319, 90}, QStringLiteral("Form5Kanri1MasterToroku::Form5Kanri1MasterToroku")));
    ASSERT_TRUE(presentCard(QStringLiteral("AAAA0000CCCC0001")));
    ASSERT_TRUE(tapFor(kYes, U("カード登録 auth: 2")));
    int auth = -1;
    EXPECT_TRUE(DBMaster::getCardAuthByCardID(QStringLiteral("AAAA0000CCCC0001"), &auth));
    EXPECT_EQ(auth, 2);

    // Back to the card menu, Next: the magnetic card layout; pattern 2's ID
    // positions 12 to 20.
    ASSERT_TRUE(tapForScreen({722, 39}, QStringLiteral("Form5KanriMenu::Form5KanriMenu")));
    ASSERT_TRUE(tapForScreen({661, 39}, QStringLiteral("Form5Kanri2Jiki::Form5Kanri2Jiki")));
    ASSERT_TRUE(tapForScreen({511, 139}, QStringLiteral("id: \"00_1\"")));
    for (Point key : {Point{98, 255}, Point{158, 255}, Point{158, 255}, Point{98, 315}})
        ASSERT_TRUE(tapFor(key, QStringLiteral("end parse")));
    ASSERT_TRUE(tapFor({277, 285}, QStringLiteral("saved")));
    EXPECT_EQ(settingValue(U("ID番号読取位置1(開始)")), 12);
    EXPECT_EQ(settingValue(U("ID番号読取位置1(終了)")), 20);

    // Next: the other settings; 出勤退勤モード to choice 2.
    ASSERT_TRUE(tapForScreen({661, 39}, QStringLiteral("Form5KanriMenu::Form5KanriMenu")));
    ASSERT_TRUE(tapForScreen({319, 254}, QStringLiteral("Form5KanriShosai::Form5KanriShosai")));
    ASSERT_TRUE(tapFor({591, 315}, QStringLiteral("end parse")));
    ASSERT_TRUE(tapForScreen({710, 405}, QStringLiteral("Form5KanriMenu::Form5KanriMenu")));
    EXPECT_EQ(settingValue(U("出勤退勤モード")), 2);
    EXPECT_TRUE(halvernx.running());
}
