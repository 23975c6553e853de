#include "MaintenancePage.h"

#include "ItemPainter.h"
#include "MyDebug.h"

namespace MaintenancePage
{

void drawTitle(MyLabel* label, LabelItemList* item, const QString& title)
{
    ItemPainter(label, item).text(title, 70, 24, 26, 0, ItemPainter::White);
}

bool logOutcome(const CommandResult& result)
{
    if (result.ok()) {
        DBG_LOG << "OK";
        return true;
    }
    DBG_LOG << "NG";
    ERR_LOG << "exit:" << result.exitCode;
    ERR_LOG << QStringLiteral("\"%1\"").arg(!result.started ? QStringLiteral("not started")
            : result.timedOut                               ? QStringLiteral("timed out, stopped")
            : result.exitCode < 0                           ? QStringLiteral("crashed")
                                                            : QStringLiteral("failed"));
    return false;
}

} // namespace MaintenancePage
