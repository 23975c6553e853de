#pragma once

// Cloud clients that record the data requests the controller makes through
// their proxies and answer only when the test says so; their busy state is
// the test's to set.

#include "CloudAPI.h"
#include "CloudWarker.h"
#include "VeltoAPI.h"
#include "VeltoWarker.h"

#include <QStringList>
#include <QTest>
#include <mutex>

// Written by the worker thread, read by the test's: a standard mutex, whose
// locking the thread sanitizer sees (QMutex locks inside Qt, out of its sight).
class RequestLog
{
public:
    void add(const QString& text)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_calls << text;
    }
    QStringList calls() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_calls;
    }
    bool waitFor(int n) const
    {
        return QTest::qWaitFor([&] { return calls().size() >= n; }, 5000);
    }

private:
    mutable std::mutex m_mutex;
    QStringList m_calls;
};

class RecordingCloudAPI : public CloudAPI
{
    Q_OBJECT
public:
    RequestLog log;
    void setBusy(bool on) { dataRequestMode = on ? 3 : 0; }

public Q_SLOTS:
    void startDataRequest(quint8 mode) { log.add(QStringLiteral("startDataRequest %1").arg(mode)); }
};

class RecordingVeltoAPI : public VeltoAPI
{
    Q_OBJECT
public:
    RequestLog log;
    void setBusy(bool on) { dataRequestMode = on ? 3 : 0; }

public Q_SLOTS:
    void startDataRequest(int mode, QString str1, QString str2, QString str3)
    {
        log.add(QStringLiteral("startDataRequest %1|%2|%3|%4").arg(mode).arg(str1, str2, str3));
    }
};

// A client behind its own proxy, installed as the controller's.
template <class Proxy, class Client> struct CloudRig {
    Client* client = new Client;
    Proxy* proxy = new Proxy(client);
    ~CloudRig()
    {
        delete proxy;
        delete client;
    }
};
