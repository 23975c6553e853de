// MyLabel's waiting flag: up from a presenting action until the GUI server's
// next "ready", whether the request went out at once or was held.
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
