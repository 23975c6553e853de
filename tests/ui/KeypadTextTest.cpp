// The keypad's words: stored values as the lists show them, and edit strings
// as the value display shows them.
#include "KeypadText.h"
#include "Keypad.h"
#include "QtPrinters.h"

#include <QString>
#include <gtest/gtest.h>

namespace
{
// Literals are read as UTF-8, so the Japanese key types and the expected words are compared as
// QStrings, not as bytes.
QString U(const char* s)
{
    return QString::fromUtf8(s);
}
} // namespace

TEST(KeypadToText, StoredValuesInTheWordsOfTheirKeyType)
{
    // What -1 becomes depends on the key type: "--" for 年月日設定, "---" for アドレス, なし for 時刻NULL, an
    // empty text for 勤務時刻. Clamping lifts it to zero, so 分 gives 0分 instead of -1分. Times are held
    // in minutes and the hour may pass 24: 1500 is 25 x 60 and shows 25:00, 3179 is 52 x 60 + 59
    // and shows 52:59. A code outside a list takes a default word, as volume 9 gives なし.
    const struct {
        const char* keyType;
        int value;
        bool clamp;
        const char* text;
    } cases[] = {
        {"するしない", 1, false, "する"},
        {"するしない", 0, false, "しない"},
        {"使用するしない", 1, false, "使用する"},
        {"有効無効", 0, false, "無効"},
        {"専用共用", 2, false, "専用"},
        {"1224", 5, false, "24H"},
        {"1224", 0, false, "12H"},
        {"自動手動", 1, false, "自動"},
        {"標準簡易", 1, false, "簡易"},
        {"秒", 30, false, "30秒"},
        {"秒三桁", 120, false, "120秒"},
        {"分", -1, true, "0分"},
        {"分", -1, false, "-1分"},
        {"時", 7, false, "7時"},
        {"日", 3, false, "3日"},
        {"日前まで", 3, false, "3日前まで"},
        {"カード登録", 2, false, "2枚"},
        {"ID", 123, false, "000000123"},
        {"年月日設定", -1, false, "--"},
        {"年月日設定", 2024, false, "2024"},
        {"年月日期間", -1, false, ""},
        {"アドレス", -1, false, "---"},
        {"アドレス2", 10, false, "10"},
        {"音源", 7, false, "ブザー音"},
        {"音量", 2, false, "中"},
        {"音量", 9, false, "なし"},
        {"スピーカー", 2, false, "内SP+外SP"},
        {"スピーカー", 0, false, "内部SP"},
        {"出勤退勤", 4, false, "後優先"},
        {"出勤退勤", 0, false, "標準"},
        {"時計画面", 0, false, "1"},
        {"時刻", 1500, false, "25:00"},
        {"時刻", -5, false, "--:--"},
        {"時刻帯", 540, false, "09:00"},
        {"時刻設定", 545, false, "09:05"},
        {"時刻NULL", -1, false, "なし"},
        {"勤務時刻", -1, false, ""},
        {"勤務時刻2", 3179, false, "52:59"},
        {"磁気カード3", 12, false, "0012"},
        {"磁気カード3", -1, false, ""},
        {"食券フォーマット", 1, false, "設定2"},
        {"食券フォーマット", 0, false, "設定1"},
        {"", -1, false, ""},
        {"", -2, false, "-2"},
        {"", 42, false, "42"},
    };
    for (const auto& c : cases) {
        // EXPECT lets the loop run on after a mismatch, so the trace has to tell which row failed.
        SCOPED_TRACE(std::string(c.keyType) + " " + std::to_string(c.value));
        EXPECT_EQ(Keypad::toText(U(c.keyType), c.value, c.clamp), U(c.text));
    }
}

TEST(KeypadToText, StoredPasswordsAreMaskedNeverInClear)
{
    // The number of stars comes from the key type and not from the value: 42 under パスワード still
    // gives six, so its length does not show. The value -1 gives an empty text instead of a mask.
    const struct {
        const char* keyType;
        int value;
        const char* text;
    } cases[] = {
        {"パスワード", 123456, "******"},
        {"パスワード", 42, "******"},
        {"パスワード", -1, ""},
        {"パスワード****", 1234, "****"},
        {"パスワード******", 654321, "******"},
        {"パスワード********", 12345678, "********"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keyType);
        const QString text = Keypad::toText(U(c.keyType), c.value, false);
        EXPECT_EQ(text, U(c.text));
        EXPECT_FALSE(text.contains(QString::number(c.value)));
    }
}

TEST(KeypadToText, HelpersNameEveryCodeAndFallBackOnTheFirst)
{
    EXPECT_EQ(Keypad::toTextFromMinute(540), U("09:00"));
    EXPECT_EQ(Keypad::toTextFromMinute(0), U("00:00"));
    // The code counts from 0 and the shown number from 1, so 2 reads as 3. The same shift makes
    // 設定3 of code 2 below, where -1 falls back to 設定1.
    EXPECT_EQ(Keypad::toTextFromTokeiGamen(2), U("3"));
    EXPECT_EQ(Keypad::toTextFromVolume(1), U("小"));
    EXPECT_EQ(Keypad::toTextFromVolume(3), U("大"));
    EXPECT_EQ(Keypad::toTextFromSpeaker(1), U("外部SP"));
    EXPECT_EQ(Keypad::toTextFromSpeaker(3), U("接点"));
    EXPECT_EQ(Keypad::toTextFromWorkType(1), U("出勤"));
    EXPECT_EQ(Keypad::toTextFromWorkType(3), U("出退勤"));
    EXPECT_EQ(Keypad::toTextFromBentoTichet(2), U("設定3"));
    EXPECT_EQ(Keypad::toTextFromBentoTichet(-1), U("設定1"));
}

TEST(KeypadDisplay, EditStringsWithSeparatorsUnitsAndMasks)
{
    // Separators go in as the digit groups fill. A date splits 4, 2, 2: 20171 is 2017.1 with the
    // month still open, while 201701 closes the month, drops its leading zero and gains a dot,
    // 2017.1. with the day to come. An address splits by threes, so 192168001 waits for its fourth
    // group. A period returns its first eight digits as the start date and hands the rest out
    // through second. 磁気カード1 pads each number to two places with a blank, so 0105 is " 1～ 5".
    const struct {
        const char* keyType;
        const char* edit;
        const char* text;
        const char* second;
    } cases[] = {
        {"時刻", "0930", "09:30", ""},
        {"時刻", "127", "12:7", ""},
        {"時刻", "1", "1", ""},
        {"時刻", "-1", "--:--", ""},
        {"時刻NULL", "-1", "なし", ""},
        {"勤務時刻", "-1", "", ""},
        {"勤務時刻2", "9959", "99:59", ""},
        {"時刻帯", "09001800", "09:00～18:00", ""},
        {"時刻帯", "09001", "09:00～1", ""},
        {"時刻帯", "090", "09:0", ""},
        {"時刻帯", "-1-1", "--:--～--:--", ""},
        {"年月日設定", "20170105", "2017.1.5", ""},
        {"年月日設定", "201701", "2017.1.", ""},
        {"年月日設定", "20171", "2017.1", ""},
        {"年月日設定", "2017", "2017.", ""},
        {"年月日設定", "20", "20", ""},
        {"年月日期間", "201701012017123", "2017.1.1～", "2017.12.3"},
        {"年月日期間", "20170101201712", "2017.1.1～", "2017.12."},
        {"年月日期間", "2017010120", "2017.1.1～", "20"},
        {"年月日期間", "20170101", "2017.1.1～", ""},
        {"年月日期間", "-1-1", "----.--.--～", "----.--.--"},
        {"アドレス", "192168001010", "192.168.1.10", ""},
        {"アドレス", "192168001", "192.168.1.", ""},
        {"アドレス", "1921", "192.1", ""},
        {"アドレス", "-1-1-1-1", "---.---.---.---", ""},
        {"アドレス2", "", "", ""},
        {"秒", "5", "5 秒", ""},
        {"日前まで", "3", "3 日前まで", ""},
        {"ID", "000123", "000123", ""},
        {"ポート番号", "8080", "8080", ""},
        {"ポート番号", "-1", "未設定", ""},
        {"パスワード", "123456", "******", ""},
        {"パスワード", "", "", ""},
        {"パスワード******", "1234", "****", ""},
        {"パスワード******", "-2", "エラー", ""},
        {"パスワード****", "-1", "", ""},
        {"磁気カード1", "0137", " 1～37", ""},
        {"磁気カード1", "0105", " 1～ 5", ""},
        {"磁気カード1", "-1", "", ""},
        {"磁気カード2", "7", "7", ""},
        {"時計画面", "3", "3", ""},
        {"カード登録", "3", "3枚", ""},
        {"カード登録", "", "", ""},
        {"するしない", "1", "する", ""},
        {"音量", "2", "中", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.keyType) + " " + c.edit);
        // A new string for each row, so that an end date left by a period row cannot turn up in a
        // row that expects none.
        QString second;
        EXPECT_EQ(KeypadText::display(U(c.keyType), U(c.edit), &second), U(c.text));
        EXPECT_EQ(second, U(c.second));
    }
}
