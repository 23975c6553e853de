// What comes after a popup of the clock screen while it is still up: a stamp
// confirmed on the information line replaces it, the employee-number keypad
// takes the display from it, and identifications wait while that keypad is
// up. And a clock screen whose ready never comes goes live all the same.
#include "DBDakoku.h"
#include "LogCapture.h"
#include "StampTestSupport.h"

using namespace stamptest;

namespace
{
const QString kSatoCard = QStringLiteral("1111111111111111");
} // namespace

class StampOverPopupTest : public StampTest
{
protected:
    void SetUp() override
    {
        StampTest::SetUp();
        clockdb::addEmployee(8, U("佐藤"), kSatoCard);
        // 佐藤 clocked in this morning, long before any double stamp: a
        // clock-out of his needs no message.
        ASSERT_TRUE(DBDakoku::setDakokuBento(8, 1.0f, at(8, 0), at(8, 0)));
    }
    static void sato() { card(true, kSatoCard, 0, 8, U("佐藤")); }
};

TEST_F(StampOverPopupTest, WhatComesWhileAPopupIsUp)
{
    struct Outcome {
        bool keypad; // the number keypad is open
        QStringList kinds; // stored since the popup, in order
        QString shown; // a text sent since the popup ("" none checked)
    };
    struct Case {
        const char* name;
        int display; // 打刻表示
        int mode; // 出勤退勤モード: 1 selects the clock-in again after every reset
        std::function<void()> popup; // puts a popup up
        std::function<void()> then;
        Outcome want;
    } cases[] = {
        {"another employee confirmed on the information line replaces a message popup", 1, 0,
            [this] {
                // 山田 clocks out without a clock-in today: his message popup.
                touch(cell(1));
                yamada();
            },
            [] { sato(); }, {false, {"102"}, U("佐藤「退勤」を打刻しました")}},
        {"another employee confirmed on the information line replaces an error popup", 1, 1,
            [] { card(false, QStringLiteral("0A0B0C0D0E0F0001"), 0, 0, QString()); },
            [] { sato(); }, {false, {"1"}, U("佐藤「出勤」を打刻しました")}},
        {"the number keypad opened over a confirmation popup stays", 0, 0,
            [this] {
                touch(cell(0));
                yamada();
            },
            [] { card(true, QStringLiteral("DATA"), 1, 0, QString()); }, {true, {}, QString()}},
        {"a card while that keypad is up waits", 0, 0,
            [this] {
                touch(cell(0));
                yamada();
            },
            [] {
                card(true, QStringLiteral("DATA"), 1, 0, QString());
                sato();
            },
            {true, {}, QString()}},
        {"a card while the keypad opened over an error popup is up waits", 1, 1,
            [] { card(false, QStringLiteral("0A0B0C0D0E0F0001"), 0, 0, QString()); },
            [] {
                card(true, QStringLiteral("DATA"), 1, 0, QString());
                sato();
            },
            {true, {}, QString()}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setSettingRow(U("打刻表示"), c.display);
        setSettingRow(U("出勤退勤モード"), c.mode);
        setSettingRow(U("出退勤打刻エラー処理"), 1);
        startClock();
        c.popup();
        ASSERT_NE(access->popAlart(), nullptr);
        const int before = clockdb::stamps().size();
        vellum.drain();
        c.then();

        // Nothing of the earlier popup is left to close the screen later.
        EXPECT_EQ(access->popAlart(), nullptr);
        EXPECT_FALSE(access->allowCardTouch());
        EXPECT_EQ(access->keypadActive(), c.want.keypad);
        EXPECT_EQ(storedKinds().mid(before), c.want.kinds);
        const QStringList texts = sentTexts();
        if (!c.want.shown.isEmpty()) {
            EXPECT_TRUE(texts.contains(c.want.shown)) << texts.join(QLatin1Char('|')).toStdString();
            // The confirmation is on the clock screen, which goes live at its ready.
            replyAndSettle("<gui><status>ready</status></gui>");
            EXPECT_EQ(access->formActive(), 2);
        }
        clock.reset();
        clockdb::exec(QStringLiteral("../DB/dakoku.db"),
            QStringLiteral("DELETE FROM dakoku WHERE NOT (user_id = 8 AND kubun = 1)"));
    }
}

TEST_F(StampOverPopupTest, AClockScreenWhoseReadyNeverComesGoesLiveAfterItsBound)
{
    // The clock-in is selected by the screen itself: a touch would wait too.
    setSettingRow(U("出勤退勤モード"), 1);
    startClock(false);
    ASSERT_FALSE(vellum
                     .nextRequestWhere([](const QString& q) {
                         return q.contains(QLatin1String("<action>New</action>"));
                     })
                     .isEmpty());
    ASSERT_EQ(access->formActive(), 1);
    ASSERT_EQ(access->selectedKinds(), QList<int>{1});
    // Until the ready comes, or the bound has passed, identifications wait.
    const int before = clockdb::stamps().size();
    HxClock::advanceMs(Form1Clock::ReadyWaitMs - 1000);
    yamada();
    EXPECT_EQ(clockdb::stamps().size(), before);

    LogCapture log;
    HxClock::advanceMs(1000);
    // The clock's next tick sees the bound passed.
    ASSERT_TRUE(QTest::qWaitFor([&] { return access->formActive() == 2; }, kPatienceMs));
    EXPECT_TRUE(log.syslogContains(U("描画完了の応答なし")));
    yamada();
    EXPECT_EQ(storedKinds().mid(before), QStringList{"1"});
}
