#pragma once

#include "FvMessage.h"

#include <QByteArray>
#include <QList>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// A stand-in for the finger vein service on the real queues of the current
// platform root: it creates the key files under the root (as the service
// does), creates or attaches both queues with the shared record's helpers,
// records every request as it arrived (type, the raw text, the decoded
// record) and answers it through a responder the test sets. It can also put
// anything on the reply queue: status messages, other types, texts of the
// wrong length.
//
// The object removes both queues when it goes (whoever created them), which
// also ends a client's receive thread.
class FakeFingerService
{
public:
    struct Request {
        long mtype;
        QByteArray text; // as received, at most FvQueueTextMax bytes
        FvMessage message; // decoded; zero when the text was not one record
        bool whole; // the text was exactly one record
    };
    // The replies to one request (none, one or several), sent in order.
    using Responder = std::function<std::vector<FvMessage>(const FvMessage& request)>;

    FakeFingerService();
    ~FakeFingerService();
    FakeFingerService(const FakeFingerService&) = delete;
    FakeFingerService& operator=(const FakeFingerService&) = delete;

    bool isUp() const { return m_requestQueue != -1 && m_replyQueue != -1; }
    int requestQueue() const { return m_requestQueue; }
    int replyQueue() const { return m_replyQueue; }

    // The default answers every request like the service: the request's
    // record, type 2, res 0 (the version request with a version and serial),
    // except an identification, which matches nothing (res 1). Returns once
    // the responder it replaces has finished the call it was in.
    void setResponder(Responder responder);
    static std::vector<FvMessage> answerOk(const FvMessage& request);
    // A reply to `request` with res and, when given, an error text in buf.
    static FvMessage reply(const FvMessage& request, int res, const char* text = nullptr);

    QList<Request> requests() const;
    // Requests of one command, in order.
    QList<FvMessage> requests(int cmd) const;
    // Waits (running the Qt event loop) until at least n requests arrived.
    bool waitForRequests(int n, int timeoutMs = 10000) const;
    // Waits until at least n requests have been answered: their replies (if
    // the responder gave any) are on the reply queue.
    bool waitForAnswers(int n, int timeoutMs = 10000) const;

    // On the reply queue, as the service would send them.
    bool send(const FvMessage& m) const;
    bool sendStatus(int stat) const;
    bool sendRaw(long mtype, const QByteArray& text) const;

    // Messages waiting on a queue.
    static int pending(int queue);

    // The key files under the current root, created as the service creates them.
    static void createKeyFiles();
    // Removes both queues of the current root, if they exist.
    static void removeQueues();

private:
    void serve();

    int m_requestQueue = -1;
    int m_replyQueue = -1;
    mutable std::mutex m_mutex;
    std::mutex m_responderMutex;
    Responder m_responder;
    QList<Request> m_requests;
    int m_answered = 0;
    std::thread m_thread;
};
