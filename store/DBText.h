#pragma once

#include <QString>
#include <QVariant>

// A text to bind: Qt binds a null QString as SQL NULL, but an empty text the
// caller passes (an empty SSID, a missing inquiry value) is stored as empty
// text, which NOT NULL columns accept.
inline QVariant dbText(const QString& text)
{
    return text.isNull() ? QVariant(QStringLiteral("")) : QVariant(text);
}
