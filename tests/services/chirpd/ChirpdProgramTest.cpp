// The staged buzzer tool run as the application runs it, in a fresh platform
// root whose /dev/i2c-0 is a plain file (or a FIFO): the DAC frames it writes,
// its exit status, what it prints and the hardware-version markers.
#include "TestRoot.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

// Both markers are paths below the test's root, so a run neither sees nor leaves one in the real
// /tmp.
const char* const kNormal = "/tmp/buzzer_hwver_normal";
const char* const kOver11 = "/tmp/buzzer_hwver_over11";
// The full call as the root records it; comparing the whole string also pins the offset and length
// that the tool asks for.
const char* const kEepromCall = "hvx_eeprom -R -r 0x180 -l 0x40";

// The defaults describe a run that never ended, so a timeout cannot pass for exit status 0.
struct ChirpdRun {
    bool finished = false;
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// The tool as staged in the application's Service folder (the root's copy is
// the recording stand-in that the callers' tests see).
ChirpdRun runChirpd(const TestRoot& root, const QStringList& args)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The variable points the tool at this root, so the device, the markers and the EEPROM program
    // are all looked up below it.
    env.insert(QStringLiteral("HX_ROOT"), root.root());
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(root.path(QStringLiteral("/HVX/app/App")));
    p.start(TestRoot::stageDir() + QStringLiteral("/HVX/app/Service/Chirpd"), args);
    ChirpdRun r;
    // False after ten seconds or when the program could not start. The exit code means something
    // only when this is true, which is why most callers assert finished first.
    r.finished = p.waitForFinished(10000);
    r.exitCode = p.exitCode();
    r.out = p.readAllStandardOutput();
    r.err = p.readAllStandardError();
    return r;
}

// The set-up frame, then each beep: off, the level, off.
QByteArray frames(int beeps, int level)
{
    // Every frame is three bytes. frames(1, 128) is 270000 a00000 a08000 a00000, and frames(0, 0)
    // is the set-up frame alone. The level is the one after capping and mapping, not the volume on
    // the command line.
    QByteArray b = QByteArray::fromHex("270000");
    for (int i = 0; i < beeps; ++i)
        b += QByteArray::fromHex("a00000") + QByteArray::fromHex("a0") + char(level)
            + QByteArray::fromHex("00") + QByteArray::fromHex("a00000");
    return b;
}

enum class Marker { None, Normal, Over11 };

// An empty file is enough, since the tool goes by the marker's presence. With None neither file is
// made.
void setMarker(const TestRoot& root, Marker m)
{
    if (m == Marker::Normal)
        root.writeFile(QString::fromLatin1(kNormal), QByteArray());
    if (m == Marker::Over11)
        root.writeFile(QString::fromLatin1(kOver11), QByteArray());
}

} // namespace

TEST(ChirpdProgram, WritesTheSetUpFrameThenOneFramePatternPerBeep)
{
    // Capping and mapping both show in the bytes and in the printed volume: 300 becomes 255 on
    // normal hardware and 140 on newer hardware. With no beeps the level given to frames() has no
    // effect.
    const struct Case {
        const char* name;
        QStringList args;
        Marker marker;
        QByteArray frames;
        QByteArray out;
    } cases[] = {
        {"4 128, normal hardware", {"4", "128"}, Marker::Normal, frames(4, 128),
            "cnt:4, vol:128\n"},
        {"4 128, newer hardware", {"4", "128"}, Marker::Over11, frames(4, 140), "cnt:4, vol:140\n"},
        {"1 300, normal hardware", {"1", "300"}, Marker::Normal, frames(1, 255),
            "cnt:1, vol:255\n"},
        {"1 300, newer hardware", {"1", "300"}, Marker::Over11, frames(1, 140), "cnt:1, vol:140\n"},
        {"1 60, newer hardware", {"1", "60"}, Marker::Over11, frames(1, 90), "cnt:1, vol:90\n"},
        {"2 80, newer hardware", {"2", "80"}, Marker::Over11, frames(2, 100), "cnt:2, vol:100\n"},
        {"1 0, newer hardware: a silent beep", {"1", "0"}, Marker::Over11, frames(1, 0),
            "cnt:1, vol:0\n"},
        {"0 50: the set-up frame only", {"0", "50"}, Marker::Normal, frames(0, 0),
            "cnt:0, vol:50\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh root for each case, so that frames and markers of the case before cannot be
        // counted again.
        TestRoot root;
        // The file must be there before the run, because the tool does not create a missing
        // device.
        root.writeFile(QStringLiteral("/dev/i2c-0"), QByteArray());
        setMarker(root, c.marker);
        const ChirpdRun r = runChirpd(root, c.args);
        ASSERT_TRUE(r.finished);
        EXPECT_EQ(r.exitCode, 0);
        // Compared as hex so that a failure prints readable frames.
        EXPECT_EQ(root.readFile(QStringLiteral("/dev/i2c-0")).toHex(), c.frames.toHex());
        EXPECT_EQ(r.out, c.out);
        EXPECT_TRUE(root.calls().isEmpty()) << "a marker was there: no EEPROM query";
    }
}

TEST(ChirpdProgram, BadArgumentsAreRefusedWithUsageAfterTheSetUpFrame)
{
    // No marker is set in these runs, yet no EEPROM call may be recorded: the arguments are
    // refused before the hardware version is asked for. The set-up frame has already gone out by
    // then.
    const QList<QStringList> cases = {
        {},
        {"4"},
        {"4", "128", "1"},
        {"-1", "50"},
        {"1", "-5"},
        {"x", "50"},
        {"4", "loud"},
    };
    for (const QStringList& args : cases) {
        SCOPED_TRACE(args.join(QLatin1Char(' ')).toStdString());
        TestRoot root;
        root.writeFile(QStringLiteral("/dev/i2c-0"), QByteArray());
        const ChirpdRun r = runChirpd(root, args);
        ASSERT_TRUE(r.finished);
        // An exit status keeps only its low eight bits, so -1 arrives as 255.
        EXPECT_EQ(r.exitCode, 255); // exit(-1)
        EXPECT_TRUE(r.err.startsWith("usage: Chirpd <beep count> <volume 0-255>\n"))
            << r.err.toStdString();
        EXPECT_TRUE(r.out.isEmpty());
        EXPECT_EQ(root.readFile(QStringLiteral("/dev/i2c-0")).toHex(), frames(0, 0).toHex());
        EXPECT_TRUE(root.calls().isEmpty());
    }
}

TEST(ChirpdProgram, FirstRunAsksTheEepromAndLeavesTheMarker)
{
    // Only the reader's first line decides: "SN=1" followed by "HwVer=2.1" still counts as normal
    // hardware. Empty output prints no "r:" line at all, and a last line without a newline is read
    // like any other.
    const struct Case {
        const char* eeprom; // the EEPROM reader's output; nullptr: its default line
        int level; // of "1 128"
        const char* marker;
        QByteArray out;
    } cases[] = {
        {"HwVer=2.1\n", 140, kOver11, "r:HwVer=2.1\nresult:1\ncnt:1, vol:140\n"},
        {"HwVer=2.0\n", 140, kOver11, "r:HwVer=2.0\nresult:1\ncnt:1, vol:140\n"},
        {"HwVer=1.1\nSN=1\n", 140, kOver11, "r:HwVer=1.1\nresult:1\ncnt:1, vol:140\n"},
        {"HwVer=1.1", 140, kOver11, "r:HwVer=1.1\nresult:1\ncnt:1, vol:140\n"},
        {"HwVer=1.0\n", 128, kNormal, "r:HwVer=1.0\nresult:0\ncnt:1, vol:128\n"},
        {"SN=1\nHwVer=2.1\n", 128, kNormal, "r:SN=1\nresult:0\ncnt:1, vol:128\n"},
        {"", 128, kNormal, "result:0\ncnt:1, vol:128\n"},
        {nullptr, 128, kNormal, "r:SN=00012345\nresult:0\ncnt:1, vol:128\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.eeprom ? c.eeprom : "(default)");
        TestRoot root;
        root.writeFile(QStringLiteral("/dev/i2c-0"), QByteArray());
        // A null pointer writes no file and so keeps the reader's default line; an empty string
        // writes an empty file, which is a different case.
        if (c.eeprom)
            root.writeFile(QStringLiteral("/sim/eeprom"), c.eeprom);
        const ChirpdRun r = runChirpd(root, {"1", "128"});
        ASSERT_TRUE(r.finished);
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_EQ(r.out, c.out);
        // Equality with a list of one also proves that the reader is asked once and nothing else
        // is called.
        EXPECT_EQ(root.calls(), QStringList{QString::fromLatin1(kEepromCall)});
        EXPECT_EQ(root.readFile(QStringLiteral("/dev/i2c-0")).toHex(), frames(1, c.level).toHex());
        EXPECT_TRUE(QFileInfo(root.path(QString::fromLatin1(c.marker))).isFile());
        // Comparing the pointers is enough, as the table holds these very constants. The other
        // marker must be absent, or a later run would find two answers.
        const char* other = c.marker == kOver11 ? kNormal : kOver11;
        EXPECT_FALSE(QFileInfo::exists(root.path(QString::fromLatin1(other))));
    }
}

TEST(ChirpdProgram, LaterRunsUseTheMarkerWithoutAskingAgain)
{
    TestRoot root;
    root.writeFile(QStringLiteral("/dev/i2c-0"), QByteArray());
    root.writeFile(QStringLiteral("/sim/eeprom"), "HwVer=2.1\n");
    // A run with no beeps is enough to ask the EEPROM and leave the marker for newer hardware.
    ASSERT_EQ(runChirpd(root, {"0", "0"}).exitCode, 0);
    // The EEPROM would now say otherwise; the marker holds.
    root.writeFile(QStringLiteral("/sim/eeprom"), "HwVer=1.0\n");
    const ChirpdRun r = runChirpd(root, {"1", "50"});
    // Volume 50 sounds at 90 only on newer hardware; a fresh query would have given 50 and printed
    // "r:" and "result:" lines as well.
    EXPECT_EQ(r.out, QByteArray("cnt:1, vol:90\n"));
    // The one call is that of the first run, as the record covers both.
    EXPECT_EQ(root.calls(), QStringList{QString::fromLatin1(kEepromCall)});
}

TEST(ChirpdProgram, EepromProgramThatFailsCountsAsNormalHardware)
{
    TestRoot root;
    root.writeFile(QStringLiteral("/dev/i2c-0"), QByteArray());
    // The script prints a line that would count as newer hardware and then fails, so the result
    // shows that the exit status outweighs the output.
    root.writeFile(QStringLiteral("/HVX/bin/hvx_eeprom"), "#!/bin/sh\necho HwVer=2.1\nexit 3\n");
    // The script needs the execute bit, or the case would test a program that cannot be started
    // instead of one that fails.
    QFile(root.path(QStringLiteral("/HVX/bin/hvx_eeprom")))
        .setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const ChirpdRun r = runChirpd(root, {"1", "128"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, QByteArray("result:0\ncnt:1, vol:128\n"));
    EXPECT_TRUE(QFileInfo(root.path(QString::fromLatin1(kNormal))).isFile());
}

TEST(ChirpdProgram, MissingDeviceLeavesTheBuzzerSilentButSucceeds)
{
    TestRoot root;
    // With the marker in place no EEPROM lines mix into the output compared below.
    setMarker(root, Marker::Normal);
    const ChirpdRun r = runChirpd(root, {"4", "128"});
    ASSERT_TRUE(r.finished);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, QByteArray("cnt:4, vol:128\n"));
    // The tool must not leave a plain file where the device node belongs.
    EXPECT_FALSE(QFileInfo::exists(root.path(QStringLiteral("/dev/i2c-0"))));
}

TEST(ChirpdProgram, FramesGoIntoAFifoInPlaceOfTheDevice)
{
    TestRoot root;
    setMarker(root, Marker::Normal);
    const QByteArray fifo = QFile::encodeName(root.path(QStringLiteral("/dev/i2c-0")));
    ASSERT_EQ(mkfifo(fifo.constData(), 0600), 0);
    // Our read end keeps the FIFO open while the tool writes into it.
    const int fd = open(fifo.constData(), O_RDONLY | O_NONBLOCK);
    // Opening without blocking returns at once although no writer is there yet. It has to come
    // before the run, since a blocking open would wait for a tool that has not been started.
    ASSERT_GE(fd, 0);
    const ChirpdRun r = runChirpd(root, {"2", "77"});
    ASSERT_TRUE(r.finished);
    EXPECT_EQ(r.exitCode, 0);
    // Two beeps make 3 + 2 * 9 = 21 bytes, which fit both this buffer and the FIFO, so the tool
    // can finish before anything is read.
    char buf[256];
    const ssize_t n = read(fd, buf, sizeof(buf));
    close(fd);
    // Zero would mean that nothing was written, and a negative count must not reach the QByteArray
    // below as a length.
    ASSERT_GT(n, 0);
    EXPECT_EQ(QByteArray(buf, int(n)).toHex(), frames(2, 77).toHex());
}
