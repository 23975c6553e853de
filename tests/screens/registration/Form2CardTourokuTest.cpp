// Card registration (page 18) in Basic mode on the screen test bed: the
// employee list and its paging, and the card flow with cards through the
// real card socket.
#include "Form2CardTouroku.h"
#include "ModeGuard.h"
#include "RegistrationTestSupport.h"
#include "XSystem.h"

using namespace registration_test;

namespace
{

// Drives the card screen without an attendance service: employees, groups and cards are put into
// the tables, the screen is opened for a group, and touches and card reads are sent to it. Each
// step is judged by the requests it draws and the sounds it plays, and each flow by the rows left
// in the card table. The tables have to be filled before the screen opens, since the list is shown
// from the start. A card only counts once its box is armed and drawn, so the helpers that settle
// after each step matter for the order.
const QString kCardA = QStringLiteral("0123456789ABCDEF");
const QString kCardB = QStringLiteral("1111222233334444");
const QString kCardNew = QStringLiteral("AAAABBBBCCCC0001");

// The list cells of a request: the items 189 x 45 with a text.
QList<SentItem> cellsOf(const SentRequest& r)
{
    QList<SentItem> out;
    // The size is the only criterion, so anything else of exactly this size in a request would be
    // counted as a cell too.
    for (const SentItem& i : r.items)
        if (i.w == EmployeeList::CellW && i.h == EmployeeList::CellH)
            out << i;
    return out;
}

} // namespace

// open puts a new screen into the board without deleting the one before. A test that opens several
// must therefore delete the old one and clear the pointer first, unless the screen has already
// left the board by itself.
class CardScreenTest : public RegistrationScreenTest
{
protected:
    // The screen for a group; its full drawing and its foreground.
    QList<SentRequest> open(const QString& group)
    {
        board.screen = new Form2CardTouroku(&board, group);
        return settle();
    }
    Form2CardTouroku* screen() const { return static_cast<Form2CardTouroku*>(board.screen); }

    // As a member it is constructed before SetUp and lasts for the whole test, so each screen
    // opened here sees Basic mode.
    ModeGuard mode{XSystem::Basic};
};

TEST_F(CardScreenTest, TheListShowsTheGroupsEmployeesTwentyAPage)
{
    // Group 3 stays empty. With 21 employees in group 2 and 20 in group 1, the choice "-1" shows
    // all 41, which makes three pages.
    masterrows::addGroup(1, U("総務部"));
    masterrows::addGroup(2, U("製造部"));
    masterrows::addGroup(3, U("空き"));
    for (int i = 1; i <= 21; ++i)
        masterrows::addEmployee(2000 + i, U("社員%1").arg(i), 2);
    for (int i = 1; i <= 20; ++i)
        masterrows::addEmployee(1000 + i, U("総務%1").arg(i), 1);
    struct Case {
        const char* group;
        int firstPageCells;
        const char* indicator;
        int secondPageCells; // -1: Next is refused
    };
    // 20 employees fill one page exactly, so Next is refused; 21 put a single cell on the second
    // page. Of the 41 for "-1", the second page takes another 20 and a third would hold the last
    // one.
    const Case cases[] = {
        {"3", 0, "1 / 1", -1},
        {"1", 20, "1 / 1", -1},
        {"2", 20, "1 / 2", 1},
        {"-1", 20, "1 / 3", 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.group);
        const QList<SentRequest> first = open(QString::fromLatin1(c.group));
        // Opening draws twice: first the background layer, then the foreground with the cells in
        // their real state. The checks below rely on this order, and at() needs both to be there.
        ASSERT_EQ(first.size(), 2);
        EXPECT_EQ(first.at(0).steps.mid(0, 2), (QStringList{"New", "Clear"}));
        EXPECT_TRUE(first.at(0).steps.contains(QStringLiteral("Copy")));
        EXPECT_EQ(first.at(1).steps.mid(0, 2), (QStringList{"Clear", "Past"}));
        EXPECT_EQ(cellsOf(first.at(1)).size(), c.firstPageCells);
        EXPECT_TRUE(textsOf(first).contains(QString::fromLatin1(c.indicator)));
        EXPECT_TRUE(textsOf(first).contains(U("氏名を選択してカードをタッチしてください")));
        EXPECT_TRUE(textsOf(first).contains(U("非接触カードの登録")));

        // Prev on the first page: the NG touch sound and no drawing.
        root.clearCalls();
        // Nothing may be drawn, because the page does not change.
        EXPECT_TRUE(touch(QStringLiteral("Prev")).isEmpty());
        // The touch is first acknowledged with the OK sound and only then refused, so both sounds
        // are expected, in this order.
        EXPECT_EQ(root.calls(), (QStringList{touchOK(), touchNG()}));

        root.clearCalls();
        const QList<SentRequest> next = touch(QStringLiteral("Next"));
        if (c.secondPageCells < 0) {
            EXPECT_TRUE(next.isEmpty());
            EXPECT_EQ(root.calls(), (QStringList{touchOK(), touchNG()}));
        } else {
            // A page change draws both layers again, as opening does.
            ASSERT_EQ(next.size(), 2);
            const QList<SentItem> cells = cellsOf(next.at(1));
            // Fatal, because the next line takes the first cell and an empty list has none.
            ASSERT_EQ(cells.size(), c.secondPageCells);
            // The first cell of the second page stands where the first cell of page one stood: the
            // grid starts anew on each page.
            EXPECT_EQ(QList<int>({cells.first().x, cells.first().y}), QList<int>({23, 126}));
            EXPECT_TRUE(textsOf(next).contains(
                QString::fromLatin1(c.indicator).replace(QStringLiteral("1 /"), QStringLiteral("2 /"))));
            EXPECT_EQ(root.calls(), QStringList{touchOK()});
        }
        // The next case opens its own screen, and open would overwrite this pointer without
        // freeing the object.
        delete board.screen;
        board.screen = nullptr;
    }
}

TEST_F(CardScreenTest, CellsShowTheCardStateAndLongNamesSmaller)
{
    // The four employees cover the possible card states: a real card, no row, CLEAR and "0". Only
    // the first may appear as registered. The fourth name has 11 full-width characters, 22
    // columns, and is therefore too long for the large size.
    masterrows::addEmployee(1, U("山田太郎"), 1, kCardA);
    masterrows::addEmployee(2, U("佐藤"), 1);
    masterrows::addEmployee(3, U("削除済み"), 1, QStringLiteral("CLEAR"));
    masterrows::addEmployee(4, U("長い名前の社員さんです"), 1, QStringLiteral("0"));
    const QList<SentRequest> first = open(QStringLiteral("-1"));
    ASSERT_EQ(first.size(), 2);
    // The background layer draws every cell unregistered, with its id.
    for (const SentItem& cell : cellsOf(first.at(0))) {
        // Red 0 is the look of an unregistered cell. Employee 1 has a card but is drawn this way
        // here too; the foreground shows the difference.
        EXPECT_EQ(cell.label.r, QStringLiteral("0"));
        EXPECT_FALSE(cell.id.isEmpty());
    }
    const SentRequest& fg = first.at(1);
    // All four cells are in the top row at y = 126. The text stands at 136 for size 18 and at 142
    // for size 12.
    const struct {
        const char* id;
        bool registered;
        int textY;
        const char* px;
    } cases[] = {{"1", true, 136, "18"}, {"2", false, 136, "18"}, {"3", false, 136, "18"},
        {"4", false, 142, "12"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        const SentItem* cell = fg.withId(QString::fromLatin1(c.id));
        // withId gives a pointer, and the lines below use it, so a missing cell must end the test
        // here.
        ASSERT_TRUE(cell);
        EXPECT_EQ(cell->label.r, QString::fromLatin1(c.registered ? "255" : "0"));
        EXPECT_EQ(cell->label.y, c.textY);
        EXPECT_EQ(cell->label.px, QString::fromLatin1(c.px));
        EXPECT_EQ(cell->label.margin, QStringLiteral("1"));
        EXPECT_EQ(cell->label.x, cell->x + 93);
        // The registered frame lies under the registered cell alone.
        bool framed = false;
        // The frame is an item of its own, so it is found by its picture and by having the same
        // corner as the cell.
        for (const SentItem& i : fg.items)
            framed = framed
                || (i.filename == EmployeeList::registeredFrame() && i.x == cell->x && i.y == cell->y);
        EXPECT_EQ(framed, c.registered);
    }
}

TEST_F(CardScreenTest, BackLeadsToTheGroupChoiceOnlyWhenGroupsExist)
{
    masterrows::addEmployee(1, U("山田太郎"), 1);
    // The order is needed: the first pass runs without groups, and the second adds one that would
    // otherwise stay in the table for the pass without.
    for (bool groups : {false, true}) {
        SCOPED_TRACE(groups);
        if (groups)
            masterrows::addGroup(1, U("総務部"));
        board.moves.clear();
        const QList<SentRequest> first = open(QStringLiteral("-1"));
        const SentItem* prev = first.at(0).withId(QStringLiteral("Prev"));
        ASSERT_TRUE(prev);
        // One picture serves the whole strip and hangs on the Prev item. The Back item has no
        // picture, only its touch area.
        EXPECT_EQ(prev->filename, EmployeeList::stripImage(groups));
        EXPECT_EQ(QList<int>({prev->x, prev->y, prev->w, prev->h}), QList<int>({538, 14, 82, 51}));
        const SentItem* back = first.at(0).withId(QStringLiteral("Back"));
        ASSERT_TRUE(back);
        EXPECT_TRUE(back->filename.isEmpty());
        touch(QStringLiteral("Back"));
        // With groups, Back leads to page 17; without them it leaves the pages altogether. The
        // space at the end of the first text belongs to the recorded move.
        EXPECT_EQ(board.moves,
            QStringList{groups ? QStringLiteral("moveToShokai 17 CardReg ")
                               : QStringLiteral("returnPage release")});
        // Back has removed the screen from the board, so the loop need not delete it before the
        // next open.
        EXPECT_EQ(board.screen, nullptr);
    }
}

// The card flow's transitions: each case touches names and box buttons and
// holds cards to the reader, and says what each step shows and what the card
// table holds afterwards. Employee 1 has card A, 2 card B, 3 none.
TEST_F(CardScreenTest, TheCardFlowFollowsItsStateTable)
{
    // Steps of both kinds share this form. value is a card number when isCard is set and the id of
    // a touched item otherwise.
    struct Step {
        bool isCard;
        const char* value;
        const char* shows; // a text the step draws; "" draws nothing
        bool buzzer; // the buzzer's OK sound for a taken card
    };
    // Only the rows of employees 1 and 3 vary from case to case. Employee 2 keeps card B
    // throughout, which the loop checks for each case.
    struct Case {
        const char* name;
        std::vector<Step> steps;
        QList<QStringList> rows1; // employee 1's card rows afterwards
        QList<QStringList> rows3; // employee 3's
    };
    // These are the only results besides CLEAR: own is card A as it was at the start, none is no
    // row at all, and fresh is the new card.
    const QList<QStringList> own{{"0123456789ABCDEF", "FeliCa", "8"}};
    const QList<QStringList> none;
    const QList<QStringList> fresh{{"AAAABBBBCCCC0001", "FeliCa", "8"}};
    // In "a card is read once per box" the first card opens the confirmation and so uses up the
    // box. The second card draws nothing and sounds nothing, and Yes then stores the first one,
    // ending in 0001 and not 0002.
    const Case cases[] = {
        {"an unregistered name takes a new card",
            {{false, "3", "カードをタッチしてください", false},
                {true, "AAAABBBBCCCC0001", "登録しますか", true}, {false, "Pop_Yes", "1 / 1", false}},
            own, fresh},
        {"no is no at the confirmation",
            {{false, "3", "カードをタッチしてください", false},
                {true, "AAAABBBBCCCC0001", "登録しますか", true}, {false, "Pop_No", "1 / 1", false}},
            own, none},
        {"a registered name changes its card",
            {{false, "1", "は登録済みです", false}, {false, "Pop_C_Yes", "変更", false},
                {true, "AAAABBBBCCCC0001", "登録しますか", true}, {false, "Pop_Yes", "1 / 1", false}},
            fresh, none},
        {"another employee's card is refused with its owner",
            {{false, "3", "カードをタッチしてください", false}, {true, "1111222233334444", "佐藤花子", true},
                {false, "Pop_Info", "1 / 1", false}},
            own, none},
        {"the employee's own card is named as his",
            {{false, "1", "は登録済みです", false}, {false, "Pop_C_Yes", "変更", false},
                {true, "0123456789ABCDEF", "として登録されています", true}},
            own, none},
        {"a deletion stores CLEAR",
            {{false, "1", "は登録済みです", false}, {false, "Pop_C_Del", "削除しますか", false},
                {false, "Pop_Del", "1 / 1", false}},
            {{"CLEAR", "", "5"}}, none},
        {"no at the deletion keeps the card",
            {{false, "1", "は登録済みです", false}, {false, "Pop_C_Del", "削除しますか", false},
                {false, "Pop_No", "1 / 1", false}},
            own, none},
        {"no at the card action keeps the card",
            {{false, "1", "は登録済みです", false}, {false, "Pop_No", "1 / 1", false}}, own, none},
        {"a card on the list does nothing", {{true, "AAAABBBBCCCC0001", "", false}}, own, none},
        {"a card after the box was closed does nothing",
            {{false, "3", "カードをタッチしてください", false}, {false, "Pop_No", "1 / 1", false},
                {true, "AAAABBBBCCCC0001", "", false}},
            own, none},
        {"a card is read once per box",
            {{false, "3", "カードをタッチしてください", false},
                {true, "AAAABBBBCCCC0001", "登録しますか", true},
                {true, "AAAABBBBCCCC0002", "", false}, {false, "Pop_Yes", "1 / 1", false}},
            own, fresh},
        {"a box's button that is not on the box does nothing",
            {{false, "1", "は登録済みです", false}, {false, "Pop_Yes", "", false},
                {false, "Pop_Del", "", false}, {false, "Pop_No", "1 / 1", false}},
            own, none},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The case before may have changed the cards, so both tables are filled again. This has to
        // come before open, or the screen would show the old rows.
        masterrows::exec(QStringLiteral("DELETE FROM master"));
        masterrows::exec(QStringLiteral("DELETE FROM card"));
        masterrows::addEmployee(1, U("山田太郎"), 1, kCardA);
        masterrows::addEmployee(2, U("佐藤花子"), 1, kCardB);
        masterrows::addEmployee(3, U("鈴木一郎"), 1);
        open(QStringLiteral("-1"));
        for (const Step& s : c.steps) {
            SCOPED_TRACE(s.value);
            // The recorded sounds are cleared for each step, so the buzzer check applies to this
            // step alone.
            root.clearCalls();
            const QList<SentRequest> drawn
                = s.isCard ? card(QString::fromLatin1(s.value)) : touch(QString::fromLatin1(s.value));
            // The list search compares whole texts, so shows must be a complete line of the box
            // and not just a part of it.
            if (*s.shows)
                EXPECT_TRUE(textsOf(drawn).contains(U(s.shows)))
                    << textsOf(drawn).join('|').toStdString();
            else
                EXPECT_TRUE(drawn.isEmpty()) << textsOf(drawn).join('|').toStdString();
            const QStringList calls = root.calls();
            // Compared in both directions: a taken card must sound the buzzer, and a touch or an
            // ignored card must not.
            EXPECT_EQ(calls.contains(buzzerOK()), s.buzzer);
            EXPECT_FALSE(calls.contains(buzzerNG()));
            EXPECT_FALSE(calls.contains(touchNG()));
        }
        EXPECT_EQ(cardRows(1), c.rows1);
        EXPECT_EQ(cardRows(2), (QList<QStringList>{{kCardB, "FeliCa", "8"}}));
        EXPECT_EQ(cardRows(3), c.rows3);
        // No case may leave the reader armed, not even the one that ends with the owner's box
        // still open.
        EXPECT_FALSE(screen()->isArmed());
        delete board.screen;
        board.screen = nullptr;
    }
}

// A master or data-entry card is a card in use: as an employee's it would
// stamp for him and carry its authority. It is refused like another
// employee's card, with the NG buzzer, and both card tables stay as they are.
TEST_F(CardScreenTest, AMasterOrDataEntryCardIsRefusedAndTheTablesStay)
{
    masterrows::addEmployee(1, U("山田太郎"), 1, kCardA);
    masterrows::addEmployee(3, U("鈴木一郎"), 1);
    // The table is emptied first so that it holds just these two cards. The last column tells them
    // apart: 2 is the master card and 1 the data-entry card, as the expected box texts show.
    masterrows::exec(QStringLiteral("DELETE FROM card_auth"));
    masterrows::exec(QStringLiteral("INSERT INTO card_auth VALUES ('A000000000000001', 'FeliCa', 8, "
                                    "100, 2), ('D000000000000001', 'FeliCa', 8, 100, 1)"));
    // A copy of both card tables from before the first case. No case may change them, so it serves
    // for the whole loop.
    const QList<QStringList> before = cardTables();
    // The lower-case number must be found although the table holds it in capitals. The last case
    // takes the other way to the card box, through the change of an existing card.
    const struct {
        const char* name;
        QStringList touches; // up to the box that asks for a card
        const char* card;
        const char* kind;
    } cases[] = {
        {"a master card for a new registration", {"3"}, "A000000000000001", "マスターカード"},
        {"a data-entry card for a new registration", {"3"}, "D000000000000001", "データ入力カード"},
        {"a master card in lower case", {"3"}, "a000000000000001", "マスターカード"},
        {"a master card as a changed card", {"1", "Pop_C_Yes"}, "A000000000000001", "マスターカード"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        open(QStringLiteral("-1"));
        for (const QString& t : c.touches)
            touch(t);
        // Cleared after the touches, so that only the sounds of the card read are compared.
        root.clearCalls();
        const QList<SentRequest> box = card(QString::fromLatin1(c.card));
        EXPECT_TRUE(textsOf(box).contains(U(c.kind))) << textsOf(box).join('|').toStdString();
        EXPECT_TRUE(textsOf(box).contains(U("として登録されています")));
        EXPECT_FALSE(textsOf(box).contains(U("登録しますか")));
        // The read itself is acknowledged first, then the card is refused: exactly these two
        // sounds, in this order.
        EXPECT_EQ(root.calls(), (QStringList{buzzerOK(), buzzerNG()}));
        // The box's only answer; Yes is not on it.
        EXPECT_TRUE(touch(QStringLiteral("Pop_Yes")).isEmpty());
        touch(QStringLiteral("Pop_Info"));
        // The touch on Pop_Yes must have stored nothing, and closing the box must not store
        // anything either.
        EXPECT_EQ(cardTables(), before);
        EXPECT_TRUE(screen()->isActive());
        delete board.screen;
        board.screen = nullptr;
    }
}

TEST_F(CardScreenTest, ASavedOrDeletedCardChangesTheCellWithoutReadingTheTableAgain)
{
    masterrows::addEmployee(1, U("山田太郎"), 1, kCardA);
    masterrows::addEmployee(2, U("佐藤花子"), 1);
    open(QStringLiteral("-1"));
    touch(QStringLiteral("2"));
    card(kCardNew);
    QList<SentRequest> after = touch(QStringLiteral("Pop_Yes"));
    // Saving returns to the list with both layers drawn again, and the cell's state is in the
    // second.
    ASSERT_EQ(after.size(), 2);
    EXPECT_EQ(after.at(1).withId(QStringLiteral("2"))->label.r, QStringLiteral("255"));
    // The screen's own record has to follow the table, because the next touch on this name decides
    // by it whether the card is new or to be changed.
    EXPECT_EQ(screen()->record(2).cardID, kCardNew);

    touch(QStringLiteral("1"));
    touch(QStringLiteral("Pop_C_Del"));
    after = touch(QStringLiteral("Pop_Del"));
    ASSERT_EQ(after.size(), 2);
    // Employee 1 started with a card, so red 0 here shows that the deletion has reached the cell.
    EXPECT_EQ(after.at(1).withId(QStringLiteral("1"))->label.r, QStringLiteral("0"));
    EXPECT_EQ(screen()->record(1).cardID, QStringLiteral("0"));
}

TEST_F(CardScreenTest, AnOwnerWithoutANameIsUnknown)
{
    masterrows::addEmployee(1, U("山田太郎"), 1);
    // The card's owner exists but has an empty name. The box must still say that the card is
    // taken, with 不明 in place of the name.
    masterrows::addEmployee(9, QString(), 1, kCardB);
    open(QStringLiteral("1"));
    touch(QStringLiteral("1"));
    const QList<SentRequest> drawn = card(kCardB);
    EXPECT_TRUE(textsOf(drawn).contains(U("不明")));
    EXPECT_TRUE(logged(U("このカードは手動削除できないので、マスタ情報を受信してください。")));
}

TEST_F(CardScreenTest, ACardReadBeforeTheBoxIsOnTheGlassIsDropped)
{
    masterrows::addEmployee(1, U("山田太郎"), 1);
    open(QStringLiteral("-1"));
    settle();
    // The box is sent but the GUI server has not answered yet.
    vellum.touch(QStringLiteral("1"));
    // Waiting for armed alone leaves the drawing unfinished, and this is the short time in which a
    // card must not be taken. The touch helper would wait for the drawing as well and miss it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen()->isArmed(); }, kPatienceMs));
    ASSERT_TRUE(sendIcCard(kCardNew));
    // The log line is the only sign of a dropped read, since it draws nothing.
    ASSERT_TRUE(QTest::qWaitFor([&] { return logged(U("描画中なので回避")); }, kPatienceMs));
    // Dropping a card does not use up the box. If it did, the second read below would be ignored
    // and the user would have to start again.
    EXPECT_TRUE(screen()->isArmed());
    // Drawn now: the same card is taken.
    const QList<SentRequest> drawn = card(kCardNew);
    EXPECT_TRUE(textsOf(drawn).contains(U("登録しますか")));
}

TEST_F(CardScreenTest, AFailedWriteKeepsTheOldCardAndSoundsNG)
{
    masterrows::addEmployee(1, U("山田太郎"), 1, kCardA);
    // The trigger makes every insert into the card table fail while deletes still work. A save
    // that removes the old row before inserting must therefore undo the removal to pass.
    masterrows::exec(QStringLiteral(
        "CREATE TRIGGER refuse BEFORE INSERT ON card BEGIN SELECT RAISE(ABORT, 'full'); END"));
    open(QStringLiteral("-1"));
    // Both ways of writing are tried. A deletion is affected too, because it inserts a CLEAR row.
    for (const char* last : {"Pop_Yes", "Pop_Del"}) {
        SCOPED_TRACE(last);
        touch(QStringLiteral("1"));
        // The QByteArray makes this a comparison of the text; two plain char pointers would be
        // compared by address.
        if (QByteArray(last) == "Pop_Yes") {
            touch(QStringLiteral("Pop_C_Yes"));
            card(kCardNew);
        } else {
            touch(QStringLiteral("Pop_C_Del"));
        }
        root.clearCalls();
        const QList<SentRequest> drawn = touch(QString::fromLatin1(last));
        // Only one of the sounds has to be NG, since an OK sound for the touch itself may be
        // recorded before it.
        EXPECT_TRUE(root.calls().contains(touchNG()));
        EXPECT_TRUE(logged(U("保存に失敗しました。")));
        EXPECT_EQ(cardRows(1), (QList<QStringList>{{kCardA, "FeliCa", "8"}}));
        // The list again, with the card as it was.
        ASSERT_EQ(drawn.size(), 2);
        // Red 255 shows that the cell still counts as registered: the screen's record must not
        // change before the write has succeeded.
        EXPECT_EQ(drawn.at(1).withId(QStringLiteral("1"))->label.r, QStringLiteral("255"));
    }
}

TEST_F(CardScreenTest, CardNumbersReachTheLogMaskedOnly)
{
    masterrows::addEmployee(1, U("山田太郎"), 1);
    open(QStringLiteral("-1"));
    touch(QStringLiteral("1"));
    card(kCardNew);
    touch(QStringLiteral("Pop_Yes"));
    // Makes sure that the card really went through the whole flow. Without a stored card, the
    // search for its number in the logs would pass for nothing.
    ASSERT_EQ(cardRows(1).size(), 1);
    // The mask keeps the length of 16 and shows only the last four characters.
    EXPECT_TRUE(logged(QStringLiteral("************0001")));
    // The log goes to two outputs, and the full number must appear in neither, so both are
    // searched line by line.
    for (const QString& line : log.stderrLines())
        EXPECT_FALSE(line.contains(kCardNew)) << line.toStdString();
    for (const QByteArray& line : log.syslogLines())
        EXPECT_FALSE(QString::fromUtf8(line).contains(kCardNew)) << line.toStdString();
}

TEST_F(CardScreenTest, StrayIdsOpenNothing)
{
    masterrows::addEmployee(1, U("山田太郎"), 1);
    open(QStringLiteral("-1"));
    // The first two are button ids of boxes that are not open, 42 is a number that no employee
    // has, and x is not a number at all.
    for (const char* id : {"Pop_Yes", "Pop_Del", "42", "x"}) {
        SCOPED_TRACE(id);
        EXPECT_TRUE(touch(QString::fromLatin1(id)).isEmpty());
        // Drawing nothing is not enough: the screen must also still be in use and not have been
        // left.
        EXPECT_TRUE(screen()->isActive());
    }
    // Pop_Yes and Pop_Del write to the table when their box is open, so it is checked that nothing
    // was stored without one.
    EXPECT_TRUE(cardRows(1).isEmpty());
}
