#pragma once

#include "WorkerThread.h"

#include <QObject>
#include <QString>

class VeltoAPI;

// The main thread's face of VeltoAPI: owns the worker thread the client runs
// in, turns every request into a queued call of the client's one entry
// startDataRequest(mode, str1, str2, str3) (returning at once) and re-emits
// the client's result signals in the main thread.
class VeltoWarker : public QObject
{
    Q_OBJECT
public:
    // Created on first use, from the main thread; lives until the process ends.
    static VeltoWarker* getInstance();

    // A proxy for `client`, which it moves into a new worker thread. The
    // singleton uses VeltoAPI::getInstance(); tests pass a client of their own.
    explicit VeltoWarker(VeltoAPI* client);
    // Stops the worker thread (only ever run for a test's proxy). The client
    // is not owned.
    ~VeltoWarker() override;

    QThread* workerThread() const { return m_thread; }

    // Mode `mode` with an empty first text, s1 and s2 as second and third.
    void startDataRequest(int mode, QString s1, QString s2);
    // Mode 8 with the id in decimal, the IDm and the date.
    void putUserIDm(int id, QString idm, QString date);
    // Mode 12 / 13 with the id in decimal.
    void getHalvernShoukai(int id);
    void getHalvernShift(int id);

Q_SIGNALS:
    void allUpdateFinish(int ret, QString option);
    void apiInfo(int ret, QString info);
    void finishedUpdateData(int ret);
    void finishedPutUserIDm(int ret);
    void finishedGetHalvernShoukai(int ret);
    void finishedGetHalvernShift(int ret);
    void finishedGetServiceName(int ret);
    void finishedDakokuSending(int ret, int count);
    void finishedFirmwareVersion(int ret, QString version, int size, QString md5hash);
    void finishedGetFirmware(int ret);
    void downProgress(int recieved, int total);

private Q_SLOTS:
    void slotAllUpdateFinish(int ret, QString option);
    void slotApiInfo(int ret, QString info);
    void slotFinishedUpdateData(int ret);
    void slotFinishedPutUserIDm(int ret);
    void slotFinishedGetHalvernShoukai(int ret);
    void slotFinishedGetHalvernShift(int ret);
    void slotFinishedGetServiceName(int ret);
    void slotFinishedDakokuSending(int ret, int count);
    void slotFinishedFirmwareVersion(int ret, QString version, int size, QString md5hash);
    void slotFinishedGetFirmware(int ret);
    void slotDownProgress(int recieved, int total);

private:
    void request(int mode, const QString& str1, const QString& str2, const QString& str3);

    WorkerThread* m_thread = nullptr;
    VeltoAPI* m_client = nullptr;
};
