/*
 * Checks the DBPanel functions against a real SQLite panel file. Tests put button rows in directly
 * or through DBPanel, then compare what comes back as a map keyed by button code, as a padded grid
 * list or as raw rows. The classification of kubun numbers is tested on single values and on
 * lists, where captured log lines show how far a list was read. The last tests replace the whole
 * panel, once with a refused row and once while another thread keeps counting.
 */
#include "DBPanel.h"
#include "LogCapture.h"
#include "StoreTestUtil.h"
#include "TestRoot.h"

#include <atomic>
#include <gtest/gtest.h>
#include <thread>

namespace
{

const QString File = QStringLiteral("../DB/panel.db");

// Adds no rows of its own, so each test begins with an empty panel table and inserts the buttons
// it needs.
class StampPanel : public ::testing::Test
{
protected:
    TestRoot root;
};

// Writes the row as given, without the code handling of DBPanel::setPanel. The caller must keep
// code, screen, page and position consistent. need is an int because the column also holds 2,
// which the queries read differently.
void insertButton(const QString& code, int gamen, int page, int pos, int kubun, const QString& name,
    int need, const QString& caption = QString())
{
    runSql(File, "INSERT INTO panel VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
        {code, gamen, page, pos, kubun, name, need, caption});
}

// A flat copy of a PanelItem that can be written as a braced list in the cases. The lists are
// positional, so reordering members here means changing view and every expected value.
struct ItemView {
    QString code;
    int gamen, page, pos, kubun;
    QString name, caption;
    bool need, needCopy;
};

ItemView view(const DBPanel::PanelItem& i)
{
    return {i.button_code, i.gamen_code, i.page_code, i.pos_code, i.kubun, i.name, i.touch_caption,
        i.need_mastercard, i.need_mastercard_copy};
}

// Compares member by member, so a failure names each value that differs. Callers add a trace to
// tell which case it was.
void expectItem(const DBPanel::PanelItem& got, const ItemView& want)
{
    const ItemView g = view(got);
    EXPECT_EQ(g.code, want.code);
    EXPECT_EQ(g.gamen, want.gamen);
    EXPECT_EQ(g.page, want.page);
    EXPECT_EQ(g.pos, want.pos);
    EXPECT_EQ(g.kubun, want.kubun);
    EXPECT_EQ(g.name, want.name);
    EXPECT_EQ(g.caption, want.caption);
    EXPECT_EQ(g.need, want.need);
    EXPECT_EQ(g.needCopy, want.needCopy);
}

// Short codes are padded to four digits and a text that is no number becomes 0000. Screen and page
// are the first and second digit, position the next two: "0105" gives 0, 1 and 5. The code "12345"
// is stored whole, but its position is read from the third and fourth digits alone, 34.
TEST_F(StampPanel, ButtonCodesAreNormalisedAndSplitIntoTheirDigits)
{
    struct Case {
        QString code;
        QStringList row; // code, screen, page, position
    } cases[] = {
        {"105", {"0105", "0", "1", "5"}},
        {"0105", {"0105", "0", "1", "5"}},
        {"7", {"0007", "0", "0", "7"}},
        {"1003", {"1003", "1", "0", "3"}},
        {"abc", {"0000", "0", "0", "0"}},
        {"", {"0000", "0", "0", "0"}},
        {"12345", {"12345", "1", "2", "34"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code.toStdString());
        runSql(File, "DELETE FROM panel");
        EXPECT_TRUE(DBPanel::setPanel(c.code, 1, "出勤", 1, "おはよう"));
        EXPECT_EQ(rowsOf(File, "SELECT * FROM panel"),
            (QList<QStringList>{c.row + QStringList{"1", "出勤", "1", "おはよう"}}));
    }
}

// One digit each for screen and page, then two for the position, which is why position 12 on page
// 0 of screen 0 gives "0012".
TEST_F(StampPanel, ButtonCodeFromScreenPageAndPosition)
{
    struct Case {
        int gamen, page, pos;
        QString code;
    } cases[] = {{0, 1, 5, "0105"}, {1, 0, 3, "1003"}, {0, 0, 12, "0012"}, {2, 9, 99, "2999"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code.toStdString());
        EXPECT_EQ(DBPanel::toButtonCode(c.gamen, c.page, c.pos), c.code);
    }
}

// Rows in the file must not influence these screens: the buttons inserted for screens 0 and 2 stay
// out, even when screen 2 itself is asked for. The four fixed names hold a full-width space and
// are exactly six columns wide, so cutting does not change them.
TEST_F(StampPanel, EveryOtherScreenGetsTheFixedPanel)
{
    insertButton("0000", 0, 0, 0, 2001, "事由", 1);
    insertButton("2000", 2, 0, 0, 501, "弁当", 0);
    for (int gamen : {2, 3, 4, 5, -1}) {
        SCOPED_TRACE(gamen);
        QMap<QString, DBPanel::PanelItem> panel;
        EXPECT_TRUE(DBPanel::getPanel(DBPanel::GamenCode(gamen), &panel, true));
        ASSERT_EQ(panel.keys(), (QStringList{"0000", "0001", "0005", "0006"}));
        expectItem(panel["0000"], {"0000", 0, 0, 0, 1, "出　勤", "", false, false});
        expectItem(panel["0001"], {"0001", 0, 0, 1, 103, "外　出", "", false, false});
        expectItem(panel["0005"], {"0005", 0, 0, 5, 102, "退　勤", "", false, false});
        expectItem(panel["0006"], {"0006", 0, 0, 6, 4, "再　入", "", false, false});
    }
}

// The table is not empty, since screen 1 has a button; it is the requested screen that has none.
// The result is then false and the caller's map keeps its entry.
TEST_F(StampPanel, AScreenWithoutButtonsLeavesTheMapAsItWas)
{
    insertButton("1000", 1, 0, 0, 1, "出勤", 0);
    QMap<QString, DBPanel::PanelItem> panel;
    panel["9999"].name = "kept";
    EXPECT_FALSE(DBPanel::getPanel(DBPanel::Gamen0, &panel, true));
    ASSERT_EQ(panel.keys(), QStringList{"9999"});
    EXPECT_EQ(panel["9999"].name, "kept");
}

// Buttons are merged into the map: 0001 is overwritten, 0500 stays, and 1001 is left out because
// it belongs to screen 1. A full-width character takes two columns, so 出勤出勤 (8) is cut to 出勤出 (6)
// and ABCDEFGH to ABCDEF. The stored need value 2 reads as false here; only 1 sets the two flags.
TEST_F(StampPanel, ScreenButtonsArriveKeyedByCode)
{
    insertButton("0003", 0, 0, 3, 2001, "ABCDEFGH", 1, "事由です");
    insertButton("0001", 0, 0, 1, 1, "出勤出勤", 2, "");
    insertButton("1001", 1, 0, 1, 102, "退勤", 0, "");
    struct Case {
        const char* name;
        bool cut;
        ItemView first, second;
    } cases[] = {
        {"names cut to six columns", true, {"0001", 0, 0, 1, 1, "出勤出", "", false, false},
            {"0003", 0, 0, 3, 2001, "ABCDEF", "事由です", true, true}},
        {"names uncut", false, {"0001", 0, 0, 1, 1, "出勤出勤", "", false, false},
            {"0003", 0, 0, 3, 2001, "ABCDEFGH", "事由です", true, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QMap<QString, DBPanel::PanelItem> panel;
        panel["0001"].name = "overwritten";
        panel["0500"].name = "stays";
        EXPECT_TRUE(DBPanel::getPanel(DBPanel::Gamen0, &panel, c.cut));
        ASSERT_EQ(panel.keys(), (QStringList{"0001", "0003", "0500"}));
        expectItem(panel["0001"], c.first);
        expectItem(panel["0003"], c.second);
        EXPECT_EQ(panel["0500"].name, "stays");
    }
    QMap<QString, DBPanel::PanelItem> second;
    EXPECT_TRUE(DBPanel::getPanelGamen12(DBPanel::Gamen1, &second, true));
    EXPECT_EQ(second.keys(), QStringList{"1001"});
}

struct GridView {
    QString kubun, name;
    bool need;
};

// A template because the reason and work category lists have different item types with the same
// three members. Converting both lets expectGrid and the tests compare one type.
template <typename Item> QList<GridView> grid(const QList<Item>& items)
{
    QList<GridView> out;
    for (const Item& i : items)
        out.append({i.kubun, i.name, i.need_mastercard});
    return out;
}

// Index -> entry of a grid with every other index a filler.
void expectGrid(const QList<GridView>& got, int size, const QMap<int, GridView>& entries)
{
    // Must stop the helper on a wrong size, as the loop below would otherwise index past the end
    // of a short list.
    ASSERT_EQ(got.size(), size);
    for (int i = 0; i < size; ++i) {
        SCOPED_TRACE(i);
        // An index without an entry expects the filler: empty texts and no flag.
        const GridView want = entries.value(i, GridView{"", "", false});
        EXPECT_EQ(got[i].kubun, want.kubun);
        EXPECT_EQ(got[i].name, want.name);
        EXPECT_EQ(got[i].need, want.need);
    }
}

// A button normally lands at page * 10 + position, so page 2, position 0 is index 20 and the list
// has 21 items. Gaps are filled, but nothing follows the last button. If a page runs past ten, the
// next one starts where it ended: positions 12 and 13 on page 0 push page 1 to index 14.
TEST_F(StampPanel, ReasonGridLaysButtonsOutInPagesOfTen)
{
    struct Button {
        int page, pos;
    };
    struct Case {
        const char* name;
        QList<Button> buttons;
        int size;
        // Runs parallel to buttons: the expected list index of the button at the same place.
        QList<int> indexes;
    } cases[] = {
        {"empty pages are padded", {{0, 2}, {2, 0}}, 21, {2, 20}},
        {"a full page runs on to the next", {{0, 8}, {0, 9}, {1, 0}}, 11, {8, 9, 10}},
        {"nothing after the last button", {{0, 0}, {0, 4}}, 5, {0, 4}},
        {"a position beyond the page widens it", {{0, 12}, {0, 13}, {1, 0}}, 15, {12, 13, 14}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        runSql(File, "DELETE FROM panel");
        QMap<int, GridView> entries;
        int k = 0;
        for (const Button& b : c.buttons) {
            // Number, name and flag all depend on k, so two buttons swapped in the grid would be
            // noticed.
            const int kubun = 2001 + k;
            insertButton(DBPanel::toButtonCode(4, b.page, b.pos), 4, b.page, b.pos, kubun,
                QStringLiteral("事由%1").arg(k), k % 2);
            entries[c.indexes[k]]
                = {QString::number(kubun), QStringLiteral("事由%1").arg(k), k % 2 == 1};
            ++k;
        }
        QList<DBPanel::JiyuuItem> list;
        EXPECT_TRUE(DBPanel::getJiyuus(&list));
        expectGrid(grid(list), c.size, entries);
    }
}

// The button at position 1 of screen 3 gives one filler and one entry behind the existing item,
// hence three. The screen 4 button is ignored. The name is cut to six columns.
TEST_F(StampPanel, WorkCategoryGridReadsItsOwnScreenWithCutNamesAndWideFlags)
{
    insertButton("3001", 3, 0, 1, 4001, "作業カテゴリ名", 2);
    insertButton("4000", 4, 0, 0, 2001, "事由", 0);
    QList<DBPanel::KinkuItem> list;
    list.append(DBPanel::KinkuItem{"kept", "kept", true});
    EXPECT_TRUE(DBPanel::getKinkus(&list));
    const QList<GridView> got = grid(list);
    ASSERT_EQ(got.size(), 3);
    EXPECT_EQ(got[0].kubun, "kept"); // appended, never cleared
    EXPECT_EQ(got[1].kubun, "");
    EXPECT_EQ(got[2].kubun, "4001");
    EXPECT_EQ(got[2].name, "作業カ");
    EXPECT_TRUE(got[2].need); // need_mastercard 2 counts for the grid
}

// The table holds a screen 0 button throughout, so the results depend on the screen and not on an
// empty table. Each exists function turns true only once its own screen has a row, 3 for work
// categories and 4 for reasons.
TEST_F(StampPanel, EmptyGridsAppendNothing)
{
    insertButton("0000", 0, 0, 0, 1, "出勤", 0);
    QList<DBPanel::JiyuuItem> jiyuus;
    QList<DBPanel::KinkuItem> kinkus;
    EXPECT_FALSE(DBPanel::getJiyuus(&jiyuus));
    EXPECT_FALSE(DBPanel::getKinkus(&kinkus));
    EXPECT_TRUE(jiyuus.isEmpty());
    EXPECT_TRUE(kinkus.isEmpty());
    EXPECT_FALSE(DBPanel::existsJiyuu());
    EXPECT_FALSE(DBPanel::existsKinku());
    insertButton("3000", 3, 0, 0, 4001, "作業", 0);
    EXPECT_TRUE(DBPanel::existsKinku());
    EXPECT_FALSE(DBPanel::existsJiyuu());
    insertButton("4000", 4, 0, 0, 2001, "事由", 0);
    EXPECT_TRUE(DBPanel::existsJiyuu());
}

// Every miss returns false and leaves its outputs as they were, which is why they are preset again
// before each call.
TEST_F(StampPanel, SingleButtonLookups)
{
    insertButton("5000", 5, 0, 0, 5000, "時刻1", 1);
    insertButton("2103", 2, 1, 3, 502, "弁当B", 0);
    insertButton("0004", 0, 0, 4, 4002, "作業", 0);

    int kubun = -1, need = -1;
    QString name = "preset";
    EXPECT_TRUE(DBPanel::getJikanKomoku("5000", &kubun, &name, &need));
    EXPECT_EQ(kubun, 5000);
    EXPECT_EQ(name, "時刻1");
    EXPECT_EQ(need, 1);
    kubun = -1, need = -1, name = "preset";
    EXPECT_FALSE(DBPanel::getJikanKomoku("5001", &kubun, &name, &need));
    EXPECT_EQ(kubun, -1);
    EXPECT_EQ(name, "preset");
    EXPECT_EQ(need, -1);

    QString code = "preset";
    int pos = -1;
    EXPECT_TRUE(DBPanel::getCodeByBentoParam(DBPanel::GamenBento, 1, 502, &code, &pos));
    EXPECT_EQ(code, "2103");
    EXPECT_EQ(pos, 3);
    code = "preset", pos = -1;
    // Same number 502 but page 0, while the button is on page 1: the page is part of the search.
    EXPECT_FALSE(DBPanel::getCodeByBentoParam(DBPanel::GamenBento, 0, 502, &code, &pos));
    EXPECT_EQ(code, "preset");
    EXPECT_EQ(pos, -1);

    name = "preset";
    // The button with 4002 sits on screen 0, so the name is found by number alone, wherever the
    // button is placed.
    EXPECT_TRUE(DBPanel::getNameByKinkuCode(4002, &name));
    EXPECT_EQ(name, "作業");
    name = "preset";
    EXPECT_FALSE(DBPanel::getNameByKinkuCode(4003, &name));
    EXPECT_EQ(name, "preset");

    EXPECT_EQ(DBPanel::getPanelCount(), 3);
    EXPECT_TRUE(DBPanel::deleteAllPanel());
    EXPECT_EQ(DBPanel::getPanelCount(), 0);
}

TEST_F(StampPanel, KindPredicatesAtTheirBounds)
{
    // One bit per predicate, so a case states its full classification in one number and every
    // predicate is checked for every value; 0 means that none of the five applies.
    enum { In = 1, Out = 2, Reason = 4, Bento = 8, Page = 16 };
    struct Case {
        int kubun;
        int classes;
    } cases[] = {
        {1, In},
        {11, In},
        {302, In},
        {3999, 0},
        {4000, In},
        {4999, In},
        {5000, 0},
        {102, Out},
        {112, Out},
        {114, Out},
        {303, Out},
        {6999, 0},
        {7000, Out},
        {7999, Out},
        {8000, 0},
        {2000, 0},
        {2001, Reason},
        {2999, Reason},
        {3000, 0},
        {499, 0},
        {500, Bento},
        {599, Bento},
        {600, 0},
        {601, Page},
        {602, Page},
        {603, 0},
        {900, 0},
        {901, 0},
        {103, 0},
        {4, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kubun);
        EXPECT_EQ(DBPanel::isShukinKubun(c.kubun), bool(c.classes & In));
        EXPECT_EQ(DBPanel::isTaikinKubun(c.kubun), bool(c.classes & Out));
        EXPECT_EQ(DBPanel::isJiyuuKubun(c.kubun), bool(c.classes & Reason));
        // The exact opposite of isJiyuuKubun, so it also holds for numbers that belong to no
        // class, such as 900.
        EXPECT_EQ(DBPanel::isJiyuuKubunExcept(c.kubun), !(c.classes & Reason));
        EXPECT_EQ(DBPanel::isBentoKubun(c.kubun), bool(c.classes & Bento));
        EXPECT_EQ(DBPanel::isPageMoveKubun(c.kubun), bool(c.classes & Page));
    }
}

// One line is logged per button examined, so the line count shows where the search ended. In
// mixed, 2001 is a reason and gives 1 line, while clock-in is met at the second button and gives
// 2. Without a match the whole list is read, and an empty selection is false with no line.
TEST_F(StampPanel, SelectionPredicatesStopAtTheFirstMatchingButton)
{
    auto item = [](int kubun) {
        DBPanel::PanelItem i;
        i.kubun = kubun;
        return i;
    };
    const QList<DBPanel::PanelItem> mixed{item(2001), item(1)};
    struct Case {
        const char* name;
        // The predicates are overloaded for a number and for a list, so each is wrapped in a
        // lambda whose parameter type selects the list form.
        std::function<bool(QList<DBPanel::PanelItem>)> predicate;
        QList<DBPanel::PanelItem> items;
        bool result;
        int logged;
    } cases[] = {
        {"reason passes at once",
            [](QList<DBPanel::PanelItem> l) { return DBPanel::isJiyuuKubun(l); }, mixed, true, 1},
        {"not a reason passes at the second",
            [](QList<DBPanel::PanelItem> l) { return DBPanel::isJiyuuKubunExcept(l); }, mixed, true,
            2},
        {"clock-in at the second",
            [](QList<DBPanel::PanelItem> l) { return DBPanel::isShukinKubun(l); }, mixed, true, 2},
        {"no clock-out in the selection",
            [](QList<DBPanel::PanelItem> l) { return DBPanel::isTaikinKubun(l); }, mixed, false, 2},
        {"lunch box", [](QList<DBPanel::PanelItem> l) { return DBPanel::isBentoKubun(l); },
            {item(1), item(500), item(102)}, true, 2},
        {"empty selection", [](QList<DBPanel::PanelItem> l) { return DBPanel::isShukinKubun(l); },
            {}, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Created anew for each case, so that lines of earlier cases are not counted.
        LogCapture log;
        EXPECT_EQ(c.predicate(c.items), c.result);
        EXPECT_EQ(log.stderrLines().filter("選択済:").size(), c.logged);
    }
}

// Fills pages of ten on screen 0, for example index 25 becomes page 2, position 5, code 0205. The
// shared name marks which generation of the panel a row belongs to.
QList<DBPanel::PanelButton> buttons(int count, const QString& name)
{
    QList<DBPanel::PanelButton> out;
    for (int i = 0; i < count; ++i)
        out.append({DBPanel::toButtonCode(0, i / 10, i % 10), 1, name, 0, ""});
    return out;
}

TEST_F(StampPanel, ReplacingThePanelIsAllOrNothing)
{
    EXPECT_TRUE(DBPanel::replaceAllPanel(buttons(3, "旧")));
    EXPECT_EQ(rowsOf(File, "SELECT button_code, gamen_code, page_code, pos_code, name FROM panel"),
        (QList<QStringList>{{"0000", "0", "0", "0", "旧"}, {"0001", "0", "0", "1", "旧"},
            {"0002", "0", "0", "2", "旧"}}));

    // Refuses the last of the five new buttons, so four have been accepted when the failure
    // occurs. Afterwards the three old rows must be back and no row with the new name may remain.
    runSql(File,
        "CREATE TRIGGER refuse BEFORE INSERT ON panel WHEN NEW.button_code = '0004' "
        "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    EXPECT_FALSE(DBPanel::replaceAllPanel(buttons(5, "新")));
    EXPECT_EQ(rowsOf(File, "SELECT DISTINCT name FROM panel"), QList<QStringList>{{"旧"}});
    EXPECT_EQ(DBPanel::getPanelCount(), 3);
}

TEST_F(StampPanel, AReaderNeverSeesThePanelHalfReplaced)
{
    // The starting state must already have 30 buttons, or the first counts would be wrong through
    // no fault of the replacement.
    ASSERT_TRUE(DBPanel::replaceAllPanel(buttons(30, "A")));
    std::atomic<bool> done{false};
    // Old and new panel have the same size, so a count other than 30 means that a reader saw the
    // table between removal and the last insert. done is atomic because the main thread polls it.
    std::thread writer([&] {
        for (int round = 0; round < 20; ++round)
            DBPanel::replaceAllPanel(buttons(30, round % 2 ? "A" : "B"));
        done = true;
    });
    QList<int> counts;
    while (!done)
        counts << DBPanel::getPanelCount();
    // Comes before the assertions: a failed ASSERT leaves the function, and destroying a thread
    // that has not been joined ends the process.
    writer.join();
    // With no counts taken the comparison below would be 0 against 0 and pass without having
    // observed anything.
    ASSERT_FALSE(counts.isEmpty());
    EXPECT_EQ(counts.count(30), counts.size());
}

} // namespace
