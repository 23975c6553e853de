// The administrator menus (pages 46 and 50) on the screen test bed: their
// items and values, the ring and the pages their items open, and the access
// level they keep and need.
#include "Form5Kanri1Master.h"
#include "Form5Kanri3Other.h"
#include "ModeGuard.h"
#include "PageRegistry.h"
#include "RegistrationPages.h"
#include "RegistrationTestSupport.h"
#include "SettingsScreenSupport.h"

using namespace registration_test;

namespace
{

// The value button of an item: the touch area with the item's id.
QString valueOf(const SentRequest& r, const char* id)
{
    // Gives a readable text for a missing item, so a lost id fails the comparison instead of
    // dereferencing a null pointer.
    const SentItem* item = r.withId(QString::fromLatin1(id));
    return item ? item->label.text : QStringLiteral("<none>");
}

} // namespace

// Puts one menu at a time into board.screen. open builds and draws it, touch then works on it, and
// close empties the slot before the next case opens its own page.
class AdminMenuTest : public RegistrationScreenTest
{
protected:
    // Any page number but 46 builds the second menu, so callers pass only 46 or 50. Opening must
    // give exactly one drawing; if there is none, value(0) returns an empty request and the test
    // goes on to report its own failures.
    SentRequest open(int page, MenuModes::MenuMode level = MenuModes::Master)
    {
        if (page == 46)
            board.screen = new Form5Kanri1Master(&board, level);
        else
            board.screen = new Form5Kanri3Other(&board, level);
        const QList<SentRequest> drawn = settle();
        EXPECT_EQ(drawn.size(), 1);
        return drawn.value(0);
    }
    void close()
    {
        // Also called when a touch has already left board.screen null; deleting null does nothing.
        delete board.screen;
        board.screen = nullptr;
    }
};

TEST_F(AdminMenuTest, TheCardMenuShowsTheCountsOfEachKind)
{
    // The order of the cases matters because they share one table: the first empties it, the
    // second fills it, and the third drops it, after which neither of the others could run. A
    // failed count shows as -1枚, which keeps it apart from a true zero.
    const struct {
        const char* name;
        const char* sql;
        const char* master;
        const char* dataEntry;
    } cases[] = {
        {"none", "DELETE FROM card_auth", "0枚", "0枚"},
        {"two data-entry cards",
            "INSERT INTO card_auth VALUES ('A1', 'FeliCa', 8, 1, 1), ('A2', 'FeliCa', 8, 2, 1)",
            "0枚", "2枚"},
        {"the count cannot be read", "DROP TABLE card_auth", "-1枚", "-1枚"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        masterrows::exec(QString::fromLatin1(c.sql));
        const SentRequest r = open(46);
        EXPECT_EQ(valueOf(r, "00"), U(c.master));
        EXPECT_EQ(valueOf(r, "01"), U(c.dataEntry));
        // The switch's value is expected to be the same in all three cases, even with card_auth
        // gone.
        EXPECT_EQ(valueOf(r, "02"), U("有効"));
        EXPECT_TRUE(textsOf({r}).contains(U("非接触カードの設定")));
        close();
    }
}

TEST_F(AdminMenuTest, TheOtherMenuShowsItsModesItemsAndThePasswordAsAsterisks)
{
    // A stored value of six known digits gives the checks below something exact to search for.
    setSettingRowWithRange(U("管理者パスワード"), 123456, -1, 999999);
    setSettingRow(U("ポート番号"), 8080);
    const struct {
        XSystem::_xmode mode;
        const char* name;
        QStringList ids;
    } cases[] = {
        {XSystem::Basic, "Basic", {"03", "04", "05", "06", "07", "08"}},
        {XSystem::Cloud, "Cloud", {"03", "04", "05", "06", "07"}},
        {XSystem::Velto, "Velto", {"03", "07"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Set before open, so that the menu is built in the case's mode.
        ModeGuard mode(c.mode);
        const SentRequest r = open(50);
        QStringList ids;
        // Picks the item numbers out of the touch areas: an id of three characters loses its
        // first, and the rest must read as a number above 0. "Next" and "03" fail on length, and
        // letters fail because toInt gives 0 for them.
        for (const SentItem& i : r.touchAreas())
            if (i.id.size() == 3 && i.id.mid(1).toInt() > 0)
                ids << i.id.mid(1);
        EXPECT_EQ(ids, c.ids);
        EXPECT_EQ(valueOf(r, "03"), QStringLiteral("******"));
        // In Velto only 03 and 07 remain, so 07 moves up to y 111 from the 234 it has in the
        // longer lists.
        EXPECT_EQ(r.withId(QStringLiteral("07"))->y, c.mode == XSystem::Velto ? 111 : 234);
        if (c.ids.contains(QStringLiteral("08")))
            EXPECT_EQ(valueOf(r, "08"), QStringLiteral("8080"));
        // Searches all texts of the drawing, not just the item's button, for the digits behind the
        // asterisks.
        for (const QString& t : textsOf({r}))
            EXPECT_FALSE(t.contains(QStringLiteral("123456"))) << t.toStdString();
        close();
    }
    // Whatever the settings manual says, the password stays hidden.
    setKeyTypeRow(U("管理者パスワード"), QString());
    EXPECT_EQ(valueOf(open(50), "03"), QStringLiteral("******"));
    for (const QString& line : log.stderrLines())
        EXPECT_FALSE(line.contains(QStringLiteral("123456"))) << line.toStdString();
}

TEST_F(AdminMenuTest, TouchesMoveAlongTheRingAndIntoTheItemsAtTheSameLevel)
{
    // Read together, the Next and Prev rows give the ring 46, 49, 50, 52 and back to 46. The
    // number after "mode" is the level the menu was opened with, 1 for Master and 2 for
    // Maintenance, so a menu that dropped its level would fail the Maintenance rows.
    const struct {
        int page;
        MenuModes::MenuMode level;
        const char* touch;
        const char* move;
    } cases[] = {
        {46, MenuModes::Master, "Next", "moveToMenu 49 mode 1"},
        {46, MenuModes::Master, "Prev", "moveToMenu 52 mode 1"},
        {46, MenuModes::Maintenance, "Back", "moveToMenu 24 mode 2"},
        {46, MenuModes::Master, "00", "moveToShosai 48 00"},
        {46, MenuModes::Master, "01", "moveToShosai 48 01"},
        {46, MenuModes::Master, "02", "moveToShosai 47 02"},
        {50, MenuModes::Master, "Next", "moveToMenu 52 mode 1"},
        {50, MenuModes::Maintenance, "Prev", "moveToMenu 49 mode 2"},
        {50, MenuModes::Master, "Back", "moveToMenu 24 mode 1"},
        {50, MenuModes::Master, "03", "moveToShosai 51 03"},
        {50, MenuModes::Master, "08", "moveToShosai 51 08"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.page) + " " + c.touch);
        // The whole list is compared below, so a move left from the case before would break the
        // match.
        board.moves.clear();
        open(c.page, c.level);
        touch(QString::fromLatin1(c.touch));
        EXPECT_EQ(board.moves, QStringList{QString::fromLatin1(c.move)});
        // A move takes the old page off the board, so a touch that moved leaves no screen behind.
        EXPECT_EQ(board.screen, nullptr);
        close();
    }
}

TEST_F(AdminMenuTest, ABarShowsItsDescriptionAndUnknownIdsDoNothing)
{
    open(46);
    const QList<SentRequest> selected = touch(QStringLiteral("Bar00"));
    // Stops here on an empty list, since first() below needs an element.
    ASSERT_EQ(selected.size(), 1);
    bool described = false;
    for (const SentItem& i : selected.first().images())
        described = described || i.filename == U("../Parts/設定系/マスター/説明_マスターカードの登録.png");
    EXPECT_TRUE(described);
    // "03" is an item of page 50, not of this menu, and "Bar05" has the form of a bar but no item
    // behind it. Neither may cause a redraw or a move.
    for (const char* id : {"03", "Exit", "Bar05"}) {
        SCOPED_TRACE(id);
        EXPECT_TRUE(touch(QString::fromLatin1(id)).isEmpty());
    }
    EXPECT_TRUE(board.moves.isEmpty());
}

TEST_F(AdminMenuTest, AdministratorPagesOpenOnlyAtMasterLevelOrAbove)
{
    // Must come before create, which finds the pages by their registered numbers.
    registerRegistrationPages();
    for (int page : {46, 47, 48, 49, 50, 51}) {
        for (MenuModes::MenuMode level : {MenuModes::Normal, MenuModes::Master, MenuModes::Maintenance}) {
            SCOPED_TRACE(std::to_string(page) + " level " + std::to_string(level));
            PageRegistry::PageArgs args;
            args.mode = level;
            // Pages 47 and 48 get an item of their own menu. The others share "03", which is an
            // item of page 51.
            args.item = page == 48 ? QStringLiteral("00") : page == 47 ? QStringLiteral("02")
                                                                       : QStringLiteral("03");
            // The detail pages go by the level of the list that opened them.
            Form4Settei0MenuBase::StaticMenuMode = level;
            QObject* screen = PageRegistry::create(page, &board, args);
            // A refused page comes back as null, which is the expected result for Normal on all
            // six pages; the delete below accepts that too.
            EXPECT_EQ(screen != nullptr, level != MenuModes::Normal);
            delete screen;
            settle();
        }
    }
}
