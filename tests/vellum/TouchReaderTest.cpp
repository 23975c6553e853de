// The touch reader on the real tslib, reading touchkit packets from the panel
// stand-in's pseudo-terminal.

#include "HxRoot.h"
#include "TestRoot.h"
#include "TouchFixture.h"
#include "TouchkitPanel.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <cstdlib>
#include <gtest/gtest.h>

namespace
{

// tslib on the staged configuration, reading `panel`.
class TouchReader
{
public:
    // tslib finds its device, configuration and calibration file through these environment
    // variables, so a TouchReader must exist before init_ts_drv is called. setenv copies the
    // string, which lets the temporaries from toLocal8Bit go at once, and the final 1 overwrites a
    // value set outside the test.
    explicit TouchReader(const TouchkitPanel& panel)
    {
        setenv("TSLIB_TSDEVICE", panel.devicePath().toLocal8Bit().constData(), 1);
        setenv("TSLIB_CONFFILE", m_root.path(QStringLiteral("/etc/ts.conf")).toLocal8Bit(), 1);
        setenv("TSLIB_CALIBFILE", m_root.path(QStringLiteral("/etc/pointercal")).toLocal8Bit(), 1);
    }
    ~TouchReader()
    {
        // The queue is reached through the state record, so it is freed before resetVellumState
        // sets ts_q to null and the address is lost.
        fin_ts_drv();
        free_ts_q(vellumState().ts_q);
        resetVellumState();
        for (const char* v : {"TSLIB_TSDEVICE", "TSLIB_CONFFILE", "TSLIB_CALIBFILE"})
            unsetenv(v);
    }
    TestRoot& root() { return m_root; }

private:
    // Destroyed after the destructor's body, so the staged ts.conf still exists while fin_ts_drv
    // runs.
    TestRoot m_root;
};

// The next sample the reader queues, waited for up to two seconds.
bool nextSample(ts_sample* s)
{
    // get_data_ts_drv is polled until it returns 0, which means a sample was stored in s. On
    // timeout the result is false.
    return QTest::qWaitFor([s] { return get_data_ts_drv(s) == 0; }, 2000);
}

TEST(TouchReader, TouchkitPacketsArriveAsSamplesInScreenPixels)
{
    struct Case {
        int x, y;
        bool down;
    };
    // The first two cases share a position and differ in the pen alone, and (0, 0) and (799, 479)
    // are opposite corners of an 800 by 480 screen.
    const std::vector<Case> cases
        = {{150, 120, true}, {150, 120, false}, {0, 0, true}, {799, 479, false}, {400, 240, true}};
    TouchkitPanel panel;
    ASSERT_TRUE(panel.ok());
    TouchReader reader(panel);
    ASSERT_EQ(init_ts_drv(), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y << (c.down ? " down" : " up"));
        // Every change of the pen is kept.
        ASSERT_TRUE(c.down ? panel.press(c.x, c.y) : panel.release(c.x, c.y));
        ts_sample s{};
        ASSERT_TRUE(nextSample(&s));
        EXPECT_EQ(s.x, c.x);
        EXPECT_EQ(s.y, c.y);
        // Pressure is judged as zero or not, since zero is what marks a release.
        EXPECT_EQ(s.pressure != 0, c.down);
        EXPECT_NE(s.tv.tv_sec, 0);
    }
}

TEST(TouchReader, AHeldFingerIsQueuedOnceInTwentyTwoReadings)
{
    TouchkitPanel panel;
    ASSERT_TRUE(panel.ok());
    TouchReader reader(panel);
    ASSERT_EQ(init_ts_drv(), 0);
    ASSERT_TRUE(panel.press(10, 10));
    // i runs from 0 to 43 with x = 10 + i, so the 22nd reading (i = 21) has x = 31 and the 44th (i
    // = 43) has x = 53. The distinct positions show which readings were kept.
    for (int i = 0; i < 44; ++i)
        ASSERT_TRUE(panel.press(10 + i, 10));
    ASSERT_TRUE(panel.release(60, 10));
    std::vector<int> xs;
    ts_sample s{};
    // The release, with pressure 0, ends the loop. Should it not arrive, nextSample times out and
    // the comparison below fails instead of hanging.
    while (nextSample(&s)) {
        xs.push_back(s.x);
        if (s.pressure == 0)
            break;
    }
    // The press, the 22nd and 44th steady readings, the release.
    EXPECT_EQ(xs, (std::vector<int>{10, 31, 53, 60}));
}

TEST(TouchReader, ReopeningTheDeviceKeepsReadingIntoAFreshQueue)
{
    TouchkitPanel panel;
    ASSERT_TRUE(panel.ok());
    TouchReader reader(panel);
    ASSERT_EQ(init_ts_drv(), 0);
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        // x differs in each round, so a sample left over from an earlier round would not pass for
        // this one.
        ASSERT_TRUE(panel.press(100 + round, 50));
        ts_sample s{};
        ASSERT_TRUE(nextSample(&s));
        EXPECT_EQ(s.x, 100 + round);
        ASSERT_TRUE(panel.release(100 + round, 50));
        // The release is taken out as well, leaving neither of this round's two samples unread
        // when the device is reopened.
        ASSERT_TRUE(nextSample(&s));
        // What the Reinit action does.
        const ts_q_s* before = vellumState().ts_q;
        EXPECT_EQ(fin_ts_drv(), 0);
        ASSERT_EQ(init_ts_drv(), 0);
        EXPECT_NE(vellumState().ts_q, before);
    }
}

TEST(TouchReader, ARelativeDeviceNameIsFoundInTheApplicationFolderNotTheWorkingDirectory)
{
    struct Case {
        const char* name;
        bool linkInAppFolder; // else the link is in the working directory
        int result;
    };
    const std::vector<Case> cases = {
        {"named beside the programs", true, 0},
        {"only in the working directory", false, -1},
    };
    // The working directory belongs to the whole process, so it is remembered here and put back
    // straight after init_ts_drv, before the temporary folder is deleted.
    const QString workingDir = QDir::currentPath();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TouchkitPanel panel;
        ASSERT_TRUE(panel.ok());
        TouchReader reader(panel);
        QTemporaryDir elsewhere;
        ASSERT_TRUE(elsewhere.isValid());
        ASSERT_TRUE(QDir::setCurrent(elsewhere.path()));
        const QString folder = c.linkInAppFolder ? HxRoot::appDir() : elsewhere.path();
        ASSERT_TRUE(QFile::link(panel.devicePath(), folder + QStringLiteral("/touchpanel")));
        // Replaces the absolute path set by the TouchReader constructor, so it has to come after
        // it.
        setenv("TSLIB_TSDEVICE", "touchpanel", 1);
        testing::internal::CaptureStderr();
        const int rc = init_ts_drv();
        testing::internal::GetCapturedStderr();
        QDir::setCurrent(workingDir);
        EXPECT_EQ(rc, c.result);
        if (rc == 0) {
            // The panel's own device was opened.
            ASSERT_TRUE(panel.press(7, 9));
            ts_sample sample{};
            ASSERT_TRUE(nextSample(&sample));
            EXPECT_EQ(sample.x, 7);
        }
    }
}

TEST(TouchReader, AMissingDeviceOrConfigurationIsReported)
{
    struct Case {
        const char* name;
        const char* device; // relative to the root, or the panel's when null
        QByteArray conf;
        int result;
    };
    // Each case breaks one thing: the first has a valid raw module but no device, the second keeps
    // the panel's device and names an unknown module. The results -1 and -2 tell the two failures
    // apart.
    const std::vector<Case> cases = {
        {"no device", "/dev/input/event9", "module_raw touchkit\n", -1},
        {"unknown raw module", nullptr, "module_raw nosuchpanel\n", -2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TouchkitPanel panel;
        ASSERT_TRUE(panel.ok());
        TouchReader reader(panel);
        reader.root().writeFile(QStringLiteral("/etc/ts.conf"), c.conf);
        if (c.device)
            setenv("TSLIB_TSDEVICE", reader.root().path(QLatin1String(c.device)).toLocal8Bit(), 1);
        EXPECT_EQ(init_ts_drv(), c.result);
        // After either failure the record must hold no tslib handle.
        EXPECT_EQ(vellumState().ts, nullptr);
    }
}

} // namespace
