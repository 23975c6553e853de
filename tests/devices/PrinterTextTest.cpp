// Text towards the printer: Shift_JIS with substitutes, printed widths, and
// cutting and padding to a width.
#include "PrinterModule.h"
#include "PrinterTestSupport.h"

#include <QString>
#include <gtest/gtest.h>

namespace
{

// Table-driven checks of the text functions in PrinterModule: conversion to the printer's bytes,
// the width of a text, and cutting and padding to a width. The measure throughout is the byte as
// converted, so a character that prints as a two-byte substitute counts as two. The width and
// leftOrPadding tests therefore run their results through utf8ToSJis as well. The tables need no
// printer and share no state; the last test alone sends text through a PrinterBench and looks at
// the bytes that arrive.
QString u(char32_t cp)
{
    const uint c = uint(cp);
    return QString::fromUcs4(&c, 1);
}

QString highSurrogateAlone()
{
    // 0xD842 is the first half of the UTF-16 pair for U+20BB7, the character the other rows use
    // whole.
    return QString(QChar(0xD842));
}

} // namespace

TEST(PrinterText, CharactersTheCodecCannotCarryPrintAsTheirSubstitutes)
{
    struct Case {
        const char* name;
        QString text;
        QByteArray bytes;
    };
    // The literal of the yen row is split after \x5c because a hex escape swallows every hex digit
    // that follows it: "\x5c1" would be read as one escape, not as a backslash byte and a 1.
    const Case cases[] = {
        {"minus sign as the hyphen", u(0x2212), QByteArray::fromHex("815d")},
        {"wave dash as the JIS wave dash", u(0x301C), QByteArray::fromHex("8160")},
        {"fullwidth tilde as the wave dash", u(0xFF5E), QByteArray::fromHex("8160")},
        {"swung dash as the wave dash", u(0x2053), QByteArray::fromHex("8160")},
        {"figure dash as a minus", u(0x2012), "-"},
        {"en dash as a minus", u(0x2013), "-"},
        {"em dash as a minus", u(0x2014), "-"},
        {"hyphen stays", u(0x2010), QByteArray::fromHex("815d")},
        {"yen sign as the JIS Roman byte", QStringLiteral("¥1,000"),
            "\x5c"
            "1,000"},
        {"overline as the JIS Roman byte", u(0x203E), "\x7e"},
        {"character outside the BMP as one ==", QStringLiteral("a") + u(0x20BB7) + "b", "a==b"},
        {"lone surrogate as ==", highSurrogateAlone() + "b", "==b"},
        {"character without a row as ==", u(0x2603), "=="},
        {"kanji and kana", QStringLiteral("日本ｶﾅ"), QByteArray::fromHex("93fa967b b6c5")},
        {"line end stays", QStringLiteral("A\n"), "A\n"},
        {"control characters print as blanks, never as commands",
            QStringLiteral("A") + QChar(0x1B) + "m" + QChar(0x1D) + "V" + QChar('\t') + "B",
            "A m V B"},
        {"DEL, which the codec would send as FS, as ==", QStringLiteral("A") + QChar(0x7F), "A=="},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray bytes = PrinterModule::utf8ToSJis(c.text);
        EXPECT_EQ(bytes, c.bytes);
        // None of the inputs holds a question mark, so one in the output would mean that a
        // character reached the codec without its substitute.
        EXPECT_FALSE(bytes.contains('?'));
    }
}

TEST(PrinterText, WidthIsTheNumberOfBytesPrinted)
{
    struct Case {
        const char* name;
        QString text;
        int width;
    };
    // The mixed row has nine full-width characters of two bytes each, which gives 18.
    const Case cases[] = {
        {"half-width katakana", QStringLiteral("ｱｲｳ"), 3},
        {"full-width katakana", QStringLiteral("アイウ"), 6},
        {"yen sign is one byte", QStringLiteral("¥1,000"), 6},
        {"overline is one byte", u(0x203E), 1},
        {"DEL is two", u(0x7F), 2},
        {"empty", QString(), 0},
        {"character outside the BMP prints as two bytes", u(0x20BB7), 2},
        {"en dash prints as one byte", u(0x2013), 1},
        {"minus sign prints as two bytes", u(0x2212), 2},
        {"mixed", QStringLiteral("【個人別打刻照会】"), 18},
        {"line end", QStringLiteral("ab\n"), 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PrinterModule::toByteCount(c.text), c.width);
        // Ties the count to the conversion: a new substitute of another length has to change both,
        // or columns laid out by toByteCount shift on paper.
        EXPECT_EQ(PrinterModule::toByteCount(c.text), PrinterModule::utf8ToSJis(c.text).size());
    }
}

TEST(PrinterText, LeftKeepsWholeCharactersWithinTheWidth)
{
    struct Case {
        const char* name;
        QString text;
        int width;
        QString result;
    };
    // The result may be narrower than the width. "abcあ" takes 3 + 2 = 5 bytes, so at width 4 only
    // "abc" is left, 3 bytes wide. U+20BB7 counts as the two bytes of its "==", so after "a" it
    // needs width 3.
    const Case cases[] = {
        {"double-byte character straddling the edge is dropped", QStringLiteral("abcあ"), 4,
            QStringLiteral("abc")},
        {"fits exactly", QStringLiteral("abcあ"), 5, QStringLiteral("abcあ")},
        {"half-width kana count one", QStringLiteral("ｶﾅあ"), 3, QStringLiteral("ｶﾅ")},
        {"a surrogate pair is never split", QStringLiteral("a") + u(0x20BB7) + "b", 2,
            QStringLiteral("a")},
        {"a surrogate pair kept whole", QStringLiteral("a") + u(0x20BB7) + "b", 3,
            QStringLiteral("a") + u(0x20BB7)},
        {"width 0", QStringLiteral("abc"), 0, QString()},
        {"negative width", QStringLiteral("abc"), -2, QString()},
        {"narrower text unchanged", QStringLiteral("ab"), 10, QStringLiteral("ab")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The result keeps the original characters; substitution is left to the conversion for
        // printing.
        EXPECT_EQ(PrinterModule::left(c.text, c.width), c.result);
    }
}

TEST(PrinterText, LeftOrPaddingIsAlwaysExactlyTheWidth)
{
    struct Case {
        const char* name;
        QString text;
        int width;
        QString result;
    };
    // "あいう" at width 5 keeps two characters, 4 bytes, and one blank fills the fifth.
    const Case cases[] = {
        {"cut before a straddling character, then one blank", QStringLiteral("あいう"), 5,
            QStringLiteral("あい ")},
        {"padded", QStringLiteral("abc"), 5, QStringLiteral("abc  ")},
        {"empty text", QString(), 3, QStringLiteral("   ")},
        {"exact", QStringLiteral("ｱｲｳあ"), 5, QStringLiteral("ｱｲｳあ")},
        {"surrogate pair at the edge", QStringLiteral("a") + u(0x20BB7), 2, QStringLiteral("a ")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString result = PrinterModule::leftOrPadding(c.text, c.width);
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(PrinterModule::utf8ToSJis(result).size(), c.width);
    }
}

TEST(PrinterText, PaddingNeverRemovesOrGoesNegative)
{
    struct Case {
        const char* name;
        QString text;
        int width;
        QString result;
    };
    // "【弁当】" is 8 bytes, so 25 blanks bring it to 33. The long title has 17 full-width characters,
    // 34 bytes, one more than the width, and must come back uncut.
    const Case cases[] = {
        {"blanks up to the width", QStringLiteral("【弁当】"), 33,
            QStringLiteral("【弁当】") + QString(25, QLatin1Char(' '))},
        {"exactly the width", QStringLiteral("abc"), 3, QStringLiteral("abc")},
        {"a title wider than the header's 33 bytes stays whole, without blanks",
            QStringLiteral("【あいうえおかきくけこさしすせそ】"), 33,
            QStringLiteral("【あいうえおかきくけこさしすせそ】")},
        {"negative width", QStringLiteral("ab"), -5, QStringLiteral("ab")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PrinterModule::appendBlankPadding(c.text, c.width), c.result);
    }
}

TEST(PrinterText, SubstitutesReachThePrinterInsteadOfQuestionMarks)
{
    PrinterBench bench;
    const QByteArray bytes = bytesPrintedBy(bench.printer, [] {
        PrinterModule::printString(
            QStringLiteral("5") + u(0x2212) + "3 9" + u(0x301C) + "17\n", 0, 0);
    });
    // The expected run reads 5, hyphen, "3 9", wave dash, "17", line feed. It is searched for
    // inside the bytes, so commands sent around the text do not disturb the check.
    EXPECT_TRUE(bytes.contains(QByteArray::fromHex("35 815d 33 20 39 8160 3137 0a")));
    EXPECT_FALSE(bytes.contains('?'));
}
