#pragma once

#include <QByteArray>
#include <QString>

// Bytes from a local-socket peer as text: UTF-8 up to the first NUL byte, or
// all of them when there is none.
inline QString localSocketText(const QByteArray& bytes)
{
    const int nul = bytes.indexOf('\0');
    return QString::fromUtf8(bytes.constData(), nul < 0 ? bytes.size() : nul);
}
