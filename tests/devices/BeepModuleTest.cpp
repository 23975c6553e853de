// Beep patterns through the buzzer tool: counts, volumes and mute.
#include "DeviceTestSupport.h"

#include <functional>

using BeepModuleTest = DeviceTest;

// An OK beep sounds once and an NG beep four times. Mute holds back the touch and buzzer variants,
// while playOK and playNG, which take their volume from the caller, still run the tool.
TEST_F(BeepModuleTest, PatternsRunTheBuzzerToolWithCountAndVolume)
{
    struct Case {
        const char* name;
        std::function<void()> beep;
        bool muted;
        QStringList calls;
    };
    const Case cases[] = {
        {"play", [] { BeepModule::play(2, 200); }, false, {"Chirpd 2 200"}},
        {"OK", [] { BeepModule::playOK(80); }, false, {"Chirpd 1 80"}},
        {"NG", [] { BeepModule::playNG(60); }, false, {"Chirpd 4 60"}},
        {"touch OK", [] { BeepModule::playTouchOK(); }, false, {"Chirpd 1 128"}},
        {"touch NG", [] { BeepModule::playTouchNG(); }, false, {"Chirpd 4 128"}},
        {"buzzer OK", [] { BeepModule::playBuzzerOK(); }, false, {"Chirpd 1 128"}},
        {"buzzer NG", [] { BeepModule::playBuzzerNG(); }, false, {"Chirpd 4 128"}},
        {"stop", [] { BeepModule::stop(); }, false, {"killall Chirpd"}},
        {"OK while muted", [] { BeepModule::playOK(80); }, true, {"Chirpd 1 80"}},
        {"NG while muted", [] { BeepModule::playNG(128); }, true, {"Chirpd 4 128"}},
        {"touch OK while muted", [] { BeepModule::playTouchOK(); }, true, {}},
        {"touch NG while muted", [] { BeepModule::playTouchNG(); }, true, {}},
        {"buzzer OK while muted", [] { BeepModule::playBuzzerOK(); }, true, {}},
        {"buzzer NG while muted", [] { BeepModule::playBuzzerNG(); }, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the previous case's calls, so an empty list proves that a muted beep started
        // nothing.
        root.clearCalls();
        BeepModule::setMute(c.muted);
        c.beep();
        EXPECT_EQ(root.calls(), c.calls);
    }
}

// Level 3 maps to 128, 2 to 80, 1 to 60 and 0 to 0. Levels outside that range, such as 4 and -1,
// become 0 as well. Volume 0 does not skip the beep: the tool still runs with it.
TEST_F(BeepModuleTest, VolumeLevelsOfTheSettingsMapToToolVolumes)
{
    const struct {
        int touchLevel;
        int buzzerLevel;
        QStringList calls; // touch OK, then buzzer OK
    } cases[] = {
        {3, 2, {"Chirpd 1 128", "Chirpd 1 80"}},
        {1, 0, {"Chirpd 1 60", "Chirpd 1 0"}},
        {4, -1, {"Chirpd 1 0", "Chirpd 1 0"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.touchLevel << "/" << c.buzzerLevel);
        setSettingRow(QStringLiteral("タッチ音量"), c.touchLevel);
        setSettingRow(QStringLiteral("ブザー音量"), c.buzzerLevel);
        // Changed rows take effect through this call, so it has to follow them and come before the
        // beeps.
        BeepModule::setSystemVolume();
        root.clearCalls();
        BeepModule::playTouchOK();
        BeepModule::playBuzzerOK();
        EXPECT_EQ(root.calls(), c.calls);
    }
}

// A missing row is treated like level 0 and affects its own volume only; the buzzer keeps the
// level from its row. The beep still reaches the tool, with volume 0.
TEST_F(BeepModuleTest, VolumeSettingWithoutRowGivesSilentBeeps)
{
    dropSettingRow(QStringLiteral("タッチ音量"));
    BeepModule::setSystemVolume();
    EXPECT_EQ(BeepModuleTestAccess::touchVol(), 0);
    EXPECT_EQ(BeepModuleTestAccess::buzzerVol(), 80); // the installed level 2
    BeepModule::playTouchNG();
    EXPECT_EQ(root.calls(), QStringList{QStringLiteral("Chirpd 4 0")});
}
