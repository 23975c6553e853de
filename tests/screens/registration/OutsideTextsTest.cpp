// Names from the master data of any length on the registration lists, the
// group choice and the boxes that name an employee: each is drawn cut where
// its box ends.
#include "Form2CardTouroku.h"
#include "Form2FingerTouroku.h"
#include "Form2Group.h"
#include "ModeGuard.h"
#include "OutsideTexts.h"
#include "RegistrationTestSupport.h"

using namespace outsidetexts;
using registration_test::U;

namespace
{

// The different texts of the drawings that show the beginning of `text`.
QStringList shownIn(const QList<SentRequest>& requests, const QString& text)
{
    QStringList out;
    for (const SentRequest& r : requests)
        out += shownOf(r, text);
    out.removeDuplicates();
    out.sort();
    return out;
}

} // namespace

class RegistrationOutsideTextsTest : public RegistrationScreenTest
{
protected:
    ModeGuard mode{XSystem::Basic};
};

TEST_F(RegistrationOutsideTextsTest, NamesAreCutToTheirCellsAndBoxes)
{
    const QString group = longText(QChar(0x30B0)); // グ
    const QString name = longText(QChar(0x540D)); // 名
    masterrows::addGroup(1, group);
    masterrows::addEmployee(9, name, 1);
    struct Case {
        const char* name;
        std::function<QObject*(QObject*)> make;
    };
    const Case cases[] = {
        {"card registration",
            [](QObject* p) { return new Form2CardTouroku(p, QStringLiteral("1")); }},
        {"finger vein registration",
            [](QObject* p) { return new Form2FingerTouroku(p, QStringLiteral("1")); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        board.screen = c.make(&board);
        // A cell of 189 px less its borders; a long name is drawn in 12 px.
        EXPECT_EQ(shownIn(settle(), name), QStringList{cutTo(name, 30)});
        // The box that asks for the card or the finger over the list: its
        // frame of 700 px less its borders, the name in 34 px.
        EXPECT_EQ(shownIn(touch(QStringLiteral("9")), name),
            (QStringList{cutTo(name, 30), cutTo(name, 38)}));
        delete board.screen;
        board.screen = nullptr;
    }
    // A group's button of 188 px less its borders, in 18 px.
    board.screen = new Form2Group(&board, QStringLiteral("CardReg"), QString());
    EXPECT_EQ(shownIn(settle(), group), QStringList{cutTo(group, 20)});
}
