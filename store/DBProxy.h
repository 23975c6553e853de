#pragma once

#include <QObject>
#include <QString>
#include <QVariant>

// The user id and password for an authenticating HTTP proxy in table `proxy`
// of "../DB/setting.db"; the terminal uses the row "プロキシ認証". The proxy
// needs them in clear, so they are stored as typed; they never reach a log
// line, and setting.db is readable by its owner only. Rows come with the
// installed file: a write to a missing row succeeds and changes nothing.
class DBProxy : public QObject
{
    Q_OBJECT
public:
    explicit DBProxy(QObject* parent = nullptr);
    ~DBProxy() override;

    // False for a missing row, with the outputs as the caller preset them.
    static bool getAuth(QString jname, QString* id, QString* password);
    static bool setId(QString jname, QString id);
    static bool setPass(QString jname, QString password);

private:
    static bool execQuery(QString sql, const QVariantList& values, QString* a, QString* b = nullptr,
        QString* c = nullptr);
};
