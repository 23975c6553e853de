// The group choice on the screen test bed: what it draws for each page key,
// and the move each touch asks the switchboard for.
#include "Form2Group.h"
#include "LogCapture.h"
#include "MasterRows.h"
#include "ModeGuard.h"
#include "ScreenTestBed.h"
#include "SettingsScreenSupport.h"
#include "XSystem.h"

namespace
{

// Opens the group choice with a page key and a parameter, then checks the first request it sends
// and the move a touch leads to. The fixture's board owns the open screen and records moves as
// text, while the test bed's vellum supplies requests and injects touches. A screen goes away
// either through the move it asked for or by an explicit delete, and the pointer has to be null
// again before the next one is opened. The tests with loops reuse one board and one database, so
// they reset what the previous pass left.
const QString kAll = QStringLiteral("All");

} // namespace

class Form2GroupTest : public ScreenTest
{
protected:
    // The screen opened with `key` and `param`, its first request read back.
    SentRequest open(const QString& key, const QString& param = QString())
    {
        // Overwrites the board's pointer without deleting what it held, so a caller that opens
        // several screens must free the old one first.
        board.screen = new Form2Group(&board, key, param);
        const QString r = vellum.nextRequest();
        // Not an ASSERT, because that returns from the function without a value and works only
        // where the return type is void. An empty request is reported here and then still parsed.
        EXPECT_FALSE(r.isEmpty());
        return parseRequest(r);
    }
    // A touch on the screen, once the move it asks for is recorded.
    void touchAndWait(const QString& id)
    {
        // Counted before the touch, so a move that is recorded at once still ends the wait. A
        // timeout is not reported here; the caller's comparison of the moves shows it.
        const int before = board.moves.size();
        vellum.touch(id);
        (void)QTest::qWaitFor([&] { return board.moves.size() > before; }, kPatienceMs);
    }

    RecordingSwitchboard board;
};

TEST_F(Form2GroupTest, DrawsOnceWithTheKeysButtons)
{
    masterrows::addGroup(1, QStringLiteral("営業部"));
    masterrows::addGroup(2, QStringLiteral("製造部"));
    masterrows::addGroup(7, QStringLiteral("総務部"));
    for (int u = 1; u <= 3; ++u)
        masterrows::addFinger(u, QString::number(100 + u));
    // The finger page is expected to show 6 below. Three numbered rows at two each already give
    // that, which leaves nothing for this CLEAR row.
    masterrows::addFinger(4, QStringLiteral("CLEAR"));
    struct Case {
        const char* key;
        XSystem::_xmode mode;
        const char* title;
        const char* allImage;
        bool practice;
    };
    const Case cases[] = {
        {"NitibetuKinmu", XSystem::Basic, "日別勤務照会", "../Parts/右上ボタン/全グループ戻る.png", false},
        {"NitibetuKinmu", XSystem::Velto, "日別打刻照会", "../Parts/右上ボタン/全グループ戻る.png", false},
        {"CardReg", XSystem::Basic, "非接触カードの登録", "../Parts/右上ボタン/全グループ終了.png", false},
        {"FingerReg", XSystem::Cloud, "指静脈の登録", "../Parts/右上ボタン/全グループ終了.png", true},
        {"AlertGroup", XSystem::Basic, "アラートグループ", "../Parts/右上ボタン/全グループ終了.png", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " mode " + std::to_string(c.mode));
        // Set before the screen is opened, because the title depends on the mode: the same
        // NitibetuKinmu key gives one title in Basic and another in Velto.
        ModeGuard mode(c.mode);
        const SentRequest r = open(QString::fromLatin1(c.key), QStringLiteral("20261214"));
        // One full drawing: no Copy, no partial redraw.
        EXPECT_EQ(r.steps.mid(0, 2), (QStringList{"New", "Clear"}));
        EXPECT_EQ(r.steps.last(), QStringLiteral("Flash"));
        EXPECT_FALSE(r.steps.contains(QStringLiteral("Copy")));
        ASSERT_FALSE(r.items.isEmpty());
        EXPECT_EQ(r.items.first().filename, QStringLiteral("../Parts/グループ/背景.png"));
        const QList<SentItem> texts = r.texts();
        ASSERT_FALSE(texts.isEmpty());
        EXPECT_EQ(texts.first().label.text, QString::fromUtf8(c.title));
        EXPECT_EQ(texts.first().label.x, 70);
        EXPECT_EQ(texts.first().label.y, 24);
        const SentItem* all = r.withId(kAll);
        ASSERT_TRUE(all);
        EXPECT_EQ(all->filename, QString::fromUtf8(c.allImage));
        EXPECT_EQ(QList<int>({all->x, all->y, all->w, all->h}), QList<int>({564, 14, 136, 51}));
        const SentItem* back = r.withId(QStringLiteral("Back"));
        ASSERT_TRUE(back);
        EXPECT_EQ(QList<int>({back->x, back->y, back->w, back->h}), QList<int>({700, 14, 82, 51}));
        EXPECT_TRUE(back->filename.isEmpty());
        // Compares presence with the flag in both directions, so a Practice button on a page that
        // should have none fails too.
        EXPECT_EQ(r.withId(QStringLiteral("Practice")) != nullptr, c.practice);
        // The groups at their codes' slots, named in black.
        const struct {
            const char* code;
            const char* name;
            int x, y;
        } groups[] = {{"1", "営業部", 23, 126}, {"2", "製造部", 211, 126}, {"7", "総務部", 399, 170}};
        for (const auto& g : groups) {
            const SentItem* b = r.withId(QString::fromLatin1(g.code));
            ASSERT_TRUE(b) << g.code;
            // The expected places follow the code, not the order of the rows: four columns 188
            // apart and rows 44 apart, from (23, 126). Code 7 is the third in the second row, so x
            // = 23 + 2 * 188 = 399 and y = 126 + 44 = 170, although it is only the third group
            // added.
            EXPECT_EQ(QList<int>({b->x, b->y, b->w, b->h}), QList<int>({g.x, g.y, 188, 44}));
            EXPECT_EQ(b->label.text, QString::fromUtf8(g.name));
            EXPECT_EQ(QList<int>({b->label.x, b->label.y}), QList<int>({g.x + 95, g.y + 12}));
            EXPECT_EQ(b->label.margin, QStringLiteral("1"));
        }
        QStringList shown;
        for (const SentItem& t : texts)
            shown << t.label.text;
        EXPECT_TRUE(shown.contains(QStringLiteral("所属するグループを選択してください。")));
        EXPECT_EQ(shown.contains(QStringLiteral("登録指数    6 指")), c.practice) << shown.join('|').toStdString();
        // These passes touch nothing, so no move removes the screen and it has to be freed here.
        delete board.screen;
        board.screen = nullptr;
    }
}

TEST_F(Form2GroupTest, TouchesAskTheSwitchboardForTheirMove)
{
    masterrows::addGroup(3, QStringLiteral("第三課"));
    struct Case {
        const char* key;
        const char* param;
        const char* touch;
        const char* move;
    };
    // A move is compared as one string: target number, parameter, group. An empty part still
    // leaves its space, which is why two spaces stand in "moveToShokai 18  3" and two at the end
    // of the Back move. All is passed on as group -1.
    const Case cases[] = {
        {"NitibetuKinmu", "20261214", "3", "moveToShokai 6 20261214 3"},
        {"NitibetuKinmu", "20261214", "All", "moveToShokai 6 20261214 -1"},
        {"NitibetuKinmu", "20261214", "Back", "moveToShokai 4  "},
        {"CardReg", "", "3", "moveToShokai 18  3"},
        {"CardReg", "", "All", "moveToShokai 18  -1"},
        {"CardReg", "", "Back", "returnPage release"},
        {"FingerReg", "", "Practice", "moveToShokai 20  "},
        {"FingerReg", "", "Back", "returnPage release"},
        {"AlertGroup", "", "3", "moveToShokai 22  3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " " + c.touch);
        // Emptied for each case, so the comparison with a one-entry list also fails when a touch
        // asks for two moves.
        board.moves.clear();
        open(QString::fromLatin1(c.key), QString::fromLatin1(c.param));
        touchAndWait(QString::fromLatin1(c.touch));
        EXPECT_EQ(board.moves, QStringList{QString::fromLatin1(c.move)});
        EXPECT_EQ(board.screen, nullptr) << "the move deleted the screen";
        // After a correct move the pointer is null and this does nothing. If the expectation above
        // failed, it keeps the old screen from living on into the next case.
        delete board.screen;
        board.screen = nullptr;
    }
}

TEST_F(Form2GroupTest, AnEmptyIdDoesNothing)
{
    open(QStringLiteral("CardReg"));
    // That nothing happens cannot be waited for, so a touch with a known move follows and marks
    // the end of the wait.
    vellum.touch(QString());
    // The next touch's move is the first one recorded.
    touchAndWait(QStringLiteral("Back"));
    EXPECT_EQ(board.moves, QStringList{QStringLiteral("returnPage release")});
}

TEST_F(Form2GroupTest, TwentyOneGroupsGetButtonsAndTheRestAreNamedInAnErrorLine)
{
    // 21 is the last count at which each group has a button; 25 leaves codes 22 to 25 without one.
    for (int count : {21, 25}) {
        SCOPED_TRACE(count);
        masterrows::exec(QStringLiteral("DELETE FROM user_group"));
        for (int c = 1; c <= count; ++c)
            masterrows::addGroup(c, QStringLiteral("グループ%1").arg(c));
        // Created before the screen is opened, so lines written while it is being built are
        // captured, and anew in each pass, apart from the pass before.
        LogCapture log;
        board.moves.clear();
        const SentRequest r = open(QStringLiteral("AlertGroup"));
        QStringList buttons;
        // The width picks out the group buttons: they are 188 wide, while All is 136 and Back 82.
        for (const SentItem& i : r.touchAreas())
            if (i.w == 188)
                buttons << i.id;
        EXPECT_EQ(buttons.size(), 21);
        // The 21st below the grid, named and taking its touch.
        const SentItem* last = r.withId(QStringLiteral("21"));
        ASSERT_TRUE(last);
        // Slot 21 continues the same steps: twenty codes fill five rows of four, so it starts a
        // sixth at y = 126 + 5 * 44 = 346.
        EXPECT_EQ(QList<int>({last->x, last->y}), QList<int>({23, 346}));
        EXPECT_EQ(last->label.text, QStringLiteral("グループ21"));
        for (int c = 22; c <= count; ++c)
            EXPECT_TRUE(log.syslogContains(QStringLiteral("グループのボタンなし(21件超): \"%1\"").arg(c))) << c;
        // Holds for both counts and catches a limit that is one too low; with 21 groups the loop
        // above has no pass at all.
        EXPECT_FALSE(log.syslogContains(QStringLiteral("グループのボタンなし(21件超): \"21\"")));
        touchAndWait(QStringLiteral("21"));
        EXPECT_EQ(board.moves, QStringList{QStringLiteral("moveToShokai 22  21")});
        delete board.screen;
        board.screen = nullptr;
    }
}
