// A saved system setting reaches the clock screen through the real
// controller: the editor only flags the settings as changed, and the clock
// screen applies them (here the scheduler's daily reboot) once it is shown
// again.
#include "ClockTestSupport.h"
#include "Form4Settei8Shosai.h"
#include "Form4Settei8System3.h"
#include "PageRegistry.h"
#include "SettingsScreenSupport.h"
#include "SettingsSystemPages.h"

namespace
{

QString U(const char* s)
{
    return QString::fromUtf8(s);
}

} // namespace

class ClockReloadTest : public ClockTest
{
protected:
    void SetUp() override
    {
        ClockTest::SetUp();
        registerSettingsSystemPages();
    }
    void TearDown() override
    {
        clock.reset();
        for (int code : PageRegistry::tableCodes())
            PageRegistry::remove(code);
        ClockTest::TearDown();
    }
    QString className() const
    {
        QObject* s = access->currentForm();
        return s ? QString::fromLatin1(s->metaObject()->className()) : QString();
    }
};

TEST_F(ClockReloadTest, TheRebootHourSavedOnItsEditorIsArmedWhenTheClockScreenReturns)
{
    setSettingRow(U("リブート機能"), 1);
    setSettingRow(U("リブート時間帯"), 180);
    startClock();
    MyTimer* timer = MyTimer::getInstance();
    const QDateTime before = timer->deadline(MyTimer::Reboot);
    ASSERT_EQ(before.time().hour(), 3);

    clock->moveToMenu(44, nullptr, MenuModes::Normal);
    ASSERT_EQ(className(), QStringLiteral("Form4Settei8System3"));
    touch(QStringLiteral("04"));
    ASSERT_EQ(className(), QStringLiteral("Form4Settei8Shosai"));
    touch(QStringLiteral("Sel3x4_4"));
    touch(QStringLiteral("Enter"));
    EXPECT_EQ(className(), QStringLiteral("Form4Settei8System3"));
    EXPECT_EQ(settingValue(U("リブート時間帯")), 240);
    EXPECT_TRUE(access->settingsChanged());
    // Nothing takes effect before the clock screen is shown again.
    EXPECT_EQ(timer->deadline(MyTimer::Reboot), before);

    clock->returnPage(access->currentForm(), false);
    EXPECT_FALSE(access->settingsChanged());
    const QDateTime after = timer->deadline(MyTimer::Reboot);
    EXPECT_EQ(after.time(), XSystem::rebootTime());
    EXPECT_EQ(after.time().hour(), 4);
    EXPECT_EQ(after.date(), HxClock::now().date().addDays(1));
}
