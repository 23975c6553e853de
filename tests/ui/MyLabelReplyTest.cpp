// What the screen client makes of the GUI server's replies: ready, touches
// checked against the screen digit, the touch beep, the backlight and the
// screenshot button.
#include "HxClock.h"
#include "LogCapture.h"
#include "ScreenTestSupport.h"

namespace
{

// The id is given as it travels, screen digit included. Event 0 is a press, 1 a release and 3 a
// long press.
QByteArray touch(const QString& wireId, int event)
{
    return QStringLiteral("<gui><id>%1</id><event>%2</event></gui>")
        .arg(wireId)
        .arg(event)
        .toUtf8();
}

const QByteArray kReady("<gui><status>ready</status></gui>");

} // namespace

using MyLabelReplyTest = ScreenTest;

TEST_F(MyLabelReplyTest, TouchRepliesBecomeSignalsWithTheBareId)
{
    label->setNew(); // digit 1
    struct Case {
        const char* name;
        QByteArray reply;
        QString clicked; // empty: none
        QString longId; // empty: none
        QString released; // empty: none
    };
    // The first character of the id is checked against the current screen digit and then removed:
    // 1Back arrives as Back, while 0Back belongs to an earlier screen and Back has B where the
    // digit should be. A stale press is dropped silently, but a stale long press still gives a
    // signal, with _FAIL_ as its id.
    const Case cases[] = {
        {"press with the current digit", touch("1Back", 0), "Back", {}, {}},
        {"long press", touch("1Back", 3), {}, "Back", {}},
        {"release", touch("1Back", 1), {}, {}, "Back"},
        {"press with the previous digit is stale", touch("0Back", 0), {}, {}, {}},
        {"long press of a stale area comes as _FAIL_", touch("0Back", 3), {}, "_FAIL_", {}},
        {"id without a digit is stale", touch("Back", 0), {}, {}, {}},
        {"an id of 15 bytes comes back whole", touch("1Abcdefghijklmn", 0), "Abcdefghijklmn", {},
            {}},
        {"the server's background area is no click", touch("@@@_BG_@@@", 0), {}, {}, {}},
        {"long press on the background passes unchanged", touch("@@@_BG_@@@", 3), {}, "@@@_BG_@@@",
            {}},
        {"a screen's own _BG_ area is a click", touch("1_BG_Back", 0), "_BG_Back", {}, {}},
        {"event numbers other than 0, 1, 3 do nothing", touch("1Back", 2), {}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // New spies for each row, so the counts below cover this reply alone.
        QSignalSpy clicked(label, &MyLabel::clicked);
        QSignalSpy longs(label, &MyLabel::clickedLong);
        QSignalSpy releases(label, &MyLabel::released);
        replyAndSettle(c.reply);
        // The counts are asserted before any at(0), which would read past the end of an empty
        // list.
        ASSERT_EQ(clicked.count(), c.clicked.isEmpty() ? 0 : 1);
        ASSERT_EQ(longs.count(), c.longId.isEmpty() ? 0 : 1);
        ASSERT_EQ(releases.count(), c.released.isEmpty() ? 0 : 1);
        if (!c.clicked.isEmpty()) {
            EXPECT_EQ(clicked.at(0).at(0).value<MyLabel*>(), label);
            EXPECT_EQ(clicked.at(0).at(1).toString(), c.clicked);
        }
        if (!c.longId.isEmpty()) {
            EXPECT_EQ(longs.at(0).at(1).toString(), c.longId);
        }
        if (!c.released.isEmpty()) {
            EXPECT_EQ(releases.at(0).at(1).toString(), c.released);
        }
    }
}

TEST_F(MyLabelReplyTest, PressesBeepUnlessTheAreaIsBackground)
{
    // A background area is silent but not dead: 1_BG_Back gives no beep here, though the test
    // above gets a click from it.
    label->setNew();
    const struct {
        const char* name;
        QByteArray reply;
        bool beep;
    } cases[] = {
        {"ordinary button", touch("1Enter", 0), true},
        {"screen background area", touch("1_BG_Back", 0), false},
        {"server background area", touch("@@@_BG_@@@", 0), false},
        {"stale touch", touch("0Enter", 0), false},
        {"long press", touch("1Enter", 3), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Forgets the commands of the rows before, since the whole list is compared.
        root.clearCalls();
        replyAndSettle(c.reply);
        EXPECT_EQ(
            root.calls(), c.beep ? QStringList{QStringLiteral("Chirpd 1 128")} : QStringList{});
    }
}

TEST_F(MyLabelReplyTest, EveryReplyOfOneReadIsHandled)
{
    label->setNew();
    QSignalSpy ready(label, &MyLabel::ready);
    QSignalSpy clicked(label, &MyLabel::clicked);
    // The second ready stands last in the write, so once it has been counted both touches before
    // it have been handled as well. Replies taken one per read would leave the later ones lying.
    vellum.reply(kReady + touch("1Pop_Yes", 0) + touch("1Pop_No", 0) + kReady);
    (void)QTest::qWaitFor([&] { return ready.count() >= 2; }, kPatienceMs);
    EXPECT_EQ(ready.count(), 2);
    ASSERT_EQ(clicked.count(), 2);
    EXPECT_EQ(clicked.at(0).at(1).toString(), QStringLiteral("Pop_Yes"));
    EXPECT_EQ(clicked.at(1).at(1).toString(), QStringLiteral("Pop_No"));
}

TEST_F(MyLabelReplyTest, AReplySplitAcrossReadsIsHandledOnceWhole)
{
    label->setNew();
    QSignalSpy clicked(label, &MyLabel::clicked);
    const QByteArray whole = touch("1Next", 0);
    // The cuts fall after <gui> (5), after the id 1Next but before its closing tag (14), and
    // inside the closing </gui>, where only the last three characters are missing.
    for (int cut : {5, 14, whole.size() - 3}) {
        SCOPED_TRACE(cut);
        clicked.clear();
        // The head alone: once the client has passed all of it on, it must
        // not have taken it for a touch.
        QSignalSpy received(MyLabelTestAccess::client(), &LocalSocketIpcClient::messageReceived);
        vellum.reply(whole.left(cut));
        // The head may itself arrive in several pieces, so they are joined before the length is
        // checked. The text is plain ASCII, so characters and bytes count alike.
        const auto receivedText = [&] {
            QString all;
            for (const QList<QVariant>& args : received)
                all += args.at(0).toString();
            return all;
        };
        ASSERT_TRUE(QTest::qWaitFor([&] { return receivedText().size() >= cut; }, kPatienceMs));
        EXPECT_EQ(receivedText(), QString::fromUtf8(whole.left(cut)));
        EXPECT_EQ(clicked.count(), 0);
        // The rest completes the reply, and exactly one click must come of it. A client that
        // dropped the head would give none.
        replyAndSettle(whole.mid(cut));
        ASSERT_EQ(clicked.count(), 1);
        EXPECT_EQ(clicked.at(0).at(1).toString(), QStringLiteral("Next"));
    }
}

TEST_F(MyLabelReplyTest, TouchOnADarkScreenOnlyWakesIt)
{
    label->setNew();
    const struct {
        const char* name;
        bool lit;
        int clicks;
        QStringList calls;
    } cases[] = {
        {"dark: the touch switches the backlight on and nothing else", false, 0,
            {"hvx_backlight on"}},
        {"lit: the touch is a click with its beep", true, 1, {"Chirpd 1 128"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        setBacklight(c.lit);
        // Cleared after the backlight is set, so the list holds only what the touch itself causes.
        root.clearCalls();
        QSignalSpy clicked(label, &MyLabel::clicked);
        replyAndSettle(touch("1Enter", 0));
        EXPECT_EQ(clicked.count(), c.clicks);
        EXPECT_EQ(root.calls(), c.calls);
    }
}

// The test does not light the screen between the two touches, so the first touch alone must bring
// about that the second one counts.
TEST_F(MyLabelReplyTest, TheTouchAfterTheWakingOneIsHandled)
{
    label->setNew();
    setBacklight(false);
    QSignalSpy clicked(label, &MyLabel::clicked);
    replyAndSettle(touch("1Enter", 0));
    EXPECT_EQ(clicked.count(), 0);
    replyAndSettle(touch("1Enter", 0));
    ASSERT_EQ(clicked.count(), 1);
    EXPECT_EQ(clicked.at(0).at(1).toString(), QStringLiteral("Enter"));
}

TEST_F(MyLabelReplyTest, ScreenshotButtonTakesAScreenshotWithTheNgBeep)
{
    label->setNew();
    QSignalSpy clicked(label, &MyLabel::clicked);
    // The text has no time zone and is read as local time. The expected argument below is computed
    // from the same value, so the test holds in any zone.
    const QDateTime at = QDateTime::fromString(QStringLiteral("2024-05-01T09:30:00"), Qt::ISODate);
    // The clock stands still while the reply is handled, so the seconds passed to the screenshot
    // command can be foretold exactly.
    HxClock::set(at);
    replyAndSettle(touch("1_SCREENSHOT_", 0));
    // The set time is shared by the whole process, so it is given back as soon as the reply has
    // settled.
    HxClock::useSystemClock();
    EXPECT_EQ(clicked.count(), 0);
    // Chirpd gets 4 here where an ordinary press gives 1, and the beep comes before the
    // screenshot. No click is signalled, so the screen does not learn of the button.
    EXPECT_EQ(root.calls(),
        (QStringList{QStringLiteral("Chirpd 4 128"),
            QStringLiteral("hvx_screenshot %1").arg(at.toSecsSinceEpoch())}));
}

TEST_F(MyLabelReplyTest, TypedKeysStayOutOfTheLog)
{
    label->setNew();
    // The ids of character keys end in the character itself, so logging Sel3x4_7 or Full_q would
    // write down what is being typed, a password included. Enter and Pop_Yes give nothing away and
    // stay readable.
    const struct {
        const char* id;
        bool logged;
    } cases[] = {
        {"Sel3x4_7", false},
        {"Full_q", false},
        {"Enter", true},
        {"Pop_Yes", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        // A capture for each row, so that the line found below belongs to this touch.
        LogCapture log;
        replyAndSettle(touch(QStringLiteral("1") + QLatin1String(c.id), 0));
        QString endLine;
        for (const QString& l : log.stderrLines())
            if (l.contains(QStringLiteral("end parse:")))
                endLine = l;
        // Without this check a missing line would pass for the typed keys, as an empty text
        // contains no id.
        ASSERT_FALSE(endLine.isEmpty());
        EXPECT_EQ(endLine.contains(QLatin1String(c.id)), c.logged) << endLine.toStdString();
    }
}
