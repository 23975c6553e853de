#include "WorkerThread.h"

#include <QCoreApplication>
#include <QEvent>

WorkerThread::WorkerThread(const QString& name)
{
    setObjectName(name);
}

void WorkerThread::host(QObject* client)
{
    start(QThread::InheritPriority);
    client->moveToThread(this);
}

void WorkerThread::run()
{
    exec();
    // Objects the client left for deletion go now rather than after this
    // function, so that their destructors, too, come before the release.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    m_ended.store(true, std::memory_order_release);
}

void WorkerThread::stop()
{
    quit();
    wait();
    // Always true once wait() has returned; reading it is what the
    // sanitizer needs to see the thread's work ordered before ours.
    (void)m_ended.load(std::memory_order_acquire);
}
