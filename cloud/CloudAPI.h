#pragma once

#include <QObject>
#include <QString>
#include <atomic>

class HttpClient;

// The client of the cloud attendance service (Cloud mode, SOAP). It lives in
// the worker thread of CloudWarker; screens reach it only through that proxy,
// except for busy(), which the main thread reads directly.
//
// So far only its face is here: the slots the proxy calls, the signals it
// relays, the data request mode behind busy() and the HTTP client that moves
// with it into the worker thread. The SOAP frame, the token handshake, the
// data-request cascade and the operations are not built yet; until they are,
// every request is answered at once with the failure signal a refused request
// gets, so no caller waits for an answer that cannot come.
class CloudAPI : public QObject
{
    Q_OBJECT
public:
    static CloudAPI* getInstance();

    // True while a data request runs; read by the main thread.
    bool busy() const;

public Q_SLOTS:
    void startDataRequest(quint8 mode);
    void putUserIDm(int id, QString idm, QString date);
    void getServiceName();
    void getFirmwareVersion();
    void getFirmwareFile();

Q_SIGNALS:
    void receiveFinish(int ret, QString option);
    void allUpdateFinish(int ret, QString option);
    void apiInfo(int ret, QString info);
    void finishedGetPanel(int ret, QString option);
    void finishedDakokuSending(QString resultCode, int dakokuSendCount);
    void finishedPutUserIDm(QString resultCode);
    void finishedGetServiceName(QString resultCode);
    void finishedFirmwareVersion(QString resultCode, QString version, int size, QString md5hash);
    void finishedGetFirmware(QString resultCode);
    void upProgress(int send, int total);
    void downProgress(int recieved, int total);

protected:
    // Protected so that tests can put a recording client behind a proxy.
    explicit CloudAPI(QObject* parent = nullptr);
    ~CloudAPI() override;

    HttpClient* http = nullptr;
    // 0 idle; 1, 3, 4 or 5 while a data request runs. Written only by the
    // worker thread.
    std::atomic<quint8> dataRequestMode{0};
};
