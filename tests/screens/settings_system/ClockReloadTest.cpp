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

// Runs the settings pages under the clock's own controller, so page changes and the changed flag
// are the real ones and not those of a test board.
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
        // The clock goes first, while the pages are still registered and the base fixture still
        // stands. The registry is reached through static functions, so its entries would otherwise
        // carry over into later tests.
        clock.reset();
        for (int code : PageRegistry::tableCodes())
            PageRegistry::remove(code);
        ClockTest::TearDown();
    }
    QString className() const
    {
        // No current form gives an empty name, which is how a test recognises that the clock
        // screen is in front again.
        QObject* s = access->currentForm();
        return s ? QString::fromLatin1(s->metaObject()->className()) : QString();
    }
};

TEST_F(ClockReloadTest, TheRebootHourSavedOnItsEditorIsArmedWhenTheClockScreenReturns)
{
    setSettingRow(U("リブート機能"), 1);
    // The row holds minutes since midnight: 180 is 3:00, the hour checked on the timer below.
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
    // The chosen 4 is stored as 4 * 60 = 240 minutes. The row changes at once, while the timer
    // keeps its old deadline until the return.
    EXPECT_EQ(settingValue(U("リブート時間帯")), 240);
    EXPECT_TRUE(access->settingsChanged());
    // Nothing takes effect before the clock screen is shown again.
    EXPECT_EQ(timer->deadline(MyTimer::Reboot), before);

    clock->returnPage(access->currentForm(), false);
    // The return uses up the flag, so the settings are not applied a second time for the same
    // change.
    EXPECT_FALSE(access->settingsChanged());
    const QDateTime after = timer->deadline(MyTimer::Reboot);
    EXPECT_EQ(after.time(), XSystem::rebootTime());
    EXPECT_EQ(after.time().hour(), 4);
    EXPECT_EQ(after.date(), HxClock::now().date().addDays(1));
}

TEST_F(ClockReloadTest, TheClockScreenShowsTheMenuColumnStoredByExec)
{
    for (const char* name : {"個人別勤務照会", "アラート照会", "シフト確認"})
        setSettingRow(U(name), 1);
    // The taps below first unchoose 03, 04, 07 and 02, which empties the choice, then choose 08,
    // 09 and 02. Bar02 is tapped twice on purpose: the second tap puts it behind the alert
    // buttons.
    const QList<int> before = {2, 3, 4, 7, 1, -1, -1};
    for (int s = 0; s < 7; ++s)
        setSettingRow(QStringLiteral("時計画面メニュー%1").arg(s), before.at(s));
    startClock();

    clock->moveToMenu(34, nullptr, MenuModes::Normal);
    ASSERT_EQ(className(), QStringLiteral("Form4Settei5TokeiMenu"));
    // Only the alert buttons and the personal inquiry, in that order.
    for (const char* id : {"Bar03", "Bar04", "Bar07", "Bar02", "Bar08", "Bar09", "Bar02", "Enter"})
        touch(QString::fromLatin1(id));
    // The editor's own full drawings must be gone before Exec, or the search for a "New" request
    // would find one of them instead of the clock screen.
    vellum.drain();
    touch(QStringLiteral("Exec"));
    EXPECT_EQ(className(), QString());
    const QString r = vellum.nextRequestWhere(
        [](const QString& q) { return q.contains(QLatin1String("<action>New</action>")); });
    ASSERT_FALSE(r.isEmpty()) << "the clock screen was not drawn again";
    const SentRequest drawn = parseRequest(r);
    QStringList column;
    QList<int> ys;
    for (const SentItem& i : drawn.items) {
        // The menu column is picked out by its x of 575 and the id prefix; the last two digits of
        // the id are the button's number.
        if (i.id.mid(1).startsWith(QLatin1String("_BG_100")) && i.x == 575) {
            column << i.id.mid(1);
            ys << i.y;
        }
    }
    EXPECT_EQ(column, (QStringList{"_BG_10008", "_BG_10009", "_BG_10002", "_BG_10001"}));
    // Buttons are 47 apart from 20 down. The menu button is stored right behind 02, in slot 3, yet
    // is drawn at the seventh place, 20 + 47 * 6 = 302.
    EXPECT_EQ(ys, (QList<int>{20, 67, 114, 20 + 47 * 6}));
}
