/*
 * Checks what the XSystem facade reports about the terminal and how its construction prepares the
 * device. Tests build a TestRoot, place files or remove programs below it, call a static XSystem
 * method or construct a facade, then compare results, files, log lines and recorded program calls.
 * Files under /sim decide what the simulated programs print, so they must be in place before the
 * call or construction that runs them. The operating mode, setting reader and stored model are
 * static state, so a value set by one case outlives it unless put back.
 */
#include "LogCapture.h"
#include "ModeGuard.h"
#include "TestRoot.h"
#include "XSystem.h"
#include "XSystemFixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTimer>
#include <algorithm>
#include <gtest/gtest.h>

namespace
{

// The 100 ms part checks that the lock file's text, which has whole seconds, drops the fraction.
const QDateTime kMorning(QDate(2025, 1, 7), QTime(10, 0, 0, 100));

// Versions carry one year digit, then a month character and two day digits. X and Z sort after 9
// as plain text, but the year needs its distance modulo ten: from 9 to 2 is 3, so later, while
// from 9 to 4 is 5, so earlier. Another prefix falls back to text order.
TEST(XSystemIdentity, NeedUpdateRanksVersionsByBuildDate)
{
    struct Case {
        const char* version;
        const char* running;
        bool newer;
    } cases[] = {
        {"X02-5107", "X02-5107", false}, // the running version itself
        {"x02-5107", "X02-5107", false}, // case does not count
        {"X02-5108", "X02-5107", true}, // a later day
        {"X02-5106", "X02-5107", false}, // an earlier day
        {"X02-5X01", "X02-5931", true}, // October sorts after September
        {"X02-5Z01", "X02-5Y30", true}, // December after November
        {"X02-5107", "X02-5107-C", false}, // without the mode suffix sorts first
        {"X02-5107-C", "X02-5107-C", false}, // the same in Cloud mode
        {"X02-5108-C", "X02-5107-C", true}, // a later day in Cloud mode
        {"X02-0101", "X02-9Z31", true}, // 2030 comes after 2029
        {"X02-9Z31", "X02-0101", false}, // and 2029 before 2030
        {"X02-2101", "X02-9Z31", true}, // three years on across the decade
        {"X02-4101", "X02-9Z31", false}, // five years back, not four on
        {"X02-8101", "X02-9101", false}, // the year before
        {"X02-6101", "X02-5Z31", true}, // the year after
        {"X03-0101", "X02-9Z31", true}, // another form: plain text order
        {"", "X02-5107", false}, // an empty answer
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 vs %2").arg(c.version, c.running).toStdString());
        EXPECT_EQ(
            XSystem::versionIsNewer(QString::fromLatin1(c.version), QString::fromLatin1(c.running)),
            c.newer);
    }
}

// Appending a suffix to the running version makes a longer text with the same start, which ranks
// as newer. This also shows that needUpdate compares with the full applicationVersion, whatever
// the mode is.
TEST(XSystemIdentity, NeedUpdateComparesWithTheRunningVersion)
{
    const QString running = XSystem::applicationVersion();
    EXPECT_FALSE(XSystem::needUpdate(running));
    EXPECT_FALSE(XSystem::needUpdate(running.toLower()));
    EXPECT_TRUE(XSystem::needUpdate(running + QStringLiteral("-C")));
}

TEST(XSystemIdentity, ModeSuffixFollowsTheOperatingMode)
{
    struct Case {
        XSystem::_xmode mode;
        const char* suffix;
    } cases[] = {{XSystem::Basic, ""}, {XSystem::Cloud, "-C"}, {XSystem::Velto, "-V"}};
    // Built from the compile date with the mode passed in, so it does not depend on the current
    // mode. Each case then only adds its suffix to this text.
    const QString plain = XSystem::versionFromBuildDate(__DATE__, XSystem::Basic);
    // setMode changes state that outlives the loop, whose last case leaves Velto set.
    ModeGuard restore(XSystem::Basic);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.suffix);
        XSystem::setMode(c.mode);
        EXPECT_EQ(XSystem::mode(), int(c.mode));
        EXPECT_EQ(XSystem::applicationVersion(), plain + QLatin1String(c.suffix));
    }
}

// The program's output must begin with exactly "SN=". What follows is kept as text, so leading
// zeros and letters survive while blanks, carriage return and line feed go. Any other output gives
// the placeholder text and one kind of error line.
TEST(XSystemIdentity, SerialNumberIsTheEepromTextAfterSnWithoutBlanksOrLineEnd)
{
    struct Case {
        const char* name;
        const char* output; // what the EEPROM program prints; nullptr: the program is missing
        QString serial;
        bool logged; // the "not found" error line
    } cases[] = {
        {"blanks removed", "SN=12 345\n", QStringLiteral("12345"), false},
        {"carriage return too", "SN=00012345\r\n", QStringLiteral("00012345"), false},
        {"no line end", "SN=777", QStringLiteral("777"), false},
        {"letters kept", "SN=AB-12\n", QStringLiteral("AB-12"), false},
        {"not at the start", "xSN=12345\n", QStringLiteral("未設定"), true},
        {"leading blank", " SN=12345\n", QStringLiteral("未設定"), true},
        {"lower case", "sn=12345\n", QStringLiteral("未設定"), true},
        {"nothing printed", "", QStringLiteral("未設定"), true},
        {"program missing", nullptr, QStringLiteral("未設定"), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestRoot root;
        // An empty string is still a non-null pointer, so "nothing printed" writes an empty file.
        // Only nullptr removes the program.
        if (c.output)
            root.writeFile("/sim/eeprom", c.output);
        else
            QFile::remove(root.path("/HVX/bin/hvx_eeprom"));
        LogCapture log;
        EXPECT_EQ(XSystem::termSerialNumber(), c.serial);
        EXPECT_EQ(
            log.syslogContains(QStringLiteral("シリアルナンバーが見つかりません:")), c.logged);
        // Each case has its own root, so the list holds this case's calls alone: one EEPROM read
        // with these arguments. With the program gone there is no such call to compare.
        if (c.output) {
            EXPECT_EQ(root.calls(), QStringList{"hvx_eeprom -R -r 0x0 -l 0x40"});
        }
    }
}

// The presence of the files decides, as both are written empty. The card file wins over the finger
// file, so both together give 0, the finger file alone gives 2 and neither gives 1.
TEST(XSystemIdentity, CardModelComesFromTheStatusFiles)
{
    struct Case {
        bool iccard;
        bool finger;
        int model;
    } cases[] = {{true, false, 0}, {true, true, 0}, {false, true, 2}, {false, false, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(
            QStringLiteral("iccard %1 finger %2").arg(c.iccard).arg(c.finger).toStdString());
        TestRoot root;
        if (c.iccard)
            root.writeFile("/tmp/iccard.status", "");
        if (c.finger)
            root.writeFile("/tmp/finger.status", "");
        // Starts from a value no case expects, so the last check proves that getModel stored its
        // answer and did not just return it.
        XSystemTestAccess::model() = -1;
        EXPECT_EQ(XSystem::getModel(), c.model);
        EXPECT_EQ(XSystemTestAccess::model(), c.model);
    }
}

// The same root gains one file at a time, so the answer moves from 1 to 2 to 0. A model cached
// after the first call would stay at 1.
TEST(XSystemIdentity, ModelIsLookedUpAgainAtEveryCall)
{
    TestRoot root;
    EXPECT_EQ(XSystem::getModel(), 1);
    root.writeFile("/tmp/finger.status", "");
    EXPECT_EQ(XSystem::getModel(), 2);
    root.writeFile("/tmp/iccard.status", "");
    EXPECT_EQ(XSystem::getModel(), 0);
}

// Line ends go, with or without a carriage return, but other blanks stay, so the lines must not be
// trimmed. A missing file is the one failure; an empty file succeeds with empty values. An empty
// line keeps its place, so "u, empty, t" still puts t third.
TEST(XSystemIdentity, CloudParameterFileGivesItsFirstThreeLines)
{
    struct Case {
        const char* name;
        const char* content; // nullptr: no file
        bool ok;
        QString url, key, third;
    } cases[] = {
        {"absent", nullptr, false, {}, {}, {}},
        {"empty", "", true, {}, {}, {}},
        {"one line", "https://svc.example/\n", true, "https://svc.example/", {}, {}},
        {"three lines", "u\nk\nt\n", true, "u", "k", "t"},
        {"extra lines ignored", "u\nk\nt\nextra\nmore\n", true, "u", "k", "t"},
        {"no final line end", "u\nk", true, "u", "k", {}},
        {"carriage returns", "u\r\nk\r\nt\r\n", true, "u", "k", "t"},
        {"empty middle line", "u\n\nt\n", true, "u", {}, "t"},
        {"blanks kept", " u \n\tk\n", true, " u ", "\tk", {}},
        {"utf-8", "https://例え.jp/\nキー\n", true, QStringLiteral("https://例え.jp/"),
            QStringLiteral("キー"), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestRoot root;
        if (c.content)
            root.writeFile("/HVX/var/cloud.param", c.content);
        // Filled beforehand to show that outputs are overwritten in every case: with no file the
        // call returns false and still empties all three.
        QString url = "old", key = "old", third = "old";
        EXPECT_EQ(XSystem::getCloudInfo(&url, &key, &third), c.ok);
        EXPECT_EQ(url, c.url);
        EXPECT_EQ(key, c.key);
        EXPECT_EQ(third, c.third);
    }
}

// The format is that of the cloud file, but with two outputs, so a third line has no effect. As
// there, a missing file returns false and empties both outputs.
TEST(XSystemIdentity, VeltoParameterFileGivesItsFirstTwoLines)
{
    struct Case {
        const char* name;
        const char* content;
        bool ok;
        QString url, key;
    } cases[] = {
        {"absent", nullptr, false, {}, {}},
        {"one line", "https://velto.example/\n", true, "https://velto.example/", {}},
        {"two lines", "u\nk\n", true, "u", "k"},
        {"third line ignored", "u\nk\nt\n", true, "u", "k"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestRoot root;
        if (c.content)
            root.writeFile("/HVX/var/velto.param", c.content);
        QString url = "old", key = "old";
        EXPECT_EQ(XSystem::getVeltoInfo(&url, &key), c.ok);
        EXPECT_EQ(url, c.url);
        EXPECT_EQ(key, c.key);
    }
}

// Locking twice succeeds, so an existing file does not refuse the caller. The second call replaces
// the old time with the new one.
TEST(XSystemIdentity, WebServiceLockHoldsTheTimeOfItsLatestCreation)
{
    TestRoot root;
    FrozenClock clock(kMorning);
    LogCapture log;
    ASSERT_TRUE(XSystem::lockWebSerive());
    EXPECT_EQ(root.readFile("/tmp/webservice.lock"), QByteArray("2025/01/07 10:00:00"));
    EXPECT_TRUE(log.syslogContains(QStringLiteral("webservice.lock 作成")));

    // 65000 ms is one minute and five seconds, which turns 10:00:00 into 10:01:05.
    clock.advanceMs(65000);
    ASSERT_TRUE(XSystem::lockWebSerive());
    EXPECT_EQ(root.readFile("/tmp/webservice.lock"), QByteArray("2025/01/07 10:01:05"));

    // Drops the lines written while locking, so the next log check sees what unlocking wrote.
    log.clear();
    EXPECT_TRUE(XSystem::unlockWebSerive());
    EXPECT_FALSE(QFile::exists(root.path("/tmp/webservice.lock")));
    EXPECT_TRUE(log.syslogContains(QStringLiteral("webservice.lock 削除")));
    EXPECT_TRUE(XSystem::unlockWebSerive()); // no file: still fine
}

// With a link already at the lock's path, locking must replace the link with a regular file.
// Opening the path for writing would follow the link and overwrite the file it points at.
TEST(XSystemIdentity, WebServiceLockNeverWritesThroughALink)
{
    TestRoot root;
    FrozenClock clock(kMorning);
    root.writeFile("/var/victim", "keep me");
    ASSERT_TRUE(QFile::link(root.path("/var/victim"), root.path("/tmp/webservice.lock")));

    ASSERT_TRUE(XSystem::lockWebSerive());
    EXPECT_EQ(root.readFile("/var/victim"), QByteArray("keep me"));
    // Reading back the time is not enough, since that would also work through a link. isSymLink
    // looks at the entry itself.
    const QFileInfo lock(root.path("/tmp/webservice.lock"));
    EXPECT_FALSE(lock.isSymLink());
    EXPECT_EQ(root.readFile("/tmp/webservice.lock"), QByteArray("2025/01/07 10:00:00"));

    // Unlocking removes a link, never what it points at.
    ASSERT_TRUE(QFile::remove(root.path("/tmp/webservice.lock")));
    // QFile::link does not overwrite an existing entry, so the regular lock file has to be removed
    // first.
    ASSERT_TRUE(QFile::link(root.path("/var/victim"), root.path("/tmp/webservice.lock")));
    EXPECT_TRUE(XSystem::unlockWebSerive());
    EXPECT_EQ(root.readFile("/var/victim"), QByteArray("keep me"));
}

// Without the directory no file can be created. The caller learns this from the return value
// alone, because nothing goes to the system log.
TEST(XSystemIdentity, WebServiceLockThatCannotBeCreatedFailsQuietly)
{
    TestRoot root;
    ASSERT_TRUE(QDir(root.path("/tmp")).removeRecursively());
    LogCapture log;
    EXPECT_FALSE(XSystem::lockWebSerive());
    EXPECT_TRUE(log.syslogLines().isEmpty());
}

// The device name decides, not the mount point: sdb1 on /mnt/usbmemA counts as not mounted. Both
// /dev/sda and a partition such as /dev/sda1 match, on any line of the table. A missing mount
// program gives false.
TEST(XSystemIdentity, UsbMemoryIsMountedWhenTheMountTableNamesSda)
{
    struct Case {
        const char* name;
        const char* table; // nullptr: the stand-in's own table; "-": no mount program
        bool mounted;
    } cases[] = {
        {"plain table", nullptr, false},
        {"usb memory", "rootfs on / type rootfs (rw)\n/dev/sda1 on /mnt/usbmemA type vfat (rw)\n",
            true},
        {"whole disk", "/dev/sda on /mnt/usbmemA type vfat (rw)\n", true},
        {"other disk", "/dev/sdb1 on /mnt/usbmemA type vfat (rw)\n", false},
        {"no program", "-", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestRoot root;
        // The QByteArray makes this a comparison of text; two const char pointers would compare
        // addresses.
        if (c.table && QByteArray(c.table) == "-")
            QFile::remove(root.path("/HVX/bin/mount"));
        else if (c.table)
            root.writeFile("/sim/mount", c.table);
        EXPECT_EQ(XSystem::mountUsbmem(), c.mounted);
    }
}

// Any value but 1 means no demo mode, including a missing row. The table uses -2 for "no row"
// because -1 is a value that a row can hold.
TEST(XSystemIdentity, DemoModeOnlyWhenTheSettingIsExactlyOne)
{
    struct Case {
        const char* name;
        int value; // -2: no row
        bool demo;
    } cases[] = {{"one", 1, true}, {"zero", 0, false}, {"two", 2, false}, {"unset", -1, false},
        {"no row", -2, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestRoot root;
        XSystemReadsSettingTable reader;
        if (c.value == -2)
            dropSettingRow(QStringLiteral("デモモード"));
        else
            setSettingRow(QStringLiteral("デモモード"), c.value);
        EXPECT_EQ(XSystem::isDemoMode(), c.demo);
    }
}

// The facade sits below the data store: only the reader main installs (or a
// test's) reaches the settings table.
TEST(XSystemIdentity, WithoutASettingReaderNoSettingIsRead)
{
    TestRoot root;
    setSettingRow(QStringLiteral("デモモード"), 1);
    XSystem::setSettingReader(nullptr);
    EXPECT_FALSE(XSystem::isDemoMode()) << "read without a reader";
    {
        XSystemReadsSettingTable reader;
        EXPECT_TRUE(XSystem::isDemoMode()) << "the table's row must say demo mode";
    }
    XSystem::setSettingReader([](QString jname, int* value) {
        *value = 1;
        return jname == QStringLiteral("デモモード");
    });
    EXPECT_TRUE(XSystem::isDemoMode()) << "a reader of the test's own";
    // Also keeps this test's lambda from staying installed for later tests.
    XSystem::setSettingReader(nullptr);
    EXPECT_FALSE(XSystem::isDemoMode()) << "nullptr removes the reader";
}

// The minute of the day is turned into seconds and the offset added: 1439 x 60 + 3599 = 89939,
// less 86400 for a day, is 3539, or 00:58:59. Minutes outside 0 to 1439 count as 0 and are not
// wrapped, so 5000 with 61 gives 00:01:01.
TEST(XSystemIdentity, RebootMinuteMovesByTheOffsetAndWrapsAtMidnight)
{
    struct Case {
        int minutes;
        int offset;
        QTime time;
    } cases[] = {
        {1439, 3599, QTime(0, 58, 59)},
        {0, 0, QTime(0, 0)},
        {90, 30, QTime(1, 30, 30)},
        {720, 3599, QTime(12, 59, 59)},
        {-1, 10, QTime(0, 0, 10)},
        {1440, 0, QTime(0, 0)},
        {5000, 61, QTime(0, 1, 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 + %2").arg(c.minutes).arg(c.offset).toStdString());
        EXPECT_EQ(XSystem::rebootTimeFor(c.minutes, c.offset), c.time);
    }
}

// The serial number counts by its numeric value, so leading zeros and surrounding blanks do not
// change the offset. Text that is not a number, including the placeholder for a missing serial
// number, shares the offset of 0.
TEST(XSystemIdentity, RebootOffsetIsFixedPerSerialNumber)
{
    struct Case {
        const char* serial;
        const char* sameAs;
    } cases[] = {
        {"00012345", "12345"},
        {" 12345\n", "12345"},
        {"未設定", "0"},
        {"", "0"},
        {"12A45", "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.serial);
        const int offset = XSystem::rebootOffsetFor(QString::fromUtf8(c.serial));
        EXPECT_EQ(offset, XSystem::rebootOffsetFor(QString::fromUtf8(c.sameAs)));
        EXPECT_GE(offset, 0);
        EXPECT_LT(offset, 3600);
    }
}

// Serial numbers in a row must land far apart. A plain remainder by 3600 would give 2800 to 2899
// here: a hundred different values, yet none in the first quarter of the hour, so the check
// against 900 would fail.
TEST(XSystemIdentity, RebootOffsetsOfManyTerminalsSpreadOverTheHour)
{
    QSet<int> offsets;
    for (int serial = 10000; serial < 10100; ++serial) {
        const int offset = XSystem::rebootOffsetFor(QString::number(serial));
        ASSERT_GE(offset, 0);
        ASSERT_LT(offset, 3600);
        offsets.insert(offset);
    }
    // A hundred terminals must not reboot in a handful of shared seconds.
    EXPECT_GT(offsets.size(), 80);
    EXPECT_LT(*std::min_element(offsets.begin(), offsets.end()), 900);
    EXPECT_GT(*std::max_element(offsets.begin(), offsets.end()), 2700);
}

// Ties the parts together: serial number, setting and offset. A missing row and a stored -1 both
// start from midnight, and a terminal without a serial number takes the offset of "0".
TEST(XSystemIdentity, RebootTimeIsTheSettingPlusThisTerminalsOffset)
{
    struct Case {
        const char* name;
        const char* eeprom; // nullptr: no EEPROM program
        int minutes; // -2: no row
        QTime base;
        const char* offsetOf; // the serial text the offset is drawn from
    } cases[] = {
        {"set", "SN=00054321\n", 600, QTime(10, 0), "00054321"},
        {"no row", "SN=00054321\n", -2, QTime(0, 0), "00054321"},
        {"unset", "SN=00054321\n", -1, QTime(0, 0), "00054321"},
        {"other terminal", "SN=00054322\n", 600, QTime(10, 0), "00054322"},
        {"no serial number", nullptr, 600, QTime(10, 0), "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestRoot root;
        if (c.eeprom)
            root.writeFile("/sim/eeprom", c.eeprom);
        else
            QFile::remove(root.path("/HVX/bin/hvx_eeprom"));
        // Comes after the EEPROM set-up because construction reads the serial number.
        auto sys = XSystemTestAccess::make();
        XSystemReadsSettingTable reader;
        if (c.minutes == -2)
            dropSettingRow(QStringLiteral("リブート時間帯"));
        else
            setSettingRow(QStringLiteral("リブート時間帯"), c.minutes);
        EXPECT_EQ(XSystem::rebootTime(),
            c.base.addSecs(XSystem::rebootOffsetFor(QString::fromLatin1(c.offsetOf))));
    }
}

// The whole call list is compared, so a changed order, direction or extra program call fails. The
// lines are set up before the EEPROM is read.
TEST(XSystemIdentity, ConstructionExportsTheLinesThenReadsTheSerialNumber)
{
    TestRoot root;
    auto sys = XSystemTestAccess::make();
    const QStringList expected = {
        "hvx_gpio 3 out",
        "hvx_gpio 192 out",
        "hvx_gpio 44 out",
        "hvx_gpio 248 in",
        "hvx_gpio 249 out",
        "hvx_gpio 250 out",
        "hvx_gpio 240 in",
        "hvx_gpio 241 in",
        "hvx_gpio 242 in",
        "hvx_gpio 243 in",
        "hvx_gpio 244 out",
        "hvx_gpio 245 out",
        "hvx_gpio 246 out",
        "hvx_gpio 247 out",
        "hvx_eeprom -R -r 0x0 -l 0x40",
    };
    EXPECT_EQ(root.calls(), expected);

    // The timer is found as a child of the facade and must already run after construction, with no
    // separate start call.
    QTimer* ticker = sys->findChild<QTimer*>();
    ASSERT_NE(ticker, nullptr);
    EXPECT_TRUE(ticker->isActive());
    EXPECT_EQ(ticker->interval(), 300);
}

// The old text is longer than a version, so writing without truncating would leave its tail
// behind. The exact comparison also rules out a line end.
TEST(XSystemIdentity, VersionFileHoldsTheVersionWithoutModeSuffixOrLineEnd)
{
    TestRoot root;
    root.writeFile("/var/tmp/halvernx.status", "a much longer old text that must go");
    auto sys = XSystemTestAccess::make();
    EXPECT_EQ(root.readFile("/var/tmp/halvernx.status"),
        XSystem::versionFromBuildDate(__DATE__, XSystem::Basic).toLatin1());
}

// As with the lock, construction must replace the link with a regular file and leave the file
// behind it unchanged.
TEST(XSystemIdentity, VersionFileIsNotWrittenThroughALink)
{
    TestRoot root;
    root.writeFile("/var/victim", "keep me");
    ASSERT_TRUE(QFile::link(root.path("/var/victim"), root.path("/var/tmp/halvernx.status")));
    auto sys = XSystemTestAccess::make();
    EXPECT_EQ(root.readFile("/var/victim"), QByteArray("keep me"));
    EXPECT_FALSE(QFileInfo(root.path("/var/tmp/halvernx.status")).isSymLink());
    EXPECT_EQ(root.readFile("/var/tmp/halvernx.status"),
        XSystem::versionFromBuildDate(__DATE__, XSystem::Basic).toLatin1());
}

// The version file is not essential: its failure is logged, and construction still gets as far as
// starting the timer.
TEST(XSystemIdentity, UnwritableVersionFileIsLoggedAndStartUpGoesOn)
{
    TestRoot root;
    ASSERT_TRUE(QDir(root.path("/var/tmp")).removeRecursively());
    LogCapture log;
    auto sys = XSystemTestAccess::make();
    EXPECT_TRUE(log.syslogContains(QStringLiteral("システムバージョン書き出し失敗")));
    EXPECT_TRUE(sys->findChild<QTimer*>()->isActive());
}

// The root is set up first, so that a facade created by the first call runs its set-up inside it.
// The test does not own the pointer and must not delete it, as later calls return the same object.
TEST(XSystemIdentity, GetInstanceGivesTheOneFacade)
{
    TestRoot root;
    XSystem* first = XSystem::getInstance();
    EXPECT_EQ(XSystem::getInstance(), first);
    // Other tests run event loops; the process-wide facade must not tick into
    // their roots.
    first->findChild<QTimer*>()->stop();
}

} // namespace
