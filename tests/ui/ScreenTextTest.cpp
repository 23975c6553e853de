// The texts the inquiry, registration and alert screens share.
#include "MasterRows.h"
#include "MyLabel.h"
#include "ScreenText.h"
#include "SettingsScreenSupport.h"
#include "TestRoot.h"

// Checks the text helpers of ScreenText with tables of inputs and expected texts: dates with their
// weekday, employee names and padded ids, switches read from settings, the spellings for a missing
// card or finger, and cutting to a box's width. The date, spelling and cutting tests are pure
// calls. The employee and switch tests first make a TestRoot and write rows, because those helpers
// read the databases.
TEST(ScreenText, DatesCarryTheirWeekday)
{
    struct Case {
        QDate date;
        const char* weekday;
        const char* day;
        const char* title;
    };
    // Seven days in a row cover each weekday once; the January date adds a month and a day that
    // need a leading zero, in a new year.
    const Case cases[] = {
        {QDate(2026, 12, 14), "月", "12-14 (月)", "2026/12/14 (月)"},
        {QDate(2026, 12, 15), "火", "12-15 (火)", "2026/12/15 (火)"},
        {QDate(2026, 12, 16), "水", "12-16 (水)", "2026/12/16 (水)"},
        {QDate(2026, 12, 17), "木", "12-17 (木)", "2026/12/17 (木)"},
        {QDate(2026, 12, 18), "金", "12-18 (金)", "2026/12/18 (金)"},
        {QDate(2026, 12, 19), "土", "12-19 (土)", "2026/12/19 (土)"},
        {QDate(2026, 12, 20), "日", "12-20 (日)", "2026/12/20 (日)"},
        {QDate(2027, 1, 3), "日", "01-03 (日)", "2027/01/03 (日)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.date.toString().toStdString());
        EXPECT_EQ(ScreenText::weekday(c.date), QString::fromUtf8(c.weekday));
        EXPECT_EQ(ScreenText::dayText(c.date), QString::fromUtf8(c.day));
        EXPECT_EQ(ScreenText::dateTitle(c.date), QString::fromUtf8(c.title));
    }
    // An invalid date gives an empty text, not a weekday picked by a bad index.
    EXPECT_EQ(ScreenText::weekday(QDate()), QString());
}

TEST(ScreenText, AnEmployeeIsShownByNameElseByHisPaddedId)
{
    // The name is shown only for an employee who is found; otherwise the id is padded to nine
    // digits. Employee 4722 has a row but no card, so he appears as 000004722.
    TestRoot root;
    masterrows::addEmployee(4721, QStringLiteral("青木 一郎"), 1, QStringLiteral("0123456789ABC001"));
    // Without a card the master data does not count him as found.
    masterrows::addEmployee(4722, QStringLiteral("井上 花子"));
    struct Case {
        const char* userId;
        const char* padded;
        const char* shown;
    };
    // The id is treated as a number: "0004721" finds the same employee as "4721", and "abc"
    // becomes nine zeros. Nine digits are already full and stay unchanged.
    const Case cases[] = {
        {"4721", "000004721", "青木 一郎"},
        {"4722", "000004722", "000004722"},
        {"99", "000000099", "000000099"},
        {"123456789", "123456789", "123456789"},
        {"0004721", "000004721", "青木 一郎"},
        {"abc", "000000000", "000000000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.userId);
        EXPECT_EQ(ScreenText::paddedUserId(QString::fromLatin1(c.userId)),
            QString::fromLatin1(c.padded));
        EXPECT_EQ(ScreenText::displayName(QString::fromLatin1(c.userId)), QString::fromUtf8(c.shown));
    }
}

TEST(ScreenText, ASwitchIsOnOnlyAtOne)
{
    TestRoot root;
    struct Case {
        int value; // -99: no row
        bool on;
    };
    // 2 and -1 lie outside the row's range of 0 to 1 and still count as off, as does a missing
    // row, so only an exact 1 switches on.
    const Case cases[] = {{1, true}, {0, false}, {-1, false}, {2, false}, {-99, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        // Removed before each case, or the "no row" case would read the value the case before it
        // stored.
        execSettingDb(QStringLiteral("DELETE FROM setting WHERE jname = ?"),
            {QStringLiteral("個人別勤務照会印刷")});
        if (c.value != -99)
            setSettingRowWithRange(QStringLiteral("個人別勤務照会印刷"), c.value, 0, 1);
        EXPECT_EQ(ScreenText::isOn(QStringLiteral("個人別勤務照会印刷")), c.on);
        // Asked by the screen's name; the row that decides is that name with 印刷 behind it, so both
        // calls must agree.
        EXPECT_EQ(ScreenText::printPermitted(QStringLiteral("個人別勤務照会")), c.on);
    }
}

TEST(ScreenText, NoCardAndNoFingerHaveThreeSpellingsEach)
{
    struct Case {
        const char* id;
        bool noCard;
        bool noFinger;
    };
    // "0" means no card but is not an empty finger, and "-1" is the other way round; the empty
    // text and "CLEAR" mean both. The comparison is case-sensitive, so "clear" is an ordinary id.
    const Case cases[] = {{"", true, true}, {"0", true, false}, {"-1", false, true},
        {"CLEAR", true, true}, {"clear", false, false}, {"0123456789ABCDEF", false, false},
        {"101", false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(ScreenText::isNoCard(QString::fromLatin1(c.id)), c.noCard);
        EXPECT_EQ(ScreenText::isNoFinger(QString::fromLatin1(c.id)), c.noFinger);
    }
}

TEST(ScreenText, AnOutsideTextIsCutToTheColumnsOfItsBox)
{
    struct Case {
        const char* name;
        QString text;
        int width;
        int px;
        QString shown;
    };
    const QString wide = QString(100, QChar(0x3042)); // あ, two columns each
    const QString narrow = QString(100, QLatin1Char('a'));
    // A half-width column is half the text size wide. In 189 px at 12 px that is 189 / 6 = 31
    // whole columns: 31 narrow characters, or 15 wide ones with a column left over. One leading
    // "a" fills that column, so 15 wide ones still fit after it. A width or text size of zero
    // gives an empty text, with no division by zero.
    const Case cases[] = {
        {"a short text stays whole", QStringLiteral("青木 一郎"), 189, 12, QStringLiteral("青木 一郎")},
        {"full-width in a 189 px cell at 12 px", wide, 189, 12, wide.left(15)},
        {"half-width in the same cell", narrow, 189, 12, narrow.left(31)},
        {"a name centred at x 640 in 18 px", wide, 320, 18, wide.left(17)},
        {"a wide character that would pass the edge stays out",
            QStringLiteral("a") + wide, 189, 12, QStringLiteral("a") + wide.left(15)},
        {"a megabyte cut at once", QString(1024 * 1024, QChar(0x3042)), 522, 18, wide.left(29)},
        {"no width", wide, 0, 18, QString()},
        {"no text size", wide, 522, 0, QString()},
        {"an empty text", QString(), 522, 18, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString shown = ScreenText::fitted(c.text, c.width, c.px);
        EXPECT_EQ(shown, c.shown);
        // Holds for each case whatever the expected text says: the result never measures wider
        // than the columns of its box.
        EXPECT_LE(MyLabel::getLenght(shown), ScreenText::columnsIn(c.width, c.px));
    }
}
