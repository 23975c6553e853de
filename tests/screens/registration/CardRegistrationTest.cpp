// The card registration's rules: registered ids, which reads are taken, the
// service's refusals as boxes, and what counts as accepted.
#include "CardRegistration.h"
#include "HxClock.h"

#include <QDateTime>
#include <gtest/gtest.h>

// Every test here runs a table of inputs, or a few single values, through static CardRegistration
// functions and compares the answers, with no screen or card table involved. Most cases share no
// state, so their order is free. The one exception is the send time, which depends on the HxClock
// setting: that test fixes the clock and has to hand it back at its end.
TEST(CardRegistration, AnEmployeeHasACardUnlessItIsEmptyZeroOrClear)
{
    // "0" counts as no card but "00" as a card, so the id is judged as text and not by its numeric
    // value.
    const struct {
        const char* id;
        bool registered;
    } cases[] = {{"", false}, {"0", false}, {"CLEAR", false}, {"0123456789ABCDEF", true},
        {"00", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(CardRegistration::isRegistered(QString::fromLatin1(c.id)), c.registered);
    }
}

TEST(CardRegistration, AReadIsTakenOnlyWhileTheBoxAsksAndNothingIsAwaited)
{
    using R = CardRegistration;
    // The rows fix a precedence. Awaiting an answer wins over everything and gives Ignored; then a
    // drawing in progress gives Dropped, even with no box armed; only after that does armed decide
    // between Taken and Ignored.
    const struct {
        bool drawing, armed, awaiting;
        CardRegistration::Read read;
    } cases[] = {
        {false, true, false, R::Taken},
        {true, true, false, R::Dropped},
        {false, false, false, R::Ignored},
        {true, false, false, R::Dropped},
        {false, true, true, R::Ignored},
        {true, true, true, R::Ignored},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.drawing) + std::to_string(c.armed) + std::to_string(c.awaiting));
        EXPECT_EQ(CardRegistration::readGate(c.drawing, c.armed, c.awaiting), c.read);
    }
}

TEST(CardRegistration, EachRefusalHasItsBox)
{
    // The result has three lines in each row, with empty strings filling a short message. A code
    // without an entry of its own, such as -1, gets the same general box as -9999.
    const struct {
        const char* code;
        const char* lines[3];
    } cases[] = {
        {"-10", {"通信に失敗しました。", "機器登録されていません。", ""}},
        {"-11", {"通信に失敗しました。", "機器が利用可能な状態", "ではありません。"}},
        {"-20", {"通信に失敗しました。", "トークンが不正です。", ""}},
        {"-60", {"登録済みのカードです。", "", ""}},
        {"-61", {"サーバーの登録時刻が現時刻より", "新しいカードです。", "時計設定を見直してください。"}},
        {"-10004", {"登録済みのカードです。", "", ""}},
        {"-9999", {"通信に失敗しました。", "設定および接続を確認して", "ください。"}},
        {"-1", {"通信に失敗しました。", "設定および接続を確認して", "ください。"}},
        // Compared as text: another spelling of -10 is another code.
        {"-010", {"通信に失敗しました。", "設定および接続を確認して", "ください。"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(CardRegistration::errorLines(QString::fromLatin1(c.code)),
            (QStringList{QString::fromUtf8(c.lines[0]), QString::fromUtf8(c.lines[1]),
                QString::fromUtf8(c.lines[2])}));
    }
}

TEST(CardRegistration, OnlyZeroIsAccepted)
{
    // "00" is accepted, so here the code is read as a number. Qt's toInt yields 0 for "" and "abc"
    // as well, so a failed conversion has to be told apart from a real zero.
    const struct {
        const char* code;
        bool accepted;
    } cases[] = {{"0", true}, {"00", true}, {"-60", false}, {"-9999", false}, {"", false},
        {"abc", false}, {"1", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(CardRegistration::isAccepted(QString::fromLatin1(c.code)), c.accepted);
    }
}

TEST(CardRegistration, OwnerWithoutANameIsUnknownAndTheTimeIsLocal)
{
    EXPECT_EQ(CardRegistration::ownerName(QString()), QStringLiteral("不明"));
    EXPECT_EQ(CardRegistration::ownerName(QStringLiteral("山田")), QStringLiteral("山田"));
    // Single-digit parts show the zero padding: 2026, 1, 2, 3, 4, 5 must become 20260102030405.
    HxClock::set(QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5)));
    EXPECT_EQ(CardRegistration::sendTime(), QStringLiteral("20260102030405"));
    // The expectations above are non-fatal, so this line is reached even when one fails and later
    // tests get the running clock back.
    HxClock::useSystemClock();
}
