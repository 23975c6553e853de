// HalvernX started as the platform starts it, in Basic mode, with the real
// Vellum in a fresh root: the clock screen reaches the frame buffer and
// follows the program's clock, which the test freezes and moves.
#include "GoldenPicture.h"
#include "HalvernXProgram.h"
#include "VellumProgram.h"
#include "hx_fb.h"

#include <QDir>
#include <QFile>
#include <QTest>
#include <gtest/gtest.h>

namespace
{

constexpr int W = 800;
constexpr int H = 480;
constexpr int kChannelTolerance = 16;
constexpr double kDifferingShare = 0.005;

QDateTime at(int h, int m, int s)
{
    return QDateTime(QDate(2026, 3, 10), QTime(h, m, s));
}

// The picture on the glass, compared with a reference.
void expectScreen(VellumProgram& vellum, const QString& name)
{
    const QString png = vellum.root().path(QStringLiteral("/tmp/%1.png").arg(name));
    ASSERT_EQ(hxFbToPng(vellum.root().path(QStringLiteral("/dev/fb0")).toLocal8Bit().constData(),
                  png.toLocal8Bit().constData(), W, H),
        0);
    compareWithGolden(png, name, W, H, kChannelTolerance,
        [](long) { return long(kDifferingShare * W * H); });
}

// The clock's digits in the four-button design, 24-hour clock.
bool digitsDiffer(const std::vector<uint16_t>& a, const std::vector<uint16_t>& b)
{
    for (int y = 35; y < 111; ++y)
        for (int x = 205; x < 453; ++x)
            if (frameAt(a, x, y) != frameAt(b, x, y))
                return true;
    return false;
}

} // namespace

TEST(BasicStartEndToEnd, TheClockScreenAppearsAndItsDigitsFollowTheClock)
{
    VellumProgram vellum;
    vellum.start();
    ASSERT_TRUE(vellum.waitForSocket());
    HalvernXProgram halvernx(vellum.root());
    halvernx.setClock(at(8, 59, 30));
    halvernx.start({QStringLiteral("-Basic")});
    ASSERT_TRUE(halvernx.waitForLog(QStringLiteral("ベーシックモデル")))
        << halvernx.log().right(2000).toStdString();
    // Live once Vellum has put the first drawing on the glass.
    ASSERT_TRUE(halvernx.waitForLog(QStringLiteral("アクティブ化")))
        << halvernx.log().right(2000).toStdString();
    EXPECT_TRUE(QFile::exists(vellum.root().path(QStringLiteral("/var/log/iccard_start"))));
    expectScreen(vellum, QStringLiteral("clock-basic-0859"));

    const std::vector<uint16_t> before = vellum.frame();
    halvernx.setClock(at(9, 0, 31));
    // The new second is on the glass once two reads agree (a read may meet
    // a swap half done).
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const std::vector<uint16_t> now = vellum.frame();
            return digitsDiffer(before, now) && now == vellum.frame();
        },
        10000))
        << "the digits did not change";
    expectScreen(vellum, QStringLiteral("clock-basic-0900"));
    EXPECT_TRUE(halvernx.running());
}

TEST(BasicStartEndToEnd, EveryDatabaseIsOwnerOnlyOnceItHasStarted)
{
    VellumProgram vellum;
    vellum.start();
    ASSERT_TRUE(vellum.waitForSocket());
    // The files as an older release left them: readable by anyone.
    const QDir folder(vellum.root().path(QStringLiteral("/HVX/app/DB")));
    const QStringList names = folder.entryList({QStringLiteral("*.db")}, QDir::Files);
    ASSERT_FALSE(names.isEmpty());
    const QFileDevice::Permissions ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    for (const QString& name : names)
        ASSERT_TRUE(QFile::setPermissions(
            folder.filePath(name), ownerOnly | QFileDevice::ReadGroup | QFileDevice::ReadOther));

    HalvernXProgram halvernx(vellum.root());
    halvernx.setClock(at(8, 59, 30));
    halvernx.start({QStringLiteral("-Basic")});
    ASSERT_TRUE(halvernx.waitForLog(QStringLiteral("アクティブ化")))
        << halvernx.log().right(2000).toStdString();
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_EQ(QFile::permissions(folder.filePath(name))
                & ~(QFileDevice::ReadUser | QFileDevice::WriteUser),
            ownerOnly);
    }
}
