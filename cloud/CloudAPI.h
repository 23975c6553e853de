#pragma once

#include "UpdateState.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QVector>
#include <atomic>
#include <functional>

class HttpClient;
class QFile;
class SoapReader;

// The client of the cloud attendance service (Cloud mode, SOAP 1.1 over the
// HTTP client). It lives in the worker thread of CloudWarker; screens reach it
// only through that proxy, except for busy() and clientKey(), which the main
// thread reads directly.
//
// Every operation is two requests: "GetTokenSeed", whose seed gives the
// token, then the operation itself with that token, each answered by its own
// handler slot (res<Op> and res<Op>2). A data request (modes 1, 3, 4, 5) is a
// chain of operations driven by recieveCB on the tags the steps end with, and
// ends with exactly one result signal: allUpdateFinish (1, 3) or
// finishedDakokuSending (4, 5).
//
// One operation at a time: a data request asked for while one runs is
// refused with its failure signal; any other request (card registration,
// server check, firmware) arriving while something runs waits and runs after
// it, so two operations never share the one HTTP client.
//
// Stamps: each batch of at most 200 unsent rows is read and marked being sent
// in one transaction; only a batch the service accepted (whole reply, result
// 0) gets its upload time, and only on rows still being sent, so a row
// corrected meanwhile stays unsent. Any other outcome returns the batch to
// unsent and ends the upload.
//
// Downloads: a reply is stored only when it was read whole with result 0, in
// one transaction per table; otherwise the tables stay as they were and the
// kind stays pending (its update time is not recorded), so the next data
// request downloads it again.
class CloudAPI : public QObject
{
    Q_OBJECT
public:
    static CloudAPI* getInstance();

    // True while a data request runs (or waits for a direct operation to
    // end); read by the main thread.
    bool busy() const;
    // The client key, fixed at construction; read by the main thread.
    QString clientKey() const { return m_clientKey; }

public Q_SLOTS:
    void startDataRequest(quint8 mode);
    void dakokuDataSending();
    void sendDakokuData();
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
    // Protected so that tests can put a client of their own behind a proxy
    // or run one on their thread.
    explicit CloudAPI(QObject* parent = nullptr);
    ~CloudAPI() override;

    HttpClient* http = nullptr;
    // 0 idle; 1, 3, 4 or 5 while a data request runs. Written only by the
    // worker thread.
    std::atomic<quint8> dataRequestMode{0};

private Q_SLOTS:
    void recieveCB(int ret, QString option);
    void cascadeOrFinish(int ret, HttpClient* obj, QString nextProcString);
    void cascadeOrFinish(int ret, HttpClient* obj);
    void stopReceivedForGetTokenFailed(int ret, HttpClient* obj);
    void uploadProgress(int sent, int total);
    void downloadProgress(int recieved, int total);

    // Stamps and reports.
    void resPutStampRaw(int ret, HttpClient* obj);
    void resPutStampRaw2(int ret, HttpClient* obj);
    void resPutStampRawByManual(int ret, HttpClient* obj);
    void resPutStampRaw2ByManual(int ret, HttpClient* obj);
    void resPutUserIDm(int ret, HttpClient* obj);
    void resPutUserIDm2(int ret, HttpClient* obj);
    void resPutHalvernInfo(int ret, HttpClient* obj);
    void resPutHalvernInfo2(int ret, HttpClient* obj);

    // Update check and downloads.
    void resGetHalvernDataUpdateTime(int ret, HttpClient* obj);
    void resGetHalvernDataUpdateTime2(int ret, HttpClient* obj);
    void resGetHalvernUser(int ret, HttpClient* obj);
    void resGetHalvernUser2(int ret, HttpClient* obj);
    void resGetGroupMaster(int ret, HttpClient* obj);
    void resGetGroupMaster2(int ret, HttpClient* obj);
    void resGetHalvernPanel(int ret, HttpClient* obj);
    void resGetHalvernPanel2(int ret, HttpClient* obj);
    void resGetHalvernChime(int ret, HttpClient* obj);
    void resGetHalvernChime2(int ret, HttpClient* obj);
    void resGetHalvernShift(int ret, HttpClient* obj);
    void resGetHalvernShift2(int ret, HttpClient* obj);
    void resGetKinkuMaster(int ret, HttpClient* obj);
    void resGetKinkuMaster2(int ret, HttpClient* obj);
    void resGetHalvernShoukai(int ret, HttpClient* obj);
    void resGetHalvernShoukai2(int ret, HttpClient* obj);
    void resGetHalvernAlert(int ret, HttpClient* obj);
    void resGetHalvernAlert2(int ret, HttpClient* obj);
    void resGetHalvernBulletin(int ret, HttpClient* obj);
    void resGetHalvernBulletin2(int ret, HttpClient* obj);
    void resGetHalvernSetting(int ret, HttpClient* obj);
    void resGetHalvernSetting2(int ret, HttpClient* obj);
    void resGetCommCycle(int ret, HttpClient* obj);
    void resGetCommCycle2(int ret, HttpClient* obj);

    // Server check and firmware.
    void resGetServiceName(int ret, HttpClient* obj);
    void resGetServiceName2(int ret, HttpClient* obj);
    void resGetFirmwareVersion(int ret, HttpClient* obj);
    void resGetFirmwareVersion2(int ret, HttpClient* obj);
    void resGetFirmwareFile(int ret, HttpClient* obj);
    void resGetFirmwareFile2(int ret, HttpClient* obj);

private:
    using Handler = void (CloudAPI::*)(int, HttpClient*);

    // The frame.
    void getTokenSeed();
    int resGetTokenSeed(int ret, HttpClient* obj);
    // The token step's failure as a code: the token reply's result, or
    // -9999 for no answer and for a result of 0 without a seed.
    int tokenFailureCode() const;
    QString tokenFailureText() const;
    void connectFinish(Handler handler);
    void startOperation(const QString& label, Handler firstPhase);
    void postOperation(
        const QString& operation, const QString& children, Handler secondPhase, int method);
    // client_unique_key, then token.
    QString keyAndToken() const;
    void info(const QString& text);

    // One operation at a time: runs `start` now or after what runs; `refuse`
    // answers a request that cannot wait (queue full).
    void runOrQueue(const std::function<void()>& start, const std::function<void()>& refuse);
    void scheduleQueued();
    void runQueued();
    void endDirectOperation();
    // The first phase of a direct operation without a token: the client is
    // free again and `answer` gives the operation's result signal the code.
    bool directTokenFailed(
        int ret, HttpClient* obj, const std::function<void(const QString& code)>& answer);

    // The data request.
    void beginDataRequest(quint8 mode);
    void endDataRequest(bool completed, const QString& tag);
    bool startNextDownload();
    void finishUpdateCheck(const QString& tag);

    // Stamps.
    void buildBatch(bool manual);
    void putStampRaw();
    void putStampRawByManual();
    void postStamps(Handler secondPhase);
    void endBatch(int ret, HttpClient* obj, bool manual);
    // Marks an accepted batch still waiting for the next read.
    void markAcceptedBatch();

    // Reports.
    void putHalvernInfo();
    void doPutUserIDm(int id, const QString& idm, const QString& date);

    // Downloads.
    void getHalvernDataUpdateTime();
    void getHalvernUser();
    void getGroupMaster();
    void getHalvernPanel();
    void getHalvernChime();
    void getHalvernShift();
    void getKinkuMaster();
    void getHalvernShoukai();
    void getHalvernAlert();
    void getHalvernBulletin();
    void getHalvernSetting();
    void getCommCycle();
    // The downloads of the data request, and the row of each in the table
    // of CloudAPIDownload.cpp: progress label, operation, kind, cascade tag
    // and the slots of its two phases.
    enum class Download {
        Users,
        Groups,
        Panels,
        Shoukai,
        Bulletin,
        Settings,
        CommCycle,
        Chimes,
        Alerts,
        Shifts,
        Kinkus
    };
    struct DownloadRow;
    static const DownloadRow& row(Download download);
    void startDownload(Download download);
    // Token check, then the operation with the key and the token only.
    void downloadFirstPhase(int ret, HttpClient* obj, Download download);
    void downloadFirstPhase(
        int ret, HttpClient* obj, const QString& operation, Handler secondPhase, int method);
    // The second phase's shared end: on a transport failure the failure text
    // and the cascade's failure; otherwise `store` runs only for an accepted
    // reply, and the kind's pending flag is cleared (when the row says so)
    // or, when anything failed, the kind is kept pending for the next data
    // request.
    void endDownload(int ret, HttpClient* obj, Download download, const SoapReader& reader,
        const std::function<bool()>& store);
    bool storeUsers(const QList<QStringList>& rows);
    // The reply file, opened for reading (never through a link).
    static bool openReplyFile(QFile* file);

    void doGetServiceName();
    void doGetFirmwareVersion();
    void doGetFirmwareFile();
    // The firmware reply file holds a result of 0 and an image of the
    // announced size and MD5.
    bool firmwareReplyMatches();

    // Parameters.
    QString m_serviceUrl;
    QString m_clientKey;
    QString m_tokenParameter;

    // Token step.
    QString resultCode = QStringLiteral("-9999");
    QString seed;
    QString token;

    // Stamp upload.
    QString stampBatch;
    QList<int> batchRowIds;
    // The batch the service accepted last, marked uploaded together with the
    // next batch's read (one commit per batch).
    QList<int> acceptedRowIds;
    bool lastBatch = false;
    int stampCount = 0;

    // Card registration.
    int userId = 0;
    QString idmValue;
    QString idmUpdateTime;

    // Update list of the running data request, by kind 0 to 10, and the
    // kinds whose download failed in it.
    QVector<UpdateState> updateList;
    QVector<bool> kindFailed;
    bool downloadFailed = false;

    // What the last firmware query announced.
    int firmwareSize = 0;
    QString firmwareHash;

    // Something uses the HTTP client; calls that came meanwhile, in order.
    bool m_running = false;
    QList<std::function<void()>> m_queue;
};
