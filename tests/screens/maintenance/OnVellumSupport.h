#pragma once

// What the maintenance pages' tests on the real Vellum share: this process's
// display client on a real Vellum, the reference picture check, and HalvernX
// started with the master card and led through the pop-up menu.

#include "GoldenPicture.h"
#include "HalvernXProgram.h"
#include "MasterRows.h"
#include "ScreenTestBed.h"
#include "TouchOnGlass.h"
#include "VellumProgram.h"
#include "hx_fb.h"

#include <QDateTime>
#include <QSignalSpy>

namespace onvellum
{

constexpr int W = 800;
constexpr int H = 480;

// The pop-up menu's button on the clock screen.
constexpr int kMenuButtonX = 677, kMenuButtonY = 325;

// The frame buffer as a PNG compared with the reference picture `name`.
inline void expectPicture(VellumProgram& vellum, const QString& name)
{
    const QString png = vellum.root().path(QStringLiteral("/tmp/%1.png").arg(name));
    ASSERT_EQ(hxFbToPng(vellum.root().path(QStringLiteral("/dev/fb0")).toLocal8Bit().constData(),
                  png.toLocal8Bit().constData(), W, H),
        0);
    compareWithGolden(png, name, W, H, 16, [](long) { return long(0.005 * W * H); });
}

// A real Vellum, and this process's display client connected to it for the
// screens made here.
struct OnVellum {
    VellumProgram vellum;
    MyLabel* label = nullptr;
    OnVellum()
    {
        // The backlight is on: a tap is a touch, not a wake-up.
        vellum.root().writeFile(QStringLiteral("/sys/class/gpio/gpio40/value"), "1\n");
        vellum.start();
        EXPECT_TRUE(vellum.waitForSocket());
        MyLabelTestAccess::restart();
        label = MyLabel::getInstance();
        EXPECT_TRUE(QTest::qWaitFor(
            [] { return MyLabelTestAccess::client()->isConnected(); }, kPatienceMs));
    }
    ~OnVellum() { MyLabelTestAccess::restart(); }
    void expectPicture(const QString& name) { onvellum::expectPicture(vellum, name); }
    // Waits until `n` drawings are on the glass in all.
    bool waitForReady(QSignalSpy& ready, int n)
    {
        return QTest::qWaitFor([&] { return ready.count() >= n; }, kPatienceMs);
    }
};

// HalvernX in the mode with the master card registered, on the clock screen.
// A card row left by an earlier start in the same root is kept.
inline void startHalvernX(HalvernXProgram& halvernx, const QString& mode = QStringLiteral("-Basic"))
{
    masterrows::exec(QStringLiteral("INSERT OR IGNORE INTO card_auth (card_id, card_type, "
                                    "id_length, reg_datetime, auth) VALUES (?, 'FeliCa', 8, 0, 2)"),
        {QStringLiteral("0123456789ABCF00")});
    halvernx.setClock(QDateTime(QDate(2026, 12, 14), QTime(9, 0)));
    halvernx.start({mode});
    ASSERT_TRUE(halvernx.waitForLog(QStringLiteral("アクティブ化"), 60000))
        << halvernx.log().right(2000).toStdString();
}

// メニュー, the master card, then the item at (x, y); waits for `logged` and
// for the screen drawn after it to be on the glass.
inline void openFromPopUpMenu(
    VellumProgram& vellum, HalvernXProgram& halvernx, int x, int y, const QString& logged)
{
    int at = halvernx.log().size();
    ASSERT_TRUE(tapOnGlass(vellum, halvernx, kMenuButtonX, kMenuButtonY));
    ASSERT_TRUE(halvernx.waitForLog(QStringLiteral("Form3PopMenu::readyVellum"), 20000, at))
        << halvernx.log().right(2000).toStdString();
    ASSERT_TRUE(halvernx.sendIcCard(QStringLiteral("0123456789ABCF00")));
    // The menu is drawn anew for the master mode: its items take touches
    // once that drawing is on the glass.
    ASSERT_TRUE(halvernx.waitForScreen(QStringLiteral("Form3PopMenu::changeMode"), at))
        << halvernx.log().right(2000).toStdString();
    at = halvernx.log().size();
    ASSERT_TRUE(tapOnGlass(vellum, halvernx, x, y));
    ASSERT_TRUE(halvernx.waitForScreen(logged, at)) << halvernx.log().right(2000).toStdString();
}

} // namespace onvellum
