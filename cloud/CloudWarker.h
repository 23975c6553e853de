#pragma once

#include "WorkerThread.h"

#include <QObject>
#include <QString>

class CloudAPI;

// The main thread's face of CloudAPI: owns the worker thread the client runs
// in, hands every request to that thread as a queued call (returning at once)
// and re-emits the client's result signals in the main thread. A proxy holds
// no request state; busy state and refusals are the client's.
class CloudWarker : public QObject
{
    Q_OBJECT
public:
    // Created on first use, from the main thread; lives until the process ends.
    static CloudWarker* getInstance();

    // A proxy for `client`, which it moves into a new worker thread. The
    // singleton uses CloudAPI::getInstance(); tests pass a client of their own.
    explicit CloudWarker(CloudAPI* client);
    // Stops the worker thread (only ever run for a test's proxy: the
    // singleton lives until the process ends). The client is not owned.
    ~CloudWarker() override;

    QThread* workerThread() const { return m_thread; }

    void startDataRequest(quint8 mode);
    void putUserIDm(int id, QString idm, QString date);
    void getServiceName();
    void getFirmwareVersion();
    void getFirmwareFile();

Q_SIGNALS:
    void allUpdateFinish(int ret, QString option);
    void apiInfo(int ret, QString info);
    void finishedPutUserIDm(QString ret);
    void finishedGetServiceName(QString ret);
    void finishedDakokuSending(QString ret, int count);
    void finishedFirmwareVersion(QString ret, QString version, int size, QString md5hash);
    void finishedGetFirmware(QString ret);
    void downProgress(int recieved, int total);

private Q_SLOTS:
    void slotAllUpdateFinish(int ret, QString option);
    void slotApiInfo(int ret, QString info);
    void slotFinishedPutUserIDm(QString ret);
    void slotFinishedGetServiceName(QString ret);
    void slotFinishedDakokuSending(QString ret, int count);
    void slotFinishedFirmwareVersion(QString ret, QString version, int size, QString md5hash);
    void slotFinishedGetFirmware(QString ret);
    void slotDownProgress(int recieved, int total);

private:
    void invoke(const char* slot, QGenericArgument a = QGenericArgument(),
        QGenericArgument b = QGenericArgument(), QGenericArgument c = QGenericArgument());

    WorkerThread* m_thread = nullptr;
    CloudAPI* m_client = nullptr;
};
