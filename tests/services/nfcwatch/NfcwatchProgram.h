#pragma once

#include "LocalSocketIpcServer.h"
#include "NfcReaderControl.h"
#include "QtPrinters.h"
#include "TestRoot.h"
#include "rcs956_sim.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>
#include <time.h>

namespace nfcwatch_test {

// Long enough never to cut a healthy run short; only a broken one waits it out.
constexpr int kPatienceMs = 20000;

// Cards used throughout, with their messages as the simulated reader
// (chip type 33, firmware 01b7) makes the service write them.
const char kIdmA[] = "0123456789abcdef";
const char kPmmA[] = "00f1000000014300";
const char kIdmB[] = "fedcba9876543210";
const char kPmmB[] = "0120220427674eff";

inline QString felicaMessage(const QString& idm)
{
    return QStringLiteral("<iccard><ictype>33</ictype><fwver>01b7</fwver><type>FeliCa</type>"
                          "<len>8</len><id>%1</id></iccard>")
        .arg(idm);
}

inline QString typeAMessage(int length, const QString& id)
{
    return QStringLiteral("<iccard><ictype>33</ictype><fwver>01b7</fwver><type>TypeA</type>"
                          "<len>%1</len><id>%2</id></iccard>")
        .arg(length)
        .arg(id);
}

inline long long monotonicMs()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<long long>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// The staged Nfcwatch in a fresh root, with the application's end of the
// card socket listening (the core's server, as the card module uses it) and
// the simulated reader's control channel at hand.
class NfcwatchProgram
{
public:
    // `serverPath`: where the application listens; empty, nowhere.
    explicit NfcwatchProgram(const QString& serverPath = QStringLiteral("/tmp/iccard.uds"))
    {
        if (!serverPath.isEmpty()) {
            m_server = std::make_unique<LocalSocketIpcServer>(serverPath);
            QObject::connect(m_server.get(), &LocalSocketIpcServer::messageReceived,
                             [this](const QString& m) { messages.append(m); });
        }
    }
    ~NfcwatchProgram()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(kPatienceMs);
        }
    }

    TestRoot& root() { return m_root; }
    QProcess& process() { return m_process; }
    NfcReaderControl& reader() { return m_reader; }

    // The application has created its start-up file (as it has, normally, by
    // the time a card is presented).
    void applicationStarted() { m_root.writeFile(QStringLiteral("/var/log/iccard_start"), QByteArray()); }

    // Starts the service; `env` adds variables (the reader's start-up faults).
    void start(const QStringList& args = {}, const QStringList& env = {})
    {
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        e.insert(QStringLiteral("HX_ROOT"), m_root.root());
        for (const QString& v : env)
            e.insert(v.section(QLatin1Char('='), 0, 0), v.section(QLatin1Char('='), 1));
        m_process.setProcessEnvironment(e);
        m_process.setWorkingDirectory(m_root.path(QStringLiteral("/HVX/app/Service")));
        m_process.setProgram(m_root.path(QStringLiteral("/HVX/app/Service/Nfcwatch")));
        m_process.setArguments(args);
        // A file, not a pipe: the service never waits for the test to read.
        m_process.setStandardOutputFile(m_root.path(QStringLiteral("/sim/nfcwatch.out")));
        m_process.start();
        ASSERT_TRUE(m_process.waitForStarted(kPatienceMs)) << m_process.errorString().toStdString();
    }

    // Started, its reader's control channel reached, and polling begun.
    void startPolling(const QStringList& args = {})
    {
        applicationStarted();
        start(args);
        connectReader();
        // The channel opens before the service has set the reader up: a
        // failure asked for before the first poll would hit a set-up step.
        ASSERT_TRUE(m_reader.waitPolls(1)) << "no poll came; output: " << output().toStdString();
    }

    void connectReader(const QString& port = QStringLiteral("/dev/ttyS0"))
    {
        ASSERT_TRUE(m_reader.connectTo(
            NfcReaderControl::channelPath(m_root.root().toStdString(), port.toStdString()), kPatienceMs))
            << "the reader's control channel did not open; output: " << output().toStdString();
    }

    // Everything the service printed so far.
    QString output() { return QString::fromUtf8(m_root.readFile(QStringLiteral("/sim/nfcwatch.out"))); }
    bool waitForOutput(const QString& text)
    {
        return QTest::qWaitFor([&] { return output().contains(text); }, kPatienceMs);
    }

    bool waitForMessages(int n)
    {
        return QTest::qWaitFor([&] { return messages.size() >= n; }, kPatienceMs);
    }

    bool waitForCall(const QString& call)
    {
        return QTest::qWaitFor([&] { return m_root.calls().contains(call); }, kPatienceMs);
    }

    // The service's exit status once it has ended (-2 when it did not end, or crashed).
    int exitStatus()
    {
        if (!QTest::qWaitFor([&] { return m_process.state() == QProcess::NotRunning; }, kPatienceMs))
            return -2;
        return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -2;
    }

    // The messages the application received, in their order.
    QStringList messages;

private:
    TestRoot m_root;
    std::unique_ptr<LocalSocketIpcServer> m_server;
    QProcess m_process;
    NfcReaderControl m_reader;
};

}  // namespace nfcwatch_test
