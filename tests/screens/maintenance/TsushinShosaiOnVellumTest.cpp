// The USB exchange screen as people see it: its code keypad drawn by the real
// GUI server (the menus' tests open it in the real HalvernX).
#include "Form2TsushinShosai.h"
#include "GoldenPicture.h"
#include "ModeGuard.h"
#include "RecordingSwitchboard.h"
#include "ScreenTestBed.h"
#include "SettingsScreenSupport.h"
#include "VellumProgram.h"
#include "hx_fb.h"

namespace
{

constexpr int W = 800;
constexpr int H = 480;

} // namespace

// Drives the screen end to end: the simulated files are written before the GUI server starts, a
// tap at (622, 225) opens the keypad, three digits follow, and the framebuffer is saved as a PNG
// for comparison.
TEST(TsushinShosaiOnVellum, TheCodeKeypadLooksAsItsReferencePicture)
{
    ModeGuard mode(XSystem::Basic);
    VellumProgram vellum;
    vellum.root().writeFile(QStringLiteral("/sys/class/gpio/gpio40/value"), "1\n");
    vellum.root().writeFile(
        QStringLiteral("/sim/mount"), "/dev/sda1 on /mnt/usbmemA type vfat (rw)\n");
    vellum.start();
    ASSERT_TRUE(vellum.waitForSocket());
    // The label client is restarted only once the server's socket exists, and nothing is drawn
    // before it reports a connection.
    MyLabelTestAccess::restart();
    MyLabel* label = MyLabel::getInstance();
    ASSERT_TRUE(
        QTest::qWaitFor([] { return MyLabelTestAccess::client()->isConnected(); }, kPatienceMs));
    // The spy must exist before the screen does, or the first ready signal could be missed.
    QSignalSpy ready(label, &MyLabel::ready);
    RecordingSwitchboard board;
    auto* screen = new Form2TsushinShosai(&board, QStringLiteral("04"));
    board.screen = screen;
    ASSERT_TRUE(QTest::qWaitFor([&] { return ready.count() >= 1; }, kPatienceMs));
    // Run, then three digits of the day code.
    vellum.tap(505 + 117, 168 + 57);
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->isKeypadOpen(); }, kPatienceMs));
    // Counted after the keypad opened, so the three digits are measured from here and not from the
    // first drawing.
    const int before = ready.count();
    label->clicked(label, QStringLiteral("Sel3x4_1"));
    label->clicked(label, QStringLiteral("Sel3x4_2"));
    label->clicked(label, QStringLiteral("Sel3x4_3"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return ready.count() >= before + 3; }, kPatienceMs));
    const QString png = vellum.root().path(QStringLiteral("/tmp/keypad.png"));
    ASSERT_EQ(hxFbToPng(vellum.root().path(QStringLiteral("/dev/fb0")).toLocal8Bit().constData(),
                  png.toLocal8Bit().constData(), W, H),
        0);
    // The callback ignores its argument and returns a fixed 0.005 * 800 * 480 = 1920.
    compareWithGolden(png, QStringLiteral("usb-daycode-keypad"), W, H, 16,
        [](long) { return long(0.005 * W * H); });
    delete board.screen;
    MyLabelTestAccess::restart();
}
