/*
 * Passes requests from the proxy's thread to the client in its worker thread and hands the results
 * back. Each public request goes through request(), which posts a queued call and returns at once.
 * The outcome comes later as a client signal, which a slot here emits again under the same name.
 * The two sides share no data of their own, only the arguments copied into the queued calls.
 */
#include "VeltoWarker.h"

#include "MyDebug.h"
#include "VeltoAPI.h"
#include "WorkerThread.h"

VeltoWarker* VeltoWarker::getInstance()
{
    // The thread that makes the first call becomes the proxy's thread, and queued results are
    // delivered by that thread's event loop. The pointer is never deleted, so the destructor does
    // not run for this instance.
    static VeltoWarker* instance = new VeltoWarker(VeltoAPI::getInstance());
    return instance;
}

VeltoWarker::VeltoWarker(VeltoAPI* client)
    : m_thread(new WorkerThread(QStringLiteral("VeltoWarker")))
    , m_client(client)
{
    // Qt moves an object only from the thread it lives in and only when it has no parent, so the
    // client must meet both conditions here.
    m_thread->host(m_client);

    // Automatic connections: emitted in the worker thread, these arrive here
    // as queued calls in the proxy's (main) thread.
    connect(m_client, &VeltoAPI::allUpdateFinish, this, &VeltoWarker::slotAllUpdateFinish);
    connect(m_client, &VeltoAPI::apiInfo, this, &VeltoWarker::slotApiInfo);
    connect(m_client, &VeltoAPI::finishedUpdateData, this, &VeltoWarker::slotFinishedUpdateData);
    connect(m_client, &VeltoAPI::finishedPutUserIDm, this, &VeltoWarker::slotFinishedPutUserIDm);
    connect(m_client, &VeltoAPI::finishedGetHalvernShoukai, this,
        &VeltoWarker::slotFinishedGetHalvernShoukai);
    connect(m_client, &VeltoAPI::finishedGetHalvernShift, this,
        &VeltoWarker::slotFinishedGetHalvernShift);
    connect(m_client, &VeltoAPI::finishedGetServiceName, this,
        &VeltoWarker::slotFinishedGetServiceName);
    connect(
        m_client, &VeltoAPI::finishedDakokuSending, this, &VeltoWarker::slotFinishedDakokuSending);
    connect(m_client, &VeltoAPI::finishedFirmwareVersion, this,
        &VeltoWarker::slotFinishedFirmwareVersion);
    connect(m_client, &VeltoAPI::finishedGetFirmware, this, &VeltoWarker::slotFinishedGetFirmware);
    connect(m_client, &VeltoAPI::downProgress, this, &VeltoWarker::slotDownProgress);
}

VeltoWarker::~VeltoWarker()
{
    // Results are cut off first, then the loop is ended and waited for, and only then is the
    // thread deleted: destroying a QThread that still runs aborts the process.
    disconnect(m_client, nullptr, this, nullptr);
    m_thread->stop();
    delete m_thread;
}

// The entry is looked up by name at run time, so a renamed or retyped startDataRequest still
// compiles. It then shows only as this log line, and the caller is not told.
void VeltoWarker::request(int mode, const QString& str1, const QString& str2, const QString& str3)
{
    // The texts are copied into the queued call.
    if (!QMetaObject::invokeMethod(m_client, "startDataRequest", Qt::QueuedConnection,
            Q_ARG(int, mode), Q_ARG(QString, str1), Q_ARG(QString, str2), Q_ARG(QString, str3)))
        ERR_LOG << "invoke failed" << mode;
}

void VeltoWarker::startDataRequest(int mode, QString s1, QString s2)
{
    request(mode, QString(), s1, s2);
}

void VeltoWarker::putUserIDm(int id, QString idm, QString date)
{
    request(8, QString::number(id), idm, date);
}

// For id 42 the client gets mode 12 with "42" and two empty texts. The result signal carries only
// a code, so it does not say which id it answers.
void VeltoWarker::getHalvernShoukai(int id)
{
    request(12, QString::number(id), QString(), QString());
}

void VeltoWarker::getHalvernShift(int id)
{
    request(13, QString::number(id), QString(), QString());
}

void VeltoWarker::slotAllUpdateFinish(int ret, QString option)
{
    Q_EMIT allUpdateFinish(ret, option);
}

void VeltoWarker::slotApiInfo(int ret, QString info)
{
    Q_EMIT apiInfo(ret, info);
}

void VeltoWarker::slotFinishedUpdateData(int ret)
{
    Q_EMIT finishedUpdateData(ret);
}

void VeltoWarker::slotFinishedPutUserIDm(int ret)
{
    Q_EMIT finishedPutUserIDm(ret);
}

void VeltoWarker::slotFinishedGetHalvernShoukai(int ret)
{
    Q_EMIT finishedGetHalvernShoukai(ret);
}

void VeltoWarker::slotFinishedGetHalvernShift(int ret)
{
    Q_EMIT finishedGetHalvernShift(ret);
}

void VeltoWarker::slotFinishedGetServiceName(int ret)
{
    Q_EMIT finishedGetServiceName(ret);
}

void VeltoWarker::slotFinishedDakokuSending(int ret, int count)
{
    Q_EMIT finishedDakokuSending(ret, count);
}

void VeltoWarker::slotFinishedFirmwareVersion(int ret, QString version, int size, QString md5hash)
{
    Q_EMIT finishedFirmwareVersion(ret, version, size, md5hash);
}

void VeltoWarker::slotFinishedGetFirmware(int ret)
{
    Q_EMIT finishedGetFirmware(ret);
}

// Queued behind earlier results from the worker thread, so progress and finish signals arrive in
// the order they were emitted, though possibly late.
void VeltoWarker::slotDownProgress(int recieved, int total)
{
    Q_EMIT downProgress(recieved, total);
}
