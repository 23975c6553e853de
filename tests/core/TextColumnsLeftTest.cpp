/*
 * Checks how TextColumns::left cuts a text to a number of display columns. Half-width characters
 * use one column and others two, and the cut comes before the first character that would pass the
 * limit. Each test is a table of LeftCase rows that check() runs one by one.
 */
#include "QtPrinters.h"
#include "TextColumns.h"

#include <gtest/gtest.h>

namespace
{

struct LeftCase {
    const char* name;
    QString text;
    int width;
    QString expected;
};

void check(const LeftCase& c)
{
    SCOPED_TRACE(c.name);
    // Compared as UTF-8 strings, so a null result and an empty one count as equal.
    EXPECT_EQ(TextColumns::left(c.text, c.width).toStdString(), c.expected.toStdString());
}

TEST(TextColumnsLeft, HalfWidthTextsCountOneColumnACharacter)
{
    // The overline U+203E lies outside both ASCII and the half-width forms, yet it counts as one
    // column.
    const LeftCase cases[] = {
        {"ascii longer than the limit", "ABCDEFGH", 6, "ABCDEF"},
        {"ascii exactly at the limit", "ABCDEF", 6, "ABCDEF"},
        {"ascii shorter than the limit", "AB", 6, "AB"},
        {"blanks and marks are ascii", " a-b_c!", 6, " a-b_c"},
        {"half-width katakana", QStringLiteral("ｱｲｳｴｵｶｷ"), 6, QStringLiteral("ｱｲｳｴｵｶ")},
        {"first and last half-width forms", QStringLiteral("｡ﾟ｡ﾟ｡ﾟ｡"), 6, QStringLiteral("｡ﾟ｡ﾟ｡ﾟ")},
        {"overline", QString(7, QChar(0x203E)), 6, QString(6, QChar(0x203E))},
    };
    for (const LeftCase& c : cases)
        check(c);
}

TEST(TextColumnsLeft, FullWidthAndOtherCharactersCountTwoColumns)
{
    // At width 5 two wide characters use 4 columns and a third would need 6, so one column stays
    // unused. An emoji is two QChars but one character of two columns: in "A😀" at width 2 it would
    // end at column 3, so both of its halves are dropped.
    const LeftCase cases[] = {
        {"three full-width with ideographic spaces fit", QStringLiteral("出　勤"), 6,
            QStringLiteral("出　勤")},
        {"four full-width keep three", QStringLiteral("出勤退勤"), 6, QStringLiteral("出勤退")},
        {"odd width leaves the half column empty", QStringLiteral("出勤退勤"), 5,
            QStringLiteral("出勤")},
        {"just outside the half-width forms (U+FF60)", QString(4, QChar(0xFF60)), 6,
            QString(3, QChar(0xFF60))},
        {"just outside the half-width forms (U+FFA0)", QString(4, QChar(0xFFA0)), 6,
            QString(3, QChar(0xFFA0))},
        {"latin letter of two bytes", QStringLiteral("ééééé"), 6, QStringLiteral("ééé")},
        {"character beyond the basic plane is one wide character", QStringLiteral("😀😀😀😀"), 6,
            QStringLiteral("😀😀😀")},
        {"no half of a surrogate pair", QStringLiteral("A😀"), 2, "A"},
    };
    for (const LeftCase& c : cases)
        check(c);
}

TEST(TextColumnsLeft, MixedTextsStopBeforeTheCharacterThatWouldOverflow)
{
    // In "ABCDE出F" the wide character would reach column 7, which ends the cut. F is not taken
    // although column 6 is still free.
    const LeftCase cases[] = {
        {"mixed fits exactly", QStringLiteral("A出B勤"), 6, QStringLiteral("A出B勤")},
        {"wide character at the last column", QStringLiteral("ABCDE出"), 6, "ABCDE"},
        {"narrow after a stop is not taken", QStringLiteral("ABCDE出F"), 6, "ABCDE"},
        {"half-width after full-width", QStringLiteral("出勤ｱｲ"), 6, QStringLiteral("出勤ｱｲ")},
        {"half-width katakana then full-width", QStringLiteral("ｱｲｳ出勤"), 6,
            QStringLiteral("ｱｲｳ出")},
    };
    for (const LeftCase& c : cases)
        check(c);
}

TEST(TextColumnsLeft, EmptyTextOrTooSmallAWidthGivesEmptyText)
{
    const LeftCase cases[] = {
        {"empty text", "", 6, ""},
        {"null text", QString(), 6, ""},
        {"wide first character in one column", QStringLiteral("出勤"), 1, ""},
        {"zero width", "ABC", 0, ""},
        {"negative width", QStringLiteral("出"), -3, ""},
    };
    for (const LeftCase& c : cases)
        check(c);
}

} // namespace
