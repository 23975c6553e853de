// Finger vein registration (page 19) on the screen test bed: the finger vein
// client of the process on the real queues, and a sensor played behind the
// fake service that identifies, captures, stores and deletes templates.
#include "FingerEnrolment.h"
#include "Form2FingerTouroku.h"
#include "RegistrationTestSupport.h"

#include <QSignalSpy>
#include <optional>

using namespace registration_test;

namespace
{

// The form in which a template stands in the finger table. Only the pointer is handed on, not the
// length, so the array must hold a whole template.
QString textOf(const QByteArray& finger)
{
    return FingerEnrolment::templateText(finger.constData());
}

} // namespace

// Tests walk through an enrolment with touch() for the boxes and place() and lift() for the
// fingers, then compare three places that have to agree: the finger table, the templates on the
// sensor and the screen's own record. The test template, which holds the first finger until the
// enrolment ends, is followed as well.
class FingerScreenTest : public RegistrationScreenTest
{
protected:
    void SetUp() override
    {
        RegistrationScreenTest::SetUp();
        fake.emplace();
        ASSERT_TRUE(fake->isUp());
        sensor.emplace(*fake);
        FingerModuleTestAccess::attachInThisRoot();
        ASSERT_TRUE(FingerModule::getInstance()->isAttached());
    }
    void TearDown() override
    {
        // The screen is deleted while sensor and service still exist, because leaving in the
        // middle of an enrolment makes it remove the test template from the sensor.
        delete board.screen;
        board.screen = nullptr;
        sensor.reset();
        fake.reset();
        RegistrationScreenTest::TearDown();
    }

    // Returns what the opening drew. A test that loops over cases deletes the screen itself before
    // it changes the tables for the next case.
    QList<SentRequest> open(const QString& group = QStringLiteral("-1"))
    {
        board.screen = new Form2FingerTouroku(&board, group);
        return settle();
    }
    Form2FingerTouroku* screen() const { return static_cast<Form2FingerTouroku*>(board.screen); }

    // A finger placed; once its identification (and capture) has been
    // handled, what it drew.
    QList<SentRequest> place(int seed)
    {
        // Settling first takes earlier drawings out of the way, so that the returned list belongs
        // to this placement, and lets pending log lines arrive before they are counted.
        settle();
        const int before = results();
        sensor->place(vein(seed));
        // EXPECT rather than ASSERT, since ASSERT needs a function returning void. After a timeout
        // the test therefore carries on with whatever was drawn.
        EXPECT_TRUE(QTest::qWaitFor([&] { return results() > before; }, kPatienceMs))
            << "the placement had no result";
        return settle();
    }
    // A placement ends either with a captured level or, when the finger is already known, with the
    // line for a registered finger and no capture. Adding both counts lets place() wait for either
    // outcome.
    int results() const { return logCount(QStringLiteral("level:")) + logCount(U("登録済み")); }
    void lift()
    {
        // Waiting for a new status line makes sure the lift has been handled before the next
        // finger is placed; otherwise two placements could run into one.
        const int before = logCount(QStringLiteral("status: 0"));
        sensor->lift();
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return logCount(QStringLiteral("status: 0")) > before; }, kPatienceMs));
    }
    // Both fingers of an enrolment, up to the confirmation.
    QList<SentRequest> enrol(int first, int second)
    {
        // The lift between the two is part of the sequence. The confirmation is left open, and the
        // caller answers it with Pop_Yes or Pop_No.
        place(first);
        lift();
        return place(second);
    }
    int requestsOf(int cmd) const { return int(fake->requests(cmd).size()); }

    std::optional<FakeFingerService> fake;
    std::optional<SensorModel> sensor;
};

TEST_F(FingerScreenTest, TheListShowsTheCountPracticeAndTheStrip)
{
    // One employee with an id and one marked CLEAR: an id counts as two fingers and CLEAR as none,
    // which gives the 2 expected below.
    masterrows::addEmployee(1, U("山田太郎"), 1);
    masterrows::addEmployee(2, U("佐藤花子"), 1);
    masterrows::addFinger(1, QStringLiteral("3"));
    masterrows::addFinger(2, QStringLiteral("CLEAR"));
    const QList<SentRequest> first = open();
    ASSERT_EQ(first.size(), 2);
    // The count belongs to the full drawing, before its snapshot.
    const SentRequest& full = first.at(0);
    const int copyAt = full.steps.indexOf(QStringLiteral("Copy"));
    int countAt = -1;
    // The steps list drawing calls of several kinds in order, while items has only the entries for
    // "item". The second index therefore advances on item steps alone, and countAt becomes a
    // position among the steps that can be compared with the Copy.
    for (int i = 0, item = 0; i < full.steps.size(); ++i) {
        if (full.steps.at(i) != QLatin1String("item"))
            continue;
        if (full.items.at(item).label.text == U("登録指数    2 指"))
            countAt = i;
        ++item;
    }
    EXPECT_GT(countAt, 0);
    EXPECT_LT(countAt, copyAt);
    EXPECT_FALSE(textsOf({first.at(1)}).contains(U("登録指数    2 指")));
    const SentItem* practice = full.withId(QStringLiteral("Practice"));
    ASSERT_TRUE(practice);
    EXPECT_EQ(QList<int>({practice->x, practice->y, practice->w, practice->h}),
        QList<int>({444, 14, 84, 51}));
    EXPECT_EQ(practice->filename, QStringLiteral("../Parts/右上ボタン/練習.png"));
    EXPECT_EQ(full.withId(QStringLiteral("Prev"))->filename, EmployeeList::stripImage(false));
    EXPECT_TRUE(textsOf(first).contains(U("氏名を選択してください")));
    EXPECT_TRUE(textsOf(first).contains(U("指静脈の登録")));
    // The red part of the name's colour tells the two apart: 255 for the employee with a
    // registration, 0 for the cleared one.
    EXPECT_EQ(first.at(1).withId(QStringLiteral("1"))->label.r, QStringLiteral("255"));
    EXPECT_EQ(first.at(1).withId(QStringLiteral("2"))->label.r, QStringLiteral("0"));
    root.clearCalls();
    // With these two employees Next has nowhere to go: the touch is sounded as taken, then as
    // refused, and nothing is drawn.
    EXPECT_TRUE(touch(QStringLiteral("Next")).isEmpty());
    EXPECT_EQ(root.calls(), (QStringList{touchOK(), touchNG()}));
    touch(QStringLiteral("Practice"));
    EXPECT_EQ(board.moves, QStringList{QStringLiteral("moveToShokai 20  ")});
}

TEST_F(FingerScreenTest, BackLeadsToTheGroupChoiceOnlyWhenGroupsExist)
{
    masterrows::addEmployee(1, U("山田太郎"), 1);
    // The order matters, as the group added in the second pass is not removed again.
    for (bool groups : {false, true}) {
        SCOPED_TRACE(groups);
        if (groups)
            masterrows::addGroup(1, U("総務部"));
        board.moves.clear();
        const QList<SentRequest> first = open();
        EXPECT_EQ(first.at(0).withId(QStringLiteral("Prev"))->filename,
            EmployeeList::stripImage(groups));
        touch(QStringLiteral("Back"));
        EXPECT_EQ(board.moves,
            QStringList{groups ? QStringLiteral("moveToShokai 17 FingerReg ")
                               : QStringLiteral("returnPage release")});
    }
}

TEST_F(FingerScreenTest, ANewRegistrationTakesTheNextIdAndItsPositions)
{
    // An id splits into bank = id / 100 and slot = id % 100, so 1 lies at (0, 1) and 100 at (1,
    // 0). The case with 99 crosses into the next bank. A row marked CLEAR holds no number and must
    // not count towards the largest id.
    const struct {
        const char* name;
        const char* largest; // another employee's finger id, or none
        const char* id;
        int bank;
        int slot;
    } cases[] = {
        {"an empty table", nullptr, "1", 0, 1},
        {"after 99", "99", "100", 1, 0},
        {"after a deleted registration only", "CLEAR", "1", 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The next id comes from the rows in the finger table, so the registration made by the
        // previous case has to go first.
        masterrows::exec(QStringLiteral("DELETE FROM master"));
        masterrows::exec(QStringLiteral("DELETE FROM finger"));
        masterrows::addEmployee(1, U("山田太郎"), 1);
        masterrows::addEmployee(2, U("佐藤花子"), 1);
        if (c.largest)
            masterrows::addFinger(2, QString::fromLatin1(c.largest));
        open();
        touch(QStringLiteral("1"));
        // Cleared after the touch on the name, so that only the sound of the placement is left to
        // compare.
        root.clearCalls();
        const QList<SentRequest> second = place(11);
        EXPECT_TRUE(textsOf(second).contains(U("認証装置に第２指(2番目にレベルが高い指)を")));
        EXPECT_EQ(root.calls(), QStringList{buzzerOK()});
        // The first finger waits on the sensor as the test template.
        EXPECT_EQ(sensor->templateAt(FingerEnrolment::TestBank, FingerEnrolment::TestSlot),
            vein(11).left(536));
        // The scheduler is held for the work on one finger, not for the whole enrolment; between
        // the two fingers it runs.
        EXPECT_FALSE(MyTimer::getInstance()->isLocked());
        lift();
        const QList<SentRequest> confirm = place(12);
        EXPECT_TRUE(textsOf(confirm).contains(U("第1指 レベル3")));
        EXPECT_TRUE(textsOf(confirm).contains(U("第2指 レベル3")));
        const QList<SentRequest> list = touch(QStringLiteral("Pop_Yes"));
        // Both fingers share one row and one id. On the sensor the second finger has the same
        // slot, in the bank 32768 higher.
        EXPECT_EQ(fingerRows(1),
            (QList<QStringList>{{QString::fromLatin1(c.id), textOf(vein(11)), textOf(vein(12))}}));
        EXPECT_EQ(sensor->templateAt(c.bank, c.slot), vein(11).left(536));
        EXPECT_EQ(sensor->templateAt(c.bank + 32768, c.slot), vein(12).left(536));
        EXPECT_FALSE(sensor->has(FingerEnrolment::TestBank, FingerEnrolment::TestSlot));
        // Two fingers for each employee with an id: 4 when employee 2 had one before, 2 when
        // employee 1 is the first.
        EXPECT_TRUE(textsOf(list).contains(
            c.largest && QByteArray(c.largest) != "CLEAR" ? U("登録指数    4 指") : U("登録指数    2 指")));
        EXPECT_EQ(screen()->record(1).fingerID, QString::fromLatin1(c.id));
        delete board.screen;
        board.screen = nullptr;
        // The next case starts from an empty sensor.
        sensor->clear();
    }
}

// Finger ids reach 3276699 (bank 32766, below the test template's bank).
// Employee 2 holds the largest id; employee 1 registers after it and gets
// the next one. Each of the four templates, matched by the sensor, names its
// own employee in the identification event the stamps are made by.
TEST_F(FingerScreenTest, FingerIdsReachTheLastBankBelowTheTestTemplate)
{
    using P = FingerEnrolment::Position;
    // Each id is worked out as id / 100 and id % 100, with 32768 added to the bank for the second
    // finger: 40000 gives (400, 0) and (33168, 0). The cases step over 32767, where a signed
    // 16-bit id would overflow, and over five digits. The last id, 3276699, gives (32766, 99) and
    // (65534, 99), so the bank still fits in 16 unsigned bits.
    const struct {
        int largest;
        P largestFirst, largestSecond;
        int next;
        P nextFirst, nextSecond;
    } cases[] = {
        {1, {0, 1}, {32768, 1}, 2, {0, 2}, {32768, 2}},
        {32766, {327, 66}, {33095, 66}, 32767, {327, 67}, {33095, 67}},
        {32767, {327, 67}, {33095, 67}, 32768, {327, 68}, {33095, 68}},
        {40000, {400, 0}, {33168, 0}, 40001, {400, 1}, {33168, 1}},
        {100000, {1000, 0}, {33768, 0}, 100001, {1000, 1}, {33768, 1}},
        {3276698, {32766, 98}, {65534, 98}, 3276699, {32766, 99}, {65534, 99}},
    };
    FingerModule* module = FingerModule::getInstance();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.largest);
        masterrows::exec(QStringLiteral("DELETE FROM master"));
        masterrows::exec(QStringLiteral("DELETE FROM card"));
        masterrows::exec(QStringLiteral("DELETE FROM finger"));
        sensor->clear();
        masterrows::addEmployee(1, U("山田太郎"), 1, QStringLiteral("0000000000000001"));
        masterrows::addEmployee(2, U("佐藤花子"), 1, QStringLiteral("0000000000000002"));
        // The row and the two stored templates must describe the same id: the row decides which id
        // comes next, and the templates are what the sensor matches later.
        masterrows::addFinger(2, QString::number(c.largest), textOf(vein(61)), textOf(vein(62)));
        sensor->store(c.largestFirst.bank, c.largestFirst.slot, vein(61));
        sensor->store(c.largestSecond.bank, c.largestSecond.slot, vein(62));

        open();
        touch(QStringLiteral("1"));
        place(63);
        lift();
        place(64);
        touch(QStringLiteral("Pop_Yes"));
        EXPECT_EQ(screen()->record(1).fingerID, QString::number(c.next));
        EXPECT_EQ(fingerRows(1),
            (QList<QStringList>{{QString::number(c.next), textOf(vein(63)), textOf(vein(64))}}));
        EXPECT_EQ(sensor->templateAt(c.nextFirst.bank, c.nextFirst.slot), vein(63).left(536));
        EXPECT_EQ(sensor->templateAt(c.nextSecond.bank, c.nextSecond.slot), vein(64).left(536));
        // The screen is removed before the matching, so the requests below come from the test and
        // no open enrolment box takes part.
        delete board.screen;
        board.screen = nullptr;

        // All four templates are tried, two for each employee. An id cut short on its way from
        // bank and slot back to the employee would name the wrong person or nobody.
        const struct {
            int seed;
            int employee;
        } matches[] = {{61, 2}, {62, 2}, {63, 1}, {64, 1}};
        for (const auto& m : matches) {
            SCOPED_TRACE(m.seed);
            // A new spy for each match, set up before the request, so that its first entry is this
            // match's event. Argument 0 tells whether a finger was recognised and argument 3 names
            // the employee.
            QSignalSpy touched(module, &FingerModule::cardTouch);
            sensor->place(vein(m.seed));
            ASSERT_TRUE(module->reqConfirm());
            ASSERT_TRUE(touched.wait(kPatienceMs));
            EXPECT_TRUE(touched.at(0).at(0).toBool());
            EXPECT_EQ(touched.at(0).at(3).toInt(), m.employee);
            sensor->lift();
        }
    }
}

TEST_F(FingerScreenTest, TheSameFingerTwiceIsRefusedWithAnEmptyName)
{
    masterrows::addEmployee(1, U("山田太郎"), 1);
    masterrows::addEmployee(2, U("佐藤花子"), 1);
    open();
    touch(QStringLiteral("1"));
    // This finger now lies on the sensor as the test template. Placing it again matches that
    // template, which belongs to no employee, hence the refusal with an empty name.
    place(21);
    lift();
    root.clearCalls();
    const QList<SentRequest> caution = place(21);
    EXPECT_TRUE(textsOf(caution).contains(U("として登録されています")));
    // The box's name line (at 400, 180) is empty.
    for (const SentRequest& r : caution)
        for (const SentItem& t : r.texts())
            EXPECT_FALSE(t.label.x == 400 && t.label.y == 180) << t.label.text.toStdString();
    EXPECT_EQ(root.calls(), QStringList{buzzerNG()});
    EXPECT_FALSE(MyTimer::getInstance()->isLocked());
    // No capture of the refused finger.
    EXPECT_EQ(requestsOf(FvCmdRecvData), 1);
    touch(QStringLiteral("Pop_Info"));
    EXPECT_TRUE(fingerRows(1).isEmpty());
    // The test template stays: the same finger is refused for anyone.
    EXPECT_TRUE(sensor->has(FingerEnrolment::TestBank, FingerEnrolment::TestSlot));
    // Another employee is chosen without the enrolment having been cancelled, so the template left
    // by employee 1 still decides.
    touch(QStringLiteral("2"));
    EXPECT_TRUE(textsOf(place(21)).contains(U("として登録されています")));
    // No ends it.
    touch(QStringLiteral("Pop_Info"));
    // The refusal box offers only Pop_Info here, so the enrolment box is opened once more to reach
    // its No, which deletes the test template.
    touch(QStringLiteral("2"));
    touch(QStringLiteral("Pop_No"));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return !sensor->has(FingerEnrolment::TestBank, FingerEnrolment::TestSlot); }, kPatienceMs));
    EXPECT_TRUE(fingerRows(2).isEmpty());
}

TEST_F(FingerScreenTest, ARegisteredFingerIsRefusedWithItsOwnersName)
{
    masterrows::addEmployee(1, U("山田太郎"), 1);
    masterrows::addEmployee(2, U("佐藤花子"), 1, QStringLiteral("0000000000000002"));
    masterrows::addFinger(2, QStringLiteral("5"), textOf(vein(31)), textOf(vein(32)));
    // Id 5 lies at (0, 5) and (32768, 5). The loop places both fingers, since a match in the upper
    // bank must lead to the same owner as one in the lower.
    sensor->store(0, 5, vein(31));
    sensor->store(32768, 5, vein(32));
    open();
    for (int seed : {31, 32}) {
        SCOPED_TRACE(seed);
        // The refusal ends the box, so the name is touched again for each finger.
        touch(QStringLiteral("1"));
        bool named = false;
        for (const SentRequest& r : place(seed))
            for (const SentItem& t : r.texts())
                named = named || (t.label.x == 400 && t.label.y == 180 && t.label.text == U("佐藤花子"));
        EXPECT_TRUE(named);
        touch(QStringLiteral("Pop_Info"));
    }
    EXPECT_TRUE(fingerRows(1).isEmpty());
}

TEST_F(FingerScreenTest, AFailedCaptureKeepsTheBoxAndTheStep)
{
    masterrows::addEmployee(1, U("山田太郎"), 1);
    open();
    // The box is opened once for all the cases. Each failure must leave it usable, or the next
    // case would get no result at all.
    touch(QStringLiteral("1"));
    const struct {
        const char* name;
        int quality;
        bool fail;
    } cases[] = {{"level 0", 0, false}, {"level 6", 6, false}, {"the service's error", 3, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        sensor->setQuality(c.quality);
        sensor->failCaptures(c.fail);
        root.clearCalls();
        // Nothing is redrawn on a failure. The sound is the only sign, and the screen stays armed
        // at step 0, so the finger can be placed again without another touch.
        EXPECT_TRUE(place(41).isEmpty());
        EXPECT_EQ(root.calls(), QStringList{buzzerNG()});
        EXPECT_EQ(screen()->step(), 0);
        EXPECT_TRUE(screen()->isArmed());
        EXPECT_FALSE(MyTimer::getInstance()->isLocked());
        lift();
    }
    sensor->setQuality(4);
    sensor->failCaptures(false);
    EXPECT_TRUE(textsOf(place(41)).contains(U("認証装置に第２指(2番目にレベルが高い指)を")));
    EXPECT_EQ(screen()->step(), 1);
}

TEST_F(FingerScreenTest, AChangeKeepsTheIdAndADeletionClearsIt)
{
    masterrows::addEmployee(1, U("山田太郎"), 1);
    masterrows::addFinger(1, QStringLiteral("7"), textOf(vein(51)), textOf(vein(52)));
    // Id 7 lies at (0, 7) and (32768, 7). The change has to overwrite these two positions instead
    // of taking the next free id.
    sensor->store(0, 7, vein(51));
    sensor->store(32768, 7, vein(52));
    open();
    touch(QStringLiteral("1"));
    EXPECT_TRUE(textsOf(touch(QStringLiteral("Pop_C_Yes"))).contains(U("変更")));
    const QList<SentRequest> second = place(53);
    EXPECT_TRUE(textsOf(second).contains(U("変更")));
    lift();
    place(54);
    touch(QStringLiteral("Pop_Yes"));
    EXPECT_EQ(fingerRows(1), (QList<QStringList>{{"7", textOf(vein(53)), textOf(vein(54))}}));
    EXPECT_EQ(sensor->templateAt(0, 7), vein(53).left(536));
    EXPECT_EQ(sensor->templateAt(32768, 7), vein(54).left(536));

    touch(QStringLiteral("1"));
    EXPECT_TRUE(textsOf(touch(QStringLiteral("Pop_C_Del"))).contains(U("削除しますか")));
    const QList<SentRequest> list = touch(QStringLiteral("Pop_Del"));
    // A deletion keeps the employee's row and marks it CLEAR with empty templates. The screen's
    // record shows the same state as -1.
    EXPECT_EQ(fingerRows(1), (QList<QStringList>{{"CLEAR", "", ""}}));
    // The row is already changed when the touch returns, but the sensor's deletions run through
    // the queues, so they are waited for.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !sensor->has(0, 7) && !sensor->has(32768, 7); }, kPatienceMs));
    EXPECT_TRUE(textsOf(list).contains(U("登録指数    0 指")));
    EXPECT_EQ(list.last().withId(QStringLiteral("1"))->label.r, QStringLiteral("0"));
    EXPECT_EQ(screen()->record(1).fingerID, QStringLiteral("-1"));
    // A cleared employee enrols anew with a new id.
    touch(QStringLiteral("1"));
    EXPECT_TRUE(textsOf(place(55)).contains(U("登録")));
}

TEST_F(FingerScreenTest, NoAtTheConfirmationStoresNothing)
{
    masterrows::addEmployee(1, U("山田太郎"), 1);
    open();
    touch(QStringLiteral("1"));
    enrol(61, 62);
    touch(QStringLiteral("Pop_No"));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return !sensor->has(FingerEnrolment::TestBank, FingerEnrolment::TestSlot); }, kPatienceMs));
    EXPECT_TRUE(fingerRows(1).isEmpty());
    // Not even the first finger may remain, or it would be matched as an unknown finger in a later
    // enrolment.
    EXPECT_TRUE(sensor->positions().isEmpty());
}

TEST_F(FingerScreenTest, LateResultsAreDroppedAndTheHoldReleased)
{
    masterrows::addEmployee(1, U("山田太郎"), 1);
    open();
    // The box is closed once during the identification and once during the capture, the two stages
    // in which an answer can still be on its way.
    for (int cmd : {int(FvCmdConfirm), int(FvCmdRecvData)}) {
        SCOPED_TRACE(cmd);
        touch(QStringLiteral("1"));
        sensor->hold(cmd);
        settle();
        sensor->place(vein(71));
        ASSERT_TRUE(QTest::qWaitFor([&] { return sensor->heldCount() == 1; }, kPatienceMs));
        EXPECT_TRUE(MyTimer::getInstance()->isLocked());
        // The box is closed while the sensor is still at work.
        touch(QStringLiteral("Pop_No"));
        // Both counts are taken after No and before the release. A late identification must not
        // start a capture, so the number of captures has to stay as it is, while the log line
        // shows that the answer arrived and was discarded.
        const int captures = requestsOf(FvCmdRecvData);
        const int dropped = logCount(U("待っていない結果を破棄"));
        sensor->release();
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return logCount(U("待っていない結果を破棄")) > dropped; }, kPatienceMs));
        EXPECT_TRUE(settle().isEmpty());
        EXPECT_EQ(requestsOf(FvCmdRecvData), captures);
        EXPECT_FALSE(MyTimer::getInstance()->isLocked());
        EXPECT_TRUE(screen()->isActive());
        EXPECT_EQ(screen()->step(), 0);
        lift();
    }
    EXPECT_FALSE(sensor->has(FingerEnrolment::TestBank, FingerEnrolment::TestSlot));
}

TEST_F(FingerScreenTest, LeavingMidCaptureRemovesTheTestTemplateAndReleasesTheHold)
{
    masterrows::addEmployee(1, U("山田太郎"), 1);
    open();
    touch(QStringLiteral("1"));
    // The first finger is completed so that a test template exists; the hold then catches the
    // capture of the second.
    place(81);
    lift();
    sensor->hold(FvCmdRecvData);
    settle();
    sensor->place(vein(82));
    ASSERT_TRUE(QTest::qWaitFor([&] { return sensor->heldCount() == 1; }, kPatienceMs));
    EXPECT_TRUE(MyTimer::getInstance()->isLocked());
    // The screen's own buttons stay under the box and are not taken.
    EXPECT_TRUE(touch(QStringLiteral("Back")).isEmpty());
    EXPECT_TRUE(board.moves.isEmpty());
    delete board.screen;
    board.screen = nullptr;
    // The lock is released by the time the destructor returns, even though the capture has not
    // been answered. The template's removal goes to the sensor and is waited for.
    EXPECT_FALSE(MyTimer::getInstance()->isLocked());
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return !sensor->has(FingerEnrolment::TestBank, FingerEnrolment::TestSlot); }, kPatienceMs));
    // The capture is answered only after the screen is gone, and no row may come of it.
    sensor->release();
    EXPECT_TRUE(fingerRows(1).isEmpty());
}

TEST_F(FingerScreenTest, FailedSavesSoundNGAndKeepTableAndSensorConsistent)
{
    // The fields after logLine and before it describe what is left behind: rows is the employee's
    // part of the table, and onSensor tells whether id 1 has its first template at (0, 1).
    struct Case {
        const char* name;
        const char* sql; // what breaks before Yes
        bool refuseSensor;
        QList<QStringList> rows;
        const char* logLine;
        bool onSensor;
    };
    const QString t1 = textOf(vein(91));
    const QString t2 = textOf(vein(92));
    // The save goes from reading the largest id to writing the row and then to the sensor, and
    // each case stops it at one of these stages. In the last one the row is already committed and
    // stays, with id 1 and both templates, although the sensor holds nothing.
    const Case cases[] = {
        {"the largest id cannot be read", "DROP TABLE finger", false, {}, "指静脈 MAX ID取得失敗",
            false},
        {"the row is refused",
            "CREATE TRIGGER refuse BEFORE INSERT ON finger BEGIN SELECT RAISE(ABORT, 'full'); END",
            false, {}, "保存に失敗しました。", false},
        {"the sensor refuses after the commit", nullptr, true, {{"1", t1, t2}},
            "センサー書込み失敗", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The first case drops the table, so it is built anew each time. Dropping it also removes
        // the trigger of the second case, which would otherwise refuse the row of the third.
        masterrows::exec(QStringLiteral("DROP TABLE IF EXISTS finger"));
        masterrows::exec(QStringLiteral("CREATE TABLE finger (fv_id TEXT, user_id INTEGER, "
                                        "reg_datetime INTEGER, reserved INTEGER, data1 TEXT, data2 TEXT)"));
        masterrows::exec(QStringLiteral("DELETE FROM master"));
        masterrows::addEmployee(1, U("山田太郎"), 1);
        sensor->refuseWrites(false);
        open();
        touch(QStringLiteral("1"));
        enrol(91, 92);
        // The fault is put in after both fingers are enrolled, so that it meets the save and not
        // the steps before it.
        if (c.sql)
            masterrows::exec(QString::fromLatin1(c.sql));
        // Refusing writes any earlier would already stop the first finger from being stored as the
        // test template.
        sensor->refuseWrites(c.refuseSensor);
        root.clearCalls();
        touch(QStringLiteral("Pop_Yes"));
        EXPECT_TRUE(root.calls().contains(touchNG()));
        EXPECT_TRUE(logged(U(c.logLine)));
        // For the dropped table the expected list is empty too, as there is nothing to read.
        EXPECT_EQ(fingerRows(1), c.rows);
        EXPECT_EQ(sensor->has(0, 1), c.onSensor);
        // The test template has to go after a failed save as well, even while the sensor refuses
        // writes.
        EXPECT_FALSE(sensor->has(FingerEnrolment::TestBank, FingerEnrolment::TestSlot));
        delete board.screen;
        board.screen = nullptr;
        sensor->refuseWrites(false);
    }
}
