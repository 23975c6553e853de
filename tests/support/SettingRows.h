#pragma once

// The one way tests lay out rows of the settings table of the current
// TestRoot, through the same database core the application uses.
//
// Header-only on purpose: it calls the data store, and only the test programs
// that link the store include it; the shared support library stays on core.

#include "DB.h"
#include "DBSetting.h"
#include "XSystem.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>
#include <gtest/gtest.h>

namespace setting_rows_detail
{
inline void exec(const QString& statement, const QVariantList& values = {})
{
    QList<QVariant> unused;
    ASSERT_TRUE(DB::getInstance()->execQueryBase(
        QStringLiteral("../DB/setting.db"), statement, values, &unused))
        << statement.toStdString();
}
} // namespace setting_rows_detail

// Gives the setting `jname` the value. An installed row keeps its other
// columns (key, limits, update time); a missing one is added, so the value
// reads back either way.
inline void setSettingRow(const QString& jname, int value)
{
    setting_rows_detail::exec(
        QStringLiteral("INSERT INTO setting (jname, value) VALUES (?, ?) "
                       "ON CONFLICT(jname) DO UPDATE SET value = excluded.value"),
        {jname, value});
}

// Removes the row, so that reading the setting fails.
inline void dropSettingRow(const QString& jname)
{
    setting_rows_detail::exec(QStringLiteral("DELETE FROM setting WHERE jname = ?"), {jname});
}

// Empties the table: every setting a test does not write reads as failed.
inline void clearSettingRows()
{
    setting_rows_detail::exec(QStringLiteral("DELETE FROM setting"));
}

// Exactly these rows and nothing else.
using SettingRowList = QList<QPair<QString, int>>;
inline void setOnlySettingRows(const SettingRowList& rows)
{
    clearSettingRows();
    for (const auto& r : rows)
        setSettingRow(r.first, r.second);
}

// Lets the system facade read the settings table, as the application's main
// arranges it, for as long as the object lives; afterwards no reader is set.
class XSystemReadsSettingTable
{
public:
    XSystemReadsSettingTable()
    {
        XSystem::setSettingReader(static_cast<bool (*)(QString, int*)>(&DBSetting::getSetting));
    }
    ~XSystemReadsSettingTable() { XSystem::setSettingReader(nullptr); }
    XSystemReadsSettingTable(const XSystemReadsSettingTable&) = delete;
    XSystemReadsSettingTable& operator=(const XSystemReadsSettingTable&) = delete;
};
