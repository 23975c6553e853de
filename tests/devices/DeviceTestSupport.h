#pragma once

#include "BackgroundPrograms.h"
#include "BeepModule.h"
#include "CommandRunner.h"
#include "QtPrinters.h"
#include "SettingRows.h"
#include "TestRoot.h"
#include "XSystem.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QVariant>
#include <gtest/gtest.h>
#include <ostream>

// The beep volumes and mute as after start-up.
class BeepModuleTestAccess
{
public:
    static void reset()
    {
        BeepModule::touchVol = 128;
        BeepModule::buzzerVol = 128;
        BeepModule::mute = false;
    }
    static int touchVol() { return BeepModule::touchVol; }
    static int buzzerVol() { return BeepModule::buzzerVol; }
};

// A fresh root with the installed settings, read by the modules and by the
// system facade (demo mode), and the beep volumes as after start-up.
class DeviceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        BeepModuleTestAccess::reset();
        root.clearCalls();
    }
    void TearDown() override
    {
        // Players still "playing" are ours: end them.
        CommandRunner::runShell(QStringLiteral("/HVX/bin/hvx_stop_sound"));
        BeepModuleTestAccess::reset();
    }

    // The calls once at least `n` have been recorded (background players
    // record theirs a moment after the call returns).
    QStringList callsOnce(int n)
    {
        (void)QTest::qWaitFor([&] { return root.calls().size() >= n; }, 10000);
        return root.calls();
    }

    // Players keep "playing" long enough for a test to see them.
    void longPlayers() { root.writeFile(QStringLiteral("/sim/player-seconds"), "30\n"); }
    bool chimeListed()
    {
        return CommandRunner::run(QStringLiteral("ps"), {}).out.contains("hvx_play_chime");
    }

    TestRoot root;
    XSystemReadsSettingTable settingReader;
};
