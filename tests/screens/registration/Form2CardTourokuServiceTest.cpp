// Card registration (page 18) in Cloud and Velto mode: the card goes to the
// fake attendance service first (the real clients behind their proxies), and
// the card table follows only when the service accepted.
#include "CloudAPI.h"
#include "CloudWarker.h"
#include "FakeAttendance.h"
#include "Form1Clock.h"
#include "Form2CardTouroku.h"
#include "HttpClient.h"
#include "ModeGuard.h"
#include "RegistrationTestSupport.h"
#include "VeltoAPI.h"
#include "VeltoWarker.h"
#include "XSystem.h"

#include <QJsonArray>
#include <QJsonObject>
#include <memory>

using namespace registration_test;

namespace
{

// Runs the card screen against a fake attendance service, once for each mode in kModes. The
// fixture starts the fake, writes its address into the mode's parameter file, hands the client and
// its proxy to Form1Clock and only then opens the screen. The tests touch names and buttons and
// present a card, wait for the service's answer in the log, and compare the drawing, the card
// table and the bodies that the fake received. Log counts serve as the signal for progress,
// because the answer arrives asynchronously.
const QString kCardA = QStringLiteral("0123456789ABCDEF");
const QString kCardNew = QStringLiteral("AAAABBBBCCCC0001");

// Adds no behaviour of its own, so the requests go through the code of CloudAPI itself.
class TestCloudClient : public CloudAPI
{
public:
    TestCloudClient()
        : CloudAPI(nullptr)
    {
    }
};

class TestVeltoClient : public VeltoAPI
{
public:
    TestVeltoClient() = default;
};

struct ModeCase {
    XSystem::_xmode mode;
    const char* name;
    const char* operation; // as the fake logs it
};

// The two operation names differ only in their first letter's case. The same string scripts the
// fake's reply and picks out its received requests, so it must match the fake's spelling exactly.
const ModeCase kModes[] = {
    {XSystem::Cloud, "Cloud", "PutUserIDm"},
    {XSystem::Velto, "Velto", "putUserIDm"},
};

} // namespace

class CardServiceTest : public RegistrationScreenTest, public ::testing::WithParamInterface<ModeCase>
{
protected:
    // The order matters: the base fixture provides the root directory, the fake must run before
    // its address can be written, and the client and the employees must be in place before the
    // screen opens.
    void SetUp() override
    {
        RegistrationScreenTest::SetUp();
        mode.emplace(GetParam().mode);
        // A silent service is given up quickly.
        HttpClient::setDefaultNoProgressMs(1500);
        fake.emplace(root.path(QStringLiteral("/sim/attendance")));
        // A fatal failure here skips the rest of SetUp and the test body, but TearDown still runs.
        // It must therefore cope with a screen and clients that were never created.
        ASSERT_TRUE(fake->isReady()) << "the fake attendance services did not start";
        if (GetParam().mode == XSystem::Cloud) {
            // The parameter file is written before the client is constructed, so the fake's
            // address is there whenever the client reads it.
            root.writeFile(QStringLiteral("/HVX/var/cloud.param"),
                QStringLiteral("%1\nHXTEST0001\nHxSimTokenParam\n").arg(fake->cloudUrl()).toUtf8());
            cloudClient = std::make_unique<TestCloudClient>();
            cloudProxy = std::make_unique<CloudWarker>(cloudClient.get());
            // Form1Clock gets plain pointers and the fixture keeps the ownership, so TearDown has
            // to withdraw them before it destroys the objects.
            Form1Clock::setCloudClients(cloudProxy.get(), cloudClient.get());
        } else {
            root.writeFile(QStringLiteral("/HVX/var/velto.param"),
                QStringLiteral("%1\nHXVLT00042\n").arg(fake->veltoUrl()).toUtf8());
            veltoClient = std::make_unique<TestVeltoClient>();
            veltoProxy = std::make_unique<VeltoWarker>(veltoClient.get());
            Form1Clock::setVeltoClients(veltoProxy.get(), veltoClient.get());
        }
        // Employee 1 starts with a card and employee 3 without one, which gives the tests one
        // subject for a deletion and one for a new registration.
        masterrows::addEmployee(1, U("山田太郎"), 1, kCardA);
        masterrows::addEmployee(3, U("鈴木一郎"), 1);
        board.screen = new Form2CardTouroku(&board, QStringLiteral("-1"));
        settle();
    }
    // Takes things down from the user to the used: first the screen, then the pointers in
    // Form1Clock, the proxies, the clients and at last the fake service.
    void TearDown() override
    {
        delete board.screen;
        board.screen = nullptr;
        Form1Clock::setCloudClients(nullptr, nullptr);
        Form1Clock::setVeltoClients(nullptr, nullptr);
        // The proxy was constructed with a pointer to the client, so it goes first. Resetting the
        // pair of the mode that is not in use does nothing.
        cloudProxy.reset();
        cloudClient.reset();
        veltoProxy.reset();
        veltoClient.reset();
        fake.reset();
        // The shortened limit is a default for the whole process and would otherwise stay in force
        // for later tests.
        HttpClient::setDefaultNoProgressMs(HttpClient::DefaultNoProgressMs);
        mode.reset();
        RegistrationScreenTest::TearDown();
    }

    Form2CardTouroku* screen() const { return static_cast<Form2CardTouroku*>(board.screen); }
    QString operation() const { return QString::fromLatin1(GetParam().operation); }

    // The registration's request bodies the fake received.
    QStringList sentBodies() const
    {
        QStringList out;
        for (const QJsonObject& e : fake->requests(operation()))
            out << e.value(QStringLiteral("body")).toString();
        return out;
    }

    // The confirmation's Yes, the communicating panel, then the answer and
    // what it drew.
    QList<SentRequest> yesAndAnswer(const QString& yes)
    {
        // The log may already hold answers from earlier rounds of the same test. Counting before
        // the touch and waiting for a higher count makes sure that the answer is the one to this
        // request.
        const int answers = logCount(QStringLiteral("putUserIDm result:"));
        const QList<SentRequest> panel = touch(yes);
        bool connecting = false;
        for (const SentRequest& r : panel)
            for (const SentItem& i : r.images())
                connecting = connecting || i.filename == QStringLiteral("../Parts/ポップアップ/通信中.png");
        // EXPECT and not ASSERT, because a fatal assertion can only be used in a function that
        // returns void.
        EXPECT_TRUE(connecting) << "no communicating panel";
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return logCount(QStringLiteral("putUserIDm result:")) > answers; }, 30000))
            << "no answer came";
        // What the answer drew, possibly before the panel's settling ended.
        QList<SentRequest> all = panel;
        // A quick answer may already have been drawn while touch was settling, a slow one only
        // comes now. Joining both parts lets the caller search one list in either case.
        all += settle();
        return all;
    }

    // These are optional or held by pointer because their construction depends on the test
    // parameter and on the order in SetUp, and their destruction on the order in TearDown.
    std::optional<ModeGuard> mode;
    std::optional<FakeAttendance> fake;
    std::unique_ptr<TestCloudClient> cloudClient;
    std::unique_ptr<CloudWarker> cloudProxy;
    std::unique_ptr<TestVeltoClient> veltoClient;
    std::unique_ptr<VeltoWarker> veltoProxy;
};

// The mode's name becomes the end of the test name. GoogleTest requires such names to be unique
// and to consist of letters and digits.
INSTANTIATE_TEST_SUITE_P(Modes, CardServiceTest, ::testing::ValuesIn(kModes),
    [](const ::testing::TestParamInfo<ModeCase>& info) { return std::string(info.param.name); });

TEST_P(CardServiceTest, AnAcceptedRegistrationIsStored)
{
    touch(QStringLiteral("3"));
    card(kCardNew);
    const QList<SentRequest> after = yesAndAnswer(QStringLiteral("Pop_Yes"));
    EXPECT_TRUE(textsOf(after).contains(QStringLiteral("1 / 1")));
    EXPECT_EQ(cardRows(3), (QList<QStringList>{{kCardNew, "FeliCa", "8"}}));
    const QStringList bodies = sentBodies();
    ASSERT_EQ(bodies.size(), 1);
    EXPECT_TRUE(bodies.first().contains(kCardNew));
    // The employee number is sent padded with zeros to nine digits, so 3 travels as 000000003.
    EXPECT_TRUE(bodies.first().contains(QStringLiteral("000000003"))) << bodies.first().toStdString();
    EXPECT_FALSE(screen()->isAwaitingService());
}

TEST_P(CardServiceTest, AnAcceptedDeletionStoresClear)
{
    touch(QStringLiteral("1"));
    touch(QStringLiteral("Pop_C_Del"));
    yesAndAnswer(QStringLiteral("Pop_Del"));
    // A deletion does not leave the table without a row: it stores one with the text CLEAR as the
    // card and an empty kind.
    EXPECT_EQ(cardRows(1), (QList<QStringList>{{"CLEAR", "", "5"}}));
    const QStringList bodies = sentBodies();
    ASSERT_EQ(bodies.size(), 1);
    EXPECT_TRUE(bodies.first().contains(QStringLiteral("CLEAR")));
    // The screen's own record says "0" where the table says CLEAR; both count as no card.
    EXPECT_EQ(screen()->record(1).cardID, QStringLiteral("0"));
}

TEST_P(CardServiceTest, ARefusalOrSilenceShowsItsBoxAndStoresNothing)
{
    const struct {
        const char* name;
        QJsonObject reply;
        const char* line1;
        const char* line2;
    } cases[] = {
        {"-10", {{"action", "reject"}, {"result", -10}}, "通信に失敗しました。", "機器登録されていません。"},
        {"-11", {{"action", "reject"}, {"result", -11}}, "通信に失敗しました。", "機器が利用可能な状態"},
        {"-20", {{"action", "reject"}, {"result", -20}}, "通信に失敗しました。", "トークンが不正です。"},
        {"-60", {{"action", "reject"}, {"result", -60}}, "登録済みのカードです。", ""},
        {"-61", {{"action", "reject"}, {"result", -61}}, "サーバーの登録時刻が現時刻より",
            "新しいカードです。"},
        {"-10004", {{"action", "reject"}, {"result", -10004}}, "登録済みのカードです。", ""},
        {"silence", {{"action", "silence"}}, "通信に失敗しました。", "設定および接続を確認して"},
    };
    // All cases run on one screen, so each has to end back on the list. The touch on Pop_Err does
    // that, and without it the next touch on employee 3 would meet the open box.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(fake->clear());
        ASSERT_TRUE(fake->script(operation(), c.reply));
        touch(QStringLiteral("3"));
        card(kCardNew);
        const QStringList shown = textsOf(yesAndAnswer(QStringLiteral("Pop_Yes")));
        EXPECT_TRUE(shown.contains(U(c.line1))) << shown.join('|').toStdString();
        // An empty second line marks a box with only one line of text, so there is nothing to look
        // for.
        if (*c.line2)
            EXPECT_TRUE(shown.contains(U(c.line2))) << shown.join('|').toStdString();
        // Employee 3 must stay without a row in every round, which also keeps the starting point
        // the same for the next case.
        EXPECT_TRUE(cardRows(3).isEmpty());
        EXPECT_EQ(cardRows(1), (QList<QStringList>{{kCardA, "FeliCa", "8"}}));
        EXPECT_TRUE(textsOf(touch(QStringLiteral("Pop_Err"))).contains(QStringLiteral("1 / 1")));
        EXPECT_TRUE(screen()->isActive());
    }
}

TEST_P(CardServiceTest, TouchesWhileTheAnswerIsAwaitedSendNothingMore)
{
    // The answer comes late enough for the touches to arrive before it.
    ASSERT_TRUE(fake->script(operation(), QJsonObject{{"action", "accept"}, {"delay_ms", 800}}));
    touch(QStringLiteral("3"));
    card(kCardNew);
    settle();
    // Taken before the first Yes, so that an answer coming at any time after it is counted.
    const int answers = logCount(QStringLiteral("putUserIDm result:"));
    // Two quick Yes; then, on the communicating panel, Yes, Back and a card
    // while the first is with the service.
    vellum.touch(QStringLiteral("Pop_Yes"));
    // Sent without waiting for the first Yes to be handled, so two confirmations come in close
    // succession.
    vellum.touch(QStringLiteral("Pop_Yes"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen()->isAwaitingService(); }, kPatienceMs));
    settle();
    vellum.touch(QStringLiteral("Pop_Yes"));
    vellum.touch(QStringLiteral("Back"));
    // The log shows that the touch has arrived. Without this wait the checks below could pass
    // simply because the touch was still on its way.
    ASSERT_TRUE(QTest::qWaitFor([&] { return logCount(QStringLiteral("id: \"Back\"")) > 0; }, kPatienceMs));
    ASSERT_TRUE(sendIcCard(kCardA));
    // Two card ids are expected in the log: the new card from the start of the test and this one.
    ASSERT_TRUE(QTest::qWaitFor([&] { return logCount(QStringLiteral("ID: \"")) >= 2; }, kPatienceMs));
    // Confirms that the touches and the card really came before the answer; if the delay had
    // already run out, the test would prove nothing.
    EXPECT_TRUE(screen()->isAwaitingService());
    ASSERT_TRUE(QTest::qWaitFor([&] { return logCount(QStringLiteral("putUserIDm result:")) > answers; }, 30000));
    settle();
    EXPECT_TRUE(board.moves.isEmpty());
    // The touches on the panel reached the screen and were not taken.
    EXPECT_TRUE(logged(U("応答待ち")));
    // This longer text contains the one looked for above, so its absence shows that the match
    // above was for the waiting state itself.
    EXPECT_FALSE(logged(U("応答待ちなし")));
    // Yes was touched three times, twice in a row and once on the panel, but only one request may
    // reach the service.
    EXPECT_EQ(sentBodies().size(), 1);
    EXPECT_EQ(cardRows(3), (QList<QStringList>{{kCardNew, "FeliCa", "8"}}));
    EXPECT_EQ(cardRows(1), (QList<QStringList>{{kCardA, "FeliCa", "8"}}));
}
