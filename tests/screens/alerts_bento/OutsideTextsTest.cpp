// Texts from the attendance service and the master data of any length on the
// alert lists and the lunch-box screen: each is drawn cut where its box ends.
#include "AlertScreenSupport.h"
#include "BentoScreenSupport.h"
#include "OutsideTexts.h"

using namespace outsidetexts;

using AlertOutsideTextsTest = AlertScreenTest;
using BentoOutsideTextsTest = BentoScreenTest;

TEST_F(AlertOutsideTextsTest, MessagesAndNamesAreCutToTheirBoxes)
{
    const QString group = longText(QChar(0x30B0)); // グ
    const QString name = longText(QChar(0x540D)); // 名
    const QString message = longText(QChar(0x8B66)); // 警
    masterrows::addGroup(3, group);
    masterrows::addEmployee(9, name, 3, QStringLiteral("0102030405060719"));
    ASSERT_TRUE(DBAlert::setAlert(9, 300, 1, 1, 1, message, alerttest::received(0)));
    struct Case {
        const char* name;
        bool group;
        // Columns of the message (from x 310 or 205 to the table's edge at
        // 780) and of the plate's name (a group from x 530 in 22 px; a long
        // person's name centred on 640 in 18 px, the plate ending at 780).
        int messageColumns;
        QString plate;
        int plateColumns;
    };
    const Case cases[] = {
        {"group list", true, 52, group, 22},
        {"person list", false, 63, name, 31},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SentRequest r = c.group ? openGroup(QStringLiteral("3")) : openPerson(QStringLiteral("9"));
        EXPECT_EQ(shownOf(r, message), QStringList{cutTo(message, c.messageColumns)});
        EXPECT_EQ(shownOf(r, c.plate), QStringList{cutTo(c.plate, c.plateColumns)});
        delete board.screen;
        board.screen = nullptr;
    }
}

TEST_F(BentoOutsideTextsTest, LunchBoxAndEmployeeNamesAreCutToTheirBoxes)
{
    using namespace bentotest;
    const QString box = longText(QChar(0x5F01)); // 弁
    const QString name = longText(QChar(0x5C71)); // 山
    exec(QStringLiteral("../DB/panel.db"), QStringLiteral("UPDATE panel SET name = ? WHERE button_code = '2000'"),
        {box});
    // A button of 188 px less its borders, in 18 px.
    const SentRequest first = open();
    EXPECT_EQ(shownOf(first, box), QStringList{cutTo(box, 20)});
    tap(QStringLiteral("2000"));
    identify(true, 7, name);
    // The box's frame of 650 px less its borders, in 24 px.
    const SentRequest popup = next();
    EXPECT_EQ(shownOf(popup, name + U("さんの")), QStringList{cutTo(name, 50)});
}
