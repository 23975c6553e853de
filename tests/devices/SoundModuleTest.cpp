// Sounds and chimes: the programs run, their arguments, the output routing,
// the demo override, the mixer and the relay contact.
#include "SoundModule.h"
#include "DeviceTestSupport.h"
#include "HxClock.h"
#include "LogCapture.h"

#include <QDir>
#include <QFile>
#include <functional>

namespace
{

// Drives SoundModule and compares the command lines of the programs it runs, in order, with the
// expected ones. The fixture's root records those calls, its setting rows steer the routing, and
// LogCapture shows what was logged. Players are started in the background, so tests that expect
// one read the record through callsOnce with the number of calls due; where no player may start,
// root.calls() is compared directly. A test clears the record after its preparations, so that only
// the calls of the step under test remain.
const QString kSound = QStringLiteral("/HVX/app/Sound/snd/01.wav");

// The routing is two calls, the internal speaker first and the external output second, and both
// are made even when one is off: routed(1, 0) expects "3 1" and then "192 0".
QStringList routed(int internal, int external)
{
    return {QStringLiteral("hvx_gpio_value 3 %1").arg(internal),
        QStringLiteral("hvx_gpio_value 192 %1").arg(external)};
}

} // namespace

using SoundModuleTest = DeviceTest;

TEST_F(SoundModuleTest, PlayingStopsRoutesThenStartsThePlayer)
{
    struct Case {
        const char* name;
        // The call is stored as a function so that it runs inside the loop, after the record is
        // cleared, and not while the table is being built.
        std::function<Q_PID()> play;
        QStringList calls;
    };
    // play() looks through the process list for a chime first, which adds the leading ps;
    // playForce() and playChime() go straight to stopping. The stop comes before the routing, so
    // an old sound is not heard on the new outputs.
    const Case cases[] = {
        {"playForce on the internal speaker",
            [] { return SoundModule::playForce(kSound, SoundModule::DistInternal); },
            QStringList{"hvx_stop_sound"} + routed(1, 0) + QStringList{"hvx_play_sound " + kSound}},
        {"playForce on the external output",
            [] { return SoundModule::playForce(kSound, SoundModule::DistExternal); },
            QStringList{"hvx_stop_sound"} + routed(0, 1) + QStringList{"hvx_play_sound " + kSound}},
        {"play on both, no chime running",
            [] { return SoundModule::play(kSound, SoundModule::DistBoth); },
            QStringList{"ps", "hvx_stop_sound"} + routed(1, 1)
                + QStringList{"hvx_play_sound " + kSound}},
        {"chime on given outputs",
            [] { return SoundModule::playChime(kSound, SoundModule::DistExternal); },
            QStringList{"hvx_stop_sound"} + routed(0, 1) + QStringList{"hvx_play_chime " + kSound}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        root.clearCalls();
        // 0 means the player was started; a refusal or a failed start gives -1.
        EXPECT_EQ(c.play(), 0);
        EXPECT_EQ(callsOnce(c.calls.size()), c.calls);
    }
}

TEST_F(SoundModuleTest, SoundPathReachesThePlayerAsOneArgument)
{
    // The paths hold a blank, a semicolon and both forms of command substitution. If a shell ever
    // read one of them, its touch would create this marker file.
    const QString marker = root.path(QStringLiteral("/sim/injected"));
    const QString paths[] = {
        QStringLiteral("/HVX/app/Sound/a b.wav"),
        QStringLiteral("/HVX/app/Sound/x.wav; touch ") + marker,
        QStringLiteral("/HVX/app/Sound/$(touch ") + marker + QStringLiteral(").wav"),
        QStringLiteral("/HVX/app/Sound/`touch ") + marker + QStringLiteral("`.wav"),
    };
    for (const QString& path : paths) {
        SCOPED_TRACE(path.toStdString());
        root.clearCalls();
        SoundModule::playForce(path, SoundModule::DistInternal);
        SoundModule::playChime(path, SoundModule::DistInternal);
        // Two sounds of four calls each: the stop, two routings and the player.
        const QStringList calls = callsOnce(8);
        EXPECT_TRUE(calls.contains(QStringLiteral("hvx_play_sound ") + path));
        EXPECT_TRUE(calls.contains(QStringLiteral("hvx_play_chime ") + path));
        EXPECT_FALSE(QFile::exists(marker));
    }
}

TEST_F(SoundModuleTest, OrdinarySoundNeverCutsARunningChime)
{
    // The chime must still be running when the next sound is asked for, so the long-running
    // players have to be in place before it starts.
    longPlayers();
    ASSERT_EQ(SoundModule::playChime(kSound, SoundModule::DistInternal), 0);
    // play() decides by the process list, so the test waits until the chime can be seen there;
    // going on earlier could find no chime and start the sound.
    ASSERT_TRUE(QTest::qWaitFor([&] { return chimeListed(); }, 10000));
    root.clearCalls();
    LogCapture log;

    // Starts at 0 so that the -1 checked below can only have come from play().
    Q_PID result = 0;
    EXPECT_FALSE(startsABackgroundProgram([&] {
        result
            = SoundModule::play(QStringLiteral("/HVX/app/Sound/snd/02.wav"), SoundModule::DistBoth);
    }));
    EXPECT_EQ(result, -1);
    // Only the look at the process list is allowed. A stop would end the chime, and a routing call
    // would move it to other outputs while it plays.
    EXPECT_EQ(root.calls(), QStringList{QStringLiteral("ps")});
    EXPECT_TRUE(log.syslogContains(QStringLiteral("サウンドバッティング？")));
    EXPECT_TRUE(chimeListed());
}

TEST_F(SoundModuleTest, ForcedSoundStopsARunningChime)
{
    longPlayers();
    ASSERT_EQ(SoundModule::playChime(kSound, SoundModule::DistInternal), 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return chimeListed(); }, 10000));
    root.clearCalls();

    EXPECT_EQ(SoundModule::playForce(kSound, SoundModule::DistInternal), 0);
    // The stop comes first, without any ps before it: a forced sound does not ask whether a chime
    // is running.
    EXPECT_EQ(callsOnce(4).first(), QStringLiteral("hvx_stop_sound"));
    // There is no wait here, so the chime has to be gone by the time playForce() returns.
    EXPECT_FALSE(chimeListed());
}

TEST_F(SoundModuleTest, OnlyARunningChimePlayerCountsAsAChime)
{
    longPlayers();
    EXPECT_FALSE(SoundModule::isChimePlaying()) << "nothing plays";
    ASSERT_EQ(SoundModule::playForce(kSound, SoundModule::DistInternal), 0);
    // Waits until the ordinary player is listed; otherwise the next check could pass merely
    // because nothing was running yet.
    ASSERT_TRUE(QTest::qWaitFor(
        [] { return CommandRunner::run(QStringLiteral("ps"), {}).out.contains("hvx_play_sound"); },
        10000));
    EXPECT_FALSE(SoundModule::isChimePlaying()) << "an ordinary sound is no chime";
    ASSERT_EQ(SoundModule::playChime(kSound, SoundModule::DistInternal), 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return chimeListed(); }, 10000));
    EXPECT_TRUE(SoundModule::isChimePlaying());
    SoundModule::stop();
    // Checked without a wait, so stop() may return only when the player has ended.
    EXPECT_FALSE(SoundModule::isChimePlaying());
}

TEST_F(SoundModuleTest, MissingPlayerIsReportedAsNotStarted)
{
    // Only the players are removed. The programs for stopping and routing are still there, so the
    // -1 comes from the start of the player itself.
    for (const char* player : {"hvx_play_sound", "hvx_play_chime"})
        ASSERT_TRUE(QFile::remove(root.path(QStringLiteral("/HVX/bin/") + QLatin1String(player))));
    EXPECT_EQ(SoundModule::playForce(kSound, SoundModule::DistInternal), -1);
    EXPECT_EQ(SoundModule::play(kSound, SoundModule::DistInternal), -1);
    EXPECT_EQ(SoundModule::playChime(kSound, SoundModule::DistInternal), -1);
}

TEST_F(SoundModuleTest, DemoModeTakesTheOutputsFromTheChimeSetting)
{
    // In demo mode the chime setting decides: 0 is internal, 1 external, 2 both. In those rows the
    // caller asks for something else, so the routing cannot be the caller's. Setting 3, the relay,
    // goes to the external output, and 4, outside the range, to the internal speaker. The last row
    // has demo mode off and follows the caller in spite of setting 2.
    const struct {
        int demo;
        int chimeOutput;
        SoundModule::Dist callers;
        QStringList routing;
    } cases[] = {
        {1, 0, SoundModule::DistExternal, routed(1, 0)},
        {1, 1, SoundModule::DistInternal, routed(0, 1)},
        {1, 2, SoundModule::DistInternal, routed(1, 1)},
        {1, 3, SoundModule::DistExternal, routed(0, 1)},
        {1, 4, SoundModule::DistInternal, routed(1, 0)},
        {0, 2, SoundModule::DistInternal, routed(1, 0)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "demo " << c.demo << ", chime output " << c.chimeOutput);
        setSettingRow(QStringLiteral("デモモード"), c.demo);
        setSettingRow(QStringLiteral("チャイム出力"), c.chimeOutput);
        root.clearCalls();
        SoundModule::playForce(kSound, c.callers);
        // Skips the stop at index 0 and takes the two routing calls after it.
        EXPECT_EQ(callsOnce(4).mid(1, 2), c.routing);
    }
}

TEST_F(SoundModuleTest, DemoModeWithoutChimeSettingUsesTheInternalSpeaker)
{
    setSettingRow(QStringLiteral("デモモード"), 1);
    dropSettingRow(QStringLiteral("チャイム出力"));
    // The caller asks for the external output, so the internal routing expected below can only be
    // the fallback for the missing row.
    SoundModule::playForce(kSound, SoundModule::DistExternal);
    EXPECT_EQ(callsOnce(4).mid(1, 2), routed(1, 0));
}

TEST_F(SoundModuleTest, StopEndsTheSoundAndRestsTheRouting)
{
    SoundModule::stop();
    // At rest the internal speaker is off and the external output on, which is not the same as
    // both off.
    EXPECT_EQ(root.calls(), QStringList{QStringLiteral("hvx_stop_sound")} + routed(0, 1));
}

TEST_F(SoundModuleTest, MixerTakesOnlyValuesFrom0To31)
{
    // Both ends of the range, 0 and 31, are accepted, and their neighbours 32 and -1 are refused.
    const struct {
        int value;
        bool sent;
    } cases[] = {{0, true}, {15, true}, {31, true}, {32, false}, {-1, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        root.clearCalls();
        LogCapture log;
        SoundModule::setVolume(c.value);
        EXPECT_EQ(root.calls(),
            c.sent ? QStringList{QStringLiteral("amixer -c 0 sset PCM %1").arg(c.value)}
                   : QStringList{});
        // A value is either sent or logged as bad, never both and never neither.
        EXPECT_EQ(log.syslogContains(QStringLiteral("Bad sound volume :")), !c.sent);
    }
}

TEST_F(SoundModuleTest, SpeakerLevelsMapToMixerValues)
{
    // Levels 1 to 3 have their own mixer values; any other level tried here falls back to 1, which
    // is not 0.
    const struct {
        int level;
        int mixer;
    } cases[] = {{1, 15}, {2, 22}, {3, 30}, {0, 1}, {4, 1}, {-1, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.level);
        root.clearCalls();
        // The level is applied twice, once passed in directly and once read from its setting row.
        // Both ways must give the same mixer call, hence the same line twice.
        SoundModule::applySystemVolume(c.level);
        setSettingRow(QStringLiteral("内部スピーカー音量"), c.level);
        SoundModule::setSystemVolume();
        const QString line = QStringLiteral("amixer -c 0 sset PCM %1").arg(c.mixer);
        EXPECT_EQ(root.calls(), (QStringList{line, line}));
    }
}

TEST_F(SoundModuleTest, SpeakerSettingWithoutRowSetsTheMixerTo1)
{
    dropSettingRow(QStringLiteral("内部スピーカー音量"));
    SoundModule::setSystemVolume();
    EXPECT_EQ(root.calls(), QStringList{QStringLiteral("amixer -c 0 sset PCM 1")});
}

TEST_F(SoundModuleTest, ChimeGoesWhereTheChimeOutputSettingSays)
{
    // Rows without calls are the refused settings. They still name a log text, since a chime that
    // stays silent has to leave a trace.
    const struct {
        int output;
        Q_PID result;
        QStringList calls;
        const char* logged;
    } cases[] = {
        {0, 0,
            QStringList{"hvx_stop_sound"} + routed(1, 0) + QStringList{"hvx_play_chime " + kSound},
            "チャイム 内部SP 鳴動"},
        {1, 0,
            QStringList{"hvx_stop_sound"} + routed(0, 1) + QStringList{"hvx_play_chime " + kSound},
            "チャイム 外部出力 鳴動"},
        {2, 0,
            QStringList{"hvx_stop_sound"} + routed(1, 1) + QStringList{"hvx_play_chime " + kSound},
            "チャイム 外部＋内部 鳴動"},
        {4, -1, {}, "チャイム出力 異常値"},
        {-1, -1, {}, "チャイム出力 異常値"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.output);
        setSettingRow(QStringLiteral("チャイム出力"), c.output);
        root.clearCalls();
        LogCapture log;
        if (c.calls.isEmpty()) {
            Q_PID result = 0;
            // An absent player cannot be waited for, so the call is watched for background starts
            // instead. The empty record below also rules out the stop: a bad setting must not end
            // a sound that is playing.
            EXPECT_FALSE(
                startsABackgroundProgram([&] { result = SoundModule::playChime(kSound); }));
            EXPECT_EQ(result, c.result);
            EXPECT_EQ(root.calls(), QStringList{});
        } else {
            EXPECT_EQ(SoundModule::playChime(kSound), c.result);
            EXPECT_EQ(callsOnce(c.calls.size()), c.calls);
        }
        EXPECT_TRUE(log.syslogContains(QString::fromUtf8(c.logged)));
    }
}

TEST_F(SoundModuleTest, RelayChimeClosesTheContactForItsSeconds)
{
    XSystem::getInstance(); // its start-up calls are not what this test is about
    HxClock::set(QDateTime::fromString(QStringLiteral("2024-05-01T12:00:00"), Qt::ISODate));
    // Output 3 sends the chime to the relay contact, and the second row gives how many seconds the
    // contact stays closed.
    setSettingRow(QStringLiteral("チャイム出力"), 3);
    setSettingRow(QStringLiteral("接点出力秒数"), 5);
    longPlayers();
    // Called with an explicit output, playChime() plays the file in spite of setting 3. That
    // provides the running sound which the relay chime must leave alone.
    ASSERT_EQ(SoundModule::playChime(kSound, SoundModule::DistInternal), 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return chimeListed(); }, 10000));
    root.clearCalls();
    LogCapture log;

    Q_PID result = -1;
    EXPECT_FALSE(startsABackgroundProgram([&] { result = SoundModule::playChime(kSound); }));
    EXPECT_EQ(result, 0);
    // Closing the contact is the only call: no stop, no routing and no player.
    EXPECT_EQ(root.calls(), QStringList{QStringLiteral("hvx_gpio_value 249 1")});
    EXPECT_TRUE(log.syslogContains(QStringLiteral("チャイム GPIO 出力")));
    // A sound that plays is left alone.
    EXPECT_TRUE(chimeListed());

    root.clearCalls();
    // 4 of the 5 seconds have passed, so the ticker must do nothing yet. One more second reaches
    // the limit exactly, and the contact opens at 5 seconds, not later.
    HxClock::advanceMs(4000);
    XSystem::getInstance()->tickerTask();
    EXPECT_EQ(root.calls(), QStringList{});
    HxClock::advanceMs(1000);
    XSystem::getInstance()->tickerTask();
    EXPECT_EQ(root.calls(), QStringList{QStringLiteral("hvx_gpio_value 249 0")});
    // The clock is shared by the whole test program, so it is set back for the tests that follow.
    HxClock::useSystemClock();
}

TEST_F(SoundModuleTest, ChimeWithoutItsSettingsRefuses)
{
    const struct {
        const char* missing;
        const char* logged;
    } cases[] = {
        {"チャイム出力", "チャイム出力設定 取得失敗"},
        {"接点出力秒数", "接点出力秒数 参照失敗"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.missing);
        TestRoot fresh; // its own settings file with every row
        // With output 3 the seconds are needed at all, which the second case relies on. In the
        // first case the next line drops this row again.
        setSettingRow(QStringLiteral("チャイム出力"), 3);
        dropSettingRow(QString::fromUtf8(c.missing));
        fresh.clearCalls();
        LogCapture log;
        Q_PID result = 0;
        EXPECT_FALSE(startsABackgroundProgram([&] { result = SoundModule::playChime(kSound); }));
        EXPECT_EQ(result, -1);
        // The seconds are looked up before the contact is touched: with no known duration it must
        // not be closed.
        EXPECT_EQ(fresh.calls(), QStringList{});
        EXPECT_TRUE(log.syslogContains(QString::fromUtf8(c.logged)));
    }
}
