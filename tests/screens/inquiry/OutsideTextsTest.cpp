// Texts from the attendance service and the master data of any length on the
// inquiry screens: employees' and groups' names on the name plate, the
// results, the shifts' names; and the daily error view's title, which ran
// into the date title.
#include "DBKinmuKubun.h"
#include "DBShift.h"
#include "Form2Dakoku.h"
#include "Form2Hibetsu3Shoukai.h"
#include "Form2Hibetsu3Shoukai2.h"
#include "Form2Kinmu.h"
#include "Form2Shift.h"
#include "HxClock.h"
#include "InquiryTestSupport.h"
#include "JissekiTable.h"
#include "MasterRows.h"
#include "ModeGuard.h"
#include "MyLabel.h"
#include "OutsideTexts.h"
#include "SettingsScreenSupport.h"

#include <functional>

using namespace inquiry;
using namespace outsidetexts;

class InquiryOutsideTextsTest : public InquiryScreenTest
{
protected:
    void SetUp() override
    {
        InquiryScreenTest::SetUp();
        setClock(QDateTime(QDate(2024, 4, 10), QTime(20, 0)));
    }
};

TEST_F(InquiryOutsideTextsTest, NamesOnThePlateAreCutWhereThePlateEnds)
{
    const QString group = longText(QChar(0x30B0)); // グ
    const QString name = longText(QChar(0x540D)); // 名
    masterrows::addGroup(1, group);
    masterrows::addEmployee(9, name, 1, QStringLiteral("C9"));
    struct Case {
        const char* name;
        std::function<QObject*(QObject*)> make;
        QString plate;
        int columns;
    };
    // A group's name from x 530 in 22 px, a long employee's name centred on
    // x 640 in 18 px; the plate ends at x 780.
    const Case cases[] = {
        {"personal work inquiry", [](QObject* p) { return new Form2Kinmu(p, QStringLiteral("9")); },
            name, 31},
        {"personal stamp list", [](QObject* p) { return new Form2Dakoku(p, QStringLiteral("9")); },
            name, 31},
        {"daily work inquiry",
            [](QObject* p) {
                return new Form2Hibetsu3Shoukai(p, QStringLiteral("20240410"), QStringLiteral("1"));
            },
            group, 22},
        {"daily stamp list",
            [](QObject* p) {
                return new Form2Hibetsu3Shoukai2(p, QStringLiteral("20240410"), QStringLiteral("1"));
            },
            group, 22},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        show(c.make(&board));
        EXPECT_EQ(shownOf(bg, c.plate), QStringList{cutTo(c.plate, c.columns)});
        close();
    }
}

TEST_F(InquiryOutsideTextsTest, TheErrorViewsTitleEndsBeforeTheDateTitle)
{
    masterrows::addGroup(1, QStringLiteral("総務部"));
    setSettingRow(QStringLiteral("日別勤務エラー照会"), 1);
    show(new Form2Hibetsu3Shoukai(&board, QStringLiteral("20240410"), QStringLiteral("1")));
    moveTo(QStringLiteral("Error"));
    int titleEnd = 0;
    int dateStart = 0;
    for (const SentItem& t : bg.texts()) {
        // A column is half the text size wide.
        if (t.label.y == 26)
            titleEnd = t.label.x + MyLabel::getLenght(t.label.text) * t.label.px.toInt() / 2;
        if (t.label.y == 28)
            dateStart = t.label.x;
    }
    ASSERT_GT(titleEnd, 0);
    ASSERT_EQ(dateStart, 290);
    EXPECT_LT(titleEnd, dateStart);
    EXPECT_TRUE(showsText(bg, QStringLiteral("日別勤務照会（エラー")));
}

TEST(JissekiTableTexts, EveryResultTextIsCutToItsBox)
{
    JissekiTable t;
    t.titles = QStringList{longText(QChar(0x898B)), longText(QChar(0x4ECA)), longText(QChar(0x5148))};
    for (int i = 0; i < 18; ++i)
        t.labels << longText(QChar(0x4E00 + i));
    t.values = QStringList{QStringLiteral("1"), longText(QChar(0x304A))};
    for (int i = 0; i < 18; ++i)
        t.values << longText(QChar(0x5000 + i));
    struct Case {
        const char* name;
        QList<JissekiTable::Text> texts;
        int columns; // of an 18 px text in its box
    };
    const Case cases[] = {
        {"heading above the tables", t.heading(), 84},
        {"the tables' heads", t.columnHeadings(), 38},
        {"message below the tables", t.message(), 74},
        {"item names", t.labelTexts(), 20},
        {"values", t.valueTexts(), 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(c.texts.isEmpty());
        for (const JissekiTable::Text& text : c.texts) {
            EXPECT_EQ(text.text.size(), c.columns / 2);
            EXPECT_LE(MyLabel::getLenght(text.text), c.columns);
        }
    }
}

TEST_F(InquiryOutsideTextsTest, AShiftsNameIsCutToItsDay)
{
    ModeGuard mode(XSystem::Basic);
    const QString shift = longText(QChar(0x901A)); // 通
    masterrows::addEmployee(1, QStringLiteral("青木 一郎"), 1, QStringLiteral("C1"));
    ASSERT_TRUE(DBKinmuKubun::setKinku(1, QStringLiteral("通常勤務"), shift, 0));
    ASSERT_TRUE(DBShift::setShift(QStringLiteral("1"),
        int(QDateTime(QDate(2024, 4, 10), QTime(0, 0)).toSecsSinceEpoch()), 1));
    board.screen = new Form2Shift(&board, QStringLiteral("1"));
    bg = parseRequest(vellum.nextRequest());
    // A day's cell of 107 px less its borders, in 24 px.
    EXPECT_EQ(shownOf(bg, shift), QStringList{cutTo(shift, 8)});
}
