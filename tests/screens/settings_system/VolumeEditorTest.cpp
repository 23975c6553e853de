// The editor of system settings 2 (page 28): a volume's levels sounded as
// the setting will sound, the save that applies the volumes at once, the
// cancel that undoes a test, and the touch beeps it mutes and sounds itself.
#include "Form4Settei2Shosai.h"
#include "Keypad.h"
#include "SoundModule.h"
#include "SystemScreenSupport.h"

namespace
{

const QString kTestFile = QStringLiteral("/HVX/app/Sound/def/0.wav");

} // namespace

class VolumeEditorTest : public SystemScreenTest
{
protected:
    Form4Settei2Shosai* openEditor(const char* id)
    {
        return open<Form4Settei2Shosai>([&](QObject* parent) {
            return new Form4Settei2Shosai(parent, QString::fromLatin1(id));
        });
    }
    // The calls of the sound and mixer programs, in order.
    QStringList soundCalls() const
    {
        QStringList out;
        for (const QString& c : root.calls())
            if (c.startsWith(QLatin1String("amixer")) || c.startsWith(QLatin1String("hvx_play_"))
                || c == QLatin1String("hvx_stop_sound"))
                out << c;
        return out;
    }
    // A level key of the speaker's editor, and the test sound it starts: the
    // player runs on by itself and records its call when it has started.
    void tapAndHearTheTest(const QString& key)
    {
        tap(key);
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return soundCalls().contains(QStringLiteral("hvx_play_sound ") + kTestFile); },
            kPatienceMs))
            << soundCalls().join(QLatin1Char('|')).toStdString();
    }
};

TEST_F(VolumeEditorTest, EachLevelKeySoundsItsTestAndNoTouchBeep)
{
    const struct {
        const char* id;
        const char* key;
        QStringList beeps;
        QStringList sound;
    } cases[] = {
        {"00", "Sel4_0", {}, {}},
        {"00", "Sel4_1", {"Chirpd 1 60"}, {}},
        {"00", "Sel4_2", {"Chirpd 1 80"}, {}},
        {"00", "Sel4_3", {"Chirpd 1 128"}, {}},
        {"01", "Sel4_1", {"Chirpd 1 60"}, {}},
        {"01", "Sel4_3", {"Chirpd 1 128"}, {}},
        {"02", "Sel4_0", {}, {}},
        {"02", "Sel4_1", {},
            {"amixer -c 0 sset PCM 15", "hvx_stop_sound", "hvx_play_sound " + kTestFile}},
        {"02", "Sel4_2", {},
            {"amixer -c 0 sset PCM 22", "hvx_stop_sound", "hvx_play_sound " + kTestFile}},
        {"02", "Sel4_3", {},
            {"amixer -c 0 sset PCM 30", "hvx_stop_sound", "hvx_play_sound " + kTestFile}},
        // Not a volume: the level keys are not its keys, and nothing sounds.
        {"07", "Sel4_3", {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.id) + " " + c.key);
        openEditor(c.id);
        tap(QString::fromLatin1(c.key));
        (void)QTest::qWaitFor([&] { return soundCalls().size() >= c.sound.size(); }, kPatienceMs);
        EXPECT_EQ(beeps(), c.beeps);
        EXPECT_EQ(soundCalls(), c.sound);
        delete board.screen;
        board.screen = nullptr;
    }
}

TEST_F(VolumeEditorTest, EnterStoresTheLevelAndAppliesItAtOnce)
{
    setSettingRowWithRange(U("タッチ音量"), 3, 0, 3);
    BeepModule::setSystemVolume();
    openEditor("00");
    tap(QStringLiteral("Sel4_2"));
    EXPECT_EQ(beeps(), QStringList{"Chirpd 1 80"});
    root.clearCalls();
    tap(QStringLiteral("Enter"));
    // One touch beep at the volume in force when Enter was touched.
    EXPECT_EQ(beeps(), QStringList{"Chirpd 1 128"});
    EXPECT_EQ(settingValue(U("タッチ音量")), 2);
    EXPECT_EQ(board.moves, (QStringList{"changeSettings", "moveToMenu 27 mode 0"}));
    EXPECT_EQ(board.screen, nullptr);
    // The editor is gone: touch beeps sound again, at the new volume.
    root.clearCalls();
    BeepModule::playTouchOK();
    EXPECT_EQ(beeps(), QStringList{"Chirpd 1 80"});
}

TEST_F(VolumeEditorTest, SpeakerSaveSetsTheMixerFromTheStoredLevel)
{
    setSettingRowWithRange(U("内部スピーカー音量"), 1, 0, 3);
    openEditor("02");
    tapAndHearTheTest(QStringLiteral("Sel4_3"));
    root.clearCalls();
    tap(QStringLiteral("Enter"));
    EXPECT_EQ(settingValue(U("内部スピーカー音量")), 3);
    // The mixer from the stored level, then the editor's own test ends.
    EXPECT_EQ(soundCalls(), (QStringList{"amixer -c 0 sset PCM 30", "hvx_stop_sound"}));
    EXPECT_EQ(board.moves, (QStringList{"changeSettings", "moveToMenu 27 mode 0"}));
}

TEST_F(VolumeEditorTest, CancelRestoresTheStoredVolumesAndStopsTheTest)
{
    const struct {
        const char* leave;
    } cases[] = {{"Cancel"}, {"_BG_Back"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.leave);
        setSettingRowWithRange(U("内部スピーカー音量"), 1, 0, 3);
        openEditor("02");
        tapAndHearTheTest(QStringLiteral("Sel4_3"));
        root.clearCalls();
        tap(QString::fromLatin1(c.leave));
        EXPECT_EQ(settingValue(U("内部スピーカー音量")), 1);
        EXPECT_EQ(soundCalls(), (QStringList{"amixer -c 0 sset PCM 15", "hvx_stop_sound"}));
        EXPECT_EQ(beeps(), QStringList{"Chirpd 1 80"}) << "one touch beep";
        EXPECT_EQ(board.moves, (QStringList{"changeSettings", "moveToMenu 27 mode 0"}));
    }
}

TEST_F(VolumeEditorTest, ALevelOutsideTheStoredRangeIsRefusedWithTheLevelsNamed)
{
    setSettingRowWithRange(U("ブザー音量"), 2, 1, 3);
    Form4Settei2Shosai* s = openEditor("01");
    tap(QStringLiteral("Sel4_0"));
    (void)drawn();
    root.clearCalls();
    tap(QStringLiteral("Enter"));
    EXPECT_EQ(settingValue(U("ブザー音量")), 2);
    EXPECT_TRUE(shownTexts().contains(U("入力可能範囲は小～大です。")));
    EXPECT_EQ(beeps(), (QStringList{"Chirpd 1 80", "Chirpd 4 80"}));
    EXPECT_TRUE(board.moves.isEmpty());
    // The box's button: one touch beep, the editor again with the choice kept.
    root.clearCalls();
    tap(QStringLiteral("Pop_Err"));
    EXPECT_EQ(beeps(), QStringList{"Chirpd 1 80"});
    EXPECT_TRUE(s->isActive());
    EXPECT_EQ(s->getKeypad()->getValues(), QList<int>{0});
}

TEST_F(VolumeEditorTest, ARingingChimeSurvivesTheEditor)
{
    longPlayers();
    ASSERT_EQ(SoundModule::playChime(U("/HVX/app/Sound/3.wav"), SoundModule::DistInternal), 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return listed("hvx_play_chime"); }, kPatienceMs));
    const struct {
        const char* name;
        const char* id;
        QStringList keys;
    } cases[] = {
        {"buzzer test, then cancel", "00", {"Sel4_2", "Cancel"}},
        {"buzzer test, then enter", "01", {"Sel4_3", "Enter"}},
        {"speaker editor left untested", "02", {"_BG_Back"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        openEditor(c.id);
        for (const QString& k : c.keys)
            tap(k);
        EXPECT_EQ(board.screen, nullptr);
        EXPECT_FALSE(root.calls().contains(QStringLiteral("hvx_stop_sound")));
        EXPECT_TRUE(listed("hvx_play_chime"));
    }
}
