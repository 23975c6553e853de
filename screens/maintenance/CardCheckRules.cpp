/*
 * Picks the card field to highlight and cuts the identifier to the card's stated length, by plain
 * text comparison and without state.
 */
#include "CardCheckRules.h"

CardCheckRules::Field CardCheckRules::highlighted(const QString& type, const QString& len)
{
    if (type == QLatin1String("FeliCa"))
        return FeliCaField;
    if (type == QLatin1String("TypeA") && len == QLatin1String("4"))
        return TypeA4Field;
    if (type == QLatin1String("TypeA") && len == QLatin1String("7"))
        return TypeA7Field;
    return NoField;
}

// Two digits a byte: length "4" keeps the first 8 characters.
QString CardCheckRules::shownId(const QString& id, const QString& len)
{
    bool ok = false;
    const int bytes = len.toInt(&ok);
    if (!ok || bytes <= 0)
        return QString();
    return id.left(2 * bytes);
}
