// The correction rules without a screen: the renumbering of going-out and
// re-entry pairs, the range of a time, which stamp a save names, and the
// receipts' lines.
#include "CorrectionRules.h"
#include "InquiryTestSupport.h"
#include "WorkReceipt.h"

#include <gtest/gtest.h>

using namespace inquiry;

// Feeds six cells to renumber, plays the returned rewrites onto a copy and compares the whole
// layout, so a missing rewrite shows as well as a wrong one. Filled pairs take 121/22, 123/24 and
// 125/26 by position, less one pair when an empty pair comes before them. Two empty pairs still
// move the third by one: {0, 0, 0, 0, 103, 4} ends as 123/24, not 121/22.
TEST(CorrectionRules, RenumberingGivesEachFilledPairItsNumberAfterTheEmptyOnes)
{
    // A layout: the six cells "103_1", "4_1", ... "4_3" as their kinds, 0
    // for an empty cell; the kinds afterwards.
    struct Case {
        const char* name;
        QList<int> before;
        QList<int> after;
    };
    const Case cases[] = {
        {"three plain pairs", {103, 4, 103, 4, 103, 4}, {121, 22, 123, 24, 125, 26}},
        {"already numbered: nothing to rewrite", {121, 22, 123, 24, 125, 26}, {121, 22, 123, 24, 125, 26}},
        {"the first pair empty: the second moves up", {0, 0, 103, 4, 0, 0}, {0, 0, 121, 22, 0, 0}},
        {"the first pair empty: both later ones move up", {0, 0, 123, 24, 125, 26}, {0, 0, 121, 22, 123, 24}},
        {"a lone third pair moves down one pair only", {0, 0, 0, 0, 103, 4}, {0, 0, 0, 0, 123, 24}},
        {"a numbered lone third pair moves down one pair only", {0, 0, 0, 0, 125, 26},
            {0, 0, 0, 0, 123, 24}},
        {"the middle pair empty", {121, 22, 0, 0, 125, 26}, {121, 22, 0, 0, 123, 24}},
        {"a half pair is no empty pair", {103, 0, 0, 4, 103, 4}, {121, 0, 0, 24, 125, 26}},
        {"a going-out alone in the second pair", {0, 0, 103, 0, 0, 0}, {0, 0, 121, 0, 0, 0}},
        {"nothing filled", {0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QList<CorrectionRules::PairCell> six;
        // The second member carries whether the cell is filled, derived here from a kind other
        // than 0, so {103, 0} reaches renumber as one filled and one empty cell.
        for (int kind : c.before)
            six << CorrectionRules::PairCell{true, kind != 0, kind, 0, QString()};
        QList<int> after = c.before;
        for (const CorrectionRules::Rewrite& r : CorrectionRules::renumber(six)) {
            EXPECT_NE(c.before.at(r.index), r.kind) << "a rewrite that changes nothing";
            after[r.index] = r.kind;
        }
        EXPECT_EQ(after, c.after);
    }
}

// The shift counts the pairs moved down: for column n the expected kind is 121 + 2 * (n - 1 -
// shift), or 22 + 2 * (n - 1 - shift) for a "4_n" column. "103_3" with shift 1 gives 121 + 2 * 1 =
// 123. Columns outside the three pairs give 0, even "103_4", whose prefix fits.
TEST(CorrectionRules, ANumberedKindForEachColumnAndShift)
{
    const struct {
        const char* column;
        int shift;
        int kind;
    } cases[] = {{"103_1", 0, 121}, {"4_1", 0, 22}, {"103_2", 0, 123}, {"4_2", 0, 24},
        {"103_3", 0, 125}, {"4_3", 0, 26}, {"103_2", 1, 121}, {"4_2", 1, 22}, {"103_3", 1, 123},
        {"4_3", 1, 24}, {"103_3", 2, 121}, {"4_3", 2, 22}, {"1_0", 0, 0}, {"103_4", 0, 0},
        {"2001_1", 1, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.column) + " shift " + std::to_string(c.shift));
        EXPECT_EQ(CorrectionRules::toKubunForUpdate(QString::fromLatin1(c.column), c.shift), c.kind);
    }
}

TEST(CorrectionRules, TheRangeOfATimeAndTheStampASaveNames)
{
    // The limits are the first minutes refused: 3180 is 53 * 60, one past 52:59, and 6000 is 100 *
    // 60, one past 99:59, which applies to kinds 5000 and 5001. A time of -1 counts as in range
    // for both groups.
    const struct {
        int kind;
        int minutes;
        bool out;
    } ranges[] = {{1, -1, false}, {1, 0, false}, {1, 3179, false}, {1, 3180, true},
        {102, 1470, false}, {4, 3180, true}, {5000, 3180, false}, {5001, 5999, false},
        {5000, 6000, true}, {5001, -1, false}};
    for (const auto& r : ranges) {
        SCOPED_TRACE(std::to_string(r.kind) + " " + std::to_string(r.minutes));
        EXPECT_EQ(CorrectionRules::isOutOfRange(r.kind, r.minutes), r.out);
    }
    EXPECT_EQ(CorrectionRules::rangeMessage(1), U("入力可能範囲は00:00～52:59です。"));
    EXPECT_EQ(CorrectionRules::rangeMessage(5001), U("入力可能範囲は00:00～99:59です。"));

    // 5000 resolves to the second argument and 5001 to the third; another kind such as 103 passes
    // through. A second argument of 0 comes back as 0, without falling back to the 3002 beside it.
    EXPECT_EQ(CorrectionRules::storedKind(5000, 3001, 3002), 3001);
    EXPECT_EQ(CorrectionRules::storedKind(5001, 3001, 3002), 3002);
    EXPECT_EQ(CorrectionRules::storedKind(5000, 0, 3002), 0);
    EXPECT_EQ(CorrectionRules::storedKind(103, 3001, 3002), 103);
    for (int k : {1, 102, 302, 303})
        EXPECT_EQ(CorrectionRules::pickFor(k), DBDakoku::PickLast) << k;
    for (int k : {103, 4, 121, 3001, 4001, 2001})
        EXPECT_EQ(CorrectionRules::pickFor(k), DBDakoku::PickFirst) << k;
}

TEST(WorkReceipt, FourFormatsAndTheirLines)
{
    const struct {
        int set;
        int format;
        QStringList headings;
        QStringList columns;
    } cases[] = {
        {0, 0, {"出 勤", "退 勤", "外出1", "再入1"}, {"1_0", "102_0", "103_1", "4_1"}},
        {0, 1, {"外出2", "再入2", "外出3", "再入3"}, {"103_2", "4_2", "103_3", "4_3"}},
        {1, 0, {"出 勤", "申請出", "退 勤", "申請退"}, {"1_0", "302_0", "102_0", "303_0"}},
        {1, 5, {"勤 務", "届出1", "届出2", "届出3"}, {"4000_1", "2001_1", "2001_2", "2001_3"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.set) + "/" + std::to_string(c.format));
        const WorkReceipt::Format f = WorkReceipt::format(c.set, c.format);
        EXPECT_EQ(f.headings, c.headings);
        EXPECT_EQ(f.columnKeys, c.columns);
    }
    // 15 bytes of name, then four fields of 6 bytes; an empty cell prints
    // "--:--", a category name is cut to three full-width characters.
    EXPECT_EQ(WorkReceipt::headingLine(U("総務部"), WorkReceipt::format(0, 0).headings),
        U("総務部          出 勤   退 勤   外出1   再入1 \n"));
    // A full-width character counts as two bytes: "04-10(水)" takes 9 and is padded to 15. One
    // space follows, and each 6-byte field starts 8 bytes after the one before, which keeps these
    // times under the headings above.
    EXPECT_EQ(WorkReceipt::rowLine(U("04-10(水)"), {"09:00", "24:30", "", ""}),
        U("04-10(水)       09:00   24:30   --:--   --:-- \n"));
    EXPECT_EQ(WorkReceipt::rowLine(U("山田"), {U("夜勤明け"), "", U("有休"), ""}),
        U("山田            夜勤明  --:--   有休    --:-- \n"));
}
