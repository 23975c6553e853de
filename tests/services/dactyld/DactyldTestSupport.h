#pragma once

#include "Dactyld.h"
#include "FakeFingerService.h"
#include "FvLog.h"
#include "FvMessage.h"
#include "FvSensorSim.h"
#include "FvTimings.h"
#include "HxRoot.h"
#include "TestRoot.h"

#include <QFile>
#include <QStringList>
#include <QTest>
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace dactyld_test
{

// Long enough never to cut a healthy run short.
constexpr int kPatienceMs = 20000;

// The service's waits, shortened so that a sensor that never answers costs
// a second, not ten. A start-up wait is the program's own: every start sits
// out one whole (the drain after the reset), and a sensor on a loaded
// machine may take longer than a shorter one to answer the first request.
inline FvTimings fastTimings()
{
    FvTimings t;
    t.startupTimeoutMs = 1000;
    t.timeoutMs = 700;
    t.pollMs = 5;
    t.polls = 160;
    t.resetPulseMs = 1;
    t.resetSettleMs = 20;
    t.statusFirstMs = 30;
    t.statusPeriodMs = 20;
    t.sendFailPauseMs = 50;
    t.queueSendMs = 500;
    return t;
}

// Collects the service's log lines instead of handing them to the logger.
class LogLines
{
public:
    LogLines()
    {
        fvSetLogSink([this](const std::string& line) {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_lines.push_back(line);
        });
    }
    ~LogLines() { fvSetLogSink(FvLogSink()); }

    std::vector<std::string> lines() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_lines;
    }
    bool has(const std::string& text) const
    {
        for (const std::string& l : lines()) {
            if (l.find(text) != std::string::npos)
                return true;
        }
        return false;
    }
    bool waitFor(const std::string& text, int ms = kPatienceMs) const
    {
        return QTest::qWaitFor([&] { return has(text); }, ms);
    }

private:
    mutable std::mutex m_mutex;
    std::vector<std::string> m_lines;
};

// The application's end of the two queues, speaking the shared record only.
class QueueClient
{
public:
    bool open()
    {
        const QByteArray request = QFile::encodeName(hxPath(QString::fromLatin1(FvRequestKeyFile)));
        const QByteArray reply = QFile::encodeName(hxPath(QString::fromLatin1(FvReplyKeyFile)));
        m_request = fvOpenQueue(request.constData(), FvRequestKeyProj).id;
        m_reply = fvOpenQueue(reply.constData(), FvReplyKeyProj).id;
        return m_request != -1 && m_reply != -1;
    }

    static FvMessage request(int cmd, int stat = 0, int bank = 0, int mem = 0)
    {
        FvMessage m = fvMessage(FvTypeToService, cmd);
        m.stat = stat;
        m.bank = bank;
        m.mem = mem;
        return m;
    }

    bool send(const FvMessage& m) const
    {
        FvQueueMessage qm;
        const std::size_t size = fvToQueue(m, &qm);
        return msgsnd(m_request, &qm, size, IPC_NOWAIT) == 0;
    }
    bool sendRaw(long mtype, const QByteArray& text) const
    {
        FvQueueMessage qm;
        qm.mtype = mtype;
        std::memcpy(qm.mtext, text.constData(), size_t(text.size()));
        return msgsnd(m_request, &qm, size_t(text.size()), IPC_NOWAIT) == 0;
    }

    // The next record on the reply queue (status messages included).
    bool receive(FvMessage* m, int ms = kPatienceMs) const
    {
        return QTest::qWaitFor(
            [&] {
                FvQueueMessage qm;
                const ssize_t n = msgrcv(m_reply, &qm, FvQueueTextMax, 0, IPC_NOWAIT | MSG_NOERROR);
                return n >= 0 && fvFromQueue(qm, std::size_t(n), m);
            },
            ms);
    }
    // The next reply that is not a status message.
    bool reply(FvMessage* m, int ms = kPatienceMs) const
    {
        while (receive(m, ms)) {
            if (m->cmd != FvCmdStatus)
                return true;
        }
        return false;
    }
    // One request and its reply.
    bool call(const FvMessage& request, FvMessage* answer) const { return send(request) && reply(answer); }

    int requestQueue() const { return m_request; }
    int replyQueue() const { return m_reply; }

private:
    int m_request = -1;
    int m_reply = -1;
};

inline std::vector<std::uint8_t> veinBytes(const FvMessage& m)
{
    return std::vector<std::uint8_t>(m.buf, m.buf + FvTemplateSize);
}

// The service in this process with shortened waits, on the simulated
// sensor, in a fresh root; the queue client attached.
class ServiceRig
{
public:
    explicit ServiceRig(FvSensorSim::Options options = FvSensorSim::Options())
        : sim(withRoot(options, root))
        , service(fastTimings())
    {
    }
    ~ServiceRig()
    {
        service.stop();
        sim.stop();
        FakeFingerService::removeQueues();
    }

    // Sensor, service and client up; false (with the reason) otherwise.
    ::testing::AssertionResult start()
    {
        if (!sim.start())
            return ::testing::AssertionFailure() << "sensor: " << sim.error();
        if (service.start() != 0)
            return ::testing::AssertionFailure() << "the service did not start";
        if (!client.open())
            return ::testing::AssertionFailure() << "no queues";
        // The status thread has switched the LEDs off and polls the lines.
        if (!log.waitFor("conf_thread: begin."))
            return ::testing::AssertionFailure() << "the status thread did not start";
        return ::testing::AssertionSuccess();
    }

    TestRoot root;
    LogLines log;
    FvSensorSim sim;
    Dactyld service;
    QueueClient client;

private:
    static FvSensorSim::Options withRoot(FvSensorSim::Options o, const TestRoot& root)
    {
        o.root = root.root().toStdString();
        o.fingerWaitMs = 400;
        return o;
    }
};

} // namespace dactyld_test
