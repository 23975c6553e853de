#pragma once

#include "Keypad.h"

#include <QChar>
#include <QList>
#include <QString>

// The full keyboard's key tables, apart from any screen: the touch areas of
// each layer relative to the keyboard's origin, in the order they are laid
// (where two areas overlap the one laid last takes the touch), the layer
// pictures and the characters the symbol keys type. The captions are part
// of the pictures.
class FullKeyboardKeys
{
public:
    enum Layer { Lower = 1, Upper = 2, Symbols = 4 };

    // 44 areas on each letter layer, 41 on the symbols layer.
    static QList<Keypad::KeypadShape> keys(Layer layer);
    static QString picture(Layer layer);

    // The character of one of the 33 symbol ids ("Full_YEN" a backslash);
    // a null character for any other id.
    static QChar symbolOf(const QString& id);
};
