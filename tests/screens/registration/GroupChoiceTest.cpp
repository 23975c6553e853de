// The group choice's rules: what each page key opens and shows, where the
// group buttons stand, and what a touch asks for.
#include "GroupChoice.h"
#include "XSystem.h"

#include <QSet>
#include <gtest/gtest.h>

TEST(GroupChoice, EachKeyHasItsPageTitleAndButtons)
{
    // An unknown or empty key is not an error: it gives page 0 and its own text as the title. The
    // mode changes only the title, as the three rows for page 6 show.
    struct Case {
        const char* key;
        int mode;
        int page;
        const char* title;
        const char* allImage;
        bool practice;
    };
    const char* back = "../Parts/右上ボタン/全グループ戻る.png";
    const char* end = "../Parts/右上ボタン/全グループ終了.png";
    const Case cases[] = {
        {"NitibetuKinmu", XSystem::Basic, 6, "日別勤務照会", back, false},
        {"NitibetuKinmu", XSystem::Cloud, 6, "日別勤務照会", back, false},
        {"NitibetuKinmu", XSystem::Velto, 6, "日別打刻照会", back, false},
        {"CardReg", XSystem::Basic, 18, "非接触カードの登録", end, false},
        {"FingerReg", XSystem::Velto, 19, "指静脈の登録", end, true},
        {"AlertGroup", XSystem::Cloud, 22, "アラートグループ", end, false},
        {"Other", XSystem::Basic, 0, "Other", end, false},
        {"", XSystem::Basic, 0, "", end, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " mode " + std::to_string(c.mode));
        const QString key = QString::fromLatin1(c.key);
        EXPECT_EQ(GroupChoice::targetPage(key), c.page);
        EXPECT_EQ(GroupChoice::title(key, c.mode), QString::fromUtf8(c.title));
        // The image is chosen by page, not by key: page 6 gets the "back" picture, and the other
        // pages here, 0 included, get the "end" one.
        EXPECT_EQ(GroupChoice::allGroupsImage(GroupChoice::targetPage(key)), QString::fromUtf8(c.allImage));
        EXPECT_EQ(GroupChoice::offersPractice(key), c.practice);
    }
}

TEST(GroupChoice, FingerCountIsTwoAnEmployeeRightAlignedInFour)
{
    // The number is padded to four places, so 3 employees give 6 with three spaces of padding.
    // 5000 employees give 10000, which is wider than the field and is shown whole rather than cut.
    const struct {
        int employees;
        const char* text;
    } cases[] = {{0, "登録指数    0 指"}, {3, "登録指数    6 指"}, {50, "登録指数  100 指"},
        {5000, "登録指数 10000 指"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.employees);
        EXPECT_EQ(GroupChoice::fingerCountText(c.employees), QString::fromUtf8(c.text));
    }
}

namespace
{

// Builds each row as code and name, with the name made from the code ("7" gives "G7"), so a test
// can tell whether a button kept the name of its own group.
QList<QStringList> groupsWithCodes(const QStringList& codes)
{
    QList<QStringList> out;
    for (const QString& c : codes)
        out << QStringList{c, QStringLiteral("G") + c};
    return out;
}

// Writes the buttons in the order of the list as "code@x,y", so one string comparison checks
// order, code and place together.
QString placed(const QList<GroupChoice::Button>& buttons)
{
    QStringList out;
    for (const GroupChoice::Button& b : buttons)
        out << QStringLiteral("%1@%2,%3").arg(b.code).arg(b.x).arg(b.y);
    return out.join(QLatin1Char(' '));
}

} // namespace

// Slots run four to a row, 188 px apart across and 44 px down from 23,126. Code 7 is the seventh
// slot, index 6: column 2 and row 1, so x is 23 + 2 * 188 = 399 and y is 126 + 44 = 170.
TEST(GroupChoice, ButtonsStandAtTheirCodesSlotOrTheFirstFreeOne)
{
    struct Case {
        const char* name;
        QStringList codes;
        const char* placed;
        QStringList left;
    };
    // A code that names a slot has it reserved even against groups earlier in the list: "0" comes
    // first but goes to the second slot, because "1" at the end of the list owns the first. Of two
    // codes with the same number, such as "2" and "02", the earlier keeps the slot and the later
    // takes the first free one. The result stays in list order.
    const Case cases[] = {
        {"codes name their slots", {"1", "2", "7"}, "1@23,126 2@211,126 7@399,170", {}},
        {"the first row and the last slot", {"4", "17", "20"}, "4@587,126 17@23,302 20@587,302",
            {}},
        {"codes off the screen take free slots in list order", {"0", "21", "101", "A1", "1"},
            "0@211,126 21@23,346 101@399,126 A1@587,126 1@23,126", {}},
        {"codes 21 to 24 stand on the row below the grid", {"24", "22", "25"},
            "24@587,346 22@211,346 25@23,126", {}},
        {"a negative code and a taken slot", {"-3", "2", "02"},
            "-3@23,126 2@211,126 02@399,126", {}},
        {"no groups", {}, "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QStringList left;
        const QList<GroupChoice::Button> buttons = GroupChoice::layout(groupsWithCodes(c.codes), &left);
        EXPECT_EQ(placed(buttons), QString::fromLatin1(c.placed));
        EXPECT_EQ(left, c.left);
        // The name must follow its code, also for a group moved to a free slot.
        for (const GroupChoice::Button& b : buttons)
            EXPECT_EQ(b.name, QStringLiteral("G") + b.code);
    }
}

TEST(GroupChoice, TheFirstTwentyOneGroupsInListOrderGetButtons)
{
    // The limit counts places in the list, not codes. Listed from 25 down, the codes 25 to 5 get
    // buttons and 4 to 1 are left over, although 25 has to borrow the first slot and the slots of
    // 2 to 4 stay empty.
    const struct {
        const char* name;
        int first, last; // codes in list order
        const char* lastPlaced;
        QStringList left;
    } cases[] = {
        {"21 groups", 1, 21, "21@23,346", {}},
        {"25 groups", 1, 25, "21@23,346", {"22", "23", "24", "25"}},
        {"25 groups listed from 25 down", 25, 1, "5@23,170", {"4", "3", "2", "1"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QStringList codes;
        // Counts up or down depending on which end is larger. The exit sits after the append so
        // that the last code is included in both directions.
        for (int code = c.first;; code += c.first < c.last ? 1 : -1) {
            codes << QString::number(code);
            if (code == c.last)
                break;
        }
        QStringList left;
        const QList<GroupChoice::Button> buttons = GroupChoice::layout(groupsWithCodes(codes), &left);
        // Stops the test on a wrong count, as last() below needs a button to read.
        ASSERT_EQ(buttons.size(), 21);
        EXPECT_EQ(placed({buttons.last()}), QString::fromLatin1(c.lastPlaced));
        EXPECT_EQ(left, c.left);
        // No two buttons on one place.
        QSet<QPair<int, int>> places;
        // Equal places merge in the set, so 21 entries mean 21 different places.
        for (const GroupChoice::Button& b : buttons)
            places.insert({b.x, b.y});
        EXPECT_EQ(places.size(), 21);
    }
}

TEST(GroupChoice, TouchesAskForTheirMove)
{
    // Back, All and Practice are fixed ids and an empty id asks for nothing. Other ids count as a
    // group's code, and they need not be numbers, as "A1" shows.
    const struct {
        const char* id;
        GroupChoice::Action action;
    } cases[] = {{"Back", GroupChoice::Back}, {"All", GroupChoice::AllGroups},
        {"Practice", GroupChoice::Practice}, {"", GroupChoice::Nothing},
        {"3", GroupChoice::PickGroup}, {"A1", GroupChoice::PickGroup}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(GroupChoice::actionOf(QString::fromLatin1(c.id)), c.action);
    }
}
