// Texts from the attendance service of any length on the clock screen: the
// bulletin and a stamp button's caption are drawn cut where their boxes end.
#include "ClockTestSupport.h"
#include "DBBulletin.h"
#include "OutsideTexts.h"

using namespace outsidetexts;

using ClockOutsideTextsTest = ClockTest;

TEST_F(ClockOutsideTextsTest, TheBulletinIsCutAtTheBoardsEdge)
{
    const QString title = longText(QChar(0x984C)); // 題
    QStringList lines;
    for (const QChar first : {QChar(0x4E00), QChar(0x4E8C), QChar(0x4E09)})
        lines << longText(first);
    ASSERT_TRUE(DBBulletin::setBulletin(title, lines.at(0), lines.at(1), lines.at(2)));
    startClock(false);
    const SentRequest r = parseRequest(vellum.nextRequest());
    // The board ends at x 552: the title starts at 155, the lines at 30, in 18 px.
    EXPECT_EQ(shownOf(r, title), QStringList{cutTo(title, 44)});
    for (const QString& line : lines)
        EXPECT_EQ(shownOf(r, line), QStringList{cutTo(line, 58)});
}

TEST_F(ClockOutsideTextsTest, AStampButtonsCaptionIsCutToTheInformationLine)
{
    const QString caption = longText(QChar(0x51FA)); // 出
    clockdb::addPanel(QStringLiteral("0000"), 1, QStringLiteral("出勤"), false, caption);
    startClock();
    touch(QStringLiteral("_BG_X0_Y0"));
    // The line's frame of 523 px less its borders, in 18 px.
    bool seen = false;
    for (const QString& q : vellum.drain()) {
        const QStringList shown = shownOf(parseRequest(q), caption);
        for (const QString& s : shown)
            EXPECT_EQ(s, cutTo(caption, 55));
        seen = seen || !shown.isEmpty();
    }
    EXPECT_TRUE(seen);
}
