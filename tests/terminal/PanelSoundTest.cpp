// The simulated terminal's sound: the buzzer's I2C device turns the buzzer
// tool's DAC frames into recorded beeps, the sound players' recorded calls
// are read back, and the panel window plays both through the desktop's sound
// (here SDL's file driver on a virtual display).

#include "BuzzerDevice.h"
#include "BuzzerFrames.h"
#include "ChirpdTool.h"
#include "QtPrinters.h"
#include "SoundCalls.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <cstring>
#include <mutex>
#include <sys/stat.h>

namespace
{

// An upper bound, not a delay: the polling waits return as soon as their condition holds, so the
// full 20 seconds pass only when a test fails.
constexpr int kPatienceMs = 20000;

using Bytes = std::vector<unsigned char>;

// Puts the frames end to end with nothing between them, as they arrive in the device, so the
// decoder has to find the frame boundaries itself.
Bytes framesOf(std::initializer_list<DacFrame> frames)
{
    Bytes bytes;
    for (const DacFrame& f : frames)
        bytes.insert(bytes.end(), f.begin(), f.end());
    return bytes;
}

// What the buzzer tool writes for `count` beeps at `volume`.
Bytes toolRun(int count, int volume)
{
    // A run is one set-up frame, then three level frames a beep: zero, the volume, zero. Two beeps
    // therefore make 1 + 2 * 3 = 7 frames.
    Bytes bytes = framesOf({dac_init_dt});
    for (int i = 0; i < count; ++i) {
        const Bytes beep = framesOf({dacLevelFrame(0), dacLevelFrame(volume), dacLevelFrame(0)});
        bytes.insert(bytes.end(), beep.begin(), beep.end());
    }
    return bytes;
}

Bytes joined(std::initializer_list<Bytes> runs)
{
    Bytes all;
    for (const Bytes& p : runs)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

// A log that does not exist yet gives an empty list, so a wait can poll it from the start.
// Skipping empty parts keeps the newline at the end from adding an empty line.
QStringList linesOf(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

} // namespace

TEST(BuzzerFramesTest, EachToneOfTheToolBecomesOneBeepAtItsVolume)
{
    struct Case {
        const char* name;
        Bytes bytes;
        std::vector<int> beeps;
    };
    // Seven frames of three bytes, 21 in all. Without the last three, the second beep has its tone
    // but no closing zero, and the next run's set-up frame follows directly.
    Bytes cut = toolRun(2, 60);
    // Ended (killed) during its second beep's tone: the tool writes whole
    // frames, so the closing one is what is missing.
    cut.resize(cut.size() - 3);
    // The expected lists fix the awkward cases. A beep of volume 0 counts although its three
    // frames are alike, so a level above zero cannot be what marks a beep. A tone cut off before
    // its closing frame counts once, and the run after it is still read properly. After an unknown
    // frame, decoding goes on without a new set-up frame.
    const Case cases[] = {
        {"the set-up frame alone", framesOf({dac_init_dt}), {}},
        {"the OK beep", toolRun(1, 128), {128}},
        {"the NG beeps", toolRun(4, 80), {80, 80, 80, 80}},
        {"a silent beep still counts", toolRun(1, 0), {0}},
        {"the loudest beep", toolRun(1, 255), {255}},
        {"two runs one after the other", joined({toolRun(1, 60), toolRun(2, 140)}), {60, 140, 140}},
        {"a run cut short, then the next one", joined({cut, toolRun(1, 90)}), {60, 60, 90}},
        {"an unknown frame between beeps is skipped",
            joined({toolRun(1, 30), Bytes{0x55, 0x01, 0x02}, framesOf({dacLevelFrame(0),
                                                             dacLevelFrame(40), dacLevelFrame(0)})}),
            {30, 40}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Whole, and in chunks of every size: a FIFO gives what it has.
        for (std::size_t chunk : {c.bytes.size(), std::size_t(1), std::size_t(2), std::size_t(4)}) {
            // An empty input would make the whole-input chunk zero, and the loop below would then
            // never advance.
            if (chunk == 0)
                continue;
            SCOPED_TRACE(chunk);
            // A new decoder for each chunk size, so that bytes or state left from one pass cannot
            // affect the next. Chunks of 1 and 2 bytes split every three-byte frame; a chunk of 4
            // holds one frame and the first byte of another.
            BuzzerFrameDecoder decoder;
            std::vector<int> beeps;
            for (std::size_t at = 0; at < c.bytes.size(); at += chunk) {
                // The last chunk may be shorter: the cut run and the one after it are 18 + 12 = 30
                // bytes, which in chunks of 4 end with 2.
                const std::size_t n = std::min(chunk, c.bytes.size() - at);
                const std::vector<int> got = decoder.feed(c.bytes.data() + at, n);
                beeps.insert(beeps.end(), got.begin(), got.end());
            }
            EXPECT_EQ(beeps, c.beeps);
        }
    }
}

TEST(SoundCallsTest, TheSoundProgramsCallsAreReadFromTheirLines)
{
    struct Case {
        const char* line;
        SoundCall::Kind kind;
        const char* path;
        int volume;
    };
    // The command has to be the whole first word of the line: a longer name, or the name as
    // another program's argument, gives None. A path runs to the end of the line, spaces included,
    // and may not be empty. A volume must be a number within the range: 0 and 22 pass, 32 does
    // not.
    const Case cases[] = {
        {"hvx_play_sound /HVX/app/Sound/3.wav", SoundCall::Play, "/HVX/app/Sound/3.wav", 0},
        {"hvx_play_chime ../Sound/def/keepout.wav", SoundCall::Play, "../Sound/def/keepout.wav", 0},
        {"hvx_play_sound /HVX/app/Sound/my sound.wav", SoundCall::Play,
            "/HVX/app/Sound/my sound.wav", 0},
        {"hvx_play_sound ", SoundCall::None, "", 0},
        {"hvx_stop_sound", SoundCall::Stop, "", 0},
        {"amixer -c 0 sset PCM 22", SoundCall::Volume, "", 22},
        {"amixer -c 0 sset PCM 0", SoundCall::Volume, "", 0},
        {"amixer -c 0 sset PCM 32", SoundCall::None, "", 0},
        {"amixer -c 0 sset PCM x", SoundCall::None, "", 0},
        {"buzzer beep 128", SoundCall::None, "", 0},
        {"hvx_play_soundx /a.wav", SoundCall::None, "", 0},
        {"logger hvx_play_sound /a.wav", SoundCall::None, "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const SoundCall call = parseSoundCall(QString::fromUtf8(c.line));
        EXPECT_EQ(call.kind, c.kind);
        // Path and volume are compared only for the kinds that carry them; in the other rows the
        // empty path and the 0 are mere fillers.
        if (c.kind == SoundCall::Play) {
            EXPECT_EQ(call.path, QString::fromUtf8(c.path));
        }
        if (c.kind == SoundCall::Volume) {
            EXPECT_EQ(call.volume, c.volume);
        }
    }
    // An absolute path is put below the root, a relative one below the application folder in it.
    // The \"..\" stays in the result, so these are comparisons of text, not of resolved files.
    EXPECT_EQ(soundFileOf(QStringLiteral("/r"), QStringLiteral("/HVX/app/Sound/3.wav")),
        QStringLiteral("/r/HVX/app/Sound/3.wav"));
    EXPECT_EQ(soundFileOf(QStringLiteral("/r"), QStringLiteral("../Sound/def/keepout.wav")),
        QStringLiteral("/r/HVX/app/App/../Sound/def/keepout.wav"));
}

TEST(SoundCallsTest, TheFollowerGivesOnlyWholeLinesAddedSinceItStarted)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("calls.log"));
    // The file is closed when the lambda returns, which flushes it, so the follower can see the
    // bytes at once. A failed ASSERT in here leaves only the lambda, not the test.
    auto append = [&](const QByteArray& bytes) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::Append));
        f.write(bytes);
    };
    // Written before the follower exists, so this line must never be reported.
    append("hvx_play_sound /old.wav\n");
    LogFollower follower(path);
    // What comes before the first read counts: the follower started when
    // it was made.
    append("amixer -c 0 sset PCM 12\n");
    EXPECT_EQ(follower.newLines(), QList<QString>{QStringLiteral("amixer -c 0 sset PCM 12")});
    EXPECT_TRUE(follower.newLines().isEmpty());
    // One whole line and the start of another. The follower may give only the first and has to
    // keep \"hvx_play_\" until the rest arrives, then give both pieces as a single line.
    append("hvx_stop_sound\nhvx_play_");
    EXPECT_EQ(follower.newLines(), QList<QString>{QStringLiteral("hvx_stop_sound")});
    append("sound /new.wav\n");
    EXPECT_EQ(follower.newLines(), QList<QString>{QStringLiteral("hvx_play_sound /new.wav")});
    EXPECT_TRUE(follower.newLines().isEmpty());

    // A log that was not there yet is read from its first line.
    const QString later = dir.filePath(QStringLiteral("later.log"));
    // With no file at construction there is nothing old to skip, unlike above, where the follower
    // began behind the existing line.
    LogFollower early(later);
    EXPECT_TRUE(early.newLines().isEmpty());
    QFile f(later);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("amixer -c 0 sset PCM 30\n");
    // Closing flushes QFile's buffer; before that the follower might find the file still empty.
    f.close();
    EXPECT_EQ(early.newLines(), QList<QString>{QStringLiteral("amixer -c 0 sset PCM 30")});
}

TEST(BuzzerDeviceTest, BeepsWrittenIntoTheFifoAreRecordedAndHandedOn)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString fifo = dir.filePath(QStringLiteral("i2c-0"));
    const QString calls = dir.filePath(QStringLiteral("calls.log"));
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // The callback may run on a thread of the device's, while the test's thread reads the list at
    // the end, so both take this mutex.
    std::mutex mutex;
    std::vector<int> heard;
    BuzzerDevice device(fifo.toStdString(), calls.toStdString(), [&](int volume) {
        std::lock_guard<std::mutex> lock(mutex);
        heard.push_back(volume);
    });
    // The device has to be reading before a run is written: opening a FIFO for writing blocks
    // until some process or thread has it open for reading.
    ASSERT_TRUE(device.start()) << device.error();

    // Two runs of the tool, each opening and closing the device as the tool
    // does for every beep: nothing is lost between them.
    for (const Bytes& run : {toolRun(1, 128), toolRun(4, 80)}) {
        // Lives for one pass of the loop, so the FIFO is flushed and closed after each run and the
        // device sees its writer go away between them.
        QFile out(fifo);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Append));
        out.write(reinterpret_cast<const char*>(run.data()), qint64(run.size()));
    }
    // One beep from the first run and four from the second, in the order written. Comparing the
    // whole list also catches a beep that was lost or recorded twice.
    const QStringList expected{QStringLiteral("buzzer beep 128"), QStringLiteral("buzzer beep 80"),
        QStringLiteral("buzzer beep 80"), QStringLiteral("buzzer beep 80"),
        QStringLiteral("buzzer beep 80")};
    EXPECT_TRUE(QTest::qWaitFor([&] { return linesOf(calls) == expected; }, kPatienceMs))
        << linesOf(calls).join(QLatin1Char('|')).toStdString();
    // The wait above was for the log, not for the callbacks, so the device is stopped before the
    // heard volumes are compared.
    device.stop();
    std::lock_guard<std::mutex> lock(mutex);
    EXPECT_EQ(heard, (std::vector<int>{128, 80, 80, 80, 80}));
}

TEST(BuzzerDeviceTest, ADeviceThatIsNoFifoIsRefused)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString plain = dir.filePath(QStringLiteral("i2c-0"));
    QFile f(plain);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    // A plain file can be opened without trouble, so success in opening the path is not enough:
    // the device has to check what kind of file it is. A missing path must fail as well, and both
    // must leave an error text.
    for (const QString& path : {plain, dir.filePath(QStringLiteral("missing"))}) {
        BuzzerDevice device(path.toStdString(), dir.filePath(QStringLiteral("calls.log")).toStdString());
        EXPECT_FALSE(device.start());
        EXPECT_FALSE(device.error().empty());
    }
}

namespace
{

// The 16-bit samples of what SDL's file driver has played so far.
std::vector<int16_t> played(const QString& path)
{
    // Reads the whole file anew on each call, as the panel is still adding to it. A file not yet
    // there gives no samples, and half a sample at the end is left out: 8821 bytes give 4410
    // samples.
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = f.readAll();
    std::vector<int16_t> samples(std::size_t(bytes.size()) / 2);
    // An empty vector's data() may be null, which memcpy may not be given.
    if (!samples.empty())
        std::memcpy(samples.data(), bytes.constData(), samples.size() * 2);
    return samples;
}

std::size_t soundingFrom(const std::vector<int16_t>& samples, std::size_t from)
{
    // Counts the samples that are not zero, whether or not they lie together. A start beyond the
    // end gives 0, so a caller may ask before the file has grown that far.
    std::size_t n = 0;
    for (std::size_t i = from; i < samples.size(); ++i)
        n += samples[i] != 0;
    return n;
}

int loudest(const std::vector<int16_t>& samples, std::size_t from)
{
    int peak = 0;
    // Widened to int before taking the absolute value, since that of -32768 does not fit in 16
    // bits.
    for (std::size_t i = from; i < samples.size(); ++i)
        peak = std::max(peak, std::abs(int(samples[i])));
    return peak;
}

// A virtual display of its own in `display`: its name (":N"), empty when
// Xvfb did not name the free one it took.
QString startVirtualDisplay(QProcess& display)
{
    // With -displayfd 1, Xvfb picks a free display number itself and writes it to standard output
    // once it is ready, so tests running side by side do not collide.
    display.start(QStandardPaths::findExecutable(QStringLiteral("Xvfb")),
        {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"),
            QStringLiteral("tcp"), QStringLiteral("-screen"), QStringLiteral("0"),
            QStringLiteral("1024x768x24")});
    QByteArray number;
    if (!QTest::qWaitFor(
            [&] {
                // The number may come in pieces, and only the newline shows that it is complete:
                // \"1\" could be the beginning of \"12\", which becomes \":12\".
                number += display.readAllStandardOutput();
                return number.contains('\n');
            },
            kPatienceMs))
        return QString();
    return QLatin1Char(':') + QString::fromLatin1(number.trimmed());
}

} // namespace

// The panel in its window, on a virtual display, its sound written to a file.
TEST(PanelWindowSoundTest, TheWindowPlaysTheBeepsAndTheSoundFilesItIsAskedFor)
{
    if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty())
        GTEST_SKIP() << "Xvfb (Debian package xvfb) is needed for a window";
    // Declared before the panel so that it is destroyed after it: if an ASSERT leaves the test
    // early, the panel goes first and does not lose its display while running.
    QProcess display;
    const QString displayName = startVirtualDisplay(display);
    ASSERT_FALSE(displayName.isEmpty());

    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    ASSERT_TRUE(QDir(root.path()).mkpath(QStringLiteral("dev")));
    ASSERT_TRUE(QDir(root.path()).mkpath(QStringLiteral("sim")));
    ASSERT_TRUE(QDir(root.path()).mkpath(QStringLiteral("HVX/app/Sound")));
    const QString fifo = root.filePath(QStringLiteral("dev/i2c-0"));
    // Made before the panel starts, because the buzzer device refuses a path that is missing or is
    // no FIFO.
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    ASSERT_TRUE(QFile::copy(QStringLiteral(HX_BUILD_DIR "/root/HVX/app/Sound/0.wav"),
        root.filePath(QStringLiteral("HVX/app/Sound/0.wav"))));
    const QString audio = root.filePath(QStringLiteral("audio.raw"));
    const QString calls = root.filePath(QStringLiteral("sim/calls.log"));

    QProcess panel;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HX_ROOT"), root.path());
    // SDL's disk driver needs no sound card: it writes the raw samples to the file named in
    // SDL_DISKAUDIOFILE, where the test can count them.
    env.insert(QStringLiteral("SDL_AUDIODRIVER"), QStringLiteral("disk"));
    env.insert(QStringLiteral("SDL_DISKAUDIOFILE"), audio);
    // Otherwise the window could open on the Wayland desktop of whoever runs the test instead of
    // the virtual display.
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.insert(QStringLiteral("DISPLAY"), displayName);
    panel.setProcessEnvironment(env);
    panel.setProcessChannelMode(QProcess::MergedChannels);
    panel.start(QStringLiteral(HX_PANEL),
        {root.filePath(QStringLiteral("sim/dev")), root.filePath(QStringLiteral("sim/screen.png"))});
    QByteArray out;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            // Each read empties the process's buffer, so the output is gathered: the awaited text
            // may be split between two reads, and a failure prints all of it.
            out += panel.readAll();
            return out.contains("play through disk");
        },
        kPatienceMs))
        << out.constData();
    // Silence until asked: the file grows with zeros.
    ASSERT_TRUE(QTest::qWaitFor([&] { return played(audio).size() > 4410; }, kPatienceMs));
    // More than 4410 samples, a tenth of a second at 44100 a second, are in the file by now, so a
    // count of zero means silence and not an empty file.
    EXPECT_EQ(soundingFrom(played(audio), 0), 0u);

    // One beep at volume 128: a tone of the tool's length, at half the
    // loudest beep's level.
    {
        const Bytes run = toolRun(1, 128);
        // The block closes the device, which sends what QFile still buffers; otherwise the wait
        // below could be for bytes that were never written.
        QFile dev(fifo);
        ASSERT_TRUE(dev.open(QIODevice::WriteOnly | QIODevice::Append));
        dev.write(reinterpret_cast<const char*>(run.data()), qint64(run.size()));
    }
    // Multiplied before it is divided, so that whole-number arithmetic does not lose the
    // milliseconds: a tone of 70 ms gives 44100 * 70 / 1000 = 3087 samples.
    const std::size_t toneSamples = std::size_t(44100 * ChirpdToneMs / 1000);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return soundingFrom(played(audio), 0) >= toneSamples; }, kPatienceMs));
    // Once it has ended, nothing more sounds.
    const std::size_t afterBeep = played(audio).size();
    // The wait before this one ends as soon as enough samples sound, perhaps in a tone that is too
    // long. Another tenth of a second lets any surplus reach the file before the exact count.
    ASSERT_TRUE(QTest::qWaitFor([&] { return played(audio).size() > afterBeep + 4410; }, kPatienceMs));
    // One snapshot for both checks, so the count and the peak describe the same samples while the
    // file goes on growing.
    const std::vector<int16_t> beepOnly = played(audio);
    EXPECT_EQ(soundingFrom(beepOnly, 0), toneSamples);
    // Full volume, 255, peaks at 0.3 of the 16-bit range, about 9830. Volume 128 gives 0.3 * 128 /
    // 255 * 32767, cut to 4934, and a difference of 2 is allowed for rounding.
    EXPECT_NEAR(loudest(beepOnly, 0), int(0.3 * 128 / 255 * 32767), 2);
    EXPECT_TRUE(linesOf(calls).contains(QStringLiteral("buzzer beep 128")));

    // A sound file asked of the player: it plays.
    {
        // The test writes the line the player would have recorded, into the same log that the
        // beeps go to; the panel acts on the line, so no player has to run.
        QFile log(calls);
        ASSERT_TRUE(log.open(QIODevice::Append));
        log.write("hvx_play_sound /HVX/app/Sound/0.wav\n");
    }
    // Counting starts where the snapshot ended, so the beep's own samples cannot satisfy the wait
    // for the sound file.
    const std::size_t before = beepOnly.size();
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return soundingFrom(played(audio), before) > 4410; }, kPatienceMs));

    // SIGTERM would by default kill the process, so exit code 0 shows that the panel handles it
    // and ends in order. The display is stopped only afterwards, since a window program that loses
    // its display ends with an error.
    panel.terminate();
    EXPECT_TRUE(panel.waitForFinished(kPatienceMs));
    EXPECT_EQ(panel.exitCode(), 0);
    display.terminate();
    display.waitForFinished(kPatienceMs);
}

// Two runs on one display are told apart by their windows' titles, which
// name the operating mode and the platform root.
TEST(PanelWindowTitleTest, TheTitleNamesTheModeAndTheRoot)
{
    const QString xwininfo = QStandardPaths::findExecutable(QStringLiteral("xwininfo"));
    if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty() || xwininfo.isEmpty())
        GTEST_SKIP() << "Xvfb and xwininfo (Debian packages xvfb, x11-utils) are needed";
    QProcess display;
    const QString displayName = startVirtualDisplay(display);
    ASSERT_FALSE(displayName.isEmpty());
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    ASSERT_TRUE(QDir(root.path()).mkpath(QStringLiteral("dev")));
    ASSERT_TRUE(QDir(root.path()).mkpath(QStringLiteral("sim")));
    ASSERT_EQ(mkfifo(QFile::encodeName(root.filePath(QStringLiteral("dev/i2c-0"))).constData(), 0600), 0);

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HX_ROOT"), root.path());
    // This test listens to nothing, so SDL's dummy driver discards the sound and needs neither a
    // card nor a file.
    env.insert(QStringLiteral("SDL_AUDIODRIVER"), QStringLiteral("dummy"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.insert(QStringLiteral("DISPLAY"), displayName);
    QProcess panel;
    panel.setProcessEnvironment(env);
    panel.setProcessChannelMode(QProcess::MergedChannels);
    panel.start(QStringLiteral(HX_PANEL),
        {root.filePath(QStringLiteral("sim/dev")), root.filePath(QStringLiteral("sim/screen.png")),
            QStringLiteral("--mode"), QStringLiteral("Velto")});
    // The window's name, as the display lists it.
    QString windows;
    // The window appears some time after the process starts, and each listing shows just one
    // moment, so xwininfo is run again until the title turns up. The last listing stays in windows
    // for the checks below.
    const bool listed = QTest::qWaitFor(
        [&] {
            QProcess list;
            list.setProcessEnvironment(env);
            // With -root the tool does not wait for a click to choose a window, and -tree adds
            // every window below the root with its name.
            list.start(xwininfo, {QStringLiteral("-root"), QStringLiteral("-tree")});
            list.waitForFinished(kPatienceMs);
            windows = QString::fromUtf8(list.readAllStandardOutput());
            return windows.contains(QStringLiteral("HalvernX terminal"));
        },
        kPatienceMs);
    // EXPECT rather than ASSERT, so that a missing title still lets the panel and the display be
    // shut down below.
    EXPECT_TRUE(listed) << windows.toStdString() << panel.readAll().constData();
    EXPECT_TRUE(windows.contains(QStringLiteral("Velto mode")) && windows.contains(root.path()))
        << windows.toStdString();

    panel.terminate();
    EXPECT_TRUE(panel.waitForFinished(kPatienceMs));
    display.terminate();
    display.waitForFinished(kPatienceMs);
}
