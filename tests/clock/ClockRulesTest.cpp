// The clock screen's rules that need no screen.
#include "ClockRules.h"
#include "QtPrinters.h"

#include <gtest/gtest.h>

using namespace ClockRules;

namespace
{

QString U(const char* s)
{
    return QString::fromUtf8(s);
}

// A moment in March 2026. The day comes first, and seconds may be left out.
QDateTime at(int day, int h, int m, int s = 0)
{
    return QDateTime(QDate(2026, 3, day), QTime(h, m, s));
}

} // namespace

// The level depends on the room left of 50000, and the cases sit on both sides of its steps. With
// 1001 places left it is 0, with 1000 it is 1, and it rises again at 800, 600, 400 and 200 left.
// Level 6 means no room at all, and a count beyond the capacity stays there.
TEST(ClockRules, TheStorageLevelFollowsTheRoomLeft)
{
    struct Case {
        qint64 unsent;
        int level;
    } cases[] = {{0, 0}, {48999, 0}, {49000, 1}, {49199, 1}, {49200, 2}, {49400, 3},
        {49600, 4}, {49800, 5}, {49999, 5}, {50000, 6}, {60000, 6}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.unsent);
        EXPECT_EQ(capacityLevel(50000, c.unsent), c.level);
    }
}

// Bands are given in minutes of the day. A start after the end runs over midnight: with 1320 to
// 360, 23:00 and 03:00 are inside, 06:00 is minute 360 and still inside, and 06:01 is outside. A
// band of -1 and -1 is unset and holds no time.
TEST(ClockRules, TheDisabledBandIncludesBothEndsAndWrapsPastMidnight)
{
    struct Case {
        QDateTime now;
        int start, end;
        bool in;
    } cases[] = {
        {at(10, 23, 0), 22 * 60, 6 * 60, true},
        {at(10, 3, 0), 22 * 60, 6 * 60, true},
        {at(10, 6, 0), 22 * 60, 6 * 60, true},
        {at(10, 6, 1), 22 * 60, 6 * 60, false},
        {at(10, 22, 0), 22 * 60, 6 * 60, true},
        {at(10, 12, 0), 8 * 60, 13 * 60, true},
        {at(10, 12, 0), -1, -1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.now.toString().toStdString());
        EXPECT_EQ(inMukouBand(c.now, c.start, c.end), c.in);
    }
}

// Unlike the disabled band above, this one is half open: 09:59:59 is inside 08:00 to 10:00, and
// 10:00 is not. It wraps past midnight in the same way, and one end at -1 is enough to switch it
// off. Merging the two functions would change what happens in the end minute.
TEST(ClockRules, AModeBandExcludesItsEndAndNeedsBothEnds)
{
    struct Case {
        QDateTime now;
        int start, end;
        bool in;
    } cases[] = {
        {at(10, 8, 0), 8 * 60, 10 * 60, true},
        {at(10, 9, 59, 59), 8 * 60, 10 * 60, true},
        {at(10, 10, 0), 8 * 60, 10 * 60, false},
        {at(10, 1, 0), 22 * 60, 2 * 60, true},
        {at(10, 9, 0), -1, 10 * 60, false},
        {at(10, 9, 0), 8 * 60, -1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.now.toString().toStdString());
        EXPECT_EQ(inModeBand(c.now, c.start, c.end), c.in);
    }
}

// The change minute is where one business day gives way to the next. With 300, which is 05:00, a
// stamp at 04:00 on the 10th still belongs to the 9th and its previous day is the 8th, while at
// 08:00 the days are the 10th and the 9th. With -1 the calendar day counts. Kind 114 looks at the
// 9th even at noon, so its current day equals the previous one. The days come back as midnight,
// which the comparison includes.
TEST(ClockRules, TheBusinessDaysOfTheMissingStampChecks)
{
    struct Case {
        const char* name;
        QDateTime now;
        int kind;
        int change;
        QDateTime previous;
        QDateTime current;
    } cases[] = {
        {"clock-in at 08:00, change at 05:00", at(10, 8, 0), 1, 300, at(9, 0, 0), at(10, 0, 0)},
        {"clock-in at 04:00, change at 05:00", at(10, 4, 0), 1, 300, at(8, 0, 0), at(9, 0, 0)},
        {"no change minute", at(10, 4, 0), 1, -1, at(9, 0, 0), at(10, 0, 0)},
        {"kind 114 is always the day before", at(10, 12, 0), 114, 300, at(9, 0, 0), at(9, 0, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(previousBusinessDay(c.now, c.change), c.previous);
        EXPECT_EQ(currentBusinessDay(c.now, c.kind, c.change), c.current);
    }
    EXPECT_EQ(missingClockOutText(at(5, 0, 0)), U("3/5の退勤がありません"));
    // 18:30 is minute 1110; adding 660 gives 1770, and less 1440 for the new day that is 330, or
    // 05:30.
    EXPECT_EQ(intervalText(at(10, 18, 30), 660), U("次の出勤は「 05:30 」以降にしましょう"));
}

// The four classes are separate questions about one kind number, so a row may answer yes to
// several. In these rows no kind is both a clock-in and a clock-out check, and the demo kinds are
// all alert kinds too, while 900, 950, 4001, 7002 and 9005 are alert kinds without being demo
// ones.
TEST(ClockRules, KindClassesOfTheMessages)
{
    struct Case {
        int kind;
        bool checkIn, checkOut, alert, demo;
    } cases[] = {
        {1, true, false, true, true},
        {4, false, false, true, true},
        {103, false, false, true, true},
        {114, false, true, true, true},
        {900, false, true, true, false},
        {950, true, false, true, false},
        {2001, false, false, false, false},
        {4001, true, false, true, false},
        {7002, false, true, true, false},
        {9005, true, false, true, false},
        {501, false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        EXPECT_EQ(isCheckShukinKind(c.kind), c.checkIn);
        EXPECT_EQ(isCheckTaikinKind(c.kind), c.checkOut);
        EXPECT_EQ(isAlertKind(c.kind), c.alert);
        EXPECT_EQ(isDemoAlertKind(c.kind), c.demo);
    }
    // The path is relative to HVX/app/App, so it leads to the def folder among the installed
    // sounds.
    EXPECT_EQ(guideSound(1), QStringLiteral("../Sound/def/guide_in.wav"));
    EXPECT_TRUE(guideSound(11).isEmpty());
}

// The order of precedence is missing stamp, earlier error, alerts, interval, applications. Rows
// set lower-ranked conditions along with the one under test, so a changed order shows up: the
// alerts row has interval and applications on as well and still expects 33. The display value
// matters once none of them holds, where 0 gives the plain popup and 1 the information line.
TEST(ClockRules, TheFirstMatchingConfirmationWins)
{
    struct Case {
        const char* name;
        bool lastMissing, error, alerts, interval, shinsei;
        int display;
        Confirmation want;
        int option;
    } cases[] = {
        {"missing stamp of the last category", true, true, true, true, true, 1,
            Confirmation::PopupMissingStamp, 3},
        {"missing stamp of an earlier one", false, true, true, false, false, 1,
            Confirmation::PopupEarlierError, 5},
        {"alerts", false, false, true, true, true, 1, Confirmation::PopupAlerts, 33},
        {"interval", false, false, false, true, true, 1, Confirmation::PopupInterval, 3},
        {"applications", false, false, false, false, true, 1, Confirmation::PopupShinsei, 3},
        {"plain popup", false, false, false, false, false, 0, Confirmation::PopupPlain, 1},
        {"information line", false, false, false, false, false, 1, Confirmation::InfoLine, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Confirmation got
            = chooseConfirmation(c.lastMissing, c.error, c.alerts, c.interval, c.shinsei, c.display);
        EXPECT_EQ(int(got), int(c.want));
        EXPECT_EQ(popupOption(got), c.option);
    }
}

// The rows fix which message wins when several could apply. A store at level 5 displaces the
// band's text, and at level 6 it displaces the request for a finger although a button is selected.
// Kind 2001 asks for the data entry card while it waits, but for the ordinary card once a button
// is selected.
TEST(ClockRules, ThePromptOfTheInformationLine)
{
    struct Case {
        const char* name;
        PromptState s;
        const char* want;
    } cases[] = {
        {"restricted waiting, IC card", {2001, false, false, 0, false, {}, false, 0},
            "データ入力カードをタッチしてください"},
        {"restricted waiting, magnetic", {2001, false, false, 0, false, {}, false, 1},
            "データ入力カードを通してください"},
        {"restricted waiting, no reader", {2001, false, false, 0, false, {}, false, 2}, ""},
        {"nothing selected", {0, false, false, 0, false, {}, false, 0}, "区分を選択してください"},
        {"nothing selected, band", {0, false, false, 0, true, U("帯"), false, 0}, "帯"},
        {"nothing selected, level 5", {0, false, false, 5, true, U("帯"), false, 0},
            "メモリーの残量が少なくなりました"},
        {"selected, level 6", {0, false, true, 6, false, {}, true, 0},
            "打刻データ領域がいっぱいです"},
        {"selected, finger", {0, false, true, 0, false, {}, true, 1},
            "認証装置に指を置いてください"},
        {"selected, IC card", {0, false, true, 0, false, {}, false, 0},
            "カードをタッチしてください"},
        {"selected, magnetic", {0, false, true, 0, false, {}, false, 1}, "カードを通してください"},
        {"selected, finger unit not up", {0, false, true, 0, false, {}, false, 2}, ""},
        {"restricted selected", {2001, true, true, 0, false, {}, false, 0},
            "カードをタッチしてください"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(prompt(c.s), U(c.want));
    }
    // What stampedText() and orderedText() build has to be recognised again by
    // isConfirmationText(); the closing words alone are not enough. A change to the wording
    // therefore concerns all three functions.
    EXPECT_TRUE(isConfirmationText(stampedText(U("山田"), U("出勤"))));
    EXPECT_TRUE(isConfirmationText(orderedText(U("山田"), U("弁当"))));
    EXPECT_FALSE(isConfirmationText(U("を打刻しました")));
    // The name has 15 characters and is cut after the twelfth, without an ellipsis.
    EXPECT_EQ(stampedText(U("あいうえおかきくけこさしすせそ"), U("出勤")),
        U("あいうえおかきくけこさし「出勤」を打刻しました"));
}

TEST(ClockRules, ClockDigitsAndTheUnsetClock)
{
    // A clock still in 2015 counts as unset: the date shown is 2016/01/01 and the time 00:00, but
    // the seconds run on, here 58.
    const ClockDigits unset = clockDigits(QDateTime(QDate(2015, 12, 31), QTime(23, 59, 58)), true);
    EXPECT_TRUE(unset.unset);
    EXPECT_EQ(unset.dateText, U("2016/01/01 (金)"));
    EXPECT_EQ(unset.shown.time(), QTime(0, 0, 58));
    EXPECT_EQ(unset.hourOnes, 0);
    EXPECT_FALSE(unset.pm);

    const ClockDigits noon = clockDigits(at(10, 12, 30), true);
    EXPECT_EQ(noon.hourTens, 1);
    EXPECT_EQ(noon.hourOnes, 2);
    EXPECT_TRUE(noon.pm);
    const ClockDigits evening = clockDigits(at(10, 23, 45), false);
    EXPECT_EQ(evening.hourTens, 2);
    EXPECT_EQ(evening.hourOnes, 3);
}

// Places are 47 apart from y 20. Setting 1 is the menu button, which goes to the seventh place, 20
// + 6 * 47 = 302, wherever its slot is, and the slots after it (5 and 6 here) are dropped. Setting
// 0 is the log box and -1 an unused slot.
TEST(ClockRules, TheMenuColumnStopsAtTheMenuButtonAndGivesTheLogBoxFivePlaces)
{
    struct Case {
        const char* name;
        QList<int> values;
        bool velto;
        QStringList want; // "id@y" or "log@y"
    } cases[] = {
        {"two buttons and the log", {2, 3, 0, -1, -1, -1, -1}, false,
            {"_BG_10002@20", "_BG_10003@67", "log@114"}},
        {"the menu button ends the column at the bottom", {2, 1, 5, 6, -1, -1, -1}, false,
            {"_BG_10002@20", "_BG_10001@302"}},
        {"nothing set", {-1, -1, -1, -1, -1, -1, -1}, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QStringList got;
        const QList<MenuSlot> column
            = menuColumn([&](int s) { return c.values.value(s, -1); }, c.velto);
        // Entries without a picture are skipped, so the expected lists name just what is drawn.
        for (const MenuSlot& m : column)
            if (!m.picture.isEmpty())
                got << (m.logBox ? QStringLiteral("log") : m.id) + QLatin1Char('@')
                        + QString::number(m.y);
        EXPECT_EQ(got, c.want);
    }
    const QList<MenuSlot> velto = menuColumn([](int s) { return s == 0 ? 4 : -1; }, true);
    EXPECT_EQ(velto.first().picture, U("日別打刻照会.png"));
}

TEST(ClockRules, TwoTicketsInLayoutOneAreCutBetweenAndMarkTheCounterfoil)
{
    const QList<TicketLine> lines
        = ticketLines(1, 2, QDate(2026, 3, 10), QDate(2026, 3, 12), 7, U("山田"), {U("幕の内")});
    QStringList texts;
    // Keeps the index of the cut, and -1 means none was found. The assertion below has to come
    // before cutsAt + 1 is used, or that would point at the first line.
    int cutsAt = -1;
    for (int i = 0; i < lines.size(); ++i) {
        if (lines[i].cut)
            cutsAt = i;
        else
            texts << lines[i].text;
    }
    ASSERT_GE(cutsAt, 0);
    EXPECT_EQ(lines.first().text, U("【食　券】\n"));
    EXPECT_EQ(lines.at(cutsAt + 1).text, U("      【食　券】(控え)\n"));
    EXPECT_EQ(texts.count(U("発行日 2026/03/10\n")), 2);
    EXPECT_EQ(texts.count(U("2026/03/12\n")), 2) << "the order date on both copies";
    EXPECT_EQ(texts.count(U("幕の内\n")), 2);
    // Seven lines to each copy and one cut between them.
    EXPECT_EQ(lines.count(), 2 * 7 + 1);
}
