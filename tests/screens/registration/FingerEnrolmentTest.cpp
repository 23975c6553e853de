// The finger vein screens' rules: sensor positions, the next id, template
// texts, what a match names, the boxes' texts and the practice results.
#include "FingerEnrolment.h"

#include <QByteArray>
#include <gtest/gtest.h>

// A finger id is turned into two sensor positions for storing, and a sensor id from a match is
// turned back into the finger id; the tables check both directions with matching numbers. The
// other tests cover what surrounds that: choosing a free id, encoding a captured template, and the
// texts for levels and boxes. All the functions are static and the tests share no state, so they
// can run in any order.
TEST(FingerEnrolment, AFingerIdNamesItsTwoSensorPositions)
{
    using P = FingerEnrolment::Position;
    // The first position is {id / 100, id % 100}, and the second has the same number in a bank
    // 32768 higher. For 40000 that is {400, 0} and {33168, 0}.
    const struct {
        int id;
        P first, second;
    } cases[] = {{1, {0, 1}, {32768, 1}}, {100, {1, 0}, {32769, 0}}, {199, {1, 99}, {32769, 99}},
        {32767, {327, 67}, {33095, 67}}, {40000, {400, 0}, {33168, 0}},
        {3276699, {32766, 99}, {65534, 99}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_TRUE(FingerEnrolment::firstPosition(c.id) == c.first);
        EXPECT_TRUE(FingerEnrolment::secondPosition(c.id) == c.second);
    }
}

TEST(FingerEnrolment, TheNextIdFollowsTheLargestWhileThereIsRoom)
{
    // An empty maximum means that there is no id yet, so numbering starts at 1. After 3276699 the
    // next id would be 3276700, whose first position is bank 32767, so the answer is empty. Values
    // beyond a 32-bit int and negative ones also give an empty text.
    const struct {
        const char* max;
        const char* next;
    } cases[] = {{"", "1"}, {"0", "1"}, {"1", "2"}, {"99", "100"}, {"32766", "32767"},
        {"32767", "32768"}, {"40000", "40001"}, {"3276698", "3276699"},
        // The next bank is the test template's.
        {"3276699", ""}, {"5000000", ""}, {"99999999999", ""}, {"-5", ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.max);
        EXPECT_EQ(FingerEnrolment::nextFingerId(QString::fromLatin1(c.max)), QString::fromLatin1(c.next));
    }
}

TEST(FingerEnrolment, ATemplateIsTheBase64OfTheFirst536Bytes)
{
    // The buffer is four bytes longer than a template, so reading too far would show. The
    // multiples of 13 repeat only after 256 bytes, so a shifted copy would not match.
    QByteArray capture(540, '\0');
    for (int i = 0; i < capture.size(); ++i)
        capture[i] = char(i * 13);
    const QString text = FingerEnrolment::templateText(capture.constData());
    // 536 bytes are 178 groups of three and two bytes over, which makes 179 groups of four
    // characters, 716 in all with the padding.
    EXPECT_EQ(text.size(), 716);
    EXPECT_EQ(QByteArray::fromBase64(text.toLatin1()), capture.left(536));
    EXPECT_TRUE(FingerEnrolment::templateText(nullptr).isEmpty());
}

TEST(FingerEnrolment, AMatchNamesItsFingerAndTheTestTemplateNobody)
{
    // A sensor id is bank * 100 + number. From bank 32768 upwards the offset comes off again:
    // (32768 + 400) * 100 gives finger 40000. Banks 32767 and 65535 belong to no finger and give
    // -1, whatever the number in them.
    const struct {
        int sensorId;
        int finger;
    } cases[] = {{1, 1}, {100, 100}, {32768 * 100 + 1, 1}, {32769 * 100, 100}, {40000, 40000},
        {(32768 + 400) * 100, 40000}, {3276699, 3276699}, {(32768 + 32766) * 100 + 99, 3276699},
        {32767 * 100, -1}, {32767 * 100 + 5, -1}, {(32768 + 32767) * 100, -1}, {-1, -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sensorId);
        EXPECT_EQ(FingerEnrolment::matchedFingerId(c.sensorId), c.finger);
    }
}

TEST(FingerEnrolment, RegisteredLevelsAndTexts)
{
    for (const char* id : {"", "-1", "CLEAR"})
        EXPECT_FALSE(FingerEnrolment::isRegistered(QString::fromLatin1(id))) << id;
    EXPECT_TRUE(FingerEnrolment::isRegistered(QStringLiteral("1")));
    // Both sides of the range are tried: 0 and 6 lie just outside the levels 1 to 5, and negative
    // values are no level either.
    for (int level : {0, 6, -99, -1})
        EXPECT_FALSE(FingerEnrolment::isLevel(level)) << level;
    for (int level = 1; level <= 5; ++level)
        EXPECT_TRUE(FingerEnrolment::isLevel(level)) << level;
    EXPECT_EQ(FingerEnrolment::askLines(false).value(1), QStringLiteral("認証装置に第１指(1番レベルが高い指)を"));
    EXPECT_EQ(FingerEnrolment::askLines(true).value(1), QStringLiteral("認証装置に第２指(2番目にレベルが高い指)を"));
    // The comparison is exact, so the spaces around the question are part of the expected text.
    EXPECT_EQ(FingerEnrolment::saveLines(4, 2),
        (QStringList{"第1指 レベル4", "第2指 レベル2", "          登録しますか？          "}));
}

TEST(FingerEnrolment, PracticeShowsTheLevelOrAFailure)
{
    // Any of the values outside 1 to 5 gives the same failure text; the number itself is not
    // shown.
    const struct {
        int level;
        const char* message;
    } cases[] = {{3, "レベル3"}, {1, "レベル1"}, {5, "レベル5"}, {0, "判定失敗"}, {6, "判定失敗"},
        {-99, "判定失敗"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.level);
        EXPECT_EQ(FingerEnrolment::practiceMessage(c.level), QString::fromUtf8(c.message));
    }
}
