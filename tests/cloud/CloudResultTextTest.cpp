// The texts of the attendance services' result codes: the one table, and the
// forms the connection check and the firmware update show.
#include "CloudResultText.h"

#include <gtest/gtest.h>

namespace
{

// One row is a code and the four display lines it must give. Lines not used are empty strings, not
// null pointers.
struct Case {
    const char* code;
    const char* l1;
    const char* l2;
    const char* l3;
    const char* l4;
};

// The list has four entries in each case, so the comparison also fails when a text comes back with
// fewer or more lines.
QStringList expected(const Case& c)
{
    return {QString::fromUtf8(c.l1), QString::fromUtf8(c.l2), QString::fromUtf8(c.l3),
        QString::fromUtf8(c.l4)};
}

} // namespace

TEST(CloudResultText, EveryCodeGivesItsFourLines)
{
    // The code is part of the first line, except for -9999, which shows a plain error heading. The
    // lookup takes the code exactly as it comes: " -10" with a leading blank finds no row and is
    // shown with its blank.
    const Case cases[] = {
        {"-10", "エラー：-10", "通信IDが正しく", "ありません", ""},
        {"-11", "エラー：-11", "サービスが利用", "できない状態です", ""},
        {"-20", "エラー：-20", "トークンが不正です", "", ""},
        {"-21", "エラー：-21", "トークンの有効期限", "が切れています", ""},
        {"-30", "エラー：-30", "指定したハルバーン", "が見つかりません", ""},
        {"-31", "エラー：-31", "指定したハルバーン", "が利用できない", "状態です"},
        {"-1000", "エラー：-1000", "サービス利用を制限", "されています", ""},
        {"-1001", "エラー：-1001", "サービス利用期間", "ではありません", ""},
        {"-1003", "エラー：-1003", "端末情報が登録されて", "いません", ""},
        {"-1004", "エラー：-1004", "端末の利用が制限されて", "います", ""},
        {"-9999", "エラー", "ネットワーク異常です", "設定および接続を確認", "してください"},
        // No row: the code itself and an internal error.
        {"-12", "エラー：-12", "内部エラー", "", ""},
        {"-1002", "エラー：-1002", "内部エラー", "", ""},
        {"abc", "エラー：abc", "内部エラー", "", ""},
        {"", "エラー：", "内部エラー", "", ""},
        {" -10", "エラー： -10", "内部エラー", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(CloudResultText::lines(QString::fromUtf8(c.code)), expected(c));
    }
}

TEST(CloudResultText, AVeltoCodeReadsAsItsDecimalText)
{
    const Case cases[] = {
        {"-1001", "エラー：-1001", "サービス利用期間", "ではありません", ""},
        {"-12", "エラー：-12", "内部エラー", "", ""},
        {"5", "エラー：5", "内部エラー", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        // Going through toInt() picks the overload for numbers, which must agree with the text
        // form for codes with and without a row.
        EXPECT_EQ(CloudResultText::lines(QString::fromLatin1(c.code).toInt()), expected(c));
    }
    // Both services' no-answer code reads alike.
    EXPECT_EQ(CloudResultText::lines(-9999), CloudResultText::lines(QStringLiteral("-9999")));
}

TEST(CloudResultText, TheConnectionCheckKnowsOnlyItsServicesCodes)
{
    struct ModeCase {
        int mode;
        Case c;
    };
    // Mode 1 knows -10 and -31, mode 2 knows -1000 and -1004, and each treats the other's codes as
    // internal errors. Code 0 is a success here, with a text per mode, and -9999 reads the same in
    // both. The colon in the heading is the half-width one, unlike in the general table, so the
    // two headings are not interchangeable.
    const ModeCase cases[] = {
        {1, {"0", "接続成功", "ハルバーンクラウド", "センターとの接続に", "成功しました"}},
        {2, {"0", "接続成功", "センターとの接続に", "成功しました", ""}},
        {1, {"-10", "エラー:-10", "通信IDが正しく", "ありません", ""}},
        {1, {"-31", "エラー:-31", "指定したハルバーン", "が利用できない", "状態です"}},
        {1, {"-9999", "エラー", "ネットワーク異常です", "設定および接続を確認", "してください"}},
        // The other service's codes are no codes here.
        {1, {"-1000", "エラー:-1000", "内部エラー", "", ""}},
        {1, {"5", "エラー:5", "内部エラー", "", ""}},
        {2, {"-1000", "エラー:-1000", "サービス利用を制限", "されています", ""}},
        {2, {"-1004", "エラー:-1004", "端末の利用が制限されて", "います", ""}},
        {2, {"-9999", "エラー", "ネットワーク異常です", "設定および接続を確認", "してください"}},
        {2, {"-10", "エラー:-10", "内部エラー", "", ""}},
        {2, {"-1002", "エラー:-1002", "内部エラー", "", ""}},
    };
    for (const ModeCase& m : cases) {
        // The mode goes into the trace because the same code appears under both modes with
        // different texts.
        SCOPED_TRACE(std::string(m.c.code) + " mode " + std::to_string(m.mode));
        EXPECT_EQ(
            CloudResultText::connectionCheck(QString::fromLatin1(m.c.code), m.mode), expected(m.c));
    }
}

TEST(CloudResultText, TheFirmwareUpdateKeepsItsOwnSet)
{
    struct FwCase {
        bool imageCheck;
        Case c;
    };
    // -10 and -11 have wordings of their own, and codes outside the set, such as -21, fall back to
    // the network text instead of an internal error. The image flag matters for code 0, which then
    // means a bad image; -10 reads the same with or without it.
    const FwCase cases[] = {
        {false, {"-10", "エラー：-10", "機器登録されて", "いません", ""}},
        {false, {"-11", "エラー：-11", "機器が利用可能な", "状態ではありません", ""}},
        {false, {"-20", "エラー：-20", "トークンが不正です", "", ""}},
        {false, {"-21", "エラー", "ネットワーク異常です", "設定および接続を確認", "してください"}},
        {false,
            {"-9999", "エラー", "ネットワーク異常です", "設定および接続を確認", "してください"}},
        {false, {"-1", "エラー", "ネットワーク異常です", "設定および接続を確認", "してください"}},
        {true, {"0", "エラー", "イメージが異常です", "", ""}},
        {true, {"-10", "エラー：-10", "機器登録されて", "いません", ""}},
    };
    for (const FwCase& f : cases) {
        SCOPED_TRACE(std::string(f.c.code) + (f.imageCheck ? " image" : ""));
        EXPECT_EQ(CloudResultText::firmwareUpdate(QString::fromLatin1(f.c.code), f.imageCheck),
            expected(f.c));
    }
}
