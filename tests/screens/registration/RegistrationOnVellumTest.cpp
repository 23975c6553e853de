// The card and finger vein registration screens as people see them: drawn
// by the real GUI server and compared with their reference pictures.
#include "FingerModule.h"
#include "Form2CardTouroku.h"
#include "Form2FingerPractice.h"
#include "Form2FingerTouroku.h"
#include "Form5Kanri1Master.h"
#include "Form5Kanri1MasterToroku.h"
#include "Form5Kanri2Jiki.h"
#include "Form5Kanri3Shosai.h"
#include "SettingsScreenSupport.h"
#include "GoldenPicture.h"
#include "MasterRows.h"
#include "ModeGuard.h"
#include "RecordingSwitchboard.h"
#include "ScreenTestBed.h"
#include "VellumProgram.h"
#include "hx_fb.h"

#include <functional>

namespace
{

constexpr int W = 800;
constexpr int H = 480;

QString U(const char* s)
{
    // The Japanese names are held as UTF-8 bytes in the source, so they are decoded as such.
    return QString::fromUtf8(s);
}

} // namespace

class RegistrationOnVellum : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The backlight is on: a touch is taken, not only a wake-up.
        vellum.root().writeFile(QStringLiteral("/sys/class/gpio/gpio40/value"), "1\n");
        vellum.start();
        ASSERT_TRUE(vellum.waitForSocket());
        // The client is shared by the whole process, so each test restarts it, and does so only
        // once its own server's socket is there to connect to. The wait below keeps a test from
        // drawing before the connection stands.
        MyLabelTestAccess::restart();
        (void)MyLabel::getInstance();
        ASSERT_TRUE(QTest::qWaitFor([] { return MyLabelTestAccess::client()->isConnected(); }, kPatienceMs));
    }
    void TearDown() override
    {
        // The screen goes before the client is restarted. The pointer is cleared so that the board
        // keeps no deleted screen.
        delete board.screen;
        board.screen = nullptr;
        MyLabelTestAccess::restart();
    }

    // Makes the screen, does `then` once its drawing is on the glass (when
    // given), and compares the glass with the reference `name`.
    void compare(const std::function<QObject*()>& make, const QString& name, int readies = 1,
        const std::function<void()>& then = {}, int readiesAfter = 0)
    {
        // The spy exists before the screen is made, because a spy records only the signals sent
        // after its own creation.
        QSignalSpy ready(MyLabel::getInstance(), &MyLabel::ready);
        board.screen = make();
        ASSERT_TRUE(QTest::qWaitFor([&] { return ready.count() >= readies; }, kPatienceMs));
        if (then) {
            then();
            // The count runs on from the start and is not reset: with 2 readies before `then` and
            // 2 after it, this waits for 4 in all. A screen that draws in more or fewer steps
            // needs other counts in its test.
            ASSERT_TRUE(QTest::qWaitFor([&] { return ready.count() >= readies + readiesAfter; }, kPatienceMs));
        }
        const QString png = vellum.root().path(QStringLiteral("/tmp/%1.png").arg(name));
        ASSERT_EQ(hxFbToPng(vellum.root().path(QStringLiteral("/dev/fb0")).toLocal8Bit().constData(),
                      png.toLocal8Bit().constData(), W, H),
            0);
        // The last argument ignores what it is passed and gives a fixed allowance: 0.005 * 800 *
        // 480 = 1920.
        compareWithGolden(png, name, W, H, 16, [](long) { return long(0.005 * W * H); });
    }

    // Declared first and so destroyed last: the board and the mode guard go while the server
    // object and its root still exist.
    VellumProgram vellum;
    RecordingSwitchboard board;
    ModeGuard mode{XSystem::Basic};
};

TEST_F(RegistrationOnVellum, CardRegistrationLooksAsItsReferencePicture)
{
    masterrows::addGroup(1, U("総務部"));
    // The rows differ on purpose within one picture: a card id, none, the text CLEAR in place of
    // an id, and a name long enough to test the width of its cell.
    masterrows::addEmployee(1001, U("青木 一郎"), 1, QStringLiteral("0123456789ABC001"));
    masterrows::addEmployee(1002, U("井上 花子"), 1);
    masterrows::addEmployee(1003, U("上田 健"), 1, QStringLiteral("CLEAR"));
    masterrows::addEmployee(1004, U("江藤さくら江藤さくら江藤"), 1, QStringLiteral("0123456789ABC004"));
    masterrows::addEmployee(1005, U("小川 太郎"), 1);
    compare([&] { return new Form2CardTouroku(&board, QStringLiteral("1")); },
        QStringLiteral("card-list"), 2);
}

TEST_F(RegistrationOnVellum, FingerRegistrationWithItsBoxLooksAsItsReferencePicture)
{
    masterrows::addEmployee(1001, U("青木 一郎"), 1);
    // Only this employee gets a finger row. The tap below lands on the first cell, so the box is
    // opened with one registered and one unregistered employee in the list.
    masterrows::addEmployee(1002, U("井上 花子"), 1);
    masterrows::addFinger(1002, QStringLiteral("1"));
    // The list with the box that asks for the first finger.
    compare([&] { return new Form2FingerTouroku(&board, QStringLiteral("-1")); },
        QStringLiteral("finger-ask"), 2,
        [&] {
            // The spy is made before the tap so that the click cannot be missed.
            QSignalSpy clicked(MyLabel::getInstance(), &MyLabel::clicked);
            // 23 + 94 and 126 + 22 give 117, 148, the same point that the end-to-end tests use for
            // the first cell.
            vellum.tap(23 + 94, 126 + 22);
            ASSERT_TRUE(QTest::qWaitFor([&] { return clicked.count() >= 1; }, kPatienceMs));
        },
        2);
}

TEST_F(RegistrationOnVellum, PracticeAfterAFailedCaptureLooksAsItsReferencePicture)
{
    compare([&] { return new Form2FingerPractice(&board, QString()); },
        QStringLiteral("practice-failed"), 2,
        [&] {
            // A placement with no service to capture it: the failure shows.
            Q_EMIT FingerModule::getInstance()->sigDetectFinger(0, 1);
        },
        2);
}

TEST_F(RegistrationOnVellum, TheContactlessCardMenuLooksAsItsReferencePicture)
{
    // Without column names the five values must follow the table's own column order and number, so
    // a column added to card_auth breaks this insert.
    masterrows::exec(QStringLiteral("INSERT INTO card_auth VALUES ('A1', 'FeliCa', 8, 1, 2)"));
    compare([&] { return new Form5Kanri1Master(&board, MenuModes::Master); },
        QStringLiteral("admin-card-menu"), 1);
}

TEST_F(RegistrationOnVellum, TheMasterCardPageLooksAsItsReferencePicture)
{
    // The loop number gives both the id and the fourth value, so the cards A1, A2 and A3 differ in
    // both.
    for (int i = 1; i <= 3; ++i)
        masterrows::exec(QStringLiteral("INSERT INTO card_auth VALUES (?, 'FeliCa', 8, ?, 2)"),
            {QStringLiteral("A%1").arg(i), i});
    // This page is not given a mode as the card menu is, so the static one is set before `compare`
    // makes the page.
    Form4Settei0MenuBase::StaticMenuMode = MenuModes::Master;
    compare([&] { return new Form5Kanri1MasterToroku(&board, QStringLiteral("00")); },
        QStringLiteral("master-cards"), 2);
}

TEST_F(RegistrationOnVellum, ThePortPageLooksAsItsReferencePicture)
{
    // 8080 is the stored value, within the limits 1 and 65535 stored beside it.
    setSettingRowWithRange(QStringLiteral("ポート番号"), 8080, 1, 65535);
    Form4Settei0MenuBase::StaticMenuMode = MenuModes::Master;
    compare([&] { return new Form5Kanri3Shosai(&board, QStringLiteral("08")); },
        QStringLiteral("admin-port"), 2);
}

TEST_F(RegistrationOnVellum, TheMagneticLayoutWithItsKeypadOpenLooksAsItsReferencePicture)
{
    setSettingRow(QStringLiteral("ID番号読取位置0(開始)"), 2);
    setSettingRow(QStringLiteral("ID番号読取位置0(終了)"), 6);
    setSettingRow(QStringLiteral("セキュリティ番号10"), 1234);
    // The keypad of pattern 1's ID positions.
    compare([&] { return new Form5Kanri2Jiki(&board, MenuModes::Master); },
        QStringLiteral("mag-keypad"), 1,
        [&] {
            QSignalSpy clicked(MyLabel::getInstance(), &MyLabel::clicked);
            // 450 + 61 and 119 + 20 give 511, 139. The click is awaited first, then one more
            // ready, two in all, before the picture is taken.
            vellum.tap(450 + 61, 119 + 20);
            ASSERT_TRUE(QTest::qWaitFor([&] { return clicked.count() >= 1; }, kPatienceMs));
        },
        1);
}
