#pragma once

#include "DB.h"
#include "QtPrinters.h"
#include "ModeGuard.h"
#include "XSystem.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <gtest/gtest.h>
#include <ostream>

// Test-side statements on an installed file (fixtures and checks), through the
// same core the application uses.
inline void runSql(const QString& file, const QString& sql, const QVariantList& values = {})
{
    QList<QVariant> unused;
    const bool ok = DB::getInstance()->execQueryBase(file, sql, values, &unused);
    ASSERT_TRUE(ok) << sql.toStdString();
}

inline QList<QStringList> rowsOf(
    const QString& file, const QString& sql, const QVariantList& values = {})
{
    QList<QStringList> rows;
    DB::getInstance()->selectQueryBase(file, sql, values, &rows);
    return rows;
}
