/*
 * Checks the settable clock and the mapping of platform paths below a root. Both are set through
 * static calls and keep their state between them, so each test ends by going back to the system
 * clock or to the root it found.
 */
#include "HxClock.h"
#include "HxRoot.h"
#include "TestRoot.h"

#include <gtest/gtest.h>

namespace {

TEST(HxClock, SetFreezesAndAdvanceMovesBothTimes)
{
    const QDateTime t0(QDate(2026, 3, 1), QTime(8, 59, 59));
    HxClock::set(t0);
    // Read after the clock is frozen, so no real time slips in and the sums below can be exact.
    const qint64 mono0 = HxClock::monotonicMs();
    EXPECT_EQ(HxClock::now(), t0);
    // Carries 08:59:59 over the hour to 09:00:00.500.
    HxClock::advanceMs(1500);
    EXPECT_EQ(HxClock::now(), t0.addMSecs(1500));
    EXPECT_EQ(HxClock::monotonicMs(), mono0 + 1500);
    // A jump of the wall clock is not a jump of the monotonic time.
    HxClock::set(t0.addDays(-1));
    EXPECT_EQ(HxClock::now(), t0.addDays(-1));
    EXPECT_EQ(HxClock::monotonicMs(), mono0 + 1500);
    EXPECT_EQ(HxClock::currentSecs(), t0.addDays(-1).toSecsSinceEpoch());
    HxClock::useSystemClock();
    EXPECT_FALSE(HxClock::isFrozen());
    // Unfreezing may not take monotonic time back below what was already handed out.
    EXPECT_GE(HxClock::monotonicMs(), mono0 + 1500);
    EXPECT_LE(qAbs(HxClock::currentMSecs() - QDateTime::currentMSecsSinceEpoch()), 1000);
}

TEST(HxRoot, PlatformPathsGoBelowTheRootRelativeOnesBelowItsApplicationFolder)
{
    const QString before = HxRoot::root();
    {
        // The block ends this root's life before the check that the previous one is back.
        TestRoot root;
        EXPECT_EQ(hxPath("/HVX/var/cloud.param"), root.root() + "/HVX/var/cloud.param");
        EXPECT_EQ(hxPath("../DB/setting.db"), root.root() + "/HVX/app/App/../DB/setting.db");
        EXPECT_EQ(HxRoot::appDir(), root.root() + "/HVX/app/App");
    }
    EXPECT_EQ(HxRoot::root(), before) << "a test root puts the previous one back";
    HxRoot::setRoot(QString());
    EXPECT_EQ(hxPath("/tmp/webservice.lock"), QStringLiteral("/tmp/webservice.lock"));
    EXPECT_EQ(hxPath("../DB/setting.db"), QStringLiteral("../DB/setting.db"))
        << "on the terminal a relative path is the working directory's";
    // Trailing slashes are dropped, so the joined path has just one.
    HxRoot::setRoot(QStringLiteral("/srv/hx///"));
    EXPECT_EQ(hxPath("/dev/fb0"), QStringLiteral("/srv/hx/dev/fb0"));
    HxRoot::setRoot(before);
}

}  // namespace
