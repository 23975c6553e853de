/*
 * Lets the main thread use a CloudAPI that lives in a worker thread. Requests go out through
 * invoke as queued calls and return at once. Answers come back as signals of the client, which the
 * slots here emit again as signals of this object, so receivers need not know the client or its
 * thread. The client is hosted in the thread before any request can be queued.
 */
#include "CloudWarker.h"

#include "CloudAPI.h"
#include "MyDebug.h"
#include "WorkerThread.h"

CloudWarker* CloudWarker::getInstance()
{
    // Created on the first call and not deleted here, so that call should come from the thread
    // that is to receive the answers.
    static CloudWarker* instance = new CloudWarker(CloudAPI::getInstance());
    return instance;
}

CloudWarker::CloudWarker(CloudAPI* client)
    : m_thread(new WorkerThread(QStringLiteral("CloudWarker")))
    , m_client(client)
{
    // From here on the client is reached only through queued calls and signals, not by calling its
    // methods directly.
    m_thread->host(m_client);

    // Automatic connections: emitted in the worker thread, these arrive here
    // as queued calls in the proxy's (main) thread.
    connect(m_client, &CloudAPI::allUpdateFinish, this, &CloudWarker::slotAllUpdateFinish);
    connect(m_client, &CloudAPI::apiInfo, this, &CloudWarker::slotApiInfo);
    connect(m_client, &CloudAPI::finishedPutUserIDm, this, &CloudWarker::slotFinishedPutUserIDm);
    connect(m_client, &CloudAPI::finishedGetServiceName, this,
        &CloudWarker::slotFinishedGetServiceName);
    connect(
        m_client, &CloudAPI::finishedDakokuSending, this, &CloudWarker::slotFinishedDakokuSending);
    connect(m_client, &CloudAPI::finishedFirmwareVersion, this,
        &CloudWarker::slotFinishedFirmwareVersion);
    connect(m_client, &CloudAPI::finishedGetFirmware, this, &CloudWarker::slotFinishedGetFirmware);
    connect(m_client, &CloudAPI::downProgress, this, &CloudWarker::slotDownProgress);
}

CloudWarker::~CloudWarker()
{
    // Cut first, so that signals the client emits while the thread is stopping no longer reach
    // this half-destroyed object.
    disconnect(m_client, nullptr, this, nullptr);
    // The thread has to be stopped before its object is deleted.
    m_thread->stop();
    delete m_thread;
}

void CloudWarker::invoke(
    const char* slot, QGenericArgument a, QGenericArgument b, QGenericArgument c)
{
    // The arguments are copied into the queued call, so the caller's texts
    // may change or go away as soon as this returns.
    if (!QMetaObject::invokeMethod(m_client, slot, Qt::QueuedConnection, a, b, c))
        ERR_LOG << "invoke failed" << slot;
}

void CloudWarker::startDataRequest(quint8 mode)
{
    invoke("startDataRequest", Q_ARG(quint8, mode));
}

void CloudWarker::putUserIDm(int id, QString idm, QString date)
{
    // The type names given to Q_ARG must match the client's slot, so a changed parameter there has
    // to be changed here too.
    invoke("putUserIDm", Q_ARG(int, id), Q_ARG(QString, idm), Q_ARG(QString, date));
}

void CloudWarker::getServiceName()
{
    invoke("getServiceName");
}

void CloudWarker::getFirmwareVersion()
{
    invoke("getFirmwareVersion");
}

void CloudWarker::getFirmwareFile()
{
    invoke("getFirmwareFile");
}

// This slot and those below run in this object's thread, so what is connected to the emitted
// signals can be called there directly.
void CloudWarker::slotAllUpdateFinish(int ret, QString option)
{
    Q_EMIT allUpdateFinish(ret, option);
}

void CloudWarker::slotApiInfo(int ret, QString info)
{
    Q_EMIT apiInfo(ret, info);
}

void CloudWarker::slotFinishedPutUserIDm(QString ret)
{
    Q_EMIT finishedPutUserIDm(ret);
}

void CloudWarker::slotFinishedGetServiceName(QString ret)
{
    Q_EMIT finishedGetServiceName(ret);
}

void CloudWarker::slotFinishedDakokuSending(QString ret, int count)
{
    // No method here requests this: it reports sending that the client does by itself or as part
    // of another request.
    Q_EMIT finishedDakokuSending(ret, count);
}

void CloudWarker::slotFinishedFirmwareVersion(
    QString ret, QString version, int size, QString md5hash)
{
    Q_EMIT finishedFirmwareVersion(ret, version, size, md5hash);
}

void CloudWarker::slotFinishedGetFirmware(QString ret)
{
    Q_EMIT finishedGetFirmware(ret);
}

void CloudWarker::slotDownProgress(int recieved, int total)
{
    Q_EMIT downProgress(recieved, total);
}
