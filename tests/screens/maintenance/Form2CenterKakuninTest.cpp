// The server connection check (page 11) against the fake attendance services
// in both modes: the answers it shows, the blinking meanwhile and the touches
// it refuses then.
#include "Form2CenterKakunin.h"
#include "MaintenanceTestSupport.h"
#include "ModeGuard.h"

#include <QJsonObject>

namespace
{

// Common to all blink texts, whatever number of dots follows.
const QString kBlinkPrefix = QStringLiteral("通信中");

// Line 1 is the one 30 px text; lines 2 to 4 follow it.
QStringList linesOf(const SentRequest& r)
{
    // Empty texts are kept, so an index in the result is also the position of the line in the
    // drawing.
    QStringList lines;
    for (const SentItem& i : r.texts())
        lines << i.label.text;
    return lines;
}

bool isBlink(const QString& request)
{
    return request.contains(QStringLiteral("%E9%80%9A%E4%BF%A1%E4%B8%AD"))
        || parseRequest(request).texts().value(0).label.text.startsWith(kBlinkPrefix);
}

// Lets a result be compared with just the lines it fills; where an empty line stood is lost, so
// positions need their own check.
QStringList nonEmpty(const QStringList& lines)
{
    QStringList out;
    for (const QString& l : lines)
        if (!l.isEmpty())
            out << l;
    return out;
}

} // namespace

class Form2CenterKakuninTest : public MaintenanceScreenTest
{
protected:
    // The blink interval is set through a static function and so isn't tied to one screen; it goes
    // back to 0 here to keep one test's value out of the next. The rig is dropped only after the
    // base fixture is down.
    void TearDown() override
    {
        MaintenanceScreenTest::TearDown();
        Form2CenterKakunin::setBlinkMs(0);
        rig.reset();
    }

    // The fake services and the mode's proxy, then the screen.
    SentRequest openIn(XSystem::_xmode m)
    {
        // The order counts: the mode is set first, then the services start, then the mode's own
        // proxy is chosen, and the screen is made last. Basic gets neither proxy.
        mode.emplace(m);
        rig.emplace(root);
        EXPECT_TRUE(rig->ready());
        if (m == XSystem::Cloud)
            rig->cloud();
        if (m == XSystem::Velto)
            rig->velto();
        return open([](QObject* p) { return new Form2CenterKakunin(p); });
    }
    // The cast is unchecked, so call this only while the screen made by openIn is the one on the
    // board.
    Form2CenterKakunin* screen() const { return static_cast<Form2CenterKakunin*>(board.screen); }

    // Touches "Check" and returns the first drawing that is no blink.
    SentRequest checkAndWaitForResult()
    {
        // Blinks are skipped, however many come. If the wait runs out, the string is empty and a
        // failure is recorded, but the caller still carries on with the parsed result.
        vellum.touch(QStringLiteral("Check"));
        const QString r
            = vellum.nextRequestWhere([](const QString& q) { return !isBlink(q); }, 40000);
        EXPECT_FALSE(r.isEmpty()) << "no result came";
        return parseRequest(r);
    }

    // Declared before rig, so that at destruction the rig goes first and the mode guard after it.
    std::optional<ModeGuard> mode;
    std::optional<ServiceRig> rig;
};

TEST_F(Form2CenterKakuninTest, DrawsItsButtonsAndNoTextAtFirst)
{
    const SentRequest r = openIn(XSystem::Cloud);
    EXPECT_EQ(r.steps.first(), QStringLiteral("New"));
    EXPECT_FALSE(r.steps.contains(QStringLiteral("Clear")));
    EXPECT_FALSE(r.steps.contains(QStringLiteral("Copy")));
    EXPECT_EQ(r.items.first().filename,
        QStringLiteral("../Parts/センター接続確認/背景_センター接続確認.png"));
    const SentItem* back = r.withId(QStringLiteral("Back"));
    const SentItem* check = r.withId(QStringLiteral("Check"));
    // Stops the test here if either button is missing, since both pointers are dereferenced below.
    ASSERT_TRUE(back && check);
    EXPECT_EQ(back->filename, QStringLiteral("../Parts/右上ボタン/終了.png"));
    EXPECT_EQ(
        QList<int>({check->x, check->y, check->w, check->h}), QList<int>({505, 168, 235, 115}));
    // Check is a touch area without a picture of its own, unlike Back.
    EXPECT_TRUE(check->filename.isEmpty());
    EXPECT_TRUE(r.texts().isEmpty());
}

TEST_F(Form2CenterKakuninTest, ShowsTheServicesAnswerInEachMode)
{
    // result has three uses: 0 with no operation leaves the service to answer normally, 1 stops
    // it, and a negative number is the code of a scripted rejection.
    struct Case {
        XSystem::_xmode mode;
        const char* operation; // empty: unscripted
        int result; // 1: the service is stopped
        QStringList lines;
    };
    const Case cases[] = {
        {XSystem::Cloud, "", 0,
            {"接続成功", "ハルバーンクラウド", "センターとの接続に", "成功しました"}},
        {XSystem::Cloud, "GetServiceName", -30,
            {"エラー:-30", "指定したハルバーン", "が見つかりません"}},
        {XSystem::Cloud, "GetServiceName", -11,
            {"エラー:-11", "サービスが利用", "できない状態です"}},
        {XSystem::Cloud, "GetServiceName", -1000, {"エラー:-1000", "内部エラー"}},
        {XSystem::Cloud, "", 1,
            {"エラー", "ネットワーク異常です", "設定および接続を確認", "してください"}},
        {XSystem::Velto, "", 0, {"接続成功", "センターとの接続に", "成功しました"}},
        {XSystem::Velto, "getServiceName", -1003,
            {"エラー:-1003", "端末情報が登録されて", "いません"}},
        {XSystem::Velto, "getServiceName", -1002, {"エラー:-1002", "内部エラー"}},
        {XSystem::Velto, "", 1,
            {"エラー", "ネットワーク異常です", "設定および接続を確認", "してください"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.operation) + " " + std::to_string(c.result) + " mode "
            + std::to_string(c.mode));
        openIn(c.mode);
        if (*c.operation)
            ASSERT_TRUE(rig->fake->script(QString::fromLatin1(c.operation),
                QJsonObject{{"action", "reject"}, {"result", c.result}}));
        // Stopped only after openIn, which expects the rig to be ready; the check itself then
        // meets a service that is gone.
        if (c.result == 1)
            rig->stopService();
        const SentRequest r = checkAndWaitForResult();
        EXPECT_EQ(nonEmpty(linesOf(r)), c.lines);
        // The lines at their places: line 1 large and centred, the others below.
        ASSERT_FALSE(r.texts().isEmpty());
        // The texts are taken unfiltered here, so the index is the real line number even if a line
        // is empty.
        const SentText first = r.texts().first().label;
        EXPECT_EQ(QList<int>({first.x, first.y}), QList<int>({621, 105}));
        EXPECT_EQ(first.px, QStringLiteral("30"));
        EXPECT_EQ(first.margin, QStringLiteral("1"));
        const SentText second = r.texts().value(1).label;
        EXPECT_EQ(QList<int>({second.x, second.y}), QList<int>({535, 340}));
        // The screen takes touches again after every outcome, errors included.
        EXPECT_TRUE(screen()->isActive());
        // The screen goes before the services and the mode it was opened with, the reverse of
        // openIn. The pointer is cleared so that nothing later uses the deleted screen.
        delete board.screen;
        board.screen = nullptr;
        rig.reset();
        mode.reset();
    }
}

TEST_F(Form2CenterKakuninTest, BlinksOneTwoThreeDotsAndAgainOneUntilTheAnswer)
{
    // With a blink every 60 ms and an answer held back 1500 ms there is time for about 25 blinks,
    // far more than the four compared below.
    Form2CenterKakunin::setBlinkMs(60);
    openIn(XSystem::Velto);
    ASSERT_TRUE(rig->fake->script(
        QStringLiteral("getServiceName"), QJsonObject{{"action", "accept"}, {"delay_ms", 1500}}));
    vellum.touch(QStringLiteral("Check"));
    QStringList blinks;
    QString last;
    // Ends at the first drawing that is no blink. If drawings stop coming, the assertion leaves
    // the test, so the loop can't run forever.
    while (true) {
        const QString r = vellum.nextRequest(20000);
        ASSERT_FALSE(r.isEmpty());
        if (!isBlink(r)) {
            last = r;
            break;
        }
        const SentRequest blink = parseRequest(r);
        // Joining with a bar exposes extra lines: even an empty second text would turn "通信中・" into
        // "通信中・|" and fail the comparison.
        blinks << linesOf(blink).join('|');
        // A blink is a whole drawing with the buttons, and only line 1.
        EXPECT_EQ(blink.steps.first(), QStringLiteral("New"));
        EXPECT_TRUE(blink.withId(QStringLiteral("Check")));
    }
    ASSERT_GE(blinks.size(), 4);
    // The fourth entry is the one that proves the dots wrap from three back to one.
    EXPECT_EQ(
        blinks.mid(0, 4), (QStringList{"通信中・", "通信中・・", "通信中・・・", "通信中・"}));
    EXPECT_EQ(nonEmpty(linesOf(parseRequest(last))).value(0), QStringLiteral("接続成功"));

    // A second check starts again at one dot.
    ASSERT_TRUE(rig->fake->script(
        QStringLiteral("getServiceName"), QJsonObject{{"action", "accept"}, {"delay_ms", 300}}));
    vellum.touch(QStringLiteral("Check"));
    // The 300 ms delay is longer than the blink interval, so the next drawing is a blink and not
    // the answer. It must show one dot wherever the first check's count had stopped.
    const QString again = vellum.nextRequest();
    EXPECT_EQ(linesOf(parseRequest(again)).value(0), QStringLiteral("通信中・"));
}

TEST_F(Form2CenterKakuninTest, CheckAndBackAreIgnoredWhileACheckRuns)
{
    for (XSystem::_xmode m : {XSystem::Cloud, XSystem::Velto}) {
        SCOPED_TRACE(int(m));
        // No blink comes before the answer: the touches reach the screen shown.
        Form2CenterKakunin::setBlinkMs(60000);
        openIn(m);
        // The two services spell the operation differently, in the first letter only.
        const QString operation = m == XSystem::Cloud ? QStringLiteral("GetServiceName")
                                                      : QStringLiteral("getServiceName");
        ASSERT_TRUE(
            rig->fake->script(operation, QJsonObject{{"action", "accept"}, {"delay_ms", 1500}}));
        vellum.touch(QStringLiteral("Check"));
        // Waits until the service has the request, so the check is surely under way when the
        // screen's state is read and the extra touches are sent.
        ASSERT_TRUE(rig->fake->waitForRequests(1));
        EXPECT_FALSE(screen()->isActive());
        vellum.touch(QStringLiteral("Check"));
        vellum.touch(QStringLiteral("Back"));
        // The answer is the next drawing; nothing moved meanwhile.
        const QString r = vellum.nextRequest(20000);
        ASSERT_FALSE(r.isEmpty());
        EXPECT_EQ(linesOf(parseRequest(r)).value(0), QStringLiteral("接続成功"));
        EXPECT_TRUE(board.moves.isEmpty());
        // A single request shows that the second Check touch started no check of its own.
        EXPECT_EQ(rig->fake->requests(operation).size(), 1);
        EXPECT_TRUE(screen()->isActive());
        // Idle again: Back is taken.
        touchAndWaitForMove(QStringLiteral("Back"));
        EXPECT_EQ(board.moves, QStringList{QStringLiteral("returnPage release")});
        // Emptied so that the next mode's exact comparison starts from no moves.
        board.moves.clear();
        rig.reset();
        mode.reset();
    }
}

TEST_F(Form2CenterKakuninTest, BasicModeHasNoServiceToAskSoCheckDoesNothing)
{
    openIn(XSystem::Basic);
    vellum.touch(QStringLiteral("Check"));
    // Back is still taken at once: the screen never went busy.
    touchAndWaitForMove(QStringLiteral("Back"));
    EXPECT_EQ(board.moves, QStringList{QStringLiteral("returnPage release")});
    // Read only after Back has moved, by which time the earlier Check touch has had its turn; a
    // drawing it caused would be waiting here.
    EXPECT_TRUE(vellum.drain().isEmpty()) << "Check drew nothing";
    // Asked without an operation name, so a request of whatever kind would fail this.
    EXPECT_TRUE(rig->fake->requests().isEmpty());
}
