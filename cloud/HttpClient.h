#pragma once

#include "Heartbeat.h"

#include <QByteArray>
#include <QList>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QObject>
#include <QSslConfiguration>
#include <QSslError>
#include <QString>
#include <optional>

class QFile;
class QNetworkAccessManager;
class QTimer;

// One HTTP or HTTPS request at a time for a service client, reported by one
// `finish` signal. The reply lands in memory or in the reply file
// /tmp/cloudrecv.tmp; the terminal's proxy settings apply to every request;
// HTTPS runs TLS 1.2 or later and verifies the server's certificate.
//
// Every request is bounded: one that makes no progress for the no-progress
// time (30 s), or that has not ended within its overall time (3 min for a
// reply held in memory, 30 min for one written to the reply file), ends with
// -9999; a reply larger than its size bound (16 MB in memory, 128 MB in the
// reply file, or the bound set for the request) is cut off and ends with
// -9998, the reply file removed. While a request waits, the freeze watchdog
// is told not to count the stall.
//
// The client, its network manager, its timer and every reply belong to the
// thread of the service client that owns it; all slots run there.
class HttpClient : public QObject
{
    Q_OBJECT
public:
    // The low bits choose the verb; 16 takes the body from the file named by
    // the body argument, 32 stores the reply in the reply file.
    enum MethodNum {
        Get = 0,
        Post = 1,
        Put = 2,
        GetFileBody = 16,
        PostFileBody = 17,
        PutFileBody = 18,
        GetToFile = 32,
        PostToFile = 33,
        PutToFile = 34,
        GetFileBodyToFile = 48,
        PostFileBodyToFile = 49,
        PutFileBodyToFile = 50,
    };
    Q_ENUM(MethodNum)

    static constexpr int TimeoutResult = -9999;
    static constexpr int TooLargeResult = -9998;
    static constexpr int DefaultNoProgressMs = 30000;
    static constexpr int DefaultOverallMs = 180000;
    static constexpr int DefaultFileOverallMs = 1800000;
    static constexpr qint64 DefaultMemoryReplyBytes = 16 * 1024 * 1024;
    static constexpr qint64 DefaultFileReplyBytes = 128 * 1024 * 1024;

    explicit HttpClient(QObject* parent = nullptr);
    ~HttpClient() override;

    // Starts one request: 0 when it went out, -1 when it was refused. The end
    // is always reported through `finish`, a refusal included (at once).
    int httpRequest(
        HttpClient::MethodNum method, QString url, QList<QString> headers, QString body);

    QByteArray* getRecvData();
    // Every run of white space becomes one blank; both ends are trimmed.
    void simplifiedRecvData();
    int getTempFileSize();
    int getTempFileData(int pos, int len);
    // Copies the reply file to `path` (a file-system path; an existing file is
    // never overwritten) and removes the reply file once the copy is complete.
    // 0 when the copy is there, -1 when it is not (the reply file then stays).
    int moveTempFile(QString path);

    // The reply file's path on this machine.
    static QString tempFilePath();

    // The time without progress after which a request is given up, for every
    // client created afterwards (tests shorten it; the terminal keeps 30 s).
    static void setDefaultNoProgressMs(int ms);
    static int defaultNoProgressMs();
    // The same for this client only.
    void setNoProgressMs(int ms);
    // The overall bounds of a request whose reply is held in memory and of one
    // whose reply goes to the reply file, for every request started
    // afterwards (tests shorten them); 0 or less restores the default.
    static void setDefaultOverallMs(int memoryMs, int fileMs);
    // The size bounds of a reply held in memory and of one written to the
    // reply file, for every request started afterwards; 0 or less restores
    // the default.
    static void setDefaultReplyLimits(qint64 memoryBytes, qint64 fileBytes);
    // A size bound for the next request only (a file whose size was
    // announced); it never raises the default bound of that request's kind.
    void setNextReplyLimit(qint64 bytes);

    // A request cycle (a service client's data request and its chain of
    // requests): the proxy settings and the trust store are read at the
    // cycle's first request and kept for the others, as nothing changes them
    // in the seconds a cycle takes. Outside a cycle every request reads them.
    void beginCycle();
    void endCycle();

Q_SIGNALS:
    void finish(int ret, HttpClient* obj);
    void upProgress(int send, int total);
    void downProgress(int recieved, int total);

private Q_SLOTS:
    void finished();
    void uploadProgress(qint64 bytesSent, qint64 bytesTotal);
    void downloadProgress(qint64 recieved, qint64 total);
    void error(QNetworkReply::NetworkError code);
    void sslErrors(QList<QSslError> errors);
    void slotNetworkTimeout();
    void slotOverallTimeout();

private:
    void releaseFiles();
    bool openReplyFile();
    void writeToReplyFile(const QByteArray& bytes);
    int refuse(const char* logText);
    void applyProxy(const QString& url);
    // Ends the request in flight at once with `ret`, reported through finish.
    void giveUp(int ret);
    void tooLarge(qint64 size);
    QSslConfiguration tlsConfiguration();

    QNetworkAccessManager* manager = nullptr;
    QByteArray* recvData = nullptr;
    QFile* sendFile = nullptr;
    int replyFd = -1;
    QTimer* timer = nullptr;
    QTimer* overallTimer = nullptr;
    qint64 replyLimit = 0;
    qint64 nextReplyLimit = 0;
    bool timedOut = false;
    bool replyWriteFailed = false;
    qint64 receivedCount = 0;
    QNetworkReply* inFlight = nullptr;
    // Taken while a request waits; this client's own, whatever other threads hold.
    HeartbeatHold hold;
    bool inCycle = false;
    // What the cycle's first request read (empty outside a cycle).
    std::optional<QNetworkProxy> cycleProxy;
    std::optional<QSslConfiguration> cycleTls;
};
