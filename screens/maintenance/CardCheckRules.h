#pragma once

#include <QString>

// What the card check screen (page 10) shows of a card: which of its three
// fields is highlighted and how much of the identifier.
class CardCheckRules
{
public:
    enum Field { NoField = 0, FeliCaField, TypeA4Field, TypeA7Field };

    // By the exact type and length texts of the reader's event.
    static Field highlighted(const QString& type, const QString& len);
    // The first two hexadecimal digits a byte of the stated length; a length
    // that is no number reads as 0, a shorter identifier shows whole.
    static QString shownId(const QString& id, const QString& len);
};
