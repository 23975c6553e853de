#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QProcess>
#include <QString>

// The fake attendance services (sim/attendance/hx_attendance.py) as a test
// runs them: its own process on 127.0.0.1 with free ports, scripted through
// its control channel, its request log read from the state folder. The
// process ends with the object (and on its own when the test process dies).
//
//   FakeAttendance fake(root.path("/sim/attendance"));
//   fake.script("PutStampRaw", QJsonObject{{"action", "reject"}, {"result", -3}});
//   ... the client talks to fake.cloudUrl() ...
//   fake.requests("PutStampRaw").first()["fields"]
//
// Reply actions, the log's fields and the master data are described at the
// top of hx_attendance.py.
class FakeAttendance
{
public:
    struct Options {
        bool http = true;
        bool https = true;
        // https with a certificate of an authority no root trusts.
        bool rogueCertificate = false;
        bool proxy = false;
        // "user:password" the proxy requires; empty: none.
        QString proxyAuth;
        // The token parameter the fake checks tokens against; empty: its default.
        QString tokenParam;
    };

    explicit FakeAttendance(const QString& stateDir);
    FakeAttendance(const QString& stateDir, const Options& options);
    ~FakeAttendance();
    FakeAttendance(const FakeAttendance&) = delete;
    FakeAttendance& operator=(const FakeAttendance&) = delete;

    // True once the fake listens; false when it could not start.
    bool isReady() const { return m_ready; }

    int httpPort() const;
    int httpsPort() const;
    int proxyPort() const;
    // "<scheme>://127.0.0.1:<port><path>".
    QString url(const QString& scheme, const QString& path) const;
    QString cloudUrl(const QString& scheme = QStringLiteral("https")) const;
    QString veltoUrl(const QString& scheme = QStringLiteral("https")) const;

    // One-shot replies for the operation, used in order before its default.
    bool script(const QString& operation, const QJsonArray& replies);
    bool script(const QString& operation, const QJsonObject& reply);
    // The reply once the one-shot replies are used up (an empty object: none).
    bool setDefault(const QString& operation, const QJsonObject& reply);
    // Forgets the scripts of the operation, or of all operations.
    bool clear(const QString& operation = QString());
    // Replaces top-level entries of the master data ("users", "panels", ...).
    bool setData(const QJsonObject& values);
    bool checkTokens(bool on);
    bool clearLog();

    // The request log, oldest first; optionally only one operation's entries.
    QList<QJsonObject> requests() const;
    QList<QJsonObject> requests(const QString& operation) const;
    QList<QJsonObject> proxyLog() const;
    // Waits until the request log holds at least `count` entries.
    bool waitForRequests(int count, int ms = 10000) const;

    // The test authority and the folder of the build's test certificates.
    static QString pkiDir();
    static QString authorityPath() { return pkiDir() + QStringLiteral("/ca.pem"); }

private:
    bool command(QJsonObject cmd);
    static QList<QJsonObject> readLog(const QString& path);

    QString m_stateDir;
    QProcess m_process;
    QByteArray m_out;
    QJsonObject m_ports;
    bool m_ready = false;
    int m_nextId = 1;
};
