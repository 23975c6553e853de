#pragma once

#include "Form4Settei0MenuBase.h"

#include <QList>
#include <QString>

// The rules of the communication menu (page 12) and the maintenance menu
// (page 15): their rows per operating mode, the id-to-title maps the detail
// screens turn their key back with, the last-success text and the
// explanation pictures.
class TsushinMenuRules
{
public:
    using MenuItem = Form4Settei0MenuBase::MenuItem;

    // The communication menu's rows for an operating mode (0 Basic, 1 Cloud,
    // 2 Velto; any other value Basic).
    static QList<MenuItem> tsushinItems(int mode);
    // The maintenance menu's rows, the same in every mode.
    static QList<MenuItem> maintenanceItems();

    // The title of a communication id over all three modes ("08": 通信履歴);
    // any other id is its own title.
    static QString tsushinTitle(const QString& id);
    static QString maintenanceTitle(const QString& id);

    // A last success (seconds since 1970) as a row shows it: "履歴なし" for
    // none, else the local "yyyy/MM/dd hh:mm".
    static QString lastSuccessText(qint64 secs);

    // Ids 07 to 09 carry the small "実行" button instead of a time.
    static bool hasRunButton(const QString& id);

    // The communication menu's explanation picture of a title. Cloud and
    // Velto mode have fixed pictures; a title outside their table sets
    // `unknown` and keeps the pattern's path.
    static QString tsushinReportImage(int mode, const QString& title, bool* unknown);
    static QString maintenanceReportPattern();
};
