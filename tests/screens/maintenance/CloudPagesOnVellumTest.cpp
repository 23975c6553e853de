// The cloud operations and the firmware update in the real HalvernX: both
// open from the pop-up menu (the firmware update with the master card), and
// HalvernX killed at random while it converts and checks a firmware image
// leaves the image absent or whole and checked.
#include "FakeAttendance.h"
#include "HalvernXProgram.h"
#include "MasterRows.h"
#include "OnVellumSupport.h"
#include "ScreenTestBed.h"
#include "SettingsScreenSupport.h"
#include "VellumProgram.h"

#include <QCryptographicHash>
#include <QFile>
#include <QJsonObject>
#include <QRandomGenerator>
#include <cairo.h>
#include <cstdlib>

using namespace onvellum;

namespace
{

// HalvernX in `mode` against the fake service, with the master card, on the
// clock screen.
void startAgainstFake(
    VellumProgram& vellum, FakeAttendance& fake, HalvernXProgram& halvernx, const QString& mode)
{
    vellum.root().writeFile(QStringLiteral("/HVX/var/cloud.param"),
        QStringLiteral("%1\nHXTEST0001\nHxSimTokenParam\n").arg(fake.cloudUrl()).toUtf8());
    vellum.root().writeFile(QStringLiteral("/HVX/var/velto.param"),
        QStringLiteral("%1\nHXVLT00042\n").arg(fake.veltoUrl()).toUtf8());
    startHalvernX(halvernx, mode);
}

// The firmware page's background `n` (1: the check, 2: the download) is on
// the glass: its pixels at a few points that no text of the page covers (the
// action button's corners, the panel, the ground), as 565 within a step or two.
bool firmPictureOnGlass(VellumProgram& vellum, int n)
{
    const QString png = vellum.root().path(
        QStringLiteral("/HVX/app/Parts/システム更新/背景_システム更新_%1.png").arg(n));
    cairo_surface_t* picture = cairo_image_surface_create_from_png(png.toLocal8Bit().constData());
    if (cairo_surface_status(picture) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(picture);
        return false;
    }
    const auto at565 = [&](int x, int y) {
        const unsigned char* d = cairo_image_surface_get_data(picture);
        const uint32_t p
            = reinterpret_cast<const uint32_t*>(d + y * cairo_image_surface_get_stride(picture))[x];
        return uint16_t(
            (((p >> 16) & 255) >> 3) << 11 | (((p >> 8) & 255) >> 2) << 5 | ((p & 255) >> 3));
    };
    const auto near = [](uint16_t a, uint16_t b) {
        return std::abs((a >> 11) - (b >> 11)) <= 2
            && std::abs(((a >> 5) & 63) - ((b >> 5) & 63)) <= 4
            && std::abs((a & 31) - (b & 31)) <= 2;
    };
    const int probes[][2] = {{512, 276}, {733, 176}, {40, 300}, {790, 470}};
    const bool shown = QTest::qWaitFor(
        [&] {
            const std::vector<uint16_t> f = vellum.frame();
            for (const auto& p : probes)
                if (!near(frameAt(f, p[0], p[1]), at565(p[0], p[1])))
                    return false;
            return true;
        },
        20000);
    cairo_surface_destroy(picture);
    return shown;
}

// Taps the button `id` at (x, y), where every drawing of the page has it,
// until the page takes it: a tap tagged with a drawing that was replaced
// meanwhile is dropped as late, and made again.
bool tapUntilTaken(
    VellumProgram& vellum, HalvernXProgram& halvernx, int x, int y, const QString& id)
{
    const QString taken = QStringLiteral("end parse: \"%1\"").arg(id);
    for (int attempt = 0; attempt < 5; ++attempt) {
        const int from = halvernx.log().size();
        vellum.tap(x, y);
        const auto seen
            = [&](const QString& text) { return halvernx.log().indexOf(text, from) >= 0; };
        if (!QTest::qWaitFor(
                [&] { return seen(taken) || seen(QStringLiteral("タッチイベント遅れ")); }, 20000))
            return false;
        if (seen(taken))
            return true;
    }
    return false;
}

QByteArray servedImage(int size)
{
    QByteArray bytes("HXFW");
    for (int i = 0; i < size - 4; ++i)
        bytes.append(char(i % 251));
    return bytes;
}

} // namespace

TEST(CloudPagesOnVellum, TheConnectionCheckRunsFromTheCommunicationMenuInVeltoMode)
{
    VellumProgram vellum;
    vellum.root().writeFile(QStringLiteral("/sys/class/gpio/gpio40/value"), "1\n");
    FakeAttendance fake(vellum.root().path(QStringLiteral("/sim/attendance")));
    ASSERT_TRUE(fake.isReady());
    vellum.start();
    ASSERT_TRUE(vellum.waitForSocket());
    HalvernXProgram halvernx(vellum.root());
    startAgainstFake(vellum, fake, halvernx, QStringLiteral("-Velto"));
    openFromPopUpMenu(vellum, halvernx, 522, 158, QStringLiteral("Form2Tsushin::getValue"));
    // Row 20's box, then the check button.
    int at = halvernx.log().size();
    ASSERT_TRUE(tapOnGlass(vellum, halvernx, 30 + 219 + 100, 70 + 20));
    ASSERT_TRUE(
        halvernx.waitForScreen(QStringLiteral("Form2TsushinShosai2::Form2TsushinShosai2"), at));
    const int before = fake.requests(QStringLiteral("getServiceName")).size();
    ASSERT_TRUE(tapOnGlass(vellum, halvernx, 505 + 117, 168 + 57));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return fake.requests(QStringLiteral("getServiceName")).size() > before; }, 20000));
    EXPECT_TRUE(halvernx.running());
}

TEST(CloudPagesOnVellum, AKilledConversionLeavesTheImageAbsentOrWholeAndChecked)
{
    const int loops = qEnvironmentVariableIsSet("HX_KILL_LOOPS")
        ? qMax(1, qEnvironmentVariableIntValue("HX_KILL_LOOPS"))
        : 3;
    // Its Base64 text spans 27 chunks, its check 21: some kills come after
    // the image was handed over.
    const int imageBytes = 5 * 1024 * 1024;
    const QByteArray md5
        = QCryptographicHash::hash(servedImage(imageBytes), QCryptographicHash::Md5).toHex();
    VellumProgram vellum;
    vellum.root().writeFile(QStringLiteral("/sys/class/gpio/gpio40/value"), "1\n");
    FakeAttendance fake(vellum.root().path(QStringLiteral("/sim/attendance")));
    ASSERT_TRUE(fake.isReady());
    ASSERT_TRUE(fake.setData(
        QJsonObject{{"firmware", QJsonObject{{"version", "X02-9Z31"}, {"size", imageBytes}}}}));
    vellum.start();
    ASSERT_TRUE(vellum.waitForSocket());
    const QString image = vellum.root().path(QStringLiteral("/HVX/var/fwup/firm.bin"));
    for (int loop = 0; loop < loops; ++loop) {
        // Killed after a random chunk of the conversion or of the check.
        const int target = QRandomGenerator::global()->bounded(1, 56);
        SCOPED_TRACE(std::to_string(loop) + " after chunk " + std::to_string(target));
        HalvernXProgram halvernx(vellum.root());
        startAgainstFake(vellum, fake, halvernx, QStringLiteral("-Cloud"));
        openFromPopUpMenu(
            vellum, halvernx, 522, 302, QStringLiteral("Form2FirmUpdate::Form2FirmUpdate"));
        // Check, and once the newer version is shown, Update.
        int at = halvernx.log().size();
        ASSERT_TRUE(tapOnGlass(vellum, halvernx, 505 + 117, 168 + 57));
        ASSERT_TRUE(halvernx.waitForScreen(QStringLiteral("version:"), at));
        ASSERT_TRUE(tapOnGlass(vellum, halvernx, 505 + 117, 168 + 57));
        const auto chunks = [&] {
            return halvernx.countInLog(QStringLiteral("Convert:"))
                + halvernx.countInLog(QStringLiteral("Check:"));
        };
        (void)QTest::qWaitFor(
            [&] {
                return chunks() >= target
                    || halvernx.countInLog(QStringLiteral("ファームウェア更新開始")) > 0;
            },
            40000);
        const bool handedOver = halvernx.countInLog(QStringLiteral("ファームウェア更新開始")) > 0;
        halvernx.kill();
        QFile f(image);
        // An image handed to the updater stays.
        EXPECT_TRUE(!handedOver || f.exists());
        if (f.open(QIODevice::ReadOnly)) {
            EXPECT_EQ(QCryptographicHash::hash(f.readAll(), QCryptographicHash::Md5).toHex(), md5);
            std::printf(
                "loop %d: killed after %d chunks, the whole image in place\n", loop, chunks());
        } else {
            std::printf("loop %d: killed after %d chunks, no image\n", loop, chunks());
        }
    }
}

TEST(CloudPagesOnVellum, AnUpdaterThatCannotStartLeavesTheTerminalStamping)
{
    VellumProgram vellum;
    vellum.root().writeFile(QStringLiteral("/sys/class/gpio/gpio40/value"), "1\n");
    FakeAttendance fake(vellum.root().path(QStringLiteral("/sim/attendance")));
    ASSERT_TRUE(fake.isReady());
    ASSERT_TRUE(fake.setData(
        QJsonObject{{"firmware", QJsonObject{{"version", "X02-9Z31"}, {"size", 4096}}}}));
    // 出勤 chosen all day, so a card alone stamps.
    setSettingRow(QStringLiteral("出勤モード(開始)"), 0);
    setSettingRow(QStringLiteral("出勤モード(終了)"), 1439);
    vellum.start();
    ASSERT_TRUE(vellum.waitForSocket());
    const QString updater = vellum.root().path(QStringLiteral("/HVX/var/fwup/arun"));
    struct Case {
        const char* name;
        const char* updater; // its start's exit status, or "missing"
    };
    const Case cases[] = {{"no updater", "missing"}, {"the image refused", "2"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const bool missing = QLatin1String(c.updater) == QLatin1String("missing");
        if (missing)
            ASSERT_TRUE(QFile::rename(updater, updater + QStringLiteral(".kept")));
        else
            vellum.root().writeFile(QStringLiteral("/sim/arun.status"), c.updater);
        HalvernXProgram halvernx(vellum.root());
        startAgainstFake(vellum, fake, halvernx, QStringLiteral("-Cloud"));
        vellum.root().clearCalls();
        openFromPopUpMenu(
            vellum, halvernx, 522, 302, QStringLiteral("Form2FirmUpdate::Form2FirmUpdate"));
        int at = halvernx.log().size();
        ASSERT_TRUE(firmPictureOnGlass(vellum, 1));
        ASSERT_TRUE(tapUntilTaken(vellum, halvernx, 505 + 117, 168 + 57, QStringLiteral("Check")));
        ASSERT_TRUE(halvernx.waitForLog(QStringLiteral("version:"), 20000, at))
            << halvernx.log().right(2000).toStdString();
        ASSERT_TRUE(firmPictureOnGlass(vellum, 2));
        ASSERT_TRUE(tapUntilTaken(vellum, halvernx, 505 + 117, 168 + 57, QStringLiteral("Update")));
        ASSERT_TRUE(halvernx.waitForLog(QStringLiteral("ファームウェア更新 起動失敗"), 60000, at))
            << halvernx.log().right(2000).toStdString();
        // The web server stopped for the download serves again.
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                return !vellum.root()
                            .calls()
                            .filter(QStringLiteral("hvx_lighttpd_reboot"))
                            .isEmpty();
            },
            kPatienceMs))
            << vellum.root().calls().join('|').toStdString();
        EXPECT_EQ(vellum.root().calls().filter(QStringLiteral("arun ")).size(), missing ? 0 : 1);
        // Back is taken and the clock screen comes back live.
        at = halvernx.log().size();
        ASSERT_TRUE(tapUntilTaken(vellum, halvernx, 680 + 41, 14 + 25, QStringLiteral("Back")));
        ASSERT_TRUE(halvernx.waitForLog(QStringLiteral("アクティブ化"), 20000, at))
            << halvernx.log().right(2000).toStdString();
        // A card stamps.
        at = halvernx.log().size();
        ASSERT_TRUE(halvernx.sendIcCard(QStringLiteral("0123456789ABCDEF")));
        EXPECT_TRUE(halvernx.waitForLog(QStringLiteral("打刻保存 userID: 1"), 20000, at))
            << halvernx.log().right(3000).toStdString();
        EXPECT_TRUE(halvernx.running());
        if (missing)
            ASSERT_TRUE(QFile::rename(updater + QStringLiteral(".kept"), updater));
        QFile::remove(vellum.root().path(QStringLiteral("/sim/arun.status")));
    }
}

TEST(CloudPagesOnVellum, AnImageLeftHalfWayIsRemovedWhenTheTerminalStarts)
{
    VellumProgram vellum;
    vellum.root().writeFile(QStringLiteral("/sys/class/gpio/gpio40/value"), "1\n");
    // A conversion cut short left its temporary image beside a checked one.
    const QString image = vellum.root().path(QStringLiteral("/HVX/var/fwup/firm.bin"));
    const QString half = vellum.root().path(QStringLiteral("/HVX/var/fwup/firm.bin.new"));
    vellum.root().writeFile(QStringLiteral("/HVX/var/fwup/firm.bin"), "the checked image");
    vellum.root().writeFile(QStringLiteral("/HVX/var/fwup/firm.bin.new"), QByteArray(1 << 20, 'x'));
    vellum.start();
    ASSERT_TRUE(vellum.waitForSocket());
    HalvernXProgram halvernx(vellum.root());
    startHalvernX(halvernx);
    EXPECT_FALSE(QFile::exists(half));
    QFile kept(image);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("the checked image"));
}
