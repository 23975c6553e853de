// The keypad's value entry: keys pressed, the edit string they leave, whether
// it is long enough and the values it converts to, key type by key type.
#include "KeypadEntry.h"
#include "HxClock.h"
#include "KeypadText.h"
#include "QtPrinters.h"
#include "TestRoot.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <gtest/gtest.h>

namespace
{

QString U(const char* s)
{
    return QString::fromUtf8(s);
}

// Keys as one text: digits, F (fill key), C (clear key).
void type(KeypadEntry* e, const char* keys)
{
    for (const char* k = keys; *k; ++k) {
        if (*k == 'F')
            e->calcFree();
        else if (*k == 'C')
            e->calcClear();
        else
            e->calcValue(QString(QLatin1Char(*k)));
    }
}

// Where longEnough is false, result repeats the starting values, because getValues() falls back on
// them for an entry that is too short. A refused key does not by itself make an entry too short,
// so refused is counted separately.
struct Case {
    const char* name;
    const char* keyType;
    QList<int> start; // values the keypad was given
    const char* keys;
    const char* edit; // edit string after the keys
    bool longEnough;
    QList<int> result; // getValues()
    int refused; // error beeps
};

// The clock stands at 10 May 2024, 9:30, because the date entry fills in the current year and the
// tables expect 2024. run() plays each row on a new KeypadEntry, so nothing typed in one case
// reaches the next.
class KeypadEntryTest : public ::testing::Test
{
protected:
    void SetUp() override { HxClock::set(QDateTime(QDate(2024, 5, 10), QTime(9, 30))); }
    // Puts the real clock back so that the set time does not reach tests that run later.
    void TearDown() override { HxClock::useSystemClock(); }

    int refusals() const
    {
        int n = 0;
        for (const QString& c : root.calls())
            n += c.startsWith(QLatin1String("Chirpd 4 ")) ? 1 : 0;
        return n;
    }

    void run(const Case* cases, size_t count, int workHours = 47)
    {
        for (size_t i = 0; i < count; ++i) {
            const Case& c = cases[i];
            SCOPED_TRACE(c.name);
            // refusals() counts from here, so beeps of the previous case are not added.
            root.clearCalls();
            KeypadEntry e;
            e.setWorkHoursLimit(workHours);
            // The key type comes before the values because it decides how they are written into
            // the edit string: 570 becomes "0930" for 時刻.
            e.setKeyType(U(c.keyType));
            e.setOriginalValues(c.start);
            type(&e, c.keys);
            EXPECT_EQ(e.value, U(c.edit));
            EXPECT_EQ(e.isMinimumOrMore(), c.longEnough);
            EXPECT_EQ(e.getValues(), c.result);
            EXPECT_EQ(refusals(), c.refused);
        }
    }

    TestRoot root;
};

} // namespace

// In a full entry the next digit takes the place of the last: 1, 12, then 3 gives 13. The range
// check comes after that, so 2, 3, 5 in hours tries 25, is refused and leaves 2, not 23. Port
// 65536 is refused at its fifth digit for being above 65535 and leaves 6553. 時計画面 shows its value
// plus one, so typing 3 stores 2.
TEST_F(KeypadEntryTest, NumbersReplaceOnTheFirstKeyAppendAfterAndReplaceTheLastWhenFull)
{
    const Case cases[] = {
        {"stored value shown", "分", {25}, "", "25", true, {25}, 0},
        {"first key replaces the value", "分", {25}, "1", "1", true, {1}, 0},
        {"second key appends", "分", {25}, "12", "12", true, {12}, 0},
        {"full entry: the last digit is replaced", "分", {25}, "123", "13", true, {13}, 0},
        {"leading zero kept in the edit string", "分", {25}, "05", "05", true, {5}, 0},
        {"three-digit seconds", "秒三桁", {0}, "1234", "124", true, {124}, 0},
        {"clock design counted from 1", "時計画面", {0}, "", "1", true, {0}, 0},
        {"clock design typed 3", "時計画面", {0}, "3", "3", true, {2}, 0},
        {"unknown key type takes one digit", "", {-1}, "47", "7", true, {7}, 0},
        {"choice: the key replaces", "するしない", {1}, "0", "0", true, {0}, 0},
        {"choice: every key replaces", "出勤退勤", {0}, "34", "4", true, {4}, 0},
        {"port at its limit", "ポート番号", {80}, "65535", "65535", true, {65535}, 0},
        {"port above its limit", "ポート番号", {80}, "65536", "6553", true, {6553}, 1},
        {"hours 25 refused, nothing restored", "時", {0}, "235", "2", true, {2}, 1},
    };
    run(cases, std::size(cases));
}

// A clear on an untouched value empties the entry, a clear on an empty one brings the value back,
// and after typing it takes off a digit. The pair {37, 1} is put in ascending order as "0137".
// Taking the 4 from "1204" takes its leading zero too, leaving "12". Emptying 磁気カード3 is a complete
// entry meaning unset (-1), while an emptied ID is too short.
TEST_F(KeypadEntryTest, ClearKeyEmptiesFirstThenBacksUpThenRestores)
{
    const Case cases[] = {
        {"first clear empties", "分", {25}, "C", "", false, {25}, 0},
        {"clear on empty restores", "分", {25}, "CC", "25", true, {25}, 0},
        {"clear after typing backs up", "分", {25}, "12C", "1", true, {1}, 0},
        {"choice: clear after a key restores", "するしない", {1}, "0C", "1", true, {1}, 0},
        {"ID starts empty", "ID", {-1}, "", "", false, {-1}, 0},
        {"ID with leading zeros", "ID", {-1}, "000123", "000123", true, {123}, 0},
        {"stored ID in nine digits", "ID", {12345678}, "", "012345678", true, {12345678}, 0},
        {"ID cleared and empty is too short", "ID", {12345678}, "C", "", false, {12345678}, 0},
        {"magnetic field range in order", "磁気カード1", {37, 1}, "", "0137", true, {1, 37}, 0},
        {"magnetic range fill key", "磁気カード1", {37, 1}, "5F", "05", false, {37, 1}, 0},
        {"magnetic range backspace drops a zero", "磁気カード1", {37, 1}, "1204C", "12", false,
            {37, 1}, 0},
        {"magnetic number unset by clearing", "磁気カード3", {12}, "C", "", true, {-1}, 0},
        {"magnetic range left unset is both unset", "磁気カード1", {-1, -1}, "", "-1", true,
            {-1, -1}, 0},
        {"magnetic range half unset reads as unset", "磁気カード1", {-1, 20}, "", "-1", true,
            {-1, -1}, 0},
    };
    run(cases, std::size(cases));
}

// Leading zeros count for the length but not in the value: 12 in a four-digit type is shown as
// "0012" and comes back as 12. An unset password starts empty and is too short, not complete with
// -1.
TEST_F(KeypadEntryTest, PasswordsTakeExactlyTheirLength)
{
    const Case cases[] = {
        {"starts empty", "パスワード******", {-1}, "", "", false, {-1}, 0},
        {"too short keeps the previous values", "パスワード******", {-1}, "12345", "12345", false,
            {-1}, 0},
        {"six digits", "パスワード******", {-1}, "123456", "123456", true, {123456}, 0},
        // Masked, a full entry refuses the digit rather than change unseen.
        {"a seventh digit is refused", "パスワード******", {-1}, "1234567", "123456", true,
            {123456}, 1},
        {"a ninth digit of eight is refused", "パスワード********", {-1}, "123456789", "12345678",
            true, {12345678}, 1},
        {"a fifth digit of four is refused", "パスワード****", {-1}, "00125", "0012", true, {12}, 1},
        {"leading zeros", "パスワード****", {-1}, "0012", "0012", true, {12}, 0},
        {"four of eight are too short", "パスワード********", {-1}, "1234", "1234", false, {-1}, 0},
        {"stored six-digit password padded", "パスワード", {42}, "", "000042", true, {42}, 0},
        {"unset six-digit password is empty", "パスワード", {-1}, "", "", false, {-1}, 0},
        {"unset eight-digit password is empty", "パスワード********", {-1}, "", "", false, {-1}, 0},
        {"stored four-digit password as typed", "パスワード****", {12}, "", "0012", true, {12}, 0},
    };
    run(cases, std::size(cases));
}

// After the owner refused an entry, a masked one starts again empty and the
// next digits make a new entry; a visible one stays as typed, to be mended.
TEST_F(KeypadEntryTest, ARefusedMaskedEntryStartsEmpty)
{
    const struct {
        const char* name;
        const char* keyType;
        QList<int> start;
        const char* before; // typed, then refused
        const char* after; // typed after the refusal
        const char* edit;
        QList<int> result;
    } cases[] = {
        {"short password, then six digits", "パスワード", {-1}, "2468", "246810", "246810",
            {246810}},
        {"stored password, short entry", "パスワード", {135792}, "24", "864209", "864209",
            {864209}},
        {"full wrong code, then the right one", "パスワード******", {-1}, "731469", "731468",
            "731468", {731468}},
        {"day code", "パスワード********", {-1}, "1234", "05555516", "05555516", {5555516}},
        {"a visible port stays", "ポート番号", {80}, "80", "8", "808", {808}},
        {"a visible time stays", "時刻", {540}, "12", "3", "123", {723}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        root.clearCalls();
        KeypadEntry e;
        e.setKeyType(U(c.keyType));
        e.setOriginalValues(c.start);
        type(&e, c.before);
        e.entryRefused();
        // Only the masked types are emptied by entryRefused(). A visible entry goes on from where
        // it was: "12" and then 3 give "123", read as 12:03, which is 723 minutes.
        if (KeypadText::isPassword(U(c.keyType))) {
            EXPECT_EQ(e.value, QString());
            EXPECT_FALSE(e.isMinimumOrMore());
        }
        type(&e, c.after);
        EXPECT_EQ(e.value, U(c.edit));
        EXPECT_EQ(e.getValues(), c.result);
        // Neither entryRefused() nor the digits typed after it may sound the error beep.
        EXPECT_EQ(refusals(), 0);
    }
}

// Values are minutes since midnight, so "0930" is 570. Hours are checked at their second digit and
// minutes at theirs: in "1275" the 7 passes, the 5 is refused, and "127" reads as 12:07, or 727.
// For 時刻NULL the first clear of a set time gives "-1", a digit is then refused, and a second clear
// restores the time. If it began at -1, one clear leaves it ready for digits.
TEST_F(KeypadEntryTest, TimesCheckHoursAndMinutesAsTyped)
{
    const Case cases[] = {
        {"stored time", "時刻", {570}, "", "0930", true, {570}, 0},
        {"75 minutes refused", "時刻", {570}, "1275", "127", true, {727}, 1},
        {"24 hours refused", "時刻", {570}, "24", "2", false, {570}, 1},
        {"fill key closes the hours", "時刻", {570}, "9F30", "0930", true, {570}, 0},
        {"fill key on an empty entry", "時刻", {570}, "CF15", "0015", true, {15}, 0},
        {"too short", "時刻", {570}, "12", "12", false, {570}, 0},
        {"unset time stays unset", "時刻", {-1}, "", "-1", true, {-1}, 0},
        {"unset clock time stays unset", "時刻設定", {-1}, "", "-1", true, {-1}, 0},
        {"digit after unset replaces it", "時刻", {-1}, "0800", "0800", true, {480}, 0},
        {"none by the first clear", "時刻NULL", {600}, "C", "-1", true, {-1}, 0},
        {"digit after none refused", "時刻NULL", {600}, "C1", "-1", true, {-1}, 1},
        {"clear again restores", "時刻NULL", {600}, "CC", "1000", true, {600}, 0},
        {"clear on none keeps it ready for digits", "時刻NULL", {-1}, "C0930", "0930", true, {570},
            0},
        {"clear on none twice", "時刻NULL", {-1}, "CC7", "7", false, {-1}, 0},
        {"work time 47 hours", "勤務時刻", {-1}, "4759", "4759", true, {47 * 60 + 59}, 0},
        {"work time 48 hours refused", "勤務時刻", {-1}, "48", "4", false, {-1}, 1},
        {"work time emptied is unset", "勤務時刻", {600}, "C", "", true, {-1}, 0},
        {"work time 2 up to 99 hours", "勤務時刻2", {-1}, "9959", "9959", true, {99 * 60 + 59}, 0},
        {"work time 2 minutes still checked", "勤務時刻2", {-1}, "9960", "996", true, {99 * 60 + 6},
            1},
    };
    run(cases, std::size(cases));
}

// 52 hours 59 minutes are 52 * 60 + 59 = 3179. Of the types tried, the limit moves 勤務時刻 alone:
// 勤務時刻2 still takes 99 hours and 時刻 still refuses 24.
TEST_F(KeypadEntryTest, WorkTimeHoursWidenForScreensThatAskForIt)
{
    const Case cases[] = {
        {"52:59 within the widened range", "勤務時刻", {-1}, "5259", "5259", true, {3179}, 0},
        {"53 hours refused", "勤務時刻", {-1}, "53", "5", false, {-1}, 1},
        {"work time 2 keeps its own 99", "勤務時刻2", {-1}, "9900", "9900", true, {5940}, 0},
        {"plain times keep 23", "時刻", {0}, "24", "2", false, {0}, 1},
    };
    run(cases, std::size(cases), 52);
}

// The fill key completes the first time to four digits: 9 becomes "0900", 123 becomes "1230",
// empty becomes "0000". The second time may end after three digits, so "175" is 17:05, or 1025. In
// "1760" the last 0 is refused, and "176" is left as 17:06. An emptied band counts as complete and
// gives {-1, -1}.
TEST_F(KeypadEntryTest, TimeBandsCheckBothTimesAndFillTheStart)
{
    const Case cases[] = {
        {"stored band", "時刻帯", {540, 1080}, "", "09001800", true, {540, 1080}, 0},
        {"unset band", "時刻帯", {-1, -1}, "", "-1-1", true, {-1, -1}, 0},
        {"25 hours refused at the second digit", "時刻帯", {540, 1080}, "25", "2", false,
            {540, 1080}, 1},
        {"9 and fill", "時刻帯", {540, 1080}, "9F", "0900", false, {540, 1080}, 0},
        {"12 and fill", "時刻帯", {540, 1080}, "12F", "1200", false, {540, 1080}, 0},
        {"123 and fill", "時刻帯", {540, 1080}, "123F", "1230", false, {540, 1080}, 0},
        {"fill on empty", "時刻帯", {540, 1080}, "CF", "0000", false, {540, 1080}, 0},
        {"end with three digits", "時刻帯", {540, 1080}, "9F175", "0900175", true, {540, 1025}, 0},
        {"end minutes 60 refused", "時刻帯", {540, 1080}, "9F1760", "0900176", true, {540, 1026},
            1},
        {"emptied band is unset", "時刻帯", {540, 1080}, "C", "", true, {-1, -1}, 0},
    };
    run(cases, std::size(cases));
}

// Clearing a stored date leaves this year's four digits, not an empty entry. The day is checked
// against month and year: 2024 accepts 29 February, while 30 is refused at the 0, which leaves
// "2024023", read as 3 February. The fill key turns month 1 into "01" but refuses a lone 0.
// Backspace over "05" takes the zero as well.
TEST_F(KeypadEntryTest, DatesCheckYearMonthAndDay)
{
    const Case cases[] = {
        {"stored date", "年月日設定", {2017, 1, 5}, "", "20170105", true, {2017, 1, 5}, 0},
        {"first clear gives this year", "年月日設定", {2017, 1, 5}, "C", "2024", false,
            {2017, 1, 5}, 0},
        {"30 February refused", "年月日設定", {2017, 1, 5}, "C0230", "2024023", true, {2024, 2, 3},
            1},
        {"29 February of a leap year", "年月日設定", {2017, 1, 5}, "C0229", "20240229", true,
            {2024, 2, 29}, 0},
        {"one-digit month filled", "年月日設定", {2017, 1, 5}, "20171F", "201701", false,
            {2017, 1, 5}, 0},
        {"month 0 cannot be filled", "年月日設定", {2017, 1, 5}, "20170F", "20170", false,
            {2017, 1, 5}, 1},
        {"year 2015 refused", "年月日設定", {2017, 1, 5}, "2015", "201", false, {2017, 1, 5}, 1},
        {"month 13 refused", "年月日設定", {2017, 1, 5}, "201713", "20171", false, {2017, 1, 5}, 1},
        {"backspace drops the month's zero", "年月日設定", {2017, 1, 5}, "201705C", "2017", false,
            {2017, 1, 5}, 0},
        {"fill key when untouched gives this year", "年月日設定", {2017, 1, 5}, "F", "2024", false,
            {2017, 1, 5}, 0},
    };
    run(cases, std::size(cases));
}

// Both dates are whole numbers in the form 20170101. The order is checked once the second date is
// complete, so an end before the start is refused at the sixteenth digit. A last day of one digit
// is read with a zero before it, "2017015" as 20170105.
TEST_F(KeypadEntryTest, DatePeriodsMustNotEndBeforeTheyStart)
{
    const Case cases[] = {
        {"stored period", "年月日期間", {20170101, 20171231}, "", "2017010120171231", true,
            {20170101, 20171231}, 0},
        {"ending before the start refused at the last digit", "年月日期間", {20170101, 20171231},
            "2017123120170101", "201712312017010", true, {20171231, 2017010}, 1},
        {"one-digit last day padded", "年月日期間", {20170101, 20171231}, "201701012017015",
            "201701012017015", true, {20170101, 20170105}, 0},
        {"invalid first date refused", "年月日期間", {20170101, 20171231}, "20170230", "2017023",
            false, {20170101, 20171231}, 1},
        {"unset period", "年月日期間", {-1, -1}, "", "-1-1", true, {-1, -1}, 0},
    };
    run(cases, std::size(cases));
}

// The first three octets hold three digits each in the edit string, while the fourth may be
// shorter: 10, 0 and 0 with the fill key, then 1, give "0100000001". Backspace removes a digit and
// then the leading zeros left in that octet: "192034" becomes "1923", and "192003" becomes "192".
TEST_F(KeypadEntryTest, AddressesCheckEveryOctet)
{
    const Case cases[] = {
        {"stored address", "アドレス", {192, 168, 1, 10}, "", "192168001010", true,
            {192, 168, 1, 10}, 0},
        {"unset address", "アドレス", {-1, -1, -1, -1}, "", "-1-1-1-1", true, {-1, -1, -1, -1}, 0},
        {"256 refused", "アドレス", {-1, -1, -1, -1}, "256", "25", false, {-1, -1, -1, -1}, 1},
        {"fill key pads the octet", "アドレス", {-1, -1, -1, -1}, "25F", "025", false,
            {-1, -1, -1, -1}, 0},
        {"fourth octet as typed", "アドレス", {-1, -1, -1, -1}, "10F0F0F1", "0100000001", true,
            {10, 0, 0, 1}, 0},
        {"backspace of a zero octet", "アドレス", {-1, -1, -1, -1}, "192003C", "192", false,
            {-1, -1, -1, -1}, 0},
        {"backspace rewrites the octet", "アドレス", {-1, -1, -1, -1}, "192034C", "1923", false,
            {-1, -1, -1, -1}, 0},
        {"emptied address is unset", "アドレス2", {10, 0, 0, 1}, "C", "", true, {-1, -1, -1, -1},
            0},
        {"a full address replaces its last digit", "アドレス2", {-1, -1, -1, -1}, "1921680010109",
            "192168001019", true, {192, 168, 1, 19}, 0},
    };
    run(cases, std::size(cases));
}

// isSecret() goes by the key type alone, whatever has been typed. Of the three 磁気カード types listed,
// just the third counts as secret.
TEST(KeypadEntrySecret, PasswordsIdsAndSecurityNumbersNeverReachTheLog)
{
    const struct {
        const char* keyType;
        bool secret;
    } cases[] = {{"パスワード", true}, {"パスワード******", true}, {"ID", true}, {"磁気カード3", true},
        {"磁気カード1", false}, {"磁気カード2", false}, {"ポート番号", false}, {"時刻", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keyType);
        EXPECT_EQ(KeypadEntry::isSecret(U(c.keyType)), c.secret);
    }
}

// An address needs four values. With one given, the 192 is not kept as a partial address; all four
// places read -1.
TEST(KeypadEntryValueString, FewerValuesThanTheKeyTypeReadsCountAsUnset)
{
    KeypadEntry e;
    e.setKeyType(U("アドレス"));
    e.setOriginalValues({192});
    EXPECT_EQ(e.value, U("-1-1-1-1"));
    EXPECT_EQ(e.getValues(), (QList<int>{-1, -1, -1, -1}));
}

// A period with just its first date is valid, and so is one that starts and ends on the same day.
// For 時刻 the answer is no even with digits that would form a date.
TEST(KeypadEntryValidDate, ValidOnlyForCompleteCalendarDatesInTheAcceptedYears)
{
    const struct {
        const char* keyType;
        const char* edit;
        bool valid;
    } cases[] = {
        {"年月日設定", "20240229", true},
        {"年月日設定", "20230229", false},
        {"年月日設定", "20380101", false},
        {"年月日設定", "2024022", false},
        {"年月日期間", "20240101", true},
        {"年月日期間", "2024010120240101", true},
        {"年月日期間", "2024010220240101", false},
        {"時刻", "20240101", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.keyType) + " " + c.edit);
        KeypadEntry e;
        e.setKeyType(U(c.keyType));
        // The string is set directly, past the key checks, so that dates the calendar does not
        // have, such as 29 February 2023, can be tried as complete entries.
        e.value = U(c.edit);
        EXPECT_EQ(e.isValidDate(), c.valid);
    }
}

// The bounds are in the unit of the key type: minutes for a time, so 1439 is 23:59, and years for
// a date, where a day missing from the calendar, 31 April, is out as well. An unset band passes
// only if min allows it: {-1, -1} is accepted with min -1, but {540, -1} is refused with min 0.
// One octet of 300 puts the whole address out.
TEST(KeypadEntryRange, ValuesOutsideTheRowsBoundsAreRefusedWithTheRangeMessage)
{
    const struct {
        const char* name;
        const char* keyType;
        QList<int> values;
        int min, max;
        bool out;
        const char* message;
    } cases[] = {
        {"within", "分", {30}, 0, 60, false, "入力可能範囲は0分～60分です。"},
        {"above", "分", {61}, 0, 60, true, "入力可能範囲は0分～60分です。"},
        {"negative minimum shown as 0", "分", {-2}, -1, 60, true, "入力可能範囲は0分～60分です。"},
        {"band with an unset end", "時刻帯", {540, -1}, 0, 1439, true,
            "入力可能範囲は00:00～23:59です。"},
        {"band allowed unset", "時刻帯", {-1, -1}, -1, 1439, false,
            "入力可能範囲は00:00～23:59です。"},
        {"31 April", "年月日設定", {2024, 4, 31}, 2015, 2050, true,
            "入力可能範囲は2015.01.01～2050.12.31です。"},
        {"year outside", "年月日設定", {2051, 1, 1}, 2015, 2050, true,
            "入力可能範囲は2015.01.01～2050.12.31です。"},
        {"valid date", "年月日設定", {2024, 2, 29}, 2015, 2050, false,
            "入力可能範囲は2015.01.01～2050.12.31です。"},
        {"password bounds in digits", "パスワード******", {1000000}, 0, 999999, true,
            "入力可能範囲は0～999999です。"},
        {"address octet", "アドレス", {192, 300, 0, 1}, 0, 255, true, "入力可能範囲は0～255です。"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(KeypadEntry::isOutOfRange(U(c.keyType), c.values, c.min, c.max), c.out);
        // The message is built from key type and bounds, not from the value, so it is checked for
        // accepted values too. A minimum of -1 is shown as 0.
        EXPECT_EQ(KeypadText::rangeMessage(U(c.keyType), c.min, c.max), U(c.message));
    }
    EXPECT_EQ(KeypadText::shortMessage(), U("入力が不足しています。"));
}
