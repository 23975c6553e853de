/*
 * Gives the maintenance pages a common title position and turns a program's result into log lines
 * plus a bool, which the caller can use to stop or go on.
 */
#include "MaintenancePage.h"

#include "ItemPainter.h"
#include "MyDebug.h"

namespace MaintenancePage
{

void drawTitle(MyLabel* label, LabelItemList* item, const QString& title)
{
    ItemPainter(label, item).text(title, 70, 24, 26, 0, ItemPainter::White);
}

namespace
{

// The order matters: an exit code is consulted only for a program that started and ended in time.
// Then a negative code reads as crashed, and 1, for example, as failed.
QString whyFailed(const CommandResult& result, bool stoppedAtBound)
{
    if (!result.started)
        return QStringLiteral("not started");
    if (result.timedOut)
        return stoppedAtBound ? QStringLiteral("timed out, stopped")
                              : QStringLiteral("timed out, still running");
    return result.exitCode < 0 ? QStringLiteral("crashed") : QStringLiteral("failed");
}

} // namespace

// stoppedAtBound changes only the wording for a timeout; the factory reset passes false because
// its program is left running.
bool logOutcome(const CommandResult& result, bool stoppedAtBound)
{
    if (result.ok()) {
        DBG_LOG << "OK";
        return true;
    }
    DBG_LOG << "NG";
    ERR_LOG << "exit:" << result.exitCode;
    ERR_LOG << QStringLiteral("\"%1\"").arg(whyFailed(result, stoppedAtBound));
    return false;
}

} // namespace MaintenancePage
