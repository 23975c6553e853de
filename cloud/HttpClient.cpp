/*
 * Runs one network request at a time and reports its end through the finish signal. httpRequest
 * clears what the previous request left, checks the arguments, opens the files involved, sends and
 * starts two timers; the reply's slots then move bytes into recvData or the reply file. A request
 * leaves through finished, giveUp or refuse. Each reply slot compares its sender with inFlight, so
 * a reply already given up no longer affects the state. Callers must take the result before the
 * next httpRequest, which wipes both the memory buffer and the reply file.
 */
#include "HttpClient.h"

#include "CloudLogText.h"
#include "CloudTls.h"
#include "DBProxy.h"
#include "DBSetting.h"
#include "Heartbeat.h"
#include "HxRoot.h"
#include "MyDebug.h"

#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

// Shared by clients that live in different threads, hence atomic. The first is read when a client
// is constructed, the others each time a request starts.
std::atomic<int> g_defaultNoProgressMs{HttpClient::DefaultNoProgressMs};
std::atomic<int> g_overallMs{HttpClient::DefaultOverallMs};
std::atomic<int> g_fileOverallMs{HttpClient::DefaultFileOverallMs};
std::atomic<qint64> g_memoryReplyBytes{HttpClient::DefaultMemoryReplyBytes};
std::atomic<qint64> g_fileReplyBytes{HttpClient::DefaultFileReplyBytes};

// A download into the reply file is written out once per block.
constexpr qint64 kBlock = 131072;

// Strips the two flag bits and checks what remains: 49 & ~48 leaves 1 (Post) and passes, while 3
// or an unknown higher bit such as 64 stays outside 0 to 2 and is rejected.
bool knownMethod(int method)
{
    const int verb = method & ~(HttpClient::GetFileBody | HttpClient::GetToFile);
    return verb >= HttpClient::Get && verb <= HttpClient::Put;
}

// Answers PUT for whatever is neither Get nor Post, so it relies on knownMethod having accepted
// the method first.
const char* verbName(int verb)
{
    switch (verb) {
    case HttpClient::Get:
        return "GET";
    case HttpClient::Post:
        return "POST";
    default:
        return "PUT";
    }
}

// Opens the reply file for reading without following a link placed at its
// path; -1 unless it is a plain file.
int openTempForReading()
{
    const QByteArray path = QFile::encodeName(HttpClient::tempFilePath());
    const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct stat st {
    };
    // Checked on the open descriptor rather than on the path, so the file examined is the very
    // file that will be read.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Loops because write may accept only part of the data; false leaves errno set by the failing call
// and possibly some bytes already written.
bool writeAll(int fd, const char* data, qint64 size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size_t(size));
        if (n < 0) {
            // Interrupted by a signal before anything was written: the same bytes are tried again.
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        size -= n;
    }
    return true;
}

} // namespace

HttpClient::HttpClient(QObject* parent)
    : QObject(parent)
    , recvData(new QByteArray)
    , timer(new QTimer(this))
    , overallTimer(new QTimer(this))
{
    // Needed for finish to carry an HttpClient pointer through a queued connection.
    qRegisterMetaType<HttpClient*>();
    timer->setSingleShot(true);
    timer->setInterval(g_defaultNoProgressMs.load());
    connect(timer, &QTimer::timeout, this, &HttpClient::slotNetworkTimeout);
    overallTimer->setSingleShot(true);
    connect(overallTimer, &QTimer::timeout, this, &HttpClient::slotOverallTimeout);
}

HttpClient::~HttpClient()
{
    // Disconnected before the abort, because abort emits the reply's signals at once and they
    // would run slots, and emit finish, from an object being destroyed.
    if (inFlight) {
        disconnect(inFlight, nullptr, this, nullptr);
        inFlight->abort();
        inFlight->deleteLater();
        inFlight = nullptr;
    }
    releaseFiles();
    // A plain allocation without a QObject parent, unlike the timers, so it has to be freed by
    // hand.
    delete recvData;
}

QString HttpClient::tempFilePath()
{
    return hxPath(QStringLiteral("/tmp/cloudrecv.tmp"));
}

void HttpClient::setDefaultNoProgressMs(int ms)
{
    g_defaultNoProgressMs.store(ms > 0 ? ms : DefaultNoProgressMs);
}

int HttpClient::defaultNoProgressMs()
{
    return g_defaultNoProgressMs.load();
}

// Zero or less selects the built-in constant, not the shared default that setDefaultNoProgressMs
// may have changed.
void HttpClient::setNoProgressMs(int ms)
{
    timer->setInterval(ms > 0 ? ms : DefaultNoProgressMs);
}

void HttpClient::setDefaultOverallMs(int memoryMs, int fileMs)
{
    g_overallMs.store(memoryMs > 0 ? memoryMs : DefaultOverallMs);
    g_fileOverallMs.store(fileMs > 0 ? fileMs : DefaultFileOverallMs);
}

void HttpClient::setDefaultReplyLimits(qint64 memoryBytes, qint64 fileBytes)
{
    g_memoryReplyBytes.store(memoryBytes > 0 ? memoryBytes : DefaultMemoryReplyBytes);
    g_fileReplyBytes.store(fileBytes > 0 ? fileBytes : DefaultFileReplyBytes);
}

// Zero stands for no special bound. The value waits here until the next httpRequest consumes it.
void HttpClient::setNextReplyLimit(qint64 bytes)
{
    nextReplyLimit = bytes > 0 ? bytes : 0;
}

// Can be called at any time and repeatedly: the null pointer and the -1 descriptor mark what is
// already released. The reply file itself stays on the disk.
void HttpClient::releaseFiles()
{
    if (sendFile) {
        sendFile->close();
        sendFile->deleteLater();
        sendFile = nullptr;
    }
    if (replyFd >= 0) {
        ::close(replyFd);
        replyFd = -1;
    }
}

// Ends a request that was never sent. finish is emitted from inside httpRequest, so a directly
// connected slot runs before the caller sees the -1.
int HttpClient::refuse(const char* logText)
{
    ERR_LOG << logText;
    releaseFiles();
    Q_EMIT finish(-1, this);
    return -1;
}

bool HttpClient::openReplyFile()
{
    // Created afresh and never through a link: whatever sits at the path now
    // (a link planted there, a file we could not remove) makes the open fail.
    const QByteArray path = QFile::encodeName(tempFilePath());
    replyFd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    return replyFd >= 0;
}

// A failed write is only recorded here; the transfer goes on, and finished later turns the flag
// into a failing result.
void HttpClient::writeToReplyFile(const QByteArray& bytes)
{
    if (replyFd < 0 || bytes.isEmpty())
        return;
    if (!writeAll(replyFd, bytes.constData(), bytes.size())) {
        ERR_LOG << "reply file write failed" << QString::fromLocal8Bit(strerror(errno));
        replyWriteFailed = true;
    }
}

// Drops whatever an earlier cycle kept, so a cycle that was never ended cannot pass its old
// settings on to this one.
void HttpClient::beginCycle()
{
    inCycle = true;
    cycleProxy.reset();
    cycleTls.reset();
}

void HttpClient::endCycle()
{
    inCycle = false;
    cycleProxy.reset();
    cycleTls.reset();
}

// Within a cycle the configuration is built by the first https request; plain http requests do not
// call this and leave it empty.
QSslConfiguration HttpClient::tlsConfiguration()
{
    if (!inCycle)
        return CloudTls::configuration();
    if (!cycleTls)
        cycleTls = CloudTls::configuration();
    return *cycleTls;
}

namespace
{

// The proxy the settings ask for, or none.
QNetworkProxy settingsProxy()
{
    // Every value starts at -1, so a setting that getSetting leaves untouched fails the range
    // checks below and yields no proxy, whichever octet or port is missing.
    int use = -1;
    int auth = -1;
    int octet[4] = {-1, -1, -1, -1};
    int port = -1;
    DBSetting::getSetting(QStringLiteral("プロキシ設定"), &use);
    DBSetting::getSetting(QStringLiteral("プロキシ認証"), &auth);
    for (int i = 0; i < 4; ++i)
        DBSetting::getSetting(QStringLiteral("プロキシアドレス%1").arg(i), &octet[i]);
    DBSetting::getSetting(QStringLiteral("プロキシポート番号"), &port);

    bool addressOk = true;
    for (int v : octet)
        addressOk = addressOk && v >= 0 && v <= 255;
    if (use == 0 || !addressOk || port < 1 || port > 65535)
        return QNetworkProxy(QNetworkProxy::NoProxy);
    QNetworkProxy proxy(QNetworkProxy::HttpProxy,
        QStringLiteral("%1.%2.%3.%4").arg(octet[0]).arg(octet[1]).arg(octet[2]).arg(octet[3]),
        quint16(port));
    if (auth > 0) {
        QString id;
        QString password;
        DBProxy::getAuth(QStringLiteral("プロキシ認証"), &id, &password);
        proxy.setUser(id);
        proxy.setPassword(password);
    }
    return proxy;
}

} // namespace

// Must run before the request is handed to the manager, since the proxy belongs to the manager and
// not to the single request. It is set for direct connections too, which removes a proxy left by
// an earlier request.
void HttpClient::applyProxy(const QString& url)
{
    QNetworkProxy proxy;
    if (!inCycle) {
        proxy = settingsProxy();
    } else {
        if (!cycleProxy)
            cycleProxy = settingsProxy();
        proxy = *cycleProxy;
    }
    if (proxy.type() == QNetworkProxy::NoProxy) {
        DBG_LOG << "プロキシ未使用";
    } else {
        // Host and port only: the credentials never reach a log line.
        DBG_LOG << "プロキシ使用" << proxy.hostName() << proxy.port() << !proxy.user().isEmpty()
                << CloudLogText::redactedUrl(url);
    }
    manager->setProxy(proxy);
}

int HttpClient::httpRequest(
    HttpClient::MethodNum method, QString url, QList<QString> headers, QString body)
{
    const QUrl target(url);
    if (!manager)
        manager = new QNetworkAccessManager(this);

    // A request still outstanding (given up, or overtaken by this one) can no
    // longer report.
    if (inFlight) {
        if (!timedOut)
            ERR_LOG << "前のリクエストを中断";
        // The order matters: abort emits the reply's end at once, and without the disconnect that
        // would enter finished and report the overtaken request.
        disconnect(inFlight, nullptr, this, nullptr);
        inFlight->abort();
        inFlight->deleteLater();
        inFlight = nullptr;
    }
    // All of this is reset before the arguments are checked, so a refused request leaves no
    // earlier reply behind either.
    hold.release();
    timer->stop();
    overallTimer->stop();
    recvData->clear();
    releaseFiles();
    replyWriteFailed = false;

    // Every request removes the reply file first, but only a plain file: a
    // link or anything else at that path is left exactly as it is.
    const QString temp = tempFilePath();
    struct stat st {
    };
    // lstat looks at the link itself; stat would follow it and describe its target.
    if (::lstat(QFile::encodeName(temp).constData(), &st) == 0) {
        if (S_ISREG(st.st_mode))
            QFile::remove(temp);
        else
            ERR_LOG << "reply file path is not a plain file; left alone" << temp;
    }
    receivedCount = 0;
    // The bound of this request's kind, lowered by one set for it alone.
    replyLimit = (method & GetToFile) ? g_fileReplyBytes.load() : g_memoryReplyBytes.load();
    // With the 16 MB default for memory, a bound of 1 MB takes effect while one of 64 MB changes
    // nothing.
    if (nextReplyLimit > 0 && nextReplyLimit < replyLimit)
        replyLimit = nextReplyLimit;
    // Consumed before the checks below, so it is used up by a refused request as well and cannot
    // reach a later one.
    nextReplyLimit = 0;

    if (!knownMethod(method))
        return refuse("method指定例外");
    const QString scheme = target.scheme().toLower();
    if (!target.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        || target.host().isEmpty())
        return refuse("URL is not http or https");

    if (method & GetFileBody) {
        // The manager reads from this file while it sends, so it has to stay open after this
        // method returns; uploadProgress or releaseFiles closes it.
        sendFile = new QFile(body, this);
        if (!sendFile->open(QIODevice::ReadOnly))
            return refuse("Open failed send file!!");
    }
    if ((method & GetToFile) && !openReplyFile())
        return refuse("Open failed temp file!!");

    QNetworkRequest request(target);
    for (const QString& line : headers) {
        // Name, then everything after the first ": ", so a value may hold one.
        const int cut = line.indexOf(QLatin1String(": "));
        // No separator gives -1 and an empty name gives 0; such a line is dropped and the request
        // still goes out. "X-Range: 10: 20" is cut at 7, giving the name X-Range and the value
        // "10: 20".
        if (cut <= 0) {
            DBG_LOG << "header line without a name and value; skipped";
            continue;
        }
        // A line break inside a value would end the header early and start another one on the
        // wire.
        if (line.contains(QLatin1Char('\r')) || line.contains(QLatin1Char('\n'))) {
            ERR_LOG << "header line with a line break; skipped";
            continue;
        }
        request.setRawHeader(line.left(cut).toUtf8(), line.mid(cut + 2).toUtf8());
    }
    if (scheme == QLatin1String("https")) {
        DBG_LOG << "SSL Start" << CloudLogText::redactedUrl(url);
        request.setSslConfiguration(tlsConfiguration());
    } else {
        DBG_LOG << "http Start" << CloudLogText::redactedUrl(url);
    }
    applyProxy(url);

    // A Get ignores the body argument when it sends, even if GetFileBody made the file open above.
    const int verb = method & ~(GetFileBody | GetToFile);
    QNetworkReply* reply = nullptr;
    if (verb == Get) {
        reply = manager->get(request);
    } else if (sendFile) {
        reply = verb == Post ? manager->post(request, sendFile) : manager->put(request, sendFile);
    } else {
        const QByteArray bytes = body.toUtf8();
        reply = verb == Post ? manager->post(request, bytes) : manager->put(request, bytes);
    }
    // The body is never logged: it carries the client key and the token.
    DBG_LOG << "request sent" << verbName(verb) << int(method);

    // From here on this pointer identifies the current request; the slots ignore signals from any
    // other reply.
    inFlight = reply;
    connect(reply, &QNetworkReply::finished, this, &HttpClient::finished);
    connect(reply, &QNetworkReply::uploadProgress, this, &HttpClient::uploadProgress);
    connect(reply, &QNetworkReply::downloadProgress, this, &HttpClient::downloadProgress);
    connect(reply, &QNetworkReply::errorOccurred, this, &HttpClient::error);
    connect(reply, &QNetworkReply::sslErrors, this, &HttpClient::sslErrors);

    // Taken only after the last point of refusal, so a refused request never holds the watchdog.
    hold.take();
    timedOut = false;
    timer->start();
    // Progress restarts the no-progress timer, never this one: a peer that
    // drips a byte now and then cannot hold the client (and every request
    // queued behind it) for longer than this.
    overallTimer->start((method & GetToFile) ? g_fileOverallMs.load() : g_overallMs.load());
    return 0;
}

// Normal end of a request, with success or with a network error. It also receives the end of a
// reply that giveUp aborted, and then only deletes it.
void HttpClient::finished()
{
    QNetworkReply* reply = qobject_cast<QNetworkReply*>(sender());
    if (!reply)
        return;
    if (reply != inFlight) {
        // Given up at its time-out (or overtaken): already reported.
        IFO_LOG << "タイムアウトで通知済み";
        reply->deleteLater();
        return;
    }
    // The last bytes may come with the end, unannounced by any progress.
    const qint64 taken = replyFd >= 0 ? qint64(::lseek(replyFd, 0, SEEK_CUR)) : recvData->size();
    // The descriptor's position is the number of bytes written, as the file was created empty.
    // With 100 bytes stored, 50 still waiting and a bound of 120, the sum of 150 ends the request
    // as too large.
    if (taken + reply->bytesAvailable() > replyLimit) {
        tooLarge(taken + reply->bytesAvailable());
        return;
    }
    ++selftick;
    hold.release();
    timer->stop();
    overallTimer->stop();
    // Cleared before finish is emitted, so a slot that starts the next request from there finds
    // nothing outstanding to abort.
    inFlight = nullptr;

    // Zero means no error; otherwise this is Qt's network error code, which is passed on
    // unchanged.
    int ret = reply->error();
    DBG_LOG << "http client fin!! " << ret;
    if (replyFd >= 0) {
        writeToReplyFile(reply->readAll());
        // close can report a write error that no write call returned, so its result counts too.
        if (::close(replyFd) != 0)
            replyWriteFailed = true;
        replyFd = -1;
        // A reply file that lost bytes is not a reply.
        if (replyWriteFailed && ret == 0)
            ret = -1;
    } else {
        recvData->append(reply->readAll());
        DBG_LOG << " the site data is " << recvData->size() << "bytes";
    }
    // Deleted later, not now, because this code runs inside a signal of the reply.
    reply->deleteLater();
    // Emitted last, since a connected slot may call httpRequest and replace all the state used
    // above.
    Q_EMIT finish(ret, this);
}

void HttpClient::slotNetworkTimeout()
{
    DBG_LOG << "timeout";
    giveUp(TimeoutResult);
}

void HttpClient::slotOverallTimeout()
{
    ERR_LOG << "request not ended within its bound" << overallTimer->interval() << "ms";
    giveUp(TimeoutResult);
}

void HttpClient::tooLarge(qint64 size)
{
    ERR_LOG << "reply too large" << QString::number(size) << "limit" << QString::number(replyLimit);
    giveUp(TooLargeResult);
}

// Shared end for both time-outs and for oversized replies. State is settled first, then the
// connection is aborted, then the result is reported.
void HttpClient::giveUp(int ret)
{
    ++selftick;
    hold.release();
    timer->stop();
    overallTimer->stop();
    timedOut = true;
    QNetworkReply* reply = inFlight;
    // Has to be null before the abort below: the abort triggers finished at once, which must see a
    // foreign reply and not report a second time.
    inFlight = nullptr;
    if (replyFd >= 0) {
        ::close(replyFd);
        replyFd = -1;
        // After a time-out the part written so far stays on the disk; a reply
        // too large is no reply at all.
        if (ret == TooLargeResult)
            QFile::remove(tempFilePath());
    }
    // Callers get no truncated data from an oversized reply; after a time-out the part already in
    // memory is kept.
    if (ret == TooLargeResult) {
        recvData->clear();
        recvData->squeeze();
    }
    // Aborting frees the connection and its buffers at once; the reply's end
    // is only logged.
    if (reply)
        reply->abort();
    Q_EMIT finish(ret, this);
}

// Each report from the current reply restarts the no-progress timer, but not the overall one.
void HttpClient::uploadProgress(qint64 bytesSent, qint64 bytesTotal)
{
    if (sender() != inFlight)
        return;
    ++selftick;
    DBG_LOG << "uploaded:" << QStringLiteral("%1/%2").arg(bytesSent).arg(bytesTotal);
    Q_EMIT upProgress(int(bytesSent), int(bytesTotal));
    // The total may be zero or negative when it is unknown or there is no body, so it has to be
    // positive before the comparison means anything.
    if (bytesTotal > 0 && bytesSent >= bytesTotal && sendFile) {
        DBG_LOG << "send fin!!";
        sendFile->close();
        sendFile->deleteLater();
        sendFile = nullptr;
    }
    timer->start();
}

// Checks the size bound, announces the progress, then moves the bytes out of the reply. A total of
// -1, meaning an unknown length, passes the bound check, and the running count is then what stops
// the reply.
void HttpClient::downloadProgress(qint64 recieved, qint64 total)
{
    QNetworkReply* reply = qobject_cast<QNetworkReply*>(sender());
    if (!reply || reply != inFlight)
        return;
    ++selftick;
    // An announced length counts as much as the bytes themselves.
    if (recieved > replyLimit || total > replyLimit) {
        tooLarge(qMax(recieved, total));
        return;
    }
    Q_EMIT downProgress(int(recieved), int(total));
    const bool progressed = recieved > receivedCount;
    // A file reply is drained only when the count enters a new 131072-byte block: from 131000 to
    // 131100 the quotient goes from 0 to 1 and the bytes are written, from 131100 to 200000 it
    // stays 1 and they wait in the reply. finished writes the remainder.
    if (replyFd < 0) {
        // Taken as it comes, so the reply is never held twice.
        recvData->append(reply->readAll());
    } else if (recieved / kBlock != receivedCount / kBlock) {
        if (reply->error() != QNetworkReply::NoError) {
            ERR_LOG << "error " << int(reply->error());
            receivedCount = recieved;
            return;
        }
        if (replyFd >= 0) {
            const QByteArray bytes = reply->readAll();
            if (bytes.isEmpty())
                DBG_LOG << "readall() zero";
            writeToReplyFile(bytes);
        }
    }
    receivedCount = recieved;
    // Any new byte is progress: a slow but steady download never times out.
    if (progressed)
        timer->start();
}

// Only logs and ends the watchdog hold. The reply's finished signal follows an error and does the
// reporting.
void HttpClient::error(QNetworkReply::NetworkError code)
{
    if (sender() != inFlight)
        return;
    ++selftick;
    hold.release();
    ERR_LOG << "code:" << int(code);
}

void HttpClient::sslErrors(QList<QSslError> errors)
{
    QNetworkReply* reply = qobject_cast<QNetworkReply*>(sender());
    if (!reply || reply != inFlight)
        return;
    ++selftick;
    hold.release();
    QStringList texts;
    for (const QSslError& e : errors)
        texts << e.errorString();
    // Never ignored: the handshake fails and the request ends with the TLS
    // failure's code.
    ERR_LOG << "TLS certificate refused" << reply->url().host()
            << QStringLiteral("sslret:(%1)").arg(texts.join(QStringLiteral(", ")));
}

// The buffer stays owned by this object; its content is replaced by the next httpRequest or
// getTempFileData.
QByteArray* HttpClient::getRecvData()
{
    return recvData;
}

void HttpClient::simplifiedRecvData()
{
    *recvData = recvData->simplified();
}

int HttpClient::getTempFileSize()
{
    const int fd = openTempForReading();
    if (fd < 0) {
        ERR_LOG << "Open failed temp file!!";
        return -1;
    }
    struct stat st {
    };
    const int size = ::fstat(fd, &st) == 0 ? int(st.st_size) : -1;
    ::close(fd);
    return size;
}

// Fills recvData with a slice of the reply file, replacing a reply held there, and returns the
// bytes read. For a 100-byte file, position 90 and length 64 give 10; a position at or past the
// end gives 0. A negative argument or an unreadable file gives -1 with the buffer empty.
int HttpClient::getTempFileData(int pos, int len)
{
    recvData->clear();
    if (pos < 0 || len < 0)
        return -1;
    const int fd = openTempForReading();
    if (fd < 0) {
        ERR_LOG << "Open failed temp file!!";
        return -1;
    }
    recvData->resize(len);
    qint64 got = 0;
    // pread may return less than asked for, so it is repeated with an advancing offset until the
    // slice is full or the file ends.
    while (got < len) {
        const ssize_t n = ::pread(fd, recvData->data() + got, size_t(len - got), off_t(pos + got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += n;
    }
    ::close(fd);
    recvData->resize(int(got));
    return int(got);
}

// Copies the bytes instead of renaming, so the target may lie on another file system. The reply
// file is removed only after the copy has been flushed and closed without error.
int HttpClient::moveTempFile(QString path)
{
    const int src = openTempForReading();
    if (src < 0) {
        ERR_LOG << "Open failed temp file!!";
        return -1;
    }
    const QByteArray dstPath = QFile::encodeName(path);
    const int dst
        = ::open(dstPath.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (dst < 0) {
        ERR_LOG << "copy failed; reply file kept" << path;
        ::close(src);
        return -1;
    }
    bool ok = true;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(src, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            ok = false;
            break;
        }
        if (n == 0)
            break;
        if (!writeAll(dst, buffer, n)) {
            ok = false;
            break;
        }
    }
    // The call stands before "&& ok" so that it runs even after a failed copy; the same order
    // below makes sure the descriptor is closed. Flushing first puts the copy on the disk before
    // its source disappears.
    ok = ::fsync(dst) == 0 && ok;
    ok = ::close(dst) == 0 && ok;
    ::close(src);
    if (!ok) {
        // Half a copy is no copy; the reply file stays for another try.
        ::unlink(dstPath.constData());
        ERR_LOG << "copy failed; reply file kept" << path;
        return -1;
    }
    // The copy is complete at this point, so a failed removal is logged and the result is still 0.
    if (!QFile::remove(tempFilePath()))
        ERR_LOG << "reply file could not be removed after the copy";
    return 0;
}
