// MyLabel's waiting flag: up from a presenting action until the GUI server's
// next "ready", whether the request went out at once or was held; and the
// line it logs when the newest screen's drawing has been answered.
#include "LogCapture.h"
#include "ScreenTestSupport.h"

#include <functional>

namespace
{

struct Presenting {
    const char* name;
    std::function<void(MyLabel*)> present;
};

const Presenting kPresenting[] = {
    {"Flash", [](MyLabel* l) { l->setFlash(); }},
    {"FadeIn", [](MyLabel* l) { l->setFadeIn(); }},
    {"FadeOut", [](MyLabel* l) { l->setFadeOut(); }},
};

} // namespace

class MyLabelWaiting : public ScreenTest
{
};

TEST_F(MyLabelWaiting, EachPresentingActionWaitsForTheNextReady)
{
    EXPECT_FALSE(label->isWaiting());
    for (const Presenting& p : kPresenting) {
        SCOPED_TRACE(p.name);
        label->setNew();
        label->setClear();
        EXPECT_FALSE(label->isWaiting()) << "actions that only build the request do not wait";
        p.present(label);
        EXPECT_TRUE(label->isWaiting());
        ASSERT_FALSE(vellum.nextRequest().isEmpty());
        // A touch is no answer to the drawing.
        replyAndSettle("<gui><id>9X</id><event>0</event></gui>");
        // replyAndSettle's own ready has cleared it: the one that counts.
        EXPECT_FALSE(label->isWaiting());
        p.present(label);
        ASSERT_FALSE(vellum.nextRequest().isEmpty());
        EXPECT_TRUE(label->isWaiting());
        QSignalSpy ready(label, &MyLabel::ready);
        vellum.ready();
        ASSERT_TRUE(QTest::qWaitFor([&] { return ready.count() == 1; }, kPatienceMs));
        EXPECT_FALSE(label->isWaiting());
    }
}

TEST_F(MyLabelWaiting, ARequestHeldForAMissingServerWaitsToo)
{
    for (const Presenting& p : kPresenting) {
        SCOPED_TRACE(p.name);
        // A client of its own that finds no server.
        vellum.server.close();
        vellum.dropConnection();
        MyLabelTestAccess::restart();
        label = MyLabel::getInstance();
        ASSERT_FALSE(MyLabelTestAccess::client()->isConnected());
        p.present(label);
        EXPECT_TRUE(label->isWaiting());
        // The server comes: the held request arrives, and its ready ends the wait.
        ASSERT_TRUE(vellum.listen());
        ASSERT_FALSE(vellum.nextRequest().isEmpty());
        EXPECT_TRUE(label->isWaiting());
        QSignalSpy ready(label, &MyLabel::ready);
        vellum.ready();
        ASSERT_TRUE(QTest::qWaitFor([&] { return ready.count() == 1; }, kPatienceMs));
        EXPECT_FALSE(label->isWaiting());
    }
}

// The lines that tell a driver from outside (a person at the glass, an
// end-to-end test) when what it sees on the glass takes touches: a drawing
// that changes the touch areas is numbered when it is sent, and the ready
// that answers the newest such drawing and all drawn after it is logged.
TEST_F(MyLabelWaiting, TheNewestTouchAreasAreLoggedWhenTheirReadyComes)
{
    MyLabel::setReconnectMs(20);
    LogCapture log;
    auto lines = [&](const char* what) { return log.stderrLines().filter(QLatin1String(what)).size(); };
    auto lastLine = [&] { return log.stderrLines().isEmpty() ? QString() : log.stderrLines().last(); };
    auto answer = [&] {
        QSignalSpy ready(label, &MyLabel::ready);
        vellum.ready();
        ASSERT_TRUE(QTest::qWaitFor([&] { return ready.count() == 1; }, kPatienceMs));
    };
    auto area = [&](const char* id) {
        LabelItemList item;
        label->initItem(&item);
        item.id = QString::fromLatin1(id);
        item.w = 100;
        item.h = 40;
        label->setItem(&item);
    };

    // Two screens before any ready: the first ready answers the older one.
    for (int i = 0; i < 2; ++i) {
        label->setNew();
        area("Back");
        label->setFlash();
        ASSERT_FALSE(vellum.nextRequest().isEmpty());
    }
    EXPECT_TRUE(lastLine().endsWith(QLatin1String("touch areas 2 sent"))) << lastLine().toStdString();
    answer();
    EXPECT_EQ(lines("on the glass"), 0);
    answer();
    EXPECT_EQ(lines("on the glass"), 1);
    EXPECT_TRUE(lastLine().endsWith(QLatin1String("touch areas 2 on the glass"))) << lastLine().toStdString();

    // Drawn again with the areas it has, and a ready that answers nothing:
    // no line.
    area("Back");
    label->setFlash();
    ASSERT_FALSE(vellum.nextRequest().isEmpty());
    answer();
    answer();
    EXPECT_EQ(lines("sent"), 2);
    EXPECT_EQ(lines("on the glass"), 1);
    // A box over the screen brings areas of its own, and its text is drawn
    // after it: the line waits for that drawing too.
    area("Pop_Yes");
    label->setFadeIn();
    label->setFlash();
    ASSERT_FALSE(vellum.nextRequest().isEmpty());
    ASSERT_FALSE(vellum.nextRequest().isEmpty());
    EXPECT_TRUE(lastLine().endsWith(QLatin1String("touch areas 4 sent"))) << lastLine().toStdString();
    answer();
    EXPECT_EQ(lines("on the glass"), 1);
    answer();
    EXPECT_TRUE(lastLine().endsWith(QLatin1String("touch areas 4 on the glass"))) << lastLine().toStdString();

    // A screen whose server goes before answering; the next screen goes to
    // the server's next connection and is answered there.
    label->setNew();
    label->setFlash();
    ASSERT_FALSE(vellum.nextRequest().isEmpty());
    vellum.dropConnection();
    ASSERT_TRUE(QTest::qWaitFor([] { return !MyLabelTestAccess::client()->isConnected(); }, kPatienceMs));
    label->setNew();
    label->setFlash();
    ASSERT_FALSE(vellum.nextRequest().isEmpty());
    answer();
    EXPECT_EQ(lines("on the glass"), 3);
    EXPECT_TRUE(lastLine().endsWith(QLatin1String("touch areas 7 on the glass"))) << lastLine().toStdString();
    MyLabel::setReconnectMs(MyLabel::DefaultReconnectMs);
}
