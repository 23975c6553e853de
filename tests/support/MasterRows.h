#pragma once

// Rows of the master data for screen tests: employees with their cards,
// groups and finger vein registrations, written straight into the test
// root's master.db.

#include "DB.h"

#include <QList>
#include <QString>
#include <QVariant>
#include <gtest/gtest.h>

namespace masterrows
{

inline void exec(const QString& sql, const QVariantList& values = {})
{
    QList<QVariant> unused;
    ASSERT_TRUE(
        DB::getInstance()->execQueryBase(QStringLiteral("../DB/master.db"), sql, values, &unused))
        << sql.toStdString();
}

// An employee of a group; with a card number, his card too (the master data
// counts an employee as found only with a card).
inline void addEmployee(int id, const QString& name, int groupCode = 1,
    const QString& card = QString(), int auth = 0)
{
    exec(QStringLiteral("INSERT INTO master (user_id, name, password, group_code, auth, "
                        "login_name) VALUES (?, ?, '', ?, ?, '')"),
        {id, name, groupCode, auth});
    if (!card.isEmpty())
        exec(QStringLiteral("INSERT INTO card (card_id, card_type, id_length, reg_datetime, "
                            "user_id) VALUES (?, 'FeliCa', 8, 0, ?)"),
            {card, id});
}

// A group; the code is stored as given (a text that is not a number too).
inline void addGroup(const QVariant& code, const QString& name)
{
    exec(QStringLiteral("INSERT INTO user_group (group_code, name) VALUES (?, ?)"), {code, name});
}

// A finger vein registration row of an employee.
inline void addFinger(int userId, const QString& fingerId, const QString& data1 = QString(),
    const QString& data2 = QString())
{
    exec(QStringLiteral("INSERT INTO finger (fv_id, user_id, reg_datetime, reserved, data1, "
                        "data2) VALUES (?, ?, 0, 0, ?, ?)"),
        {fingerId, userId, data1, data2});
}

} // namespace masterrows
