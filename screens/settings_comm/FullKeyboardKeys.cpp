/*
 * Builds each layer's touch areas from fixed coordinates and maps symbol ids to the characters
 * they type. Letters and digits carry their character at the end of the id and are generated a row
 * at a time; symbols have worded ids and positions in one table, which keys() and symbolOf()
 * share. Both kinds of layer end with the same command keys.
 */
#include "FullKeyboardKeys.h"

namespace
{

// Keys are 55 px square and start 61 px apart, which leaves a gap of 6 px between neighbours.
constexpr short kKey = 55;
constexpr short kPitch = 61;

// The order of the entries is the order the areas are laid in, so it decides which of two
// overlapping keys gets the touch.
const struct {
    const char* id;
    char c;
    short x;
    short y;
} kSymbols[] = {
    {"Full_EXCL", '!', 42, 73},
    {"Full_DQUO", '"', 103, 73},
    {"Full_HASH", '#', 164, 73},
    {"Full_DOLL", '$', 225, 73},
    {"Full_PERC", '%', 286, 73},
    {"Full_AMPE", '&', 347, 73},
    {"Full_APOS", '\'', 408, 73},
    {"Full_LPAR", '(', 469, 73},
    {"Full_RPAR", ')', 530, 73},
    {"Full_EQUA", '=', 12, 134},
    {"Full_TILD", '~', 73, 134},
    {"Full_HAT", '^', 134, 134},
    {"Full_SCOL", ';', 195, 134},
    {"Full_COLO", ':', 256, 134},
    {"Full_BAPO", '`', 317, 134},
    {"Full_SLAS", '/', 378, 134},
    {"Full_ASTE", '*', 439, 134},
    {"Full_DASH", '-', 500, 134},
    {"Full_PLUS", '+', 561, 134},
    {"Full_LESS", '<', 42, 195},
    {"Full_GRAT", '>', 103, 195},
    {"Full_QUES", '?', 164, 195},
    {"Full_UNDE", '_', 225, 195},
    {"Full_AT", '@', 286, 195},
    {"Full_COMM", ',', 347, 195},
    {"Full_DOT", '.', 408, 195},
    {"Full_YEN", '\\', 469, 195},
    {"Full_VBAR", '|', 530, 195},
    {"Full_LKET", '[', 73, 256},
    {"Full_RKET", ']', 134, 256},
    // The space bar runs under the two braces, which are laid after it.
    {"Full_SPCE", ' ', 195, 256},
    {"Full_LBRA", '{', 439, 256},
    {"Full_RBRA", '}', 500, 256},
};
// From x 195 the space bar reaches 529, across the brace at 439 and into the one at 500.
constexpr short kSpaceWidth = 334;

Keypad::KeypadShape shape(const QString& id, short x, short y, short w = kKey, short h = kKey)
{
    Keypad::KeypadShape s;
    s.id = id;
    s.x = x;
    s.y = y;
    s.w = w;
    s.h = h;
    return s;
}

// One row of character keys, left to right on the pitch.
void row(QList<Keypad::KeypadShape>* out, const char* chars, short x, short y)
{
    // The character put at the end of the id is what FullKeyboard::clickKey() takes back off with
    // right(1), so the case of the row decides the case typed.
    for (const char* c = chars; *c; ++c, x += kPitch)
        out->append(shape(QStringLiteral("Full_") + QLatin1Char(*c), x, y));
}

// Delete, cancel, the three layer keys and enter: the same on every layer.
void commandKeys(QList<Keypad::KeypadShape>* out)
{
    out->append(shape(QStringLiteral("Full_Del"), 561, 12));
    out->append(shape(QStringLiteral("Full_Cancel"), 622, 12, 115));
    // The layer keys lack the "Full_" prefix, since clickLayer() handles them and not clickKey().
    out->append(shape(QStringLiteral("Mode_Pad_Up"), 622, 73, 115));
    out->append(shape(QStringLiteral("Mode_Pad_Low"), 622, 134, 115));
    out->append(shape(QStringLiteral("Mode_Pad_Sym"), 622, 195, 115));
    out->append(shape(QStringLiteral("Full_Enter"), 622, 256, 115));
}

} // namespace

QList<Keypad::KeypadShape> FullKeyboardKeys::keys(Layer layer)
{
    QList<Keypad::KeypadShape> out;
    if (layer == Symbols) {
        // The space entry is recognised by its character and is the one key given the wide area.
        for (const auto& s : kSymbols)
            out.append(shape(QLatin1String(s.id), s.x, s.y, s.c == ' ' ? kSpaceWidth : kKey));
        out.append(shape(QStringLiteral("Full_Left"), 12, 256));
        out.append(shape(QStringLiteral("Full_Right"), 561, 256));
        commandKeys(&out);
        return out;
    }
    const bool upper = layer == Upper;
    // Ten keys from x 12 put the last at 12 + 9 * 61 = 561. The nine-key row starts 30 px further
    // in, about half a pitch.
    row(&out, "1234567890", 12, 73);
    row(&out, upper ? "QWERTYUIOP" : "qwertyuiop", 12, 134);
    row(&out, upper ? "ASDFGHJKL" : "asdfghjkl", 42, 195);
    row(&out, upper ? "ZXCVBNM" : "zxcvbnm", 103, 256);
    // The arrows enclose the bottom row: seven letters from 103 end at 469 + 55 = 524, just before
    // the right arrow at 530.
    out.append(shape(QStringLiteral("Full_Left"), 42, 256));
    out.append(shape(QStringLiteral("Full_Right"), 530, 256));
    commandKeys(&out);
    return out;
}

QString FullKeyboardKeys::picture(Layer layer)
{
    switch (layer) {
    case Upper:
        return QStringLiteral("../Parts/設定系/キーパット/大文字.png");
    case Symbols:
        return QStringLiteral("../Parts/設定系/キーパット/記号.png");
    case Lower:
        break;
    }
    return QStringLiteral("../Parts/設定系/キーパット/小文字.png");
}

QChar FullKeyboardKeys::symbolOf(const QString& id)
{
    for (const auto& s : kSymbols)
        if (id == QLatin1String(s.id))
            return QLatin1Char(s.c);
    // A space is not a null character, so callers can test isNull() without losing the space bar.
    return QChar();
}
