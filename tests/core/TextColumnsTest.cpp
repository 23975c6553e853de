// Display columns of texts on the terminal's fixed-pitch grid.
#include "QtPrinters.h"
#include "TextColumns.h"

#include <QByteArray>
#include <QString>
#include <gtest/gtest.h>

TEST(TextColumns, WidthCountsNarrowCharactersOnceAndOthersTwice)
{
    const struct {
        const char* text;
        int columns;
    } cases[] = {
        {"", 0}, {"AB", 2}, {"ｱｲｳ", 3}, // half-width katakana
        {"あいう", 6}, // hiragana
        {"ＡＢ", 4}, // full-width letters
        {"‾", 1}, // U+203E
        {"｡ﾟ", 2}, // U+FF61 and U+FF9F, the ends of the half-width range
        {"･", 1}, // U+FF65 inside it
        {"ﾠ", 2}, // U+FFA0 just past it
        {"é", 2}, // two bytes in UTF-8
        {"社員1", 5}, {"😀", 2}, // four bytes in UTF-8
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(TextColumns::width(QString::fromUtf8(c.text)), c.columns);
    }
}

TEST(TextColumns, RightTakesWhatLeftLeaves)
{
    const struct {
        const char* text;
        int width;
        const char* left;
        const char* right;
    } cases[] = {
        {"あいう", 3, "あ", "いう"},
        {"あいう", 4, "あい", "う"},
        {"あいう", 6, "あいう", ""},
        {"あいう", 0, "", "あいう"},
        {"ABCDEF", 4, "ABCD", "EF"},
        {"Aあ", 2, "A", "あ"},
        {"ｱｲｳｴ", 3, "ｱｲｳ", "ｴ"},
        {"", 5, "", ""},
        {"😀A", 1, "", "😀A"},
        {"😀A", 2, "😀", "A"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.text << " / " << c.width);
        const QString text = QString::fromUtf8(c.text);
        EXPECT_EQ(TextColumns::left(text, c.width), QString::fromUtf8(c.left));
        EXPECT_EQ(TextColumns::right(text, c.width), QString::fromUtf8(c.right));
    }
}

TEST(TextColumns, Utf8SequencesDecodeToTheirCodePoints)
{
    const struct {
        QByteArray bytes;
        int length;
        unsigned long codePoint;
    } cases[] = {
        {"A", 1, 0x41},
        {QByteArray("\0", 1), 1, 0},
        {"\xC3\xA9", 2, 0xE9},
        {"\xE3\x81\x82", 3, 0x3042},
        {"\xEF\xBD\xB1", 3, 0xFF71},
        {"\xF0\x9F\x98\x80", 4, 0x1F600},
        // Not a lead byte, or a four-byte lead without its three followers.
        {"\x80"
         "AB",
            4, 0x3013},
        {"\xF8\x80\x80\x80", 4, 0x3013},
        {"\xF0\x9F"
         "A",
            4, 0x3013},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes.toHex().toStdString());
        unsigned long cp = 0xFFFFFFFF;
        EXPECT_EQ(TextColumns::utf8ToUtf32(c.bytes.constData(), &cp), c.length);
        EXPECT_EQ(cp, c.codePoint);
        EXPECT_EQ(TextColumns::utf8ToUtf32(c.bytes.constData()), c.length);
    }
}
