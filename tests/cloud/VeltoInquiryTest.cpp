// One employee's inquiry data and six weeks of shifts, fetched on demand in
// Velto mode, against the fake JSON service.
#include "VeltoTestSupport.h"

namespace
{

using VeltoInquiry = VeltoTest;

const QString kShoukai = QStringLiteral("../DB/shoukai.db");
const QString kShift = QStringLiteral("../DB/shift.db");
const QString kKinku = QStringLiteral("../DB/kinmukubun.db");

// Builds the expected row of n columns: short lists are filled up with empty texts, and longer
// ones keep their first n, so 20 labels for 18 columns lose the last two.
QStringList padded(QStringList texts, int n)
{
    while (texts.size() < n)
        texts << QString();
    return texts.mid(0, n);
}

// Days are stored as midnight UTC in seconds, whatever the machine's time zone; 7 April 2024 is
// 1712448000.
qint64 utcDay(int y, int m, int d)
{
    return QDateTime(QDate(y, m, d), QTime(0, 0), Qt::UTC).toSecsSinceEpoch();
}

TEST_F(VeltoInquiry, TheInquiryDataOfOneEmployeeReplacesTheTables)
{
    fake->checkTokens(true);
    // Employee 7 is fetched first so that the tables already hold someone's data. The single user
    // row found after the second run shows that it was replaced, not added to.
    ASSERT_TRUE(run(12, "7"));
    ASSERT_TRUE(run(12, "1"));
    EXPECT_EQ(lastEnd(), "finishedGetHalvernShoukai 0");
    const QList<QJsonObject> posts = fake->requests("getHalvernShoukai");
    ASSERT_EQ(posts.size(), 2);
    // The employee is passed to run() as text but goes out as a number, without quotes.
    EXPECT_EQ(posts[1]["body"].toString(),
        QStringLiteral(R"({"client_key":"HXVLT00042","token":"%1","id_code":1})")
            .arg(posts[1]["fields"].toObject()["token"].toString()));
    EXPECT_TRUE(posts[1]["token_ok"].toBool());

    EXPECT_EQ(rowsIn(kShoukai, "SELECT * FROM shoukai_title"),
        (QList<QStringList>{{"勤務照会", "今月", "集計"}}));
    EXPECT_EQ(rowsIn(kShoukai, "SELECT count(*) FROM shoukai_label"), QList<QStringList>{{"1"}});
    const QList<QStringList> users = rowsIn(kShoukai, "SELECT * FROM shoukai_user");
    ASSERT_EQ(users.size(), 1);
    // The row starts with the employee's number and the message, empty here; the values follow
    // from the third column on.
    EXPECT_EQ(users[0].mid(0, 4), (QStringList{"1", "", "20", "0"}));
}

TEST_F(VeltoInquiry, InquiryTextsArePaddedOrCutToTheirRows)
{
    QJsonArray labels;
    QStringList labelTexts;
    // Twenty labels are two more than the row holds, while the two titles and five values below
    // fall short of their 3 and 18 columns. One reply thus tests both cutting and padding.
    for (int i = 1; i <= 20; ++i) {
        labels.append(QStringLiteral("項目%1").arg(i));
        labelTexts << QStringLiteral("項目%1").arg(i);
    }
    ASSERT_TRUE(fake->script("getHalvernShoukai",
        QJsonObject{{"action", "accept"},
            {"set",
                QJsonObject{
                    {"master", QJsonObject{{"titles", QJsonArray{"題一", "題二"}}, {"labels", labels}}},
                    {"data",
                        QJsonObject{{"values", QJsonArray{"1", "2", "3", "4", "5"}},
                            {"message", "お疲れさまです"}}}}}}));
    ASSERT_TRUE(run(12, "7"));
    EXPECT_EQ(lastEnd(), "finishedGetHalvernShoukai 0");
    EXPECT_EQ(rowsIn(kShoukai, "SELECT * FROM shoukai_title"),
        QList<QStringList>{padded({"題一", "題二"}, 3)});
    EXPECT_EQ(rowsIn(kShoukai, "SELECT * FROM shoukai_label"),
        QList<QStringList>{padded(labelTexts, 18)});
    // Number, message and 18 values make a row of 20 columns.
    const QStringList user = QStringList{"7", "お疲れさまです"} + padded({"1", "2", "3", "4", "5"}, 18);
    EXPECT_EQ(rowsIn(kShoukai, "SELECT * FROM shoukai_user"), QList<QStringList>{user});
}

TEST_F(VeltoInquiry, AnInquiryWithoutUsableAnswerLeavesTheTablesAsTheyWere)
{
    struct Case {
        const char* name;
        QJsonObject reply;
        int code;
    };
    const QList<Case> cases = {
        {"refused", {{"action", "reject"}, {"result", -3}}, -3},
        {"not JSON", {{"action", "malformed"}}, -9999},
        {"HTTP 500", {{"action", "status"}, {"status", 500}}, -9999},
    };
    // The tables are filled for employee 1 and then asked for employee 7, so even a partial write
    // would show as a changed row. The loop does not reset anything in between, since that would
    // lose the state to compare with.
    ASSERT_TRUE(run(12, "1"));
    const QList<QStringList> before = rowsIn(kShoukai, "SELECT * FROM shoukai_user");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(fake->script("getHalvernShoukai", c.reply));
        ASSERT_TRUE(run(12, "7"));
        EXPECT_EQ(lastEnd(), QStringLiteral("finishedGetHalvernShoukai %1").arg(c.code));
        EXPECT_EQ(rowsIn(kShoukai, "SELECT * FROM shoukai_user"), before);
    }
}

// The window starts on the Sunday on or before today.
TEST_F(VeltoInquiry, ShiftsAreStoredDayByDayFromTheSundayOfTheWeek)
{
    struct Case {
        const char* name;
        QDateTime now;
        QString date;
        qint64 firstDay;
    };
    // The week follows the local date, although the days are stored as midnight UTC. At UTC+9,
    // Sunday 05:00 is still Saturday 20:00 in UTC, and reckoning from UTC would start a week
    // early. Saturday 23:59 goes back six days, from the 13th to the 7th.
    const QList<Case> cases = {
        {"Wednesday afternoon", QDateTime(QDate(2024, 4, 10), QTime(15, 0)), "20240407",
            utcDay(2024, 4, 7)},
        {"Sunday", QDateTime(QDate(2024, 4, 14), QTime(12, 0)), "20240414", utcDay(2024, 4, 14)},
        {"Sunday 05:00", QDateTime(QDate(2024, 4, 14), QTime(5, 0)), "20240414",
            utcDay(2024, 4, 14)},
        {"Saturday night", QDateTime(QDate(2024, 4, 13), QTime(23, 59)), "20240407",
            utcDay(2024, 4, 7)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        freshCase();
        newClient();
        // The window is reckoned from this clock, so it has to be set before the request starts.
        HxClock::set(c.now);
        execIn(kShift, "DELETE FROM shift");
        // A row of employee 9 stands by to show that the download for employee 7 clears no one
        // else's shifts.
        execIn(kShift, "INSERT INTO shift VALUES (9, 0, 1)");
        ASSERT_TRUE(run(13, "7"));
        EXPECT_EQ(lastEnd(), "finishedGetHalvernShift 0");
        const QList<QJsonObject> posts = fake->requests("getHalvernShift");
        ASSERT_EQ(posts.size(), 1);
        // The start date goes out as a bare number such as 20240407, and 42 days are the six
        // weeks.
        EXPECT_EQ(posts[0]["body"].toString(),
            QStringLiteral(R"({"client_key":"HXVLT00042","token":"%1","id_code":7,"date":%2,"days":42})")
                .arg(posts[0]["fields"].toObject()["token"].toString(), c.date));
        const QList<QStringList> shifts
            = rowsIn(kShift, "SELECT date, kinku_code FROM shift WHERE user_id = 7 ORDER BY date");
        ASSERT_EQ(shifts.size(), 42);
        // Index 0 is a Sunday because the window starts on one. Code 9, the day off, falls on
        // Sunday and Saturday, and code 1 on the five days between.
        const int pattern[] = {9, 1, 1, 1, 1, 1, 9};
        for (int i = 0; i < 42; ++i) {
            // Consecutive days lie 86400 seconds apart. The last one, i = 41, is 18 May for a
            // window from 7 April.
            EXPECT_EQ(shifts[i][0].toLongLong(), c.firstDay + 86400LL * i) << i;
            EXPECT_EQ(shifts[i][1].toInt(), pattern[i % 7]) << i;
        }
        // Another employee's shifts stay; the work categories came after.
        EXPECT_EQ(rowsIn(kShift, "SELECT count(*) FROM shift WHERE user_id = 9"),
            QList<QStringList>{{"1"}});
        EXPECT_EQ(rowsIn(kKinku, "SELECT kinku_code, name, name_s, holiday FROM kinku"),
            (QList<QStringList>{{"1", "通常勤務", "通", "0"}, {"9", "公休", "休", "1"}}));
    }
}

TEST_F(VeltoInquiry, EveryListedDayIsStoredAndTheEmployeesOtherShiftsGo)
{
    // These two days lie in January 1970, far outside the window. They must go all the same, since
    // the employee's shifts are replaced as a whole and not date by date.
    execIn(kShift, "INSERT INTO shift VALUES (7, 0, 5), (7, 86400, 5)");
    // Codes may come as text or as numbers. The list has four days, not 42, and as many rows are
    // stored.
    ASSERT_TRUE(fake->script("getHalvernShift",
        replyWith("shifts", QJsonArray{"3", "", QJsonValue::Null, 4})));
    ASSERT_TRUE(run(13, "7"));
    EXPECT_EQ(lastEnd(), "finishedGetHalvernShift 0");
    // No time is set in this test; it relies on the fixture's clock standing in the week from 7
    // April 2024.
    const qint64 first = utcDay(2024, 4, 7);
    // Empty and null entries are stored as code 0 and not skipped. Skipping them would move the 4
    // from the fourth day to the second.
    EXPECT_EQ(rowsIn(kShift, "SELECT date, kinku_code FROM shift WHERE user_id = 7 ORDER BY date"),
        (QList<QStringList>{{QString::number(first), "3"}, {QString::number(first + 86400), "0"},
            {QString::number(first + 2 * 86400), "0"}, {QString::number(first + 3 * 86400), "4"}}));
}

// A shift download the service refused is what the screen hears, even when
// the work categories arrive; a failed step keeps what it would replace.
TEST_F(VeltoInquiry, TheShiftScreenHearsTheFirstFailure)
{
    struct Case {
        const char* name;
        QJsonObject shift;
        QJsonObject kinku;
        QString end;
        bool shiftsStored;
        int kinkuRequests;
    };
    const QJsonObject accept{{"action", "accept"}};
    // A refusal or an unreadable reply to the shift request still lets the work categories be
    // fetched, but an HTTP 500 stops the run there, hence the 0 requests in the third row. When
    // the categories fail, the shifts stored before them stay.
    const QList<Case> cases = {
        {"shifts refused", {{"action", "reject"}, {"result", -4}}, accept,
            "finishedGetHalvernShift -4", false, 1},
        {"shifts not JSON", {{"action", "malformed"}}, accept, "finishedGetHalvernShift -9999",
            false, 1},
        {"shifts unanswered", {{"action", "status"}, {"status", 500}}, accept,
            "finishedGetHalvernShift -9999", false, 0},
        {"work categories unanswered", accept, {{"action", "status"}, {"status", 500}},
            "finishedGetHalvernShift -9999", true, 1},
        {"work categories refused", accept, {{"action", "reject"}, {"result", -6}},
            "finishedGetHalvernShift -6", true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        freshCase();
        newClient();
        execIn(kShift, "DELETE FROM shift");
        // This one old shift tells the outcomes apart: a count of 1 means it was kept, 42 that it
        // was replaced, and 43 would mean that the new ones were merely added.
        execIn(kShift, "INSERT INTO shift VALUES (7, 0, 5)");
        ASSERT_TRUE(fake->script("getHalvernShift", c.shift));
        ASSERT_TRUE(fake->script("getMsKinkuThumbnail", c.kinku));
        ASSERT_TRUE(run(13, "7"));
        // In the first row the categories succeed after the refused shifts, and the end signal
        // must still say -4, not 0.
        EXPECT_EQ(lastEnd(), c.end);
        EXPECT_EQ(rowsIn(kShift, "SELECT count(*) FROM shift WHERE user_id = 7"),
            QList<QStringList>{{c.shiftsStored ? "42" : "1"}});
        EXPECT_EQ(fake->requests("getMsKinkuThumbnail").size(), c.kinkuRequests);
        // One release is expected however far the run got, including the one that stops after the
        // shifts.
        EXPECT_EQ(fake->requests("releaseToken").size(), 1);
    }
}

} // namespace
