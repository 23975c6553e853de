/*
 * Holds the text being typed, its caret, its length limit and the shown layer, and turns key ids
 * into changes of them. open() resets all of these, so it comes before the first key of a field.
 * clickKey() and clickLayer() change the state and then ask the owner for a redraw: the foreground
 * alone for typing, the whole screen for a layer. The owner draws through setBgLayer() and
 * setFgValue(), and Enter goes straight to its trySave().
 */
#include "FullKeyboard.h"

#include "ItemPainter.h"
#include "LabelItemList.h"
#include "MyLabel.h"

FullKeyboard::FullKeyboard(Owner* owner, MyLabel* label, LabelItemList* item)
    : owner(owner)
    , label(label)
    , item(item)
{
}

void FullKeyboard::open(const QString& value, int maxLength, bool isSecretField)
{
    text = value;
    caretAt = value.size();
    maximum = maxLength;
    secret = isSecretField;
    shown = FullKeyboardKeys::Lower;
}

// ---------------------------------------------------------------- drawing

void FullKeyboard::drawLayer(Layer layer, int x, int y)
{
    ItemPainter(label, item).picture(x, y, FullKeyboardKeys::picture(layer));
    for (const Keypad::KeypadShape& s : FullKeyboardKeys::keys(layer))
        setBgKeypad(x, y, s);
}

void FullKeyboard::setBgKeypadFull(int x, int y)
{
    drawLayer(FullKeyboardKeys::Lower, x, y);
}

void FullKeyboard::setBgKeypadFullUpper(int x, int y)
{
    drawLayer(FullKeyboardKeys::Upper, x, y);
}

void FullKeyboard::setBgKeypadFullSymbol(int x, int y)
{
    drawLayer(FullKeyboardKeys::Symbols, x, y);
}

void FullKeyboard::setBgLayer(int x, int y)
{
    switch (shown) {
    case FullKeyboardKeys::Upper:
        setBgKeypadFullUpper(x, y);
        return;
    case FullKeyboardKeys::Symbols:
        setBgKeypadFullSymbol(x, y);
        return;
    case FullKeyboardKeys::Lower:
        break;
    }
    setBgKeypadFull(x, y);
}

void FullKeyboard::setBgKeypad(int x, int y, Keypad::KeypadShape shape)
{
    ItemPainter(label, item).area(shape.id, x + shape.x, y + shape.y, shape.w, shape.h);
}

void FullKeyboard::setFgValue(int x, int y, QString shownText)
{
    const EntryLine line = entryLine(shownText, caretAt, secret);
    ItemPainter painter(label, item);
    painter.text(line.first, x + 20, y + 20, line.px, 0, ItemPainter::White);
    painter.text(line.rest, x + 20, y + 41, line.px, 0, ItemPainter::White);
}

FullKeyboard::EntryLine FullKeyboard::entryLine(const QString& typed, int caret, bool isSecret)
{
    QString shownText = isSecret ? QString(typed.size(), QLatin1Char('*')) : typed;
    // The mark goes in after the masking, so it stays visible in a secret: "abc" with the caret at
    // 1 becomes "*|**". The bound keeps a caret beyond a shorter text at its end.
    shownText.insert(qBound(0, caret, shownText.size()), QLatin1Char('|'));
    EntryLine line;
    line.first = shownText.left(LineLength);
    line.rest = shownText.mid(LineLength);
    // The mark uses up one place: 39 characters still fit on one line at 26 px, while 40 push one
    // character to the second line and both lines to 18 px.
    line.px = line.rest.isEmpty() ? 26 : 18;
    return line;
}

// ---------------------------------------------------------------- keys

void FullKeyboard::clickKey(QString id)
{
    if (id == QLatin1String("Full_Del")) {
        updateScreenAndDelete();
    } else if (id == QLatin1String("Full_Enter")) {
        owner->trySave();
    } else if (id == QLatin1String("Full_Left")) {
        updateScreenAndLeft();
    } else if (id == QLatin1String("Full_Right")) {
        updateScreenAndRight();
    } else if (!FullKeyboardKeys::symbolOf(id).isNull()) {
        // Symbols are looked up before the last-character rule below, which would type "T" for
        // "Full_AT". The command ids come first for the same reason: "Full_Del" would type "l".
        updateScreenAndInput(QString(FullKeyboardKeys::symbolOf(id)));
    } else if (!id.isEmpty()) {
        // Digits and letters type the last character of their id.
        updateScreenAndInput(id.right(1));
    }
}

void FullKeyboard::updateScreenAndInput(QString typed)
{
    // A full text ignores the key but is still redrawn. A value opened longer than the maximum is
    // not cut; it only takes no more input until enough is deleted.
    if (text.size() < maximum) {
        text.insert(caretAt, typed);
        caretAt += typed.size();
    }
    owner->keyboardPartialRedraw();
}

void FullKeyboard::updateScreenAndLeft()
{
    if (caretAt > 0)
        --caretAt;
    owner->keyboardPartialRedraw();
}

void FullKeyboard::updateScreenAndRight()
{
    if (caretAt < text.size())
        ++caretAt;
    owner->keyboardPartialRedraw();
}

void FullKeyboard::updateScreenAndDelete()
{
    const int n = text.size();
    // With "abc", a caret at 3 leaves "ab" and moves to 2, while a caret at 1 removes the "b" and
    // stays at 1.
    if (n > 0) {
        // A backspace at the end, a forward delete inside the text.
        if (caretAt >= n) {
            text.chop(1);
            caretAt = n - 1;
        } else {
            text.remove(caretAt, 1);
        }
    }
    owner->keyboardPartialRedraw();
}

void FullKeyboard::setLayer(Layer layer)
{
    // Text and caret are left alone, so the layer can change in the middle of an entry.
    shown = layer;
    owner->keyboardFullRedraw();
}

void FullKeyboard::updateScreenInputLower()
{
    setLayer(FullKeyboardKeys::Lower);
}

void FullKeyboard::updateScreenInputUpper()
{
    setLayer(FullKeyboardKeys::Upper);
}

void FullKeyboard::updateScreenInputSymbol()
{
    setLayer(FullKeyboardKeys::Symbols);
}

bool FullKeyboard::clickLayer(const QString& id)
{
    if (id == QLatin1String("Mode_Pad_Low"))
        updateScreenInputLower();
    else if (id == QLatin1String("Mode_Pad_Up"))
        updateScreenInputUpper();
    else if (id == QLatin1String("Mode_Pad_Sym"))
        updateScreenInputSymbol();
    else
        return false;
    return true;
}
