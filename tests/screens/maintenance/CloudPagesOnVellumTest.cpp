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
