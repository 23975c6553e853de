#pragma once

#include <QString>
#include <QThread>
#include <atomic>

// The event loop thread a client runs in behind its proxy, with an end the
// thread sanitizer can see. QThread::wait() orders everything the thread did
// before whatever follows it (the client's deletion, say), but inside Qt,
// which is not built with the sanitizer; here the thread's last step is a
// release of an atomic flag that stop() acquires after waiting.
class WorkerThread : public QThread
{
public:
    explicit WorkerThread(const QString& name);

    // Starts the event loop with the priority of the calling thread and moves
    // `client` into it, and with it the client's children (its HTTP client,
    // that client's timer and network access).
    void host(QObject* client);

    // Ends the event loop and returns once the thread has ended.
    void stop();

protected:
    void run() override;

private:
    std::atomic<bool> m_ended{false};
};
