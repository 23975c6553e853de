#pragma once

#include "QtPrinters.h"

#include <QByteArray>
#include <ostream>

// Byte arrays as text in failure messages (every test file here includes
// this, so all of them print byte arrays the same way).
inline void PrintTo(const QByteArray& bytes, std::ostream* os)
{
    *os << '"' << bytes.toStdString() << "\" (" << bytes.size() << " bytes)";
}
