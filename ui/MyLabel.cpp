#include "MyLabel.h"

namespace
{

// Columns of one character on the terminal's fixed-pitch grid: what takes one
// byte in UTF-8, the overline and the half-width katakana forms are narrow.
int columnsOf(uint codePoint)
{
    if (codePoint < 0x80 || codePoint == 0x203E || (codePoint >= 0xFF61 && codePoint <= 0xFF9F))
        return 1;
    return 2;
}

} // namespace

QString MyLabel::Left(QString text, int width)
{
    int used = 0;
    int end = 0;
    const int size = text.size();
    while (end < size) {
        const QChar c = text.at(end);
        uint codePoint = c.unicode();
        int units = 1;
        // A character beyond the basic plane is one character of two UTF-16
        // units; it must never be cut in half.
        if (c.isHighSurrogate() && end + 1 < size && text.at(end + 1).isLowSurrogate()) {
            codePoint = QChar::surrogateToUcs4(c, text.at(end + 1));
            units = 2;
        }
        const int w = columnsOf(codePoint);
        if (used + w > width)
            break;
        used += w;
        end += units;
    }
    return text.left(end);
}
