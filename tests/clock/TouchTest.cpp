// Touches on the clock screen: stamp buttons, menu buttons and the hidden
// gesture of the two top corners.
#include "Form3SetteiMenu.h"
#include "StampTestSupport.h"

using namespace stamptest;

namespace
{

// Beeps are compared as whole strings: the touch cases below expect kOK0 for an accepted
// touch-down, kOK60 for an accepted long press and kNG0 for a step that is refused.
const QString kOK0 = QStringLiteral("Chirpd 1 0");
const QString kNG0 = QStringLiteral("Chirpd 4 0");
const QString kOK60 = QStringLiteral("Chirpd 1 60");

} // namespace

TEST_F(StampTest, TheHiddenGestureOpensTheSettingsMenuAtTheNormalLevel)
{
    // The step counts accepted events: d1 gives 1, l1 gives 2 and d2 gives 3, which is the
    // "halfway" row. A refused event puts it back to 0. The step is compared only when no menu
    // opened, so the 0 in the first row is never looked at.
    struct Case {
        const char* name;
        QStringList events; // d1 l1 d2 l2: down or long on corner 1 or 2; w9: nine seconds pass
        QStringList beeps;
        bool opens;
        int step;
    } cases[] = {
        {"hold left, then hold right", {"d1", "l1", "d2", "l2"}, {kOK0, kOK60, kOK0, kOK60}, true, 0},
        {"a second touch-down starts over", {"d1", "d1"}, {kOK0, kNG0}, false, 0},
        {"the right corner first", {"d2"}, {kNG0}, false, 0},
        {"more than eight seconds between steps", {"d1", "l1", "w9", "d2"}, {kOK0, kOK60, kNG0},
            false, 0},
        {"a long press out of turn", {"d1", "l1", "l1"}, {kOK0, kOK60, kNG0}, false, 0},
        {"halfway", {"d1", "l1", "d2"}, {kOK0, kOK60, kOK0}, false, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        startClock();
        // Starting the clock may already have left calls in the record, so they are dropped to
        // leave only the beeps of the events.
        root.clearCalls();
        // The second character is the corner: "d1" touches _BG_MENU_SC_1 and "l2" presses
        // _BG_MENU_SC_2 long. Whatever is neither w9 nor starts with d counts as a long press.
        for (const QString& e : c.events) {
            if (e == QLatin1String("w9"))
                advance(9);
            else if (e.startsWith(QLatin1Char('d')))
                touch(QStringLiteral("_BG_MENU_SC_") + e.at(1));
            else
                longTouch(QStringLiteral("_BG_MENU_SC_") + e.at(1));
        }
        EXPECT_EQ(beeps(), c.beeps);
        // The cast gives null for a form of another class as well as for no form, so one pointer
        // answers whether the menu opened.
        auto* menu = qobject_cast<Form3SetteiMenu*>(access->currentForm());
        EXPECT_EQ(menu != nullptr, c.opens);
        if (menu)
            EXPECT_EQ(menu->getCurrentMode(), MenuModes::Normal);
        else
            EXPECT_EQ(access->uraMenuStep(), c.step);
        clock.reset();
        resetScheduler();
    }
}

TEST_F(StampTest, TheHiddenGestureWaitsWhileATransferIsLocked)
{
    startClock();
    // The lock appears only after the clock has started. The touch on the menu button makes the
    // clock notice it, and the assertion stops the test if that did not happen.
    root.writeFile(QStringLiteral("/tmp/halvernx.lock"), "0\n");
    touch(QStringLiteral("_BG_10001")); // refused: the transfer is locked now
    ASSERT_TRUE(access->transferLocked());
    // The touch-down still counts under the lock and takes the step to 1; only the long press
    // after it is ignored, without even a refusal beep.
    touch(QStringLiteral("_BG_MENU_SC_1"));
    root.clearCalls();
    longTouch(QStringLiteral("_BG_MENU_SC_1"));
    EXPECT_TRUE(beeps().isEmpty());
    EXPECT_EQ(access->uraMenuStep(), 1) << "the long press is ignored, the step stays";
}

TEST_F(StampTest, MenuButtonsOpenTheirPagesWhenSwitchedOn)
{
    struct Case {
        const char* name;
        const char* id;
        const char* setting; // switched on when not null
        QStringList beeps;
        const char* screen; // "" none
    } cases[] = {
        {"the menu", "_BG_10001", nullptr, {kTouchOK}, "Form3PopMenu"},
        {"personal inquiry, on", "_BG_10002", "個人別勤務照会", {kTouchOK}, "Form3PopAlart"},
        {"personal inquiry, off", "_BG_10002", nullptr, {kTouchOK, kBuzzerNG}, ""},
        {"shifts, on", "_BG_10007", "シフト確認", {kTouchOK}, "Form3PopAlart"},
        {"lunch boxes: no switch, screen not built", "_BG_10005", nullptr, {kTouchOK}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both switches go off before each case, since a row set by an earlier case would
        // otherwise stay on. Without this, "personal inquiry, off" would run with the switch its
        // predecessor turned on.
        setSettingRow(U("個人別勤務照会"), 0);
        setSettingRow(U("シフト確認"), 0);
        if (c.setting)
            setSettingRow(U(c.setting), 1);
        startClock();
        root.clearCalls();
        touch(QString::fromLatin1(c.id));
        EXPECT_EQ(beeps(), c.beeps);
        // With no form open the name becomes an empty string, which is how the rows with "" pass.
        QObject* s = access->currentForm();
        EXPECT_EQ(s ? QString::fromLatin1(s->metaObject()->className()) : QString(),
            QString::fromLatin1(c.screen));
        clock.reset();
    }
}

TEST_F(StampTest, StampButtonsSelectByPositionOrByKind)
{
    // The last two digits of the panel code are the position, five to a row: cell(2, 1) is 1 * 5 +
    // 2 = 7.
    clockdb::addPanel(QStringLiteral("0007"), 900, U("位置7"));
    startClock();
    touch(cell(2, 1));
    EXPECT_EQ(access->selectedKinds(), QList<int>{900});
    touch(cell(2, 1));
    EXPECT_TRUE(access->selectedKinds().isEmpty()) << "a second tap takes it off";
    clock.reset();

    // The setting is changed between two clocks, so the second one starts with the other screen,
    // where a button's id carries the kind instead of a position.
    setSettingRow(U("時計画面"), 2);
    startClock();
    touch(QStringLiteral("_BG_103"));
    EXPECT_EQ(access->selectedKinds(), QList<int>{103});
    touch(QStringLiteral("_BG_103"));
    EXPECT_EQ(access->selectedKinds(), QList<int>{103}) << "the large buttons stay selected";
}

TEST_F(StampTest, TheNextPageButtonOnTheLastPageShowsTheFirstWithNothingSelected)
{
    // The first two digits of the code are the page: 0009 and 0109 are the next-page buttons at
    // cell(4, 1) of pages 0 and 1, and 0100 is the first cell of page 1.
    clockdb::addPanel(QStringLiteral("0009"), 602, U("次"));
    clockdb::addPanel(QStringLiteral("0100"), 103, U("外出2"));
    clockdb::addPanel(QStringLiteral("0109"), 602, U("次"));
    startClock();
    touch(cell(4, 1));
    EXPECT_EQ(access->panelPage(), 1);
    touch(cell(0));
    ASSERT_EQ(access->selectedKinds(), QList<int>{103});
    touch(cell(4, 1));
    EXPECT_EQ(access->panelPage(), 0);
    EXPECT_TRUE(access->selectedKinds().isEmpty());
}

TEST_F(StampTest, AClockInButtonInsideTheDisabledBandIsRefused)
{
    // The band is given in minutes of the day, here 480 to 600. The refusal depends on
    // startClock() setting a time between them.
    setSettingRow(U("出勤無効時間帯(開始)"), 8 * 60);
    setSettingRow(U("出勤無効時間帯(終了)"), 10 * 60);
    startClock();
    // Another kind is selected first, so that a selection left alone can be told from one that was
    // cleared.
    touch(cell(1));
    ASSERT_EQ(access->selectedKinds(), QList<int>{102});
    root.clearCalls();
    touch(cell(0));
    // The touch is acknowledged before the stamp is judged, hence the normal beep and then the
    // buzzer.
    EXPECT_EQ(beeps(), (QStringList{kTouchOK, kBuzzerNG}));
    EXPECT_TRUE(sentTexts().contains(U("出勤無効時間帯です")));
    EXPECT_EQ(access->selectedKinds(), QList<int>{102}) << "the selection does not change";
}
