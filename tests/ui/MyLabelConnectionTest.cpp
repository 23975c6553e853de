// Requests made while the GUI server is not (yet) connected are held and
// sent, in order, once it is.
#include "LogCapture.h"
#include "ScreenTestSupport.h"

namespace
{

// The whole text of one request. Comparing against it with equality also catches an action too
// many or in the wrong order.
QString request(const QString& body)
{
    return QStringLiteral("<items>") + body + QStringLiteral("</items>");
}

} // namespace

// No server listens when a test begins; each test calls listen() at the point where the client may
// first find one.
class MyLabelConnectionTest : public ::testing::Test
{
protected:
    // The client tries to reconnect every second on the terminal.
    void SetUp() override
    {
        // Set before the restart, so that the client made after it finds the short interval and
        // the waits stay brief.
        MyLabel::setReconnectMs(20);
        MyLabelTestAccess::restart();
    }
    void TearDown() override
    {
        // The interval belongs to the class and outlives a restart, so it would carry over into
        // later tests of the same process.
        MyLabel::setReconnectMs(MyLabel::DefaultReconnectMs);
        MyLabelTestAccess::restart();
    }

    TestRoot root;
    VellumPeer vellum;
};

TEST_F(MyLabelConnectionTest, RequestsBeforeTheServerListensArriveOnceItDoes)
{
    struct Case {
        const char* name;
        std::function<void(MyLabel*)> draw;
        QStringList expected;
    };
    // The expected lists show where a request ends: Clear waits for FadeIn and travels with it,
    // while FadeOut makes a request of its own.
    const Case cases[] = {
        {"one request", [](MyLabel* l) { l->setFlash(); },
            {request(QStringLiteral("<action>Flash</action>"))}},
        {"several, in order",
            [](MyLabel* l) {
                l->setClear();
                l->setFadeIn();
                l->setFadeOut();
            },
            {request(QStringLiteral("<action>Clear</action><action>FadeIn</action>")),
                request(QStringLiteral("<action>FadeOut</action>"))}},
        {"a new screen makes the ones before it moot",
            [](MyLabel* l) {
                l->setClear();
                l->setFadeIn();
                // New discards what is held so far, so the Clear and FadeIn above must not arrive
                // at all.
                l->setNew();
                l->setFlash();
                l->setFadeOut();
            },
            {request(QStringLiteral("<action>New</action><action>Flash</action>")),
                request(QStringLiteral("<action>FadeOut</action>"))}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The client goes first, then the server, the peer's connection and its unread text. A
        // server left listening from the row before would let the new client connect before
        // anything is held, and leftover text would be read as this row's requests.
        MyLabelTestAccess::restart();
        vellum.server.close();
        vellum.conn = nullptr;
        vellum.pending.clear();
        MyLabel* label = MyLabel::getInstance();
        c.draw(label);
        // Proves that the drawing was done without a connection; otherwise the row would pass
        // without anything having been held.
        ASSERT_FALSE(MyLabelTestAccess::client()->isConnected());
        ASSERT_TRUE(vellum.listen());
        // Nothing else is drawn: the client reconnects by itself.
        QStringList got;
        for (int i = 0; i < c.expected.size(); ++i)
            got << vellum.nextRequest();
        EXPECT_EQ(got, c.expected);
        // An empty text means nothing came beyond the expected requests, such as one sent twice.
        EXPECT_EQ(vellum.strayBeforeMarker(label), QString());
    }
}

TEST_F(MyLabelConnectionTest, HeldRequestsGoBeforeTheNextOne)
{
    MyLabel* label = MyLabel::getInstance();
    label->setFadeOut();
    ASSERT_TRUE(vellum.listen());
    // Nothing waits for the connection after listen(), so this request may be held or sent
    // directly. FadeOut has to come first either way.
    label->setFlash();
    EXPECT_EQ(vellum.nextRequest(), request(QStringLiteral("<action>FadeOut</action>")));
    EXPECT_EQ(vellum.nextRequest(), request(QStringLiteral("<action>Flash</action>")));
}

TEST_F(MyLabelConnectionTest, HeldRequestsAreBounded)
{
    MyLabel* label = MyLabel::getInstance();
    label->setNew();
    label->setFlash();
    // With the screen this makes MaxHeldRequests + 11 requests, so 11 must go. The screen stays,
    // and updates 0 to 10 are the ones dropped.
    const int updates = MyLabel::MaxHeldRequests + 10;
    for (int i = 0; i < updates; ++i) {
        LabelItemList item;
        item.id = QString::number(i);
        label->setClear();
        label->setPast();
        label->setItem(&item);
        label->setFlash();
    }
    ASSERT_TRUE(vellum.listen());
    QStringList got;
    for (int i = 0; i < MyLabel::MaxHeldRequests; ++i)
        got << vellum.nextRequest();
    EXPECT_EQ(vellum.strayBeforeMarker(label), QString());
    // The screen itself and the newest updates on top of it.
    EXPECT_EQ(got.first(), request(QStringLiteral("<action>New</action><action>Flash</action>")));
    // The 1 before the number is the screen digit put in front of each id. The first update kept
    // is number updates - MaxHeldRequests + 1 = 11, so its id on the wire is 111.
    EXPECT_TRUE(got.last().contains(QStringLiteral("<id>1%1</id>").arg(updates - 1)));
    EXPECT_TRUE(got.at(1).contains(
        QStringLiteral("<id>1%1</id>").arg(updates - MyLabel::MaxHeldRequests + 1)));
}

TEST_F(MyLabelConnectionTest, AServerThatGoesAndComesBackGetsTheHeldRequests)
{
    ASSERT_TRUE(vellum.listen());
    MyLabel* label = MyLabel::getInstance();
    ASSERT_TRUE(vellum.accept());
    (void)QTest::qWaitFor([] { return MyLabelTestAccess::client()->isConnected(); }, kPatienceMs);
    // The server restarts: the old connection ends.
    vellum.conn->abort();
    vellum.conn = nullptr;
    (void)QTest::qWaitFor([] { return !MyLabelTestAccess::client()->isConnected(); }, kPatienceMs);
    // The client must have noticed the loss before the next drawing, or the requests could go into
    // the dead connection instead of being held.
    ASSERT_FALSE(MyLabelTestAccess::client()->isConnected());
    vellum.server.close();
    label->setNew();
    label->setFlash();
    ASSERT_TRUE(vellum.listen());
    EXPECT_EQ(vellum.nextRequest(),
        request(QStringLiteral("<action>New</action><action>Flash</action>")));
}

TEST_F(MyLabelConnectionTest, ALostServerIsReachedAgainAtOnceAndGetsTheWholeScreenAgain)
{
    // No periodic try within the test: only the loss itself, or the server's
    // socket appearing, may bring the connection back.
    MyLabel::setReconnectMs(10 * 60 * 1000);
    struct Case {
        const char* name;
        bool restarts; // else the server drops the client and keeps listening
    };
    const Case cases[] = {{"dropped by the server", false}, {"the server restarts", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MyLabelTestAccess::restart();
        vellum.server.close();
        vellum.dropConnection();
        ASSERT_TRUE(vellum.listen());
        MyLabel* label = MyLabel::getInstance();
        ASSERT_TRUE(vellum.accept());
        ASSERT_TRUE(QTest::qWaitFor(
            [] { return MyLabelTestAccess::client()->isConnected(); }, kPatienceMs));
        // A screen, and an update on top of it.
        LabelItemList item;
        item.id = QStringLiteral("Back");
        item.w = item.h = 40;
        label->setNew();
        label->setClear();
        label->setItem(&item);
        label->setCopy();
        label->setFlash();
        item.id = QStringLiteral("Next");
        label->setClear();
        label->setPast();
        label->setItem(&item);
        label->setFlash();
        // Both requests have reached the server before the loss, so getting them again below shows
        // that the client keeps what it has sent, not only what it could not send.
        const QString screen = vellum.nextRequest();
        const QString update = vellum.nextRequest();
        ASSERT_TRUE(screen.contains(QStringLiteral("Back</id>")));
        ASSERT_TRUE(update.contains(QStringLiteral("Next</id>")));

        // Capturing starts just before the loss, so the line waited for below cannot come from an
        // earlier row.
        LogCapture log;
        // The server closes before the connection drops. In the other order the client's immediate
        // try could still reach the old server.
        if (c.restarts)
            vellum.server.close();
        vellum.dropConnection();
        if (c.restarts) {
            // The try made at the loss finds no server; the next comes with its socket.
            ASSERT_TRUE(QTest::qWaitFor(
                [&] {
                    for (const QString& line : log.stderrLines())
                        if (line.contains(QStringLiteral("connection lost")))
                            return true;
                    return false;
                },
                kPatienceMs));
            ASSERT_FALSE(MyLabelTestAccess::client()->isConnected());
            // Listening again only after the failed try leaves the appearing socket as the one
            // thing that can bring the client back.
            ASSERT_TRUE(vellum.listen());
        }
        // Nothing else is drawn: the screen comes again as it was sent.
        EXPECT_EQ(vellum.nextRequest(), screen);
        EXPECT_EQ(vellum.nextRequest(), update);
        EXPECT_EQ(vellum.strayBeforeMarker(label), QString());
    }
}

TEST_F(MyLabelConnectionTest, TheKeptScreenIsBoundedInCharactersToo)
{
    MyLabel* label = MyLabel::getInstance();
    label->setNew();
    label->setFlash();
    const int updates = 8;
    // Each update is a million characters of text plus less than 200 of markup, so the limit on
    // characters is reached long before a limit on the number of requests could show.
    for (int i = 0; i < updates; ++i) {
        LabelItemList item;
        item.id = QString::number(i);
        item.label.px = 18;
        item.label.text = QString(1000 * 1000, QLatin1Char('a'));
        label->setClear();
        label->setPast();
        label->setItem(&item);
        label->setFlash();
    }
    ASSERT_TRUE(vellum.listen());
    const QString first = vellum.nextRequest();
    EXPECT_EQ(first, request(QStringLiteral("<action>New</action><action>Flash</action>")));
    QStringList kept;
    // Splitting removes the closing tag, so it is put back to keep the character count true. The
    // empty piece after the last tag is skipped.
    for (const QString& r : vellum.strayBeforeMarker(label).split(QStringLiteral("</items>"))) {
        if (!r.isEmpty())
            kept << r + QStringLiteral("</items>");
    }
    // The screen counts towards the bound along with the updates.
    int chars = first.size();
    for (const QString& r : kept)
        chars += r.size();
    EXPECT_LE(chars, MyLabel::MaxHeldChars);
    // The newest updates, as many as the bound holds.
    ASSERT_EQ(kept.size(), MyLabel::MaxHeldChars / (1000 * 1000 + 200));
    // The kept updates are the last ones, still in order. Were the bound 5,000,000, four would fit
    // (4 x 1,000,200 = 4,000,800, a fifth would pass it), and their ids would be 14 to 17.
    for (int i = 0; i < kept.size(); ++i)
        EXPECT_TRUE(kept.at(i).contains(
            QStringLiteral("<id>1%1</id>").arg(updates - kept.size() + i)));
}
