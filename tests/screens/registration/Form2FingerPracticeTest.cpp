// Finger vein practice (page 20): each placement is captured and its level
// or failure shown, with the scheduler held meanwhile and Back not taken.
#include "Form2FingerPractice.h"
#include "RegistrationTestSupport.h"

#include <optional>

using namespace registration_test;

// The sensor model plays behind the fake service and the client is attached to it, so a test
// drives the screen by placing a vein and then reads the drawings, sounds and log lines that
// follow. Answers arrive asynchronously, hence the waits on log counts.
class PracticeScreenTest : public RegistrationScreenTest
{
protected:
    void SetUp() override
    {
        RegistrationScreenTest::SetUp();
        fake.emplace();
        // A failed assertion here ends SetUp early, yet TearDown still runs; resetting an empty
        // optional there does nothing.
        ASSERT_TRUE(fake->isUp());
        sensor.emplace(*fake);
        FingerModuleTestAccess::attachInThisRoot();
        board.screen = new Form2FingerPractice(&board, QStringLiteral("from"));
        first = settle();
    }
    void TearDown() override
    {
        // The screen goes first, while the service is still up for what its destructor sends, such
        // as the orange LED request. The sensor goes before the fake it was built on.
        delete board.screen;
        board.screen = nullptr;
        sensor.reset();
        fake.reset();
        RegistrationScreenTest::TearDown();
    }
    Form2FingerPractice* screen() const { return static_cast<Form2FingerPractice*>(board.screen); }

    // The result line (at 622, 106) of the requests.
    static QStringList results(const QList<SentRequest>& requests)
    {
        QStringList out;
        for (const SentRequest& r : requests)
            for (const SentItem& t : r.texts())
                if (t.label.x == 622 && t.label.y == 106)
                    out << t.label.text;
        return out;
    }

    std::optional<FakeFingerService> fake;
    std::optional<SensorModel> sensor;
    // The drawings of the opening, taken in SetUp so that a test's own settle() starts after them.
    QList<SentRequest> first;
};

TEST_F(PracticeScreenTest, OpensEmptyWithItsPictureAndBack)
{
    ASSERT_EQ(first.size(), 2);
    EXPECT_EQ(first.at(0).items.first().filename, QStringLiteral("../Parts/指静脈/指静脈の登録練習.png"));
    const SentItem* back = first.at(0).withId(QStringLiteral("Back"));
    ASSERT_TRUE(back);
    EXPECT_EQ(QList<int>({back->x, back->y, back->w, back->h}), QList<int>({680, 14, 84, 51}));
    EXPECT_TRUE(results(first).isEmpty());
    touch(QStringLiteral("Back"));
    EXPECT_EQ(board.moves, QStringList{QStringLiteral("moveToShokai 17 FingerReg ")});
}

TEST_F(PracticeScreenTest, EachPlacementShowsItsLevelOrAFailure)
{
    // Level 3 is accepted while 0 and 6 are refused. The last case pairs the good level 3 with a
    // failing capture, to show that the error outweighs the level.
    const struct {
        const char* name;
        int quality;
        bool fail;
        const char* shown;
        bool ok;
    } cases[] = {{"level 3", 3, false, "レベル3", true}, {"level 0", 0, false, "判定失敗", false},
        {"level 6", 6, false, "判定失敗", false}, {"the service's error (-99)", 3, true, "判定失敗", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        sensor->setQuality(c.quality);
        sensor->failCaptures(c.fail);
        // Holding the capture's answer keeps the screen in its intermediate state until the text
        // and the scheduler lock have been checked.
        sensor->hold(FvCmdRecvData);
        settle();
        sensor->place(vein(1));
        ASSERT_TRUE(QTest::qWaitFor([&] { return sensor->heldCount() == 1; }, kPatienceMs));
        EXPECT_EQ(results(settle()), QStringList{U("判定中・・・")});
        EXPECT_TRUE(MyTimer::getInstance()->isLocked());
        root.clearCalls();
        // The log still has the lines of earlier cases, so a growing count, not the presence of a
        // line, marks this answer.
        const int answered = logCount(QStringLiteral("level:"));
        sensor->release();
        ASSERT_TRUE(QTest::qWaitFor([&] { return logCount(QStringLiteral("level:")) > answered; }, kPatienceMs));
        EXPECT_EQ(results(settle()), QStringList{U(c.shown)});
        EXPECT_EQ(root.calls(), QStringList{c.ok ? buzzerOK() : buzzerNG()});
        EXPECT_FALSE(MyTimer::getInstance()->isLocked());
        EXPECT_EQ(screen()->getMessage(), U(c.shown));
        sensor->lift();
    }
}

TEST_F(PracticeScreenTest, BackIsIgnoredWhileACaptureIsUnderWay)
{
    sensor->hold(FvCmdRecvData);
    settle();
    sensor->place(vein(2));
    ASSERT_TRUE(QTest::qWaitFor([&] { return sensor->heldCount() == 1; }, kPatienceMs));
    EXPECT_FALSE(screen()->isActive());
    touch(QStringLiteral("Back"));
    EXPECT_TRUE(board.moves.isEmpty());
    const int answered = logCount(QStringLiteral("level:"));
    sensor->release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return logCount(QStringLiteral("level:")) > answered; }, kPatienceMs));
    settle();
    touch(QStringLiteral("Back"));
    EXPECT_EQ(board.moves, QStringList{QStringLiteral("moveToShokai 17 FingerReg ")});
}

TEST_F(PracticeScreenTest, LeavingReleasesTheHoldAndSwitchesTheOrangeLedOff)
{
    sensor->hold(FvCmdRecvData);
    settle();
    sensor->place(vein(3));
    ASSERT_TRUE(QTest::qWaitFor([&] { return sensor->heldCount() == 1; }, kPatienceMs));
    EXPECT_TRUE(MyTimer::getInstance()->isLocked());
    // Orange LED requests may have been sent before, so only one beyond this count belongs to the
    // destructor.
    const int orange = int(fake->requests(FvCmdLedOrange).size());
    delete board.screen;
    board.screen = nullptr;
    // Checked without waiting: the lock must be gone as soon as the destructor returns, whereas
    // the LED request travels through the queues.
    EXPECT_FALSE(MyTimer::getInstance()->isLocked());
    ASSERT_TRUE(QTest::qWaitFor([&] { return int(fake->requests(FvCmdLedOrange).size()) > orange; }, kPatienceMs));
    EXPECT_EQ(fake->requests(FvCmdLedOrange).last().stat, 0);
    sensor->release();
}
