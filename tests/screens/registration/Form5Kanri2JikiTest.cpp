// The magnetic card layouts (page 49) on the screen test bed: the table, the
// keypad on a cell, the checks of an entry, the two ID rows stored together,
// the reader taking up every attempt, and the security numbers kept out of
// the log.
#include "Form5Kanri2Jiki.h"
#include "RegistrationTestSupport.h"
#include "SettingsScreenSupport.h"

using namespace registration_test;

namespace
{

// Drives the magnetic card layout page by touches and checks what it draws, what it stores in the
// settings and whether the reader takes the change up. Most tests go through the fixture's enter:
// a cell opens the keypad, digits are typed, and Enter either saves or brings up a refusal. A
// refused entry returns to the keypad, so it takes Pop_Err and then Cancel to reach the table
// again. Settings last for a whole test, which is why loops reset them or count on the values
// saved before.
const QString kStart1 = QStringLiteral("ID番号読取位置1(開始)");
const QString kEnd1 = QStringLiteral("ID番号読取位置1(終了)");

// A cell's text in a request.
QString cellText(const SentRequest& r, int x, int y)
{
    // The text is found by its position: 61 is half of a cell's width of 122, and the label sits
    // 10 below the top edge.
    for (const SentItem& t : r.texts())
        if (t.label.x == x + 61 && t.label.y == y + 10)
            return t.label.text;
    // A marker instead of an empty string, so a cell without any text differs from one with an
    // empty text.
    return QStringLiteral("<none>");
}

} // namespace

class MagLayoutPageTest : public RegistrationScreenTest
{
protected:
    // The card module is set to listen before the page exists. What construction drew is kept in
    // first, so tests of the opening state read it from there; those that need other stored values
    // or another level delete this screen and make their own.
    void SetUp() override
    {
        RegistrationScreenTest::SetUp();
        CardModuleTestAccess::magListenInThisRoot();
        board.screen = new Form5Kanri2Jiki(&board, MenuModes::Master);
        first = settle();
    }
    Form5Kanri2Jiki* screen() const { return static_cast<Form5Kanri2Jiki*>(board.screen); }

    // Ten keys; "C" clears.
    void press(const QString& keys)
    {
        // One touch for each character. An empty string touches nothing, which leaves the entry as
        // the keypad opened it.
        for (const QChar c : keys)
            touch(QStringLiteral("Sel3x4_") + c);
    }
    // The cell's keypad, the keys, Enter; what Enter drew.
    QList<SentRequest> enter(const QString& key, const QString& keys)
    {
        touch(key);
        press(keys);
        return touch(QStringLiteral("Enter"));
    }
    // Loads of the layouts by the reader module so far (three lines a load).
    int readerLoads() const { return logCount(QStringLiteral("磁気カードパラメータ 取得")) / 3; }

    QList<SentRequest> first;
};

TEST_F(MagLayoutPageTest, TheTableShowsEveryCellAndItsKeypadOpensOnTouch)
{
    ASSERT_EQ(first.size(), 1);
    const SentRequest& table = first.first();
    EXPECT_EQ(table.items.first().filename, U("../Parts/設定系/磁気カード/背景_磁気カード.png"));
    int cells = 0;
    // Counted by width: 122 belongs to the cells, and 12 of them are four rows for three patterns.
    for (const SentItem& a : table.touchAreas())
        cells += a.w == 122 ? 1 : 0;
    EXPECT_EQ(cells, 12);
    EXPECT_EQ(cellText(table, 315, 119), U("-1～-1"));
    // An unset security number shows nothing.
    EXPECT_EQ(cellText(table, 315, 209), QStringLiteral("<none>"));
    const SentItem* prev = table.withId(QStringLiteral("Prev"));
    ASSERT_TRUE(prev);
    for (const char* row : {"ID番号読取位置", "セキュリティ開始位置", "セキュリティ番号1", "セキュリティ番号2"})
        EXPECT_TRUE(textsOf(first).contains(U(row))) << row;

    const QList<SentRequest> keypad = touch(QStringLiteral("00_1"));
    ASSERT_EQ(keypad.size(), 1);
    // The table without its touch areas, the cell selected, the description,
    // the keypad for pattern 1 at (60, 21).
    EXPECT_FALSE(keypad.first().withId(QStringLiteral("00_2")));
    bool selected = false, described = false;
    for (const SentItem& i : keypad.first().images()) {
        // x 450 is the column of pattern 1, matching the touched key 00_1; pattern 0 is at 315.
        selected = selected || (i.filename == U("../Parts/設定系/説明付/バーボタン選択.png") && i.x == 450);
        described = described || (i.filename == U("../Parts/設定系/磁気カード/説明_ID番号読取位置.png")
                                     && i.x == 20 && i.y == 360);
    }
    EXPECT_TRUE(selected);
    EXPECT_TRUE(described);
    const SentItem* enterKey = keypad.first().withId(QStringLiteral("Enter"));
    ASSERT_TRUE(enterKey);
    EXPECT_EQ(enterKey->x, 60 + 189);
    // The keypad has the touches now: the ring and the cells do nothing.
    for (const char* id : {"Prev", "Back", "01_1"})
        EXPECT_TRUE(touch(QString::fromLatin1(id)).isEmpty()) << id;
    // The dead touches on Prev and Back must not have asked for a move either. The Next after
    // Cancel is then the only one recorded.
    EXPECT_TRUE(board.moves.isEmpty());
    touch(QStringLiteral("Cancel"));
    touch(QStringLiteral("Next"));
    EXPECT_EQ(board.moves, QStringList{QStringLiteral("moveToMenu 50 mode 1")});
}

TEST_F(MagLayoutPageTest, IdPositionsInEitherOrderStoreTheSameRows)
{
    for (const char* keys : {"1220", "2012"}) {
        SCOPED_TRACE(keys);
        // Both rows go back to unset in each pass; otherwise the reversed entry would pass on the
        // values the first one stored.
        setSettingRow(kStart1, -1);
        setSettingRow(kEnd1, -1);
        const QList<SentRequest> table = enter(QStringLiteral("00_1"), QString::fromLatin1(keys));
        // Four digits are two positions of two digits each, so 2012 is 20 and 12, and the smaller
        // one has to end up as the start.
        EXPECT_EQ(settingValue(kStart1), 12);
        EXPECT_EQ(settingValue(kEnd1), 20);
        ASSERT_FALSE(table.isEmpty());
        EXPECT_EQ(cellText(table.last(), 450, 119), U("12～20"));
        EXPECT_TRUE(screen()->isTableActive());
    }
}

TEST_F(MagLayoutPageTest, EntriesAreCheckedBeforeAnythingIsWritten)
{
    struct Case {
        const char* name;
        const char* key;
        const char* keys;
        const char* refusal; // "" saves
        const char* setting;
        int stored;
    };
    // The width in the names is end minus start, while the message counts digits, one more. 0506
    // is 1 apart, two digits, and refused; 0507 is three and 0513 nine, both saved; 0514 would be
    // ten. The order matters, because settings carry over: the first two cases expect -1 as
    // nothing is saved yet, and the refused security start expects the 9 saved just before it.
    const Case cases[] = {
        {"width 1", "00_0", "0506", "読取幅は3-9桁です。", "ID番号読取位置0(開始)", -1},
        {"width 9", "00_0", "0514", "読取幅は3-9桁です。", "ID番号読取位置0(開始)", -1},
        {"width 2", "00_0", "0507", "", "ID番号読取位置0(開始)", 5},
        {"width 8", "00_0", "0513", "", "ID番号読取位置0(終了)", 13},
        {"below the start's minimum", "00_2", "0105", "入力可能範囲は2～69です。", "ID番号読取位置2(開始)", -1},
        {"too short", "00_2", "C12", "入力が不足しています。", "ID番号読取位置2(開始)", -1},
        {"a security start", "01_0", "9", "", "セキュリティ開始位置0", 9},
        {"a security start out of range", "01_0", "C1", "入力可能範囲は2～66です。", "セキュリティ開始位置0", 9},
        {"a security number", "02_1", "0042", "", "セキュリティ番号11", 42},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Taken anew for each case, since earlier saves have already raised the count.
        const int loads = readerLoads();
        root.clearCalls();
        const QList<SentRequest> after = enter(QString::fromLatin1(c.key), QString::fromLatin1(c.keys));
        EXPECT_EQ(settingValue(U(c.setting)), c.stored);
        if (*c.refusal) {
            EXPECT_TRUE(textsOf(after).contains(U(c.refusal))) << textsOf(after).join('|').toStdString();
            EXPECT_TRUE(root.calls().contains(touchNG()));
            EXPECT_EQ(readerLoads(), loads) << "nothing written, nothing to take up";
            // The keypad again for the same cell, then back to the table.
            const QList<SentRequest> again = touch(QStringLiteral("Pop_Err"));
            ASSERT_FALSE(again.isEmpty());
            EXPECT_TRUE(again.first().withId(QStringLiteral("Enter")));
            touch(QStringLiteral("Cancel"));
        } else {
            // Exactly one more load: a pair is stored as two rows, yet the reader takes it up
            // once.
            EXPECT_EQ(readerLoads(), loads + 1);
            EXPECT_FALSE(root.calls().contains(touchNG()));
        }
        EXPECT_TRUE(screen()->isTableActive());
    }
}

TEST_F(MagLayoutPageTest, AnUnsetPairIsRefusedByTheWidth)
{
    setSettingRow(kStart1, -1);
    setSettingRow(kEnd1, -1);
    const int loads = readerLoads();
    root.clearCalls();
    // The untouched entry of an unset pair: -1 and -1 are 0 apart.
    const QList<SentRequest> after = enter(QStringLiteral("00_1"), QString());
    EXPECT_TRUE(textsOf(after).contains(U("読取幅は3-9桁です。")));
    EXPECT_TRUE(root.calls().contains(touchNG()));
    EXPECT_EQ(readerLoads(), loads) << "nothing written";
    // The refusal box is not the table, so the page must not count as back on it yet.
    EXPECT_FALSE(screen()->isTableActive());
    EXPECT_EQ(settingValue(kStart1), -1);
    EXPECT_EQ(settingValue(kEnd1), -1);
    // Pop_Err brings the keypad back; Cancel leaves it.
    const QList<SentRequest> again = touch(QStringLiteral("Pop_Err"));
    ASSERT_FALSE(again.isEmpty());
    EXPECT_TRUE(again.first().withId(QStringLiteral("Enter")));
    touch(QStringLiteral("Cancel"));
    EXPECT_TRUE(screen()->isTableActive());
}

TEST_F(MagLayoutPageTest, AFailingEndRowLeavesBothRowsAndTheKeypadOpen)
{
    setSettingRow(kStart1, 3);
    setSettingRow(kEnd1, 7);
    // Refuses only the end row, so an update of the start row alone would succeed; that it still
    // reads 3 afterwards shows that the two are kept or dropped together. The trigger comes after
    // the rows are set, or it could refuse the test's own preparation.
    execSettingDb(QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON setting WHEN NEW.jname = '%1' "
                                 "BEGIN SELECT RAISE(ABORT, 'refused'); END")
                      .arg(kEnd1));
    const int loads = readerLoads();
    enter(QStringLiteral("00_1"), QStringLiteral("1220"));
    EXPECT_EQ(settingValue(kStart1), 3);
    EXPECT_EQ(settingValue(kEnd1), 7);
    EXPECT_FALSE(screen()->isTableActive());
    // The reader loads again even though the write failed, unlike after a refused entry, where no
    // write was tried.
    EXPECT_EQ(readerLoads(), loads + 1);
}

TEST_F(MagLayoutPageTest, TheReaderReadsAtTheNewPositionsRightAfterTheSave)
{
    MagCardModule* reader = MagCardModule::getInstance();
    reader->flushSetting();
    // Attached before the first swipe, so the counts 1 and 2 below stand for the first and second
    // card.
    QSignalSpy touches(reader, &MagCardModule::cardTouch);
    // No layout yet: the swipe identifies nobody.
    ASSERT_TRUE(sendMagCard(QStringLiteral("1234567")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return touches.count() >= 1; }, kPatienceMs));
    EXPECT_FALSE(touches.last().at(0).toBool());
    // Pattern 0: the ID from positions 2 to 6, no security number.
    enter(QStringLiteral("00_0"), QStringLiteral("0206"));
    // Checked before the swipe, so a failed save shows up as such and not as a wrong number from
    // the reader.
    ASSERT_EQ(settingValue(QStringLiteral("ID番号読取位置0(開始)")), 2);
    ASSERT_TRUE(sendMagCard(QStringLiteral("1234567")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return touches.count() >= 2; }, kPatienceMs));
    EXPECT_TRUE(touches.last().at(0).toBool());
    // Positions run one ahead of the digits sent: position 2 is the 1 and position 6 the 5, which
    // makes 1234567 read as 12345.
    EXPECT_EQ(touches.last().at(3).toInt(), 12345);
}

TEST_F(MagLayoutPageTest, SecurityNumbersNeverReachTheLog)
{
    // Stored before the page is made again, so this number is there to be loaded.
    setSettingRowWithRange(QStringLiteral("セキュリティ番号21"), 8642, 0, 9999);
    board.moves.clear();
    // Made again: the loading lines are written with the stored number.
    delete board.screen;
    board.screen = new Form5Kanri2Jiki(&board, MenuModes::Master);
    settle();
    // The C empties the entry first, so the typed 7531 does not mix with the digits of the stored
    // 8642.
    enter(QStringLiteral("03_1"), QStringLiteral("C7531"));
    EXPECT_EQ(settingValue(QStringLiteral("セキュリティ番号21")), 7531);
    // Proves that the log holds lines of this kind; without them the search below would succeed on
    // a log that says nothing.
    ASSERT_TRUE(logged(QStringLiteral("mag:")));
    for (const QString& secret : {QStringLiteral("8642"), QStringLiteral("7531")}) {
        for (const QString& line : log.stderrLines())
            EXPECT_FALSE(line.contains(secret)) << line.toStdString();
    }
}

TEST_F(MagLayoutPageTest, TheRingAndBackKeepTheLevel)
{
    // The level given to the constructor has to come back in the move: Master as mode 1,
    // Maintenance as mode 2.
    const struct {
        const char* touch;
        MenuModes::MenuMode level;
        const char* move;
    } cases[] = {{"Prev", MenuModes::Master, "moveToMenu 46 mode 1"},
        {"Next", MenuModes::Maintenance, "moveToMenu 50 mode 2"},
        {"Back", MenuModes::Master, "moveToMenu 24 mode 1"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.touch);
        // Frees the fixture's screen in the first pass. Later the move has already left a null
        // pointer, and deleting that does nothing.
        delete board.screen;
        board.moves.clear();
        board.screen = new Form5Kanri2Jiki(&board, c.level);
        settle();
        touch(QString::fromLatin1(c.touch));
        EXPECT_EQ(board.moves, QStringList{QString::fromLatin1(c.move)});
        EXPECT_EQ(board.screen, nullptr);
    }
}
