// The master and data-entry card page (48) on the screen test bed: cards
// through the real card socket, the boxes they lead to and the rows they
// leave; the newest card's deletion and the deletion of all.
#include "Form4Settei0MenuBase.h"
#include "Form5Kanri1MasterToroku.h"
#include "RegistrationTestSupport.h"
#include "SettingsScreenSupport.h"

using namespace registration_test;

namespace
{

QList<QStringList> authRows()
{
    QList<QStringList> rows;
    DB::getInstance()->selectQueryBase(QStringLiteral("../DB/master.db"),
        QStringLiteral("SELECT card_id, auth FROM card_auth ORDER BY rowid"), {}, &rows);
    return rows;
}

// The numbers of master card n ("A000000000000001") and data-entry card n.
QString masterCard(int n)
{
    return QStringLiteral("A%1").arg(n, 15, 10, QLatin1Char('0'));
}
QString dataEntryCard(int n)
{
    return QStringLiteral("D%1").arg(n, 15, 10, QLatin1Char('0'));
}

void addAuthCard(const QString& id, int auth, int time)
{
    masterrows::exec(QStringLiteral("INSERT INTO card_auth VALUES (?, 'FeliCa', 8, ?, ?)"), {id, time, auth});
}

} // namespace

class MasterCardPageTest : public RegistrationScreenTest
{
protected:
    void SetUp() override
    {
        RegistrationScreenTest::SetUp();
        masterrows::exec(QStringLiteral("DELETE FROM card_auth"));
        Form4Settei0MenuBase::StaticMenuMode = MenuModes::Master;
    }
    QList<SentRequest> open(const char* item = "00")
    {
        board.screen = new Form5Kanri1MasterToroku(&board, QString::fromLatin1(item));
        return settle();
    }
    void close()
    {
        delete board.screen;
        board.screen = nullptr;
    }
    Form5Kanri1MasterToroku* screen() const { return static_cast<Form5Kanri1MasterToroku*>(board.screen); }
};

TEST_F(MasterCardPageTest, ThePageShowsItsKindTheCountAndTheNewestSlot)
{
    for (int i = 1; i <= 3; ++i)
        addAuthCard(masterCard(i), 2, 100 + i);
    addAuthCard(dataEntryCard(1), 1, 100);
    const struct {
        const char* item;
        const char* background;
        const char* count;
        const char* newest;
    } cases[] = {
        {"00", "../Parts/設定系/マスター/背景_マスターカードの登録.png", "3枚のカードが登録されています。", "3"},
        {"01", "../Parts/設定系/マスター/背景_データ入力カードの登録.png", "1枚のカードが登録されています。", "1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.item);
        const QList<SentRequest> drawn = open(c.item);
        ASSERT_EQ(drawn.size(), 2);
        EXPECT_EQ(drawn.at(0).items.first().filename, U(c.background));
        const SentItem* back = drawn.at(0).withId(QStringLiteral("_BG_Back"));
        ASSERT_TRUE(back);
        EXPECT_EQ(QList<int>({back->x, back->y, back->w, back->h}), QList<int>({680, 14, 84, 51}));
        // All nine numbers on the background, the newest one selected above.
        QStringList numbers;
        for (const SentItem& t : drawn.at(0).texts())
            if (t.label.y == 136)
                numbers << t.label.text;
        EXPECT_EQ(numbers, (QStringList{"1", "2", "3", "4", "5", "6", "7", "8", "9"}));
        const SentItem* newest = drawn.at(1).withId(QString::fromLatin1(c.newest));
        ASSERT_TRUE(newest);
        EXPECT_EQ(newest->filename, QStringLiteral("../Parts/設定系/マスター/選択.png"));
        EXPECT_EQ(QList<int>({newest->w, newest->h}), QList<int>({28, 28}));
        const QStringList texts = textsOf(drawn);
        EXPECT_TRUE(texts.contains(U(c.count)));
        EXPECT_TRUE(texts.contains(U("カードをタッチしてください")));
        EXPECT_TRUE(drawn.at(1).withId(QStringLiteral("DeleteAll")));
        touch(QStringLiteral("_BG_Back"));
        EXPECT_EQ(board.moves.last(), QStringLiteral("moveToMenu 46 mode 1"));
        close();
    }
}

// Card reads, case by case: the rows before, the page, the card, what it
// shows and sounds, the answer given, and the rows after.
TEST_F(MasterCardPageTest, CardReadsLeadToTheirBoxesAndRows)
{
    struct Case {
        const char* name;
        const char* item;
        int masters; // master cards M1.. registered before
        bool dataEntry; // the data-entry card D1 too
        const char* card;
        const char* shows;
        bool ng; // the NG buzzer after the OK one
        const char* answer;
        int mastersAfter;
        bool newStored;
    };
    const Case cases[] = {
        {"a new card at count 0", "00", 0, false, "AAAA000000000001", "未登録です", false, "Pop_Yes", 1, true},
        {"a new card at count 8", "00", 8, false, "AAAA000000000001", "登録しますか", false, "Pop_Yes", 9, true},
        {"a new card at count 9", "00", 9, false, "AAAA000000000001", "これ以上登録できません。", true,
            "Pop_Err", 9, false},
        {"no at the registration", "00", 2, false, "AAAA000000000001", "登録しますか", false, "Pop_No", 2, false},
        {"a card of the page's kind", "00", 3, false, "A000000000000002", "登録済みです", false, "Pop_Del", 2, false},
        {"a data-entry card on the master page", "00", 1, true, "D000000000000001",
            "すでにデータ入力カードとして登録されています。", true, "Pop_Err", 1, false},
        {"a master card on the data-entry page", "01", 1, true, "A000000000000001",
            "すでにマスターカードとして登録されています。", true, "Pop_Err", 1, false},
        // A part of a stored number is another card.
        {"the first digits of a master card", "00", 1, false, "A0000000", "未登録です", false, "Pop_No", 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        masterrows::exec(QStringLiteral("DELETE FROM card_auth"));
        for (int i = 1; i <= c.masters; ++i)
            addAuthCard(masterCard(i), 2, 100 + i);
        if (c.dataEntry)
            addAuthCard(dataEntryCard(1), 1, 100);
        open(c.item);
        root.clearCalls();
        const QList<SentRequest> box = card(QString::fromLatin1(c.card));
        EXPECT_TRUE(textsOf(box).contains(U(c.shows))) << textsOf(box).join('|').toStdString();
        EXPECT_EQ(root.calls().contains(buzzerNG()), c.ng);
        EXPECT_TRUE(root.calls().contains(buzzerOK()));
        touch(QString::fromLatin1(c.answer));
        int masters = 0;
        bool stored = false;
        for (const QStringList& r : authRows()) {
            masters += r.at(1) == QLatin1String("2") ? 1 : 0;
            stored = stored || r.at(0) == QString::fromLatin1(c.card);
        }
        EXPECT_EQ(masters, c.mastersAfter);
        if (c.newStored)
            EXPECT_TRUE(stored);
        EXPECT_EQ(authRows().contains(QStringList{dataEntryCard(1), "1"}), c.dataEntry);
        EXPECT_TRUE(screen()->isActive());
        close();
    }
}

// An employee's card is a card in use: as a master or data-entry card it
// would carry that authority for whoever stamps with it. It is refused with
// the NG buzzer and its owner, and both card tables stay as they are.
TEST_F(MasterCardPageTest, AnEmployeesCardIsRefusedAndTheTablesStay)
{
    masterrows::addEmployee(1, U("山田太郎"), 1, QStringLiteral("E000000000000001"));
    masterrows::addEmployee(2, QString(), 1, QStringLiteral("E000000000000002"));
    const struct {
        const char* name;
        const char* item;
        int masters;
        const char* card;
        const char* shows;
    } cases[] = {
        {"on the master page", "00", 1, "E000000000000001", "すでに山田太郎として登録されています。"},
        {"on the data-entry page", "01", 1, "E000000000000001",
            "すでに山田太郎として登録されています。"},
        {"with nine master cards", "00", 9, "E000000000000001",
            "すでに山田太郎として登録されています。"},
        {"an employee without a name", "00", 1, "E000000000000002",
            "すでに不明として登録されています。"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        masterrows::exec(QStringLiteral("DELETE FROM card_auth"));
        for (int i = 1; i <= c.masters; ++i)
            addAuthCard(masterCard(i), 2, 100 + i);
        const QList<QStringList> before = cardTables();
        open(c.item);
        root.clearCalls();
        const QList<SentRequest> box = card(QString::fromLatin1(c.card));
        EXPECT_TRUE(textsOf(box).contains(U(c.shows))) << textsOf(box).join('|').toStdString();
        EXPECT_EQ(root.calls(), (QStringList{buzzerOK(), buzzerNG()}));
        // Neither Yes nor Del is on the box.
        EXPECT_TRUE(touch(QStringLiteral("Pop_Yes")).isEmpty());
        EXPECT_TRUE(touch(QStringLiteral("Pop_Del")).isEmpty());
        touch(QStringLiteral("Pop_Err"));
        EXPECT_EQ(cardTables(), before);
        EXPECT_TRUE(screen()->isActive());
        close();
    }
}

TEST_F(MasterCardPageTest, AnUnreadableCountRefusesANewCard)
{
    masterrows::exec(QStringLiteral("DROP TABLE card_auth"));
    open("00");
    root.clearCalls();
    const QList<SentRequest> box = card(QStringLiteral("AAAA000000000001"));
    EXPECT_TRUE(textsOf(box).contains(U("保存できませんでした。")));
    EXPECT_TRUE(root.calls().contains(buzzerNG()));
    EXPECT_TRUE(textsOf(touch(QStringLiteral("Pop_Err"))).contains(U("-1枚のカードが登録されています。")));
    // Yes is not on the error box: nothing is stored.
    EXPECT_TRUE(touch(QStringLiteral("Pop_Yes")).isEmpty());
}

TEST_F(MasterCardPageTest, CardsAreTakenWhenDrawnAlsoWithoutThePagesCardsShown)
{
    // Another key type: the page shows no cards, yet a card read still leads
    // to its registration.
    setKeyTypeRow(U("マスターカードの登録"), U("有効無効"));
    const QList<SentRequest> drawn = open("00");
    EXPECT_FALSE(textsOf(drawn).contains(U("カードをタッチしてください")));
    root.clearCalls();
    EXPECT_TRUE(textsOf(card(QStringLiteral("AAAA000000000001"))).contains(U("未登録です")));
    EXPECT_EQ(root.calls(), QStringList{buzzerOK()});
    touch(QStringLiteral("Pop_Yes"));
    EXPECT_EQ(authRows(), (QList<QStringList>{{"AAAA000000000001", "2"}}));
    // And a card of the page's kind to its deletion.
    EXPECT_TRUE(textsOf(card(QStringLiteral("AAAA000000000001"))).contains(U("登録済みです")));
    touch(QStringLiteral("Pop_Del"));
    EXPECT_TRUE(authRows().isEmpty());
    close();
    masterrows::exec(QStringLiteral("DELETE FROM card_auth"));

    setKeyTypeRow(U("マスターカードの登録"), U("カード登録"));
    open("00");
    // The page is sent, not yet drawn: the read is dropped.
    settle();
    touch(QStringLiteral("DeleteAll"));
    vellum.touch(QStringLiteral("Pop_No"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen()->isActive(); }, kPatienceMs));
    const int dropped = logCount(U("描画中なので回避"));
    ASSERT_TRUE(sendIcCard(QStringLiteral("AAAA000000000001")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return logCount(U("描画中なので回避")) > dropped; }, kPatienceMs));
    EXPECT_TRUE(screen()->isActive());
    EXPECT_TRUE(textsOf(card(QStringLiteral("AAAA000000000001"))).contains(U("未登録です")));
}

TEST_F(MasterCardPageTest, TheNewestMasterCardGoesAloneNotTheDataEntryCardOfItsSecond)
{
    addAuthCard(masterCard(1), 2, 100);
    addAuthCard(masterCard(2), 2, 200);
    addAuthCard(dataEntryCard(1), 1, 200);
    open("00");
    // Only the newest slot is a touch area.
    EXPECT_TRUE(touch(QStringLiteral("1")).isEmpty());
    EXPECT_TRUE(textsOf(touch(QStringLiteral("2"))).contains(U("削除しますか")));
    const QList<SentRequest> after = touch(QStringLiteral("Pop_Del"));
    EXPECT_EQ(authRows(), (QList<QStringList>{{masterCard(1), "2"}, {dataEntryCard(1), "1"}}));
    EXPECT_TRUE(textsOf(after).contains(U("1枚のカードが登録されています。")));
    ASSERT_FALSE(after.isEmpty());
    EXPECT_TRUE(after.last().withId(QStringLiteral("1")));
}

TEST_F(MasterCardPageTest, DeleteAllAsksFirstAndNoLeavesEveryCard)
{
    addAuthCard(masterCard(1), 2, 100);
    addAuthCard(masterCard(2), 2, 200);
    addAuthCard(dataEntryCard(1), 1, 300);
    open("00");
    const QList<SentRequest> box = touch(QStringLiteral("DeleteAll"));
    EXPECT_TRUE(textsOf(box).contains(U("すべてのマスターカードを削除します")));
    EXPECT_TRUE(textsOf(box).contains(U("本当によろしいですか？")));
    touch(QStringLiteral("Pop_No"));
    EXPECT_EQ(authRows().size(), 3);
    // The choice went with No: a card's own deletion takes that card only.
    card(masterCard(1));
    touch(QStringLiteral("Pop_Del"));
    EXPECT_EQ(authRows(), (QList<QStringList>{{masterCard(2), "2"}, {dataEntryCard(1), "1"}}));
    touch(QStringLiteral("DeleteAll"));
    touch(QStringLiteral("Pop_Del"));
    EXPECT_EQ(authRows(), (QList<QStringList>{{dataEntryCard(1), "1"}}));
    EXPECT_EQ(screen()->getCount(), 0);
}

TEST_F(MasterCardPageTest, AFailedWriteSoundsNGAndSaysSo)
{
    masterrows::exec(QStringLiteral(
        "CREATE TRIGGER refuse BEFORE INSERT ON card_auth BEGIN SELECT RAISE(ABORT, 'full'); END"));
    open("00");
    card(QStringLiteral("AAAA000000000001"));
    root.clearCalls();
    const QList<SentRequest> box = touch(QStringLiteral("Pop_Yes"));
    EXPECT_TRUE(textsOf(box).contains(U("保存できませんでした。")));
    EXPECT_TRUE(root.calls().contains(touchNG()));
    EXPECT_TRUE(authRows().isEmpty());
    for (const QString& line : log.stderrLines())
        EXPECT_FALSE(line.contains(QStringLiteral("AAAA000000000001"))) << line.toStdString();
}
