#pragma once

#include "PrinterModule.h"
#include "ReceiptPrinter.h"
#include "TestRoot.h"

#include <QByteArray>
#include <QString>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>
#include <ostream>

// Printer bytes in failure messages, as hex.
inline void PrintTo(const QByteArray& bytes, std::ostream* os)
{
    *os << bytes.toHex(' ').toStdString();
}

// A command the stand-in does not know (ESC z twice): sent after what a case
// prints, it proves by its arrival that nothing of the case is still on the way.
inline const QByteArray& printerSentinel()
{
    static const QByteArray s("\x1b\x7a\x1b\x7a", 4);
    return s;
}

// The bytes that reach the printer while `print` runs, exactly.
inline QByteArray bytesPrintedBy(ReceiptPrinter& printer, const std::function<void()>& print)
{
    printer.clear();
    print();
    PrinterModule::send(printerSentinel().constData(), printerSentinel().size());
    const bool arrived
        = QTest::qWaitFor([&] { return printer.bytes().endsWith(printerSentinel()); }, 10000);
    EXPECT_TRUE(arrived) << "the stand-in did not receive the end of the print";
    QByteArray bytes = printer.bytes();
    bytes.chop(printerSentinel().size());
    return bytes;
}

// A fresh root with the receipt printer stand-in at its dev/usb/lp0.
struct PrinterBench {
    TestRoot root;
    ReceiptPrinter printer{root.path(QStringLiteral("/dev/usb/lp0"))};
};
