#pragma once

#include <QObject>
#include <QString>
#include <atomic>

class HttpClient;

// The client of the Velto service (Velto mode, JSON). It lives in the worker
// thread of VeltoWarker; every request is one data request of a mode (1 to
// 13) entered through startDataRequest, and busy() is read directly by the
// main thread.
//
// So far only its face is here: the one request slot the proxy calls, the
// signals it relays, the data request mode behind busy() and the HTTP client
// that moves with it into the worker thread. The JSON frame, the token
// handshake, the cascade and the operations are not built yet; until they
// are, every request is answered at once with the failure signal a refused
// request of its mode gets.
class VeltoAPI : public QObject
{
    Q_OBJECT
public:
    static VeltoAPI* getInstance();

public Q_SLOTS:
    // True while a request runs; read by the main thread.
    bool busy();
    void startDataRequest(int mode, QString str1, QString str2, QString str3);

Q_SIGNALS:
    void receiveFinish(int ret, QString option);
    void allUpdateFinish(int ret, QString option);
    void apiInfo(int ret, QString info);
    void finishedUpdateData(int resultCode);
    void finishedDakokuSending(int resultCode, int dakokuSendCount);
    void finishedPutUserIDm(int resultCode);
    void finishedGetHalvernShoukai(int resultCode);
    void finishedGetHalvernShift(int resultCode);
    void finishedGetServiceName(int resultCode);
    void finishedFirmwareVersion(int resultCode, QString version, int size, QString md5hash);
    void finishedGetFirmware(int resultCode);
    void upProgress(int send, int total);
    void downProgress(int recieved, int total);

protected:
    // Protected so that tests can put a recording client behind a proxy.
    explicit VeltoAPI(QObject* parent = nullptr);
    ~VeltoAPI() override;

    HttpClient* http = nullptr;
    // 0 idle, else the mode of the request in flight. Written only by the
    // worker thread.
    std::atomic<int> dataRequestMode{0};
};
