/*
 * Measures and cuts text by display columns, one for a narrow character and two for any other.
 * width() steps through the UTF-8 bytes with utf8ToUtf32, while left() steps through the UTF-16
 * units itself. right() returns what left() leaves over, so the two, given the same width, join up
 * to the whole text.
 */
#include "TextColumns.h"

#include <QByteArray>

#include <cstdio>

namespace TextColumns
{
namespace
{

// Narrow are ASCII, the overline and the half-width katakana block; everything else counts as two,
// even an accented Latin letter such as U+00E9.
bool isNarrow(unsigned long codePoint)
{
    return codePoint < 0x80 || codePoint == 0x203E || (codePoint >= 0xFF61 && codePoint <= 0xFF9F);
}

bool isContinuation(unsigned char c)
{
    return (c & 0xC0) == 0x80;
}

} // namespace

// Decodes one character and returns its length in bytes: E3 81 82 gives 0x3000 + 0x40 + 0x02 =
// 0x3042, length 3. Two- and three-byte forms take their length from the lead byte alone, so on
// text cut short it can reach past the end.
int utf8ToUtf32(const char* p, unsigned long* codePoint)
{
    const auto* s = reinterpret_cast<const unsigned char*>(p);
    const unsigned char lead = s[0];
    unsigned long cp = 0;
    int length = 4;
    if (lead < 0x80) {
        cp = lead;
        length = 1;
    } else if ((lead & 0xE0) == 0xC0) {
        cp = ((lead & 0x1FUL) << 6) | (s[1] & 0x3FUL);
        length = 2;
    } else if ((lead & 0xF0) == 0xE0) {
        // A zero byte ends the text: nothing beyond it is read.
        const unsigned long third = s[1] ? (s[2] & 0x3FUL) : 0;
        cp = ((lead & 0x0FUL) << 12) | ((s[1] & 0x3FUL) << 6) | third;
        length = 3;
    } else if ((lead & 0xF8) == 0xF0 && isContinuation(s[1]) && isContinuation(s[2])
        && isContinuation(s[3])) {
        cp = ((lead & 0x07UL) << 18) | ((s[1] & 0x3FUL) << 12) | ((s[2] & 0x3FUL) << 6)
            | (s[3] & 0x3FUL);
    } else {
        cp = 0x3013;
        // The lead byte and what follows it, up to five bytes, as far as the
        // text reaches.
        QByteArray line("ここに来るのは変？ ");
        char hex[8];
        std::snprintf(hex, sizeof hex, "0x%02x", s[0]);
        line += hex;
        for (int i = 1; i < 6 && s[i] != 0; ++i) {
            std::snprintf(hex, sizeof hex, ",0x%02x", s[i]);
            line += hex;
        }
        std::printf("%s\n", line.constData());
    }
    if (codePoint)
        *codePoint = cp;
    return length;
}

int width(const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    const char* p = bytes.constData();
    const char* const end = p + bytes.size();
    int columns = 0;
    while (p < end) {
        unsigned long cp = 0;
        const int n = utf8ToUtf32(p, &cp);
        columns += isNarrow(cp) ? 1 : 2;
        // Capped so that p never passes end, whatever length was returned.
        p += qMin<qptrdiff>(n, end - p);
    }
    return columns;
}

// Takes whole characters while they fit, so the result may be a column short: "aあb" at width 2
// gives "a", as the next character would make 3. A width of zero or less gives an empty string.
QString left(const QString& text, int width)
{
    int used = 0;
    int end = 0;
    const int size = text.size();
    while (end < size) {
        const QChar c = text.at(end);
        uint cp = c.unicode();
        int units = 1;
        // A character beyond the basic plane is never cut in half.
        if (c.isHighSurrogate() && end + 1 < size && text.at(end + 1).isLowSurrogate()) {
            cp = QChar::surrogateToUcs4(c, text.at(end + 1));
            units = 2;
        }
        const int w = isNarrow(cp) ? 1 : 2;
        if (used + w > width)
            break;
        used += w;
        end += units;
    }
    return text.left(end);
}

// Here width is the number of columns to skip, not the size of the result: "aあb" at width 2 gives
// "あb", because left() stopped after "a".
QString right(const QString& text, int width)
{
    return text.mid(left(text, width).size());
}

} // namespace TextColumns
