// The group choice as people see it: drawn by the real GUI server, and opened
// in the real HalvernX from the pop-up menu with a master card.
#include "Form2Group.h"
#include "GoldenPicture.h"
#include "HalvernXProgram.h"
#include "MasterRows.h"
#include "RecordingSwitchboard.h"
#include "ScreenTestBed.h"
#include "SettingsScreenSupport.h"
#include "TouchOnGlass.h"
#include "VellumProgram.h"
#include "hx_fb.h"

namespace
{

// Runs the group choice against a started VellumProgram in two ways. The first test builds the
// screen in its own process, turns the server's fb0 file into a PNG and compares that with a
// stored picture. The second starts HalvernX on the same root and reaches the screen by taps and a
// card read, following it through log text. Both wait for the server's socket before they add
// groups or open a client.
constexpr int W = 800;
constexpr int H = 480;

void addDemoGroups()
{
    masterrows::addGroup(1, QStringLiteral("営業部"));
    masterrows::addGroup(2, QStringLiteral("製造部"));
    masterrows::addGroup(7, QStringLiteral("総務部"));
}

} // namespace

TEST(Form2GroupOnVellum, LooksAsItsReferencePicture)
{
    VellumProgram vellum;
    vellum.start();
    ASSERT_TRUE(vellum.waitForSocket());
    addDemoGroups();
    for (int u = 1; u <= 3; ++u)
        masterrows::addFinger(u, QString::number(100 + u));
    MyLabelTestAccess::restart();
    MyLabel* label = MyLabel::getInstance();
    ASSERT_TRUE(QTest::qWaitFor([] { return MyLabelTestAccess::client()->isConnected(); }, kPatienceMs));
    // The spy is attached before the screen is built, so a ready emitted during construction is
    // counted too.
    QSignalSpy ready(label, &MyLabel::ready);
    RecordingSwitchboard board;
    board.screen = new Form2Group(&board, QStringLiteral("FingerReg"), QString());
    ASSERT_TRUE(QTest::qWaitFor([&] { return ready.count() >= 1; }, kPatienceMs));
    const QString png = vellum.root().path(QStringLiteral("/tmp/group.png"));
    ASSERT_EQ(hxFbToPng(vellum.root().path(QStringLiteral("/dev/fb0")).toLocal8Bit().constData(),
                  png.toLocal8Bit().constData(), W, H),
        0);
    // The callback ignores its argument and returns half a percent of the area for it: 0.005 * 800
    // * 480 = 1920.
    compareWithGolden(png, QStringLiteral("group-fingerreg"), W, H, 16,
        [](long) { return long(0.005 * W * H); });
    delete board.screen;
    MyLabelTestAccess::restart();
}

TEST(Form2GroupOnVellum, OpensInHalvernXFromThePopUpMenuWithAMasterCard)
{
    VellumProgram vellum;
    vellum.root().writeFile(QStringLiteral("/sys/class/gpio/gpio40/value"), "1\n");
    vellum.start();
    ASSERT_TRUE(vellum.waitForSocket());
    addDemoGroups();
    setSettingRowWithRange(QStringLiteral("非接触カードの登録"), 1, 0, 1);
    // The id must be the same text as the card sent to the menu below, or that read would not be
    // one of this row.
    masterrows::exec(QStringLiteral("INSERT INTO card_auth (card_id, card_type, id_length, "
                                    "reg_datetime, auth) VALUES (?, 'FeliCa', 8, 0, 2)"),
        {QStringLiteral("0123456789ABCF00")});
    HalvernXProgram halvernx(vellum.root());
    halvernx.setClock(QDateTime(QDate(2026, 12, 14), QTime(9, 0)));
    halvernx.start({QStringLiteral("-Basic")});
    ASSERT_TRUE(halvernx.waitForLog(QStringLiteral("アクティブ化"))) << halvernx.log().right(2000).toStdString();

    // The clock screen's メニュー button, the master card, 非接触カードの登録.
    int at = halvernx.log().size();
    // The log's length was taken before this tap, and the waits search from there, so text logged
    // at start-up cannot satisfy them.
    ASSERT_TRUE(tapOnGlass(vellum, halvernx, 677, 325));
    // The menu takes cards once it is on the glass.
    ASSERT_TRUE(halvernx.waitForLog(QStringLiteral("Form3PopMenu::readyVellum"), 20000, at))
        << halvernx.log().right(2000).toStdString();
    ASSERT_TRUE(halvernx.sendIcCard(QStringLiteral("0123456789ABCF00")));
    ASSERT_TRUE(halvernx.waitForScreen(QStringLiteral("Form3PopMenu::changeMode"), at))
        << halvernx.log().right(2000).toStdString();
    ASSERT_TRUE(tapThenScreen(vellum, halvernx, 522, 206, QStringLiteral("Form2Group::Form2Group")));

    // Group 2's button opens the card registration of that group.
    at = halvernx.log().size();
    // The middle of group 2's button, which is 188 by 44 at (211, 126): the tap lands on (305,
    // 148).
    ASSERT_TRUE(tapOnGlass(vellum, halvernx, 211 + 94, 126 + 22));
    // The quotes belong to the search text, so a 2 inside some other number or a time does not
    // count.
    ASSERT_TRUE(halvernx.waitForLog(QStringLiteral("\"2\""), 20000, at));
    ASSERT_TRUE(halvernx.waitForLog(QStringLiteral("Form2CardTouroku::Form2CardTouroku"), 20000, at))
        << halvernx.log().right(2000).toStdString();
    // The constructor's log line could be the last one before an exit, so the process itself is
    // checked as well.
    EXPECT_TRUE(halvernx.running());
}
