#include "FakeAttendance.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QTest>

FakeAttendance::FakeAttendance(const QString& stateDir)
    : FakeAttendance(stateDir, Options())
{
}

FakeAttendance::FakeAttendance(const QString& stateDir, const Options& options)
    : m_stateDir(stateDir)
{
    QDir().mkpath(stateDir);
    const QString pki = pkiDir();
    const QString name
        = options.rogueCertificate ? QStringLiteral("rogue") : QStringLiteral("server");
    QStringList args{QStringLiteral(HX_ATTENDANCE_FAKE), QStringLiteral("--state-dir"), stateDir,
        QStringLiteral("--control"), QStringLiteral("--exit-on-eof"), QStringLiteral("--cert"),
        pki + QLatin1Char('/') + name + QStringLiteral(".pem"), QStringLiteral("--key"),
        pki + QLatin1Char('/') + name + QStringLiteral(".key")};
    if (!options.http)
        args << QStringLiteral("--http-port") << QStringLiteral("-1");
    if (!options.https)
        args << QStringLiteral("--https-port") << QStringLiteral("-1");
    if (options.proxy)
        args << QStringLiteral("--proxy-port") << QStringLiteral("0");
    if (!options.proxyAuth.isEmpty())
        args << QStringLiteral("--proxy-auth") << options.proxyAuth;
    if (!options.tokenParam.isEmpty())
        args << QStringLiteral("--token-param") << options.tokenParam;
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(QStringLiteral(HX_PYTHON3), args);
    if (!m_process.waitForStarted(10000))
        return;
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 15000) {
        const int eol = m_out.indexOf('\n');
        if (eol >= 0) {
            const QJsonObject line = QJsonDocument::fromJson(m_out.left(eol)).object();
            m_out.remove(0, eol + 1);
            if (line.value(QStringLiteral("ready")).toBool()) {
                m_ports = line;
                m_ready = true;
                return;
            }
            continue;
        }
        if (!m_process.waitForReadyRead(1000) && m_process.state() != QProcess::Running)
            return;
        m_out += m_process.readAllStandardOutput();
    }
}

FakeAttendance::~FakeAttendance()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    // Closing its input ends it; a kill is the fallback.
    m_process.closeWriteChannel();
    if (!m_process.waitForFinished(3000)) {
        m_process.kill();
        m_process.waitForFinished(3000);
    }
}

QString FakeAttendance::pkiDir()
{
    return QStringLiteral(HX_ATTENDANCE_PKI);
}

int FakeAttendance::httpPort() const
{
    return m_ports.value(QStringLiteral("http")).toInt();
}

int FakeAttendance::httpsPort() const
{
    return m_ports.value(QStringLiteral("https")).toInt();
}

int FakeAttendance::proxyPort() const
{
    return m_ports.value(QStringLiteral("proxy")).toInt();
}

QString FakeAttendance::url(const QString& scheme, const QString& path) const
{
    const int port = scheme == QLatin1String("https") ? httpsPort() : httpPort();
    return QStringLiteral("%1://127.0.0.1:%2%3").arg(scheme).arg(port).arg(path);
}

QString FakeAttendance::cloudUrl(const QString& scheme) const
{
    return url(scheme, QStringLiteral("/hvcloud/WebService"));
}

QString FakeAttendance::veltoUrl(const QString& scheme) const
{
    return url(scheme, QStringLiteral("/api/communication/"));
}

bool FakeAttendance::command(QJsonObject cmd)
{
    if (!m_ready)
        return false;
    const int id = m_nextId++;
    cmd.insert(QStringLiteral("id"), id);
    m_process.write(QJsonDocument(cmd).toJson(QJsonDocument::Compact) + '\n');
    m_process.waitForBytesWritten(5000);
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 10000) {
        const int eol = m_out.indexOf('\n');
        if (eol >= 0) {
            const QJsonObject line = QJsonDocument::fromJson(m_out.left(eol)).object();
            m_out.remove(0, eol + 1);
            if (line.value(QStringLiteral("ack")).toInt() == id)
                return line.value(QStringLiteral("ok")).toBool();
            continue;
        }
        if (!m_process.waitForReadyRead(1000) && m_process.state() != QProcess::Running)
            return false;
        m_out += m_process.readAllStandardOutput();
    }
    return false;
}

bool FakeAttendance::script(const QString& operation, const QJsonArray& replies)
{
    return command({{QStringLiteral("cmd"), QStringLiteral("script")},
        {QStringLiteral("operation"), operation}, {QStringLiteral("replies"), replies}});
}

bool FakeAttendance::script(const QString& operation, const QJsonObject& reply)
{
    return script(operation, QJsonArray{reply});
}

bool FakeAttendance::setDefault(const QString& operation, const QJsonObject& reply)
{
    return command({{QStringLiteral("cmd"), QStringLiteral("default")},
        {QStringLiteral("operation"), operation},
        {QStringLiteral("reply"), reply.isEmpty() ? QJsonValue() : QJsonValue(reply)}});
}

bool FakeAttendance::clear(const QString& operation)
{
    QJsonObject cmd{{QStringLiteral("cmd"), QStringLiteral("clear")}};
    if (!operation.isEmpty())
        cmd.insert(QStringLiteral("operation"), operation);
    return command(cmd);
}

bool FakeAttendance::setData(const QJsonObject& values)
{
    return command(
        {{QStringLiteral("cmd"), QStringLiteral("data")}, {QStringLiteral("set"), values}});
}

bool FakeAttendance::checkTokens(bool on)
{
    return command(
        {{QStringLiteral("cmd"), QStringLiteral("check_token")}, {QStringLiteral("value"), on}});
}

bool FakeAttendance::clearLog()
{
    return command({{QStringLiteral("cmd"), QStringLiteral("clear_log")}});
}

QList<QJsonObject> FakeAttendance::readLog(const QString& path)
{
    QList<QJsonObject> entries;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return entries;
    for (const QByteArray& line : f.readAll().split('\n')) {
        if (!line.trimmed().isEmpty())
            entries << QJsonDocument::fromJson(line).object();
    }
    return entries;
}

QList<QJsonObject> FakeAttendance::requests() const
{
    return readLog(m_stateDir + QStringLiteral("/requests.log"));
}

QList<QJsonObject> FakeAttendance::requests(const QString& operation) const
{
    QList<QJsonObject> matching;
    for (const QJsonObject& e : requests()) {
        if (e.value(QStringLiteral("operation")).toString() == operation)
            matching << e;
    }
    return matching;
}

QList<QJsonObject> FakeAttendance::proxyLog() const
{
    return readLog(m_stateDir + QStringLiteral("/proxy.log"));
}

bool FakeAttendance::waitForRequests(int count, int ms) const
{
    return QTest::qWaitFor([&] { return requests().size() >= count; }, ms);
}
