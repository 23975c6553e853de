// The alert and identification popup: its layouts, its time-outs, the
// identification that opens a personal page, and when it counts as shown.
#include "Form3PopAlart.h"
#include "ScreenTestSupport.h"
#include "SettingsScreenSupport.h"

#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace
{

// The literals here are UTF-8 and partly Japanese, so they are decoded as UTF-8; read as Latin-1,
// a Japanese character would fall apart into several and no comparison with drawn text could
// match.
QString U(const char* s)
{
    return QString::fromUtf8(s);
}

// Writes every request down as one line of text, in the order of the calls. A test can then
// compare a whole sequence with one list, and an empty list shows that nothing was requested.
class RecordingFinger : public Form3PopAlart::FingerRequests
{
public:
    void reqLedGreen(int mode, int count) override
    {
        calls << QStringLiteral("green %1 %2").arg(mode).arg(count);
    }
    void reqLedRed(int mode, int count) override
    {
        calls << QStringLiteral("red %1 %2").arg(mode).arg(count);
    }
    void reqConfirm() override { calls << QStringLiteral("confirm"); }
    QStringList calls;
};

// Flattens a drawing into one line per item, so that a case can state its whole layout as one
// string. A part that is absent leaves no trace: a frame alone gives 枠メッセージ.png@50,195, a text
// alone 'メッセージ'@400,200/20, where 20 is the label's px value. A sublabel is written without its
// px.
QString itemsOf(const SentRequest& r)
{
    QStringList out;
    for (const SentItem& i : r.items) {
        QString line;
        if (!i.filename.isEmpty())
            line += QStringLiteral("%1@%2,%3 ")
                        .arg(i.filename.section(QLatin1Char('/'), -1))
                        .arg(i.x)
                        .arg(i.y);
        // The drawn id has the label counter in front, as the Exit touch further down shows. Just
        // one character is cut off, so the expected [Exit] holds while the counter has a single
        // digit.
        if (!i.id.isEmpty())
            line += QStringLiteral("[%1] ").arg(i.id.mid(1));
        if (i.label.present)
            line += QStringLiteral("'%1'@%2,%3/%4 ")
                        .arg(i.label.text)
                        .arg(i.label.x)
                        .arg(i.label.y)
                        .arg(i.label.px);
        if (i.sublabel.present)
            line += QStringLiteral("'%1'@%2,%3 ")
                        .arg(i.sublabel.text)
                        .arg(i.sublabel.x)
                        .arg(i.sublabel.y);
        // The parts end with a blank to keep them apart; trimming takes off the last one.
        out << line.trimmed();
    }
    return out.join(QLatin1Char('\n'));
}

} // namespace

class Form3PopAlartTest : public ScreenTest
{
protected:
    void SetUp() override
    {
        ScreenTest::SetUp();
        Form3PopAlart::setFingerRequests(&finger);
    }
    void TearDown() override
    {
        // The recorder is a member of this fixture and dies with it, so the popup class must let
        // go of its pointer before that.
        Form3PopAlart::setFingerRequests(nullptr);
        delete board.screen;
        ScreenTest::TearDown();
    }

    RecordingSwitchboard board;
    RecordingFinger finger;
};

// The expected texts show the layout rules. A name stands at x 440 beside a category and at 400
// without one. Message rows are 40 apart: the icon case draws 265, 305 and 345 and leaves the
// fourth message out. An icon number of -1 gives a row without an icon, and an empty title draws
// no title item. The prompt, option 16, ends with Flash instead of FadeIn, sends no Clear and has
// no time-out.
TEST_F(Form3PopAlartTest, LayoutsByOption)
{
    DBPanel::PanelItem category;
    category.name = U("出勤");
    const struct {
        const char* name;
        int option;
        const char* person;
        bool withCategory;
        const char* title;
        QList<Form3PopAlart::AlertMessage> messages;
        QStringList steps; // actions
        const char* items;
        int timeout; // 0: none
    } cases[] = {
        {"message with name plate", 3, "山田太郎", true, "メッセージ", {{-1, U("打刻しました")}},
            {"New", "Clear", "item", "item", "item", "item", "FadeIn"},
            "枠名前.png@92,69 '山田太郎'@440,99/50 '出勤'@140,115\n"
            "枠メッセージ.png@50,195\n'メッセージ'@400,200/20\n'打刻しました'@400,273/25",
            3000},
        {"error without a name", 4, "", false, "エラー", {{-1, U("登録されていません")}},
            {"New", "Clear", "item", "item", "item", "FadeIn"},
            "枠エラーアラート.png@50,145\n'エラー'@400,150/20\n'登録されていません'@400,223/25",
            3000},
        {"alerts with icons, fourth not drawn", 33, "佐藤", false, "",
            {{0, U("一")}, {1, U("二")}, {-1, U("三")}, {0, U("四")}},
            {"New", "Clear", "item", "item", "item", "item", "item", "item", "item", "FadeIn"},
            "枠名前.png@92,69 '佐藤'@400,99/50\n枠アラート.png@50,195\n"
            "結果アイコン.png@70,265\n'一'@100,265/25\n予防アイコン.png@70,305\n'二'@100,305/25\n"
            "'三'@100,345/25",
            5000},
        {"identification prompt", 16, "", false, "シフト確認",
            {{-1, U("認証装置に指を置いてください")}},
            {"New", "item", "item", "item", "item", "Flash"},
            "枠カード.png@175,145\n'シフト確認'@400,165/28\n'認証装置に指を置いてください'@400,238/"
            "25\n"
            "ボタン通常.png@336,295 [Exit] '中止'@396,305/20",
            0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        delete board.screen;
        QList<DBPanel::PanelItem> categories;
        if (c.withCategory)
            categories << category;
        auto* p
            = new Form3PopAlart(&board, c.option, U(c.person), categories, U(c.title), c.messages);
        board.screen = p;
        // The constructor sends the drawing by itself, so the next request is already the layout
        // of this popup.
        const SentRequest r = parseRequest(vellum.nextRequest());
        EXPECT_EQ(r.steps, c.steps);
        EXPECT_EQ(itemsOf(r), U(c.items));
        // A prompt has to wait for a person, so the absence of a timer is checked too; the length
        // is compared only where a timer is expected.
        EXPECT_EQ(p->hasTimer(), c.timeout != 0);
        if (c.timeout)
            EXPECT_EQ(p->timeoutMs(), c.timeout);
    }
}

TEST_F(Form3PopAlartTest, CountsAsShownOnlyOnceTheServerHasDrawnIt)
{
    auto* p = new Form3PopAlart(&board, 33, QString(), {}, QString(),
        QList<Form3PopAlart::AlertMessage>{{1, U("残業申請が未承認です")}});
    board.screen = p;
    QSignalSpy shown(p, &Form3PopAlart::shown);
    (void)vellum.nextRequest();
    // Nothing from the server yet: not shown.
    QCoreApplication::processEvents();
    EXPECT_EQ(shown.count(), 0);
    // The server's answer, even an empty one, is what makes the popup count as shown. The second
    // answer below must not emit the signal again.
    replyAndSettle(QByteArray());
    EXPECT_EQ(shown.count(), 1);
    replyAndSettle(QByteArray());
    EXPECT_EQ(shown.count(), 1);
}

// On success the title picks the page: シフト確認 leads to 9 and 個人別勤務照会 to 1, with the number 123 from
// cardTouch passed along. On failure the title plays no part and the popup goes back with
// "release". The LED is asked for only when the card id is the word "finger", green or red by the
// result.
TEST_F(Form3PopAlartTest, IdentificationOpensThePageOfItsTitleOrGoesBack)
{
    const struct {
        const char* name;
        const char* title;
        bool ret;
        const char* cardID;
        QStringList moves;
        QStringList leds;
        const char* buzzer;
    } cases[] = {
        {"finger identified for shifts", "シフト確認", true, "finger", {"moveToShokai 9 123 "},
            {"green 2 1"}, "Chirpd 1 "},
        {"card identified for personal work", "個人別勤務照会", true, "0102030405060708",
            {"moveToShokai 1 123 "}, {}, "Chirpd 1 "},
        {"unregistered card", "アラート個人", false, "0102030405060708", {"returnPage release"}, {},
            "Chirpd 4 "},
        {"unidentified finger", "個人別打刻照会", false, "finger", {"returnPage release"},
            {"red 2 1"}, "Chirpd 4 "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        board.moves.clear();
        finger.calls.clear();
        auto* p = new Form3PopAlart(
            &board, 16, QString(), {}, U(c.title), U("カードをタッチしてください"));
        board.screen = p;
        (void)vellum.nextRequest();
        // Drops what was called before the identification, so that the single call counted below
        // is its buzzer.
        root.clearCalls();
        p->cardTouch(c.ret, QLatin1String(c.cardID), 0, 123, U("山田"));
        EXPECT_EQ(board.moves, c.moves);
        EXPECT_EQ(finger.calls, c.leds);
        ASSERT_EQ(root.calls().size(), 1);
        EXPECT_TRUE(root.calls().first().startsWith(QLatin1String(c.buzzer)));
    }
}

// The layout test gives option 3 a time-out of 3000 ms. The wait here is 2000 ms, so it can
// succeed only if the identification shortened the time that was left.
TEST_F(Form3PopAlartTest, TimedAlertClosesSoonAfterTheNextIdentification)
{
    auto* p = new Form3PopAlart(&board, 3, U("山田"), {}, U("メッセージ"), U("打刻しました"));
    board.screen = p;
    (void)vellum.nextRequest();
    p->cardTouch(true, QStringLiteral("01"), 0, 1, QString());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !board.moves.isEmpty(); }, 2000));
    EXPECT_EQ(board.moves, QStringList{QStringLiteral("returnPage keep")});
}

TEST_F(Form3PopAlartTest, PromptCancelReturnsToTheClockScreen)
{
    auto* p = new Form3PopAlart(
        &board, 16, QString(), {}, U("シフト確認"), U("カードを通してください"));
    board.screen = p;
    (void)vellum.nextRequest();
    // The id is the label counter followed by the button's name, and the counter is read after the
    // popup was drawn so that it fits the area on the screen.
    replyAndSettle(QStringLiteral("<gui><id>%1Exit</id><event>0</event></gui>")
                       .arg(MyLabelTestAccess::counter())
                       .toUtf8());
    EXPECT_EQ(board.moves, QStringList{QStringLiteral("returnPage release")});
}

// Only ret 0 together with status 2 starts the identification. The LED request comes before the
// confirm request, and the comparison of the lists holds that order fixed.
TEST_F(Form3PopAlartTest, FingerPlacedOnAPromptStartsTheIdentification)
{
    const struct {
        const char* name;
        int ret, status;
        QStringList requests;
    } cases[] = {
        {"finger placed", 0, 2, {"green 1 -1", "confirm"}},
        {"finger lifted", 0, 0, {}},
        {"sensor error", 1, 2, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        delete board.screen;
        finger.calls.clear();
        auto* p = new Form3PopAlart(
            &board, 16, QString(), {}, U("シフト確認"), U("認証装置に指を置いてください"));
        board.screen = p;
        (void)vellum.nextRequest();
        p->detectFinger(c.ret, c.status);
        EXPECT_EQ(finger.calls, c.requests);
    }
}

TEST_F(Form3PopAlartTest, TimedAlertClosesByItselfKeepingTheLocks)
{
    auto* p = new Form3PopAlart(&board, 4, QString(), {}, U("エラー"), U("登録されていません"));
    board.screen = p;
    (void)vellum.nextRequest();
    // Right after the drawing nothing may have moved yet; otherwise the wait below would pass
    // without any time-out.
    EXPECT_TRUE(board.moves.isEmpty());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !board.moves.isEmpty(); }, kPatienceMs));
    EXPECT_EQ(board.moves, QStringList{QStringLiteral("returnPage keep")});
    // The request with the layout was taken above, so this one comes from the closing.
    EXPECT_TRUE(vellum.nextRequest().contains(QStringLiteral("<action>FadeOut</action>")));
}
