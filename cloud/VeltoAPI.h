#pragma once

#include "UpdateState.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QVector>
#include <atomic>
#include <functional>

class HttpClient;
class VeltoReply;

// The client of the Velto service (Velto mode, JSON over HTTPS). It lives in
// the worker thread of VeltoWarker; every request is one data request of a
// mode (1 to 13) entered through startDataRequest, and busy() is read directly
// by the main thread.
//
// A request obtains one token ("getToken"), runs its steps one after the
// other, each a POST of one JSON object whose reply slot ends the step with
// receiveFinish(ret, status text), and releases the token ("/releaseToken")
// after its one end signal. The slot recieveCB chooses the next step from the
// mode and the status text.
//
//   mode 1  full download at start-up: update check, downloads, stamps, report
//   mode 2  unsent stamps (short cycle)          mode 3  periodic: update check,
//   mode 4  unsent stamps (manual)                       downloads, report
//   mode 5  every stamp again (no marking)       mode 6  the stamps of a period
//   mode 7  manual data update                   mode 8  card registration
//   mode 9  server check   mode 10 firmware info  mode 11 firmware download
//   mode 12 inquiry data of one employee         mode 13 shifts of one employee
//
// Stamps count as uploaded only when the service accepted their batch with
// result 0: each batch is marked being sent when it is read and marked
// uploaded on acceptance; every other outcome puts it back to unsent.
//
// The update check lists the kinds the service changed since the terminal's
// record (data_update); each kind's download replaces its tables in one
// transaction (VeltoStore), and the record is written only when every
// download of the request has run, so a kind whose download failed is
// fetched again at the next check. A firmware image is fetched only over
// TLS from the service's own host and kept only when it matches the size and
// MD5 the version reply announced.
class VeltoAPI : public QObject
{
    Q_OBJECT
public:
    static VeltoAPI* getInstance();

    // Rows per "/putStamp" request.
    static constexpr int StampBatchRows = 200;
    // Token renewals ("-1101", token expired) allowed for one batch before
    // the upload fails with that code: a service that rejects every token
    // must not keep the client busy for ever.
    static constexpr int MaxTokenRenewals = 3;
    // Result code of a request without a usable answer.
    static constexpr int NoAnswer = -9999;
    // The service's code for an expired token.
    static constexpr int TokenExpired = -1101;

    // The request the controller starts when the periodic deadline comes: 3
    // (update check, downloads, report) at a regular point of the cycle, 2
    // (unsent stamps only) at a short one with stamps to send, 0 (none, re-arm)
    // at a short one with nothing unsent.
    static int periodicRequestMode(bool shotFlag, uint unsentCount);

    // The client key, fixed at construction; read by the main thread.
    QString clientKey() const { return m_clientKey; }

    // The address of a request: the service address and the operation's path
    // joined by exactly one "/", whichever side has one (or both, or neither).
    static QString requestUrl(const QString& serviceUrl, const QString& path);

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
    // Protected so that tests can put a recording client behind a proxy, or
    // make a client of their own for a fresh parameter file.
    explicit VeltoAPI(QObject* parent = nullptr);
    ~VeltoAPI() override;

    QString serviceUrlForTest() const { return serviceUrl; }
    QString clientKeyForTest() const { return m_clientKey; }

    HttpClient* http = nullptr;
    // 0 idle, else the mode of the request in flight. Written only by the
    // worker thread.
    std::atomic<int> dataRequestMode{0};

private Q_SLOTS:
    // The frame.
    void getTokenSeed();
    void resGetTokenSeed(int ret, HttpClient* obj);
    void deleteTokenSeed();
    void resDeleteTokenSeed(int ret, HttpClient* obj);
    void recieveCB(int ret, QString option);
    void uploadProgress(int sent, int total);
    void downloadProgress(int recieved, int total);

    // Stamps and reports.
    void putStamp();
    void resPutStamp(int ret, HttpClient* obj);
    void putUserIDm();
    void resPutUserIDm(int ret, HttpClient* obj);
    void putHalvernInfo();
    void resPutHalvernInfo(int ret, HttpClient* obj);

    // Update check and downloads.
    void getHalvernDataUpdateTime();
    void resGetHalvernDataUpdateTime(int ret, HttpClient* obj);
    void getHalvernUser();
    void resGetHalvernUser(int ret, HttpClient* obj);
    void getGroupMaster();
    void resGetGroupMaster(int ret, HttpClient* obj);
    void getHalvernPanel();
    void resGetHalvernPanel(int ret, HttpClient* obj);
    void getHalvernBulletin();
    void resGetHalvernBulletin(int ret, HttpClient* obj);
    void getHalvernSetting();
    void resGetHalvernSetting(int ret, HttpClient* obj);
    void getHalvernChime();
    void resGetHalvernChime(int ret, HttpClient* obj);
    void getHalvernAlert();
    void resGetHalvernAlert(int ret, HttpClient* obj);
    void getCommCycle();
    void resGetCommCycle(int ret, HttpClient* obj);

    // Server check and firmware.
    void getServiceName();
    void resGetServiceName(int ret, HttpClient* obj);
    void getFirmwareVersion();
    void resGetFirmwareVersion(int ret, HttpClient* obj);
    void getFirmwareFile();
    void resGetFirmwareFile(int ret, HttpClient* obj);

    // Inquiry data and shifts of one employee.
    void getHalvernShoukai();
    void resGetHalvernShoukai(int ret, HttpClient* obj);
    void getHalvernShift();
    void resGetHalvernShift(int ret, HttpClient* obj);
    void getKinkuMaster();
    void resGetKinkuMaster(int ret, HttpClient* obj);

private:
    using Handler = void (VeltoAPI::*)(int, HttpClient*);

    // One download of the update list: its kind, path, progress label, tag
    // and slots (the table in VeltoAPIDownload.cpp).
    struct Download;
    static const QVector<Download>& downloads();
    // The download of `kind`, or null for a kind without one.
    static const Download* download(int kind);
    // Runs the request slot of the download of `kind`; false when there is none.
    bool startDownload(int kind);
    // Whether `tag` is the one with which a download of the update list ends.
    static bool isDownloadTag(const QString& tag);
    // The request of the download of `kind` (its request slot's body).
    void requestDownload(int kind);
    // The common reply of a download of the update list: `store` keeps a
    // reply whose result is 0 or more; the kind's entry loses its pending
    // flag, and its update time when nothing usable was stored.
    void finishDownload(
        int ret, HttpClient* obj, int kind, const std::function<bool(const VeltoReply&)>& store);
    void settleEntry(int kind, bool stored);
    // The firmware address of a version reply, when it may be used.
    bool acceptableFirmwareUrl(const QString& url) const;
    bool firmwareFileMatches() const;

    // A step's request: emits `progress`, then posts the frame with the
    // operation's `members` to `path`; `reply` alone receives the answer.
    void postStep(const QString& progress, const QString& path, Handler reply,
        const QString& members = QString());
    void post(const QString& path, const QString& body, Handler reply);
    // A step's reply: resultCode becomes the service's result, NoAnswer
    // without a reply or a JSON object; `read`, when given, sees an object.
    void readReply(int ret, HttpClient* obj, const std::function<void(const VeltoReply&)>& read);
    // readReply for a download of one employee: `store` keeps a result of 0
    // or more; what it cannot keep is logged with `failure` and makes the
    // result NoAnswer.
    void storeReply(int ret, HttpClient* obj, const char* failure,
        const std::function<bool(const VeltoReply&)>& store);
    // A step's end: its progress text, a refused reply in the log, then
    // receiveFinish(code, tag).
    void endStep(int ret, HttpClient* obj, const QString& progress, int code, const QString& tag);
    void logRefusedReply(int ret, HttpClient* obj);
    // Emits the mode's end signal, then gives the token back.
    void endRequest(bool success);
    void emitEndSignal(int mode, bool success);
    void finishRequest();
    void refuse(int mode);
    // Rows of a failed or unfinished batch back to unsent, after the batch
    // accepted last has its upload time.
    void releaseBatch();
    // The upload time for the batch the service accepted last, on its own
    // (between batches it goes with the next read, in one commit).
    void markAcceptedBatch();
    bool updateListWalk();

    QString serviceUrl;
    QString m_clientKey;
    int resultCode = NoAnswer;
    QString token;
    QDateTime periodStart;
    QDateTime periodEnd;
    int batchCount = 0;
    int sentCount = 0;
    QList<int> batchRowIds;
    // The rows of the batch the service accepted last, marked uploaded with
    // the next batch's read: one commit per batch.
    QList<int> acceptedRowIds;
    // The stamps of the batch in flight, kept for a second attempt after a
    // token renewal.
    QString batchStamps;
    int tokenRenewals = 0;
    // Mode 13: the shift download's own code, which a later success of the
    // work-category download must not hide.
    int shiftResult = NoAnswer;
    // Rows of this request may be in the being-sent state.
    bool stampsTaken = false;
    int employeeId = 0;
    QString idm;
    QString idmUpdateTime;
    int firmwareSize = 0;
    QString firmwareVersion;
    QString firmwareHash;
    QString firmwareUrl;
    QList<UpdateState> updateList;
    QList<int> updateKinds;
};
