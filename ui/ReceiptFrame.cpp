/*
 * Sends one receipt to the printer, from the readiness check through header, lines and feed to the
 * cut. The lines are pulled one at a time from a callback, and the list form wraps its list in
 * such a callback. The status is read once, after everything has been handed over, so a printer
 * error withholds the cut but does not stop the lines midway.
 */
#include "ReceiptFrame.h"

#include "BeepModule.h"
#include "Heartbeat.h"
#include "MyDebug.h"
#include "MyTimer.h"
#include "PrinterModule.h"

ReceiptFrame::Outcome ReceiptFrame::print(
    const QString& title, const QString& sub, const NextLine& next, const Options& options)
{
    if (!PrinterModule::isActive()) {
        ERR_LOG << "プリンタがアクティブではありません。";
        BeepModule::playTouchNG();
        return NotActive;
    }
    IFO_LOG << "プリント開始。";
    PrinterModule::init();
    for (int i = 0; i < options.emptyLinesBefore; ++i)
        PrinterModule::printString(QStringLiteral("\n"), 0, 0);
    PrinterModule::printHeader(title, sub);
    QString line;
    // An empty function counts as a receipt without lines: header, feed and cut still follow.
    while (next && next(&line)) {
        PrinterModule::printString(line, 0, 0);
        ++selftick;
        MyTimer::getInstance()->setBacklight();
        if (options.ret == PutOffReturn)
            MyTimer::getInstance()->setClockModori();
    }
    for (int i = 0; i < 2; ++i)
        PrinterModule::printString(QStringLiteral("\n\n\n"), 0, 0);
    const char status = PrinterModule::status();
    if (PrinterModule::isError(status)) {
        ERR_LOG << "プリント異常終了(エラーあり) status:" << int(static_cast<unsigned char>(status));
        BeepModule::playTouchNG();
        return PrinterError;
    }
    PrinterModule::cut();
    DBG_LOG << "プリント終了。";
    return Printed;
}

ReceiptFrame::Outcome ReceiptFrame::print(
    const QString& title, const QString& sub, const QStringList& lines, const Options& options)
{
    int at = 0;
    // Capturing at and lines by reference works because print calls the function before it returns
    // and this frame outlives that call.
    return print(title, sub, [&](QString* line) {
        if (at >= lines.size())
            return false;
        *line = lines.at(at++);
        return true;
    }, options);
}
