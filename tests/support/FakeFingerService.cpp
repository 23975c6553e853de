/*
 * Answers finger vein requests over a pair of System V message queues, so that tests can run a
 * client against scripted replies. A worker thread takes each message from the request queue,
 * records it, passes whole records of the service type to the responder and puts the replies on
 * the other queue. The record list and the answer count share one mutex; the responder has its
 * own. The thread starts only when both queues are open, and the destructor removes them before it
 * joins.
 */
#include "FakeFingerService.h"

#include "HxRoot.h"

#include <QFile>
#include <QTest>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace
{

QByteArray keyFile(const char* terminalPath)
{
    return QFile::encodeName(hxPath(QString::fromLatin1(terminalPath)));
}

int existingQueue(const char* terminalPath, int proj)
{
    // ftok() needs an existing file, so a missing key file gives -1. Without IPC_CREAT, msgget()
    // looks a queue up and does not make one.
    const key_t key = ftok(keyFile(terminalPath).constData(), proj);
    return key == -1 ? -1 : msgget(key, 0);
}

} // namespace

FakeFingerService::FakeFingerService()
    : m_responder(&FakeFingerService::answerOk)
{
    createKeyFiles();
    m_requestQueue = fvOpenQueue(keyFile(FvRequestKeyFile).constData(), FvRequestKeyProj).id;
    m_replyQueue = fvOpenQueue(keyFile(FvReplyKeyFile).constData(), FvReplyKeyProj).id;
    if (!isUp())
        return;
    // A queue left by an earlier run keeps its messages: start clean.
    FvQueueMessage stale;
    for (int q : {m_requestQueue, m_replyQueue}) {
        // IPC_NOWAIT ends the loop with -1 once the queue is empty. MSG_NOERROR cuts an overlong
        // message so that it is removed too, instead of failing the call and staying.
        while (msgrcv(q, &stale, FvQueueTextMax, 0, IPC_NOWAIT | MSG_NOERROR) >= 0) { }
    }
    m_thread = std::thread([this] { serve(); });
}

FakeFingerService::~FakeFingerService()
{
    // Removing the queues ends every reader of them, ours included.
    for (int q : {m_requestQueue, m_replyQueue}) {
        if (q != -1)
            msgctl(q, IPC_RMID, nullptr);
    }
    // The thread was not started if a queue failed to open, and joining it then would throw.
    if (m_thread.joinable())
        m_thread.join();
}

void FakeFingerService::serve()
{
    for (;;) {
        FvQueueMessage raw;
        raw.mtype = 0;
        // Type 0 takes the oldest message whatever its type, so unexpected types are recorded as
        // well.
        const ssize_t n = msgrcv(m_requestQueue, &raw, FvQueueTextMax, 0, MSG_NOERROR);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return; // queue removed
        }
        Request r;
        r.mtype = raw.mtype;
        r.text = QByteArray(reinterpret_cast<const char*>(raw.mtext), int(n));
        r.whole = fvFromQueue(raw, std::size_t(n), &r.message);
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_requests.append(r);
        }
        if (raw.mtype == FvTypeEnd)
            return;
        if (raw.mtype != FvTypeToService || !r.whole)
            continue;
        std::vector<FvMessage> replies;
        {
            // Called under its own lock, so that a responder replaced (and the
            // object it answers for gone) is never still running.
            std::lock_guard<std::mutex> lock(m_responderMutex);
            // m_mutex is free here, so a responder may call requests(). Calling setResponder()
            // from inside one would deadlock on the lock held.
            replies = m_responder(r.message);
        }
        for (const FvMessage& m : replies)
            send(m);
        std::lock_guard<std::mutex> lock(m_mutex);
        // Raised after the sends: counting earlier would let waitForAnswers() return before the
        // replies are queued. Messages skipped above are not counted, so this can stay below the
        // number of requests.
        ++m_answered;
    }
}

void FakeFingerService::setResponder(Responder responder)
{
    std::lock_guard<std::mutex> lock(m_responderMutex);
    m_responder = std::move(responder);
}

FvMessage FakeFingerService::reply(const FvMessage& request, int res, const char* text)
{
    // Starting from a copy carries the request's other fields back; buf is cleared so that its old
    // contents do not return as text.
    FvMessage m = request;
    m.mtype = FvTypeToApp;
    m.res = res;
    std::memset(m.buf, 0, sizeof m.buf);
    if (text)
        fvSetText(&m, 0, text, FvErrorTextMax);
    return m;
}

std::vector<FvMessage> FakeFingerService::answerOk(const FvMessage& request)
{
    // An identification nobody scripted finds no match.
    if (request.cmd == FvCmdConfirm)
        return {reply(request, 1, "照合不一致")};
    FvMessage m = reply(request, 0);
    if (request.cmd == FvCmdInfo) {
        fvSetText(&m, FvVersionOffset, "FV-1.00", FvVersionTextMax);
        fvSetText(&m, FvSerialOffset, "SN0001", FvVersionTextMax);
    }
    return {m};
}

QList<FakeFingerService::Request> FakeFingerService::requests() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_requests;
}

QList<FvMessage> FakeFingerService::requests(int cmd) const
{
    QList<FvMessage> out;
    for (const Request& r : requests()) {
        if (r.whole && r.message.cmd == cmd)
            out.append(r.message);
    }
    return out;
}

bool FakeFingerService::waitForRequests(int n, int timeoutMs) const
{
    return QTest::qWaitFor([&] { return requests().size() >= n; }, timeoutMs);
}

bool FakeFingerService::waitForAnswers(int n, int timeoutMs) const
{
    return QTest::qWaitFor(
        [&] {
            std::lock_guard<std::mutex> lock(m_mutex);
            return m_answered >= n;
        },
        timeoutMs);
}

bool FakeFingerService::send(const FvMessage& m) const
{
    FvQueueMessage raw;
    const std::size_t size = fvToQueue(m, &raw);
    // Without IPC_NOWAIT this blocks while the queue is full; it gives -1 once the queue is
    // removed.
    return msgsnd(m_replyQueue, &raw, size, 0) == 0;
}

bool FakeFingerService::sendStatus(int stat) const
{
    FvMessage m = fvMessage(FvTypeToApp, FvCmdStatus);
    m.stat = stat;
    m.bank = -1;
    m.mem = -1;
    return send(m);
}

bool FakeFingerService::sendRaw(long mtype, const QByteArray& text) const
{
    FvQueueMessage raw;
    raw.mtype = mtype;
    const std::size_t size = std::min<std::size_t>(std::size_t(text.size()), FvQueueTextMax);
    std::memcpy(raw.mtext, text.constData(), size);
    return msgsnd(m_replyQueue, &raw, size, 0) == 0;
}

int FakeFingerService::pending(int queue)
{
    struct msqid_ds ds;
    return msgctl(queue, IPC_STAT, &ds) == 0 ? int(ds.msg_qnum) : -1;
}

void FakeFingerService::createKeyFiles()
{
    for (const char* path : {FvReplyKeyFile, FvRequestKeyFile}) {
        // No O_TRUNC and no replacing: an existing file keeps its inode, which goes into the
        // ftok() key, so queues made earlier are still found.
        const int fd = ::open(keyFile(path).constData(), O_CREAT | O_WRONLY, 0600);
        if (fd != -1)
            ::close(fd);
    }
}

void FakeFingerService::removeQueues()
{
    for (int q : {existingQueue(FvRequestKeyFile, FvRequestKeyProj),
             existingQueue(FvReplyKeyFile, FvReplyKeyProj)}) {
        if (q != -1)
            msgctl(q, IPC_RMID, nullptr);
    }
}
