#include "FingerModule.h"

#include "DBMaster.h"
#include "FvQueue.h"
#include "Heartbeat.h"
#include "HxRoot.h"
#include "MyDebug.h"

#include <QFile>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>

namespace
{

FingerModule::BacklightHook backlightHook = nullptr;

// The wait for a write's answer moves in steps of this length; each step
// feeds the watchdog.
constexpr int kAnswerStepMs = 500;

// Next steps of one identification before it is taken for failed.
constexpr int kConfirmStepLimit = 20;

constexpr int kTestSlot = 0;

QString fromRoot(const char* terminalPath)
{
    return hxPath(QString::fromLatin1(terminalPath));
}

// The stored Base64 text as the 536 bytes the sensor takes; empty when the
// text is not Base64 or too short to hold a template (nothing such is ever
// written to the sensor).
QByteArray decodeTemplate(const QString& base64)
{
    const auto decoded = QByteArray::fromBase64Encoding(
        base64.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.size() < int(FvTemplateSize))
        return QByteArray();
    return decoded.decoded.left(int(FvTemplateSize));
}

} // namespace

// The reply handlers' view of the module.
class FingerModule::Relay : public FvReplySink
{
public:
    explicit Relay(FingerModule* module)
        : m(module)
    {
    }
    void recvDetectFinger(int ret, int status) override { m->recvDetectFinger(ret, status); }
    void recvConfirm(int ret, int id) override
    {
        m->confirmSteps.store(0);
        m->recvConfirm(ret, id);
    }
    void recvRecvData(int ret, const char* data) override { m->recvRecvData(ret, data); }
    void recvTmpWrite(int ret) override { m->recvTmpWrite(ret); }
    void recvInfo() override { m->recvInfo(); }
    void confirmNextStep() override
    {
        // A sensor needs a step or two; a peer that asks for ever would keep
        // both programs busy, so the identification ends as failed.
        if (m->confirmSteps.fetch_add(1) + 1 > kConfirmStepLimit) {
            fvTrace("identification does not end\n");
            recvConfirm(FvConfirmEndless, -1);
            return;
        }
        send_messages_confirm(m->msgid_s, 1);
    }

private:
    FingerModule* m;
};

FingerModule* FingerModule::getInstance()
{
    static FingerModule instance;
    return &instance;
}

FingerModule::FingerModule(QObject* parent)
    : QObject(parent)
    , relay(new Relay(this))
{
    fvTrace("FingerModule Init\n");
    // Connected before the receive thread starts, so no early answer is lost.
    connect(this, &FingerModule::mysigDetectFinger, this, &FingerModule::myslotDetectFinger);
    connect(this, &FingerModule::mysigConfirm, this, &FingerModule::myslotConfirm);
    connect(this, &FingerModule::mysigRecvData, this, &FingerModule::myslotRecvData);
    attach();
    if (msgid_s != -1)
        send_messages_ver(msgid_s);
}

void FingerModule::attach()
{
    const FvQueueOpen reply
        = fvOpenQueue(QFile::encodeName(fromRoot(FvReplyKeyFile)).constData(), FvReplyKeyProj);
    if (reply.id == -1) {
        std::perror(reply.failedCall);
        ERR_LOG << "指静脈 応答キュー接続失敗" << reply.failedCall;
        return;
    }
    msgid_a = reply.id;

    // Nothing has been asked yet: whatever waits on the reply queue was meant
    // for an earlier run, and an old write answer must not pass for a new one.
    FvQueueMessage stale;
    int dropped = 0;
    while (msgrcv(msgid_a, &stale, FvQueueTextMax, 0, IPC_NOWAIT | MSG_NOERROR) >= 0)
        ++dropped;
    if (dropped > 0)
        IFO_LOG << "指静脈 古い応答を破棄:" << dropped;

    if (pthread_create(&RecvThread, nullptr, &FingerModule::recvThread, this) != 0) {
        std::perror("pthread_create()");
        ERR_LOG << "指静脈 受信スレッド起動失敗";
        return;
    }
    threadStarted = true;

    const FvQueueOpen request
        = fvOpenQueue(QFile::encodeName(fromRoot(FvRequestKeyFile)).constData(), FvRequestKeyProj);
    if (request.id == -1) {
        std::perror(request.failedCall);
        ERR_LOG << "指静脈 要求キュー接続失敗" << request.failedCall;
        return;
    }
    msgid_s = request.id;
}

FingerModule::~FingerModule()
{
    fvTrace("FingerModule DeInit\n");
    if (threadStarted) {
        // The thread can only be cancelled while it waits for a message, so
        // it never stops half-way through handing one on.
        pthread_cancel(RecvThread);
        pthread_join(RecvThread, nullptr);
    }
}

bool FingerModule::isActive()
{
    return QFile::exists(fromRoot(FvReadyFile));
}

bool FingerModule::isAttached() const
{
    return msgid_s != -1 && msgid_a != -1 && threadStarted;
}

bool FingerModule::isReceiving() const
{
    return run.load() != 0;
}

void FingerModule::setBacklightHook(BacklightHook hook)
{
    backlightHook = hook;
}

// ---- Receive thread --------------------------------------------------------

void FingerModule::recv_cancel_handler(void* run)
{
    fvTrace("recv_thread Proc Cancel2\n");
    static_cast<std::atomic<int>*>(run)->store(0);
}

void* FingerModule::recvThread(void* arg)
{
    auto* self = static_cast<FingerModule*>(arg);
    pthread_setcancelstate(PTHREAD_CANCEL_DISABLE, nullptr);
    pthread_cleanup_push(&FingerModule::recv_cancel_handler, &self->run);
    fvTrace("recv_thread start\n");
    self->run.store(1);
    int failures = 0;
    while (self->run.load() != 0) {
        FvQueueMessage raw;
        raw.mtype = 0;
        pthread_setcancelstate(PTHREAD_CANCEL_ENABLE, nullptr);
        const ssize_t n = msgrcv(self->msgid_a, &raw, FvQueueTextMax, 0, MSG_NOERROR);
        const int error = errno;
        pthread_setcancelstate(PTHREAD_CANCEL_DISABLE, nullptr);
        if (n < 0) {
            errno = error;
            std::perror("msgrcv()");
            if (error == EIDRM || error == EINVAL) {
                // The queue is gone; no later receive can succeed.
                fvTrace("reply queue removed\n");
                break;
            }
            // Anything else that keeps failing is not hammered.
            if (error != EINTR && ++failures >= 10) {
                struct timespec pause = {0, 100 * 1000000L};
                nanosleep(&pause, nullptr);
            }
            continue;
        }
        failures = 0;
        fvReceived(raw, static_cast<std::size_t>(n), *self->relay);
    }
    fvTrace("recv_thread end\n");
    pthread_cleanup_pop(1);
    return nullptr;
}

void FingerModule::recvDetectFinger(int ret, int status)
{
    Q_EMIT mysigDetectFinger(ret, status);
}

void FingerModule::recvConfirm(int ret, int id)
{
    Q_EMIT mysigConfirm(ret, id);
}

void FingerModule::recvRecvData(int ret, const char* data)
{
    // The bytes travel with the signal: the main thread reads this capture's
    // template even when the next capture's answer is already in.
    Q_EMIT mysigRecvData(ret, data ? QByteArray(data, int(FvBufSize)) : QByteArray());
}

void FingerModule::recvTmpWrite(int ret)
{
    {
        std::lock_guard<std::mutex> lock(writeMutex);
        // Only the write waiting now takes an answer; while the answers of
        // writes given up may still come, none is taken at all.
        if (!writeAwaited || syncing) {
            fvTrace("template write answer of a write given up: dropped\n");
            return;
        }
        writeResult.store(ret);
        writeAwaited = false;
    }
    writeAnswered.notify_all();
}

void FingerModule::recvInfo()
{
    {
        std::lock_guard<std::mutex> lock(writeMutex);
        if (!syncing)
            return;
        syncing = false;
        writesGivenUp = false;
    }
    writeAnswered.notify_all();
}

// ---- Main-thread relays ----------------------------------------------------

void FingerModule::myslotDetectFinger(int ret, int status)
{
    if (backlightHook)
        backlightHook();
    Q_EMIT sigDetectFinger(ret, status);
}

void FingerModule::myslotRecvData(int ret, QByteArray data)
{
    if (!data.isEmpty()) {
        std::memset(fvdata, 0, sizeof fvdata);
        std::memcpy(fvdata, data.constData(), std::min(size_t(data.size()), sizeof fvdata));
    }
    Q_EMIT sigRecvData(ret, fvdata);
}

void FingerModule::myslotConfirm(int ret, int id)
{
    DBG_LOG << ret << id;
    Q_EMIT sigConfirm(ret, id);

    int userID = 0;
    QString userName;
    bool identified = false;
    if (ret == 0 && id >= 0) {
        const int fingerID = fingerIdOf(id);
        identified = fingerID >= 0
            && DBMaster::getUserByFingerID(
                QString::number(fingerID), &userID, &userName, nullptr, nullptr);
        if (!identified) {
            // A template without an employee (the registration screen's test
            // template, a finger whose employee is gone) identifies nobody.
            ERR_LOG << "指のユーザが存在しない" << id;
            userID = 0;
            userName.clear();
        }
    } else {
        ERR_LOG << "何かしらのエラー" << ret;
    }
    Q_EMIT cardTouch(identified, QStringLiteral("finger"), 0, userID, userName);
}

int FingerModule::fingerIdOf(int templateId)
{
    if (templateId < 0)
        return -1;
    int bank = templateId / 100;
    // Ids reach 3276699, so a second template's id cannot be folded by a
    // remainder: its bank says what it is.
    if (bank >= SecondBankOffset)
        bank -= SecondBankOffset;
    if (bank >= TestBank)
        return -1;
    return bank * 100 + templateId % 100;
}

// ---- Requests --------------------------------------------------------------

template <typename Send> bool FingerModule::request(int q, Send send)
{
    if (q == -1) {
        ERR_LOG << "指静脈 要求キュー未接続";
        return false;
    }
    return send(q) == 0;
}

bool FingerModule::reqBeep(int a, int b)
{
    return request(msgid_s, [&](int q) { return send_message_buzzer(q, a, b); });
}

bool FingerModule::reqLedRed(int mode, int x)
{
    return request(msgid_s, [&](int q) { return send_messages_led_red(q, mode, x); });
}

bool FingerModule::reqLedGreen(int mode, int x)
{
    return request(msgid_s, [&](int q) { return send_messages_led_green(q, mode, x); });
}

bool FingerModule::reqLedOrange(int mode, int x)
{
    return request(msgid_s, [&](int q) { return send_messages_led_orange(q, mode, x); });
}

bool FingerModule::reqTmpWrite(int bank, int slot, const char* data)
{
    return request(msgid_s, [&](int q) { return send_messages_tmpl_write(q, bank, slot, data); });
}

bool FingerModule::reqRecvData()
{
    return request(msgid_s, [&](int q) { return send_messages_recvdata(q); });
}

bool FingerModule::reqTmpDelete(int bank, int slot)
{
    return request(msgid_s, [&](int q) { return send_messages_delete(q, bank, slot); });
}

bool FingerModule::reqConfirm()
{
    confirmSteps.store(0);
    return request(msgid_s, [&](int q) { return send_messages_confirm(q, 0); });
}

bool FingerModule::reqVerify()
{
    return request(msgid_s, [&](int q) { return send_messages_verify(q); });
}

bool FingerModule::reqVbank()
{
    return request(msgid_s, [&](int q) { return send_messages_vbank(q); });
}

bool FingerModule::reqCancel()
{
    return request(msgid_s, [&](int q) { return send_messages_cancel(q); });
}

bool FingerModule::reqLevel()
{
    return request(msgid_s, [&](int q) { return send_messages_level(q); });
}

bool FingerModule::reqHwReset()
{
    return request(msgid_s, [&](int q) { return send_messages_hwreset(q); });
}

bool FingerModule::reqBankChg()
{
    return request(msgid_s, [&](int q) { return send_messages_bankchg(q); });
}

bool FingerModule::reqRomInit()
{
    return request(msgid_s, [&](int q) { return send_messages_rom_init(q); });
}

bool FingerModule::reqRomStat()
{
    return request(msgid_s, [&](int q) { return send_messages_rom_stat(q); });
}

bool FingerModule::reqTmplRead(int bank, int slot)
{
    return request(msgid_s, [&](int q) { return send_messages_tmpl_read(q, bank, slot); });
}

// ---- Uploads ---------------------------------------------------------------

bool FingerModule::waitWriteState(const std::function<bool()>& done)
{
    std::unique_lock<std::mutex> lock(writeMutex);
    // Tested before the first step, so a quick answer costs no wait.
    for (int waited = 0;;) {
        if (done())
            return true;
        if (waited >= answerWaitMs)
            return false;
        const int step = std::min(kAnswerStepMs, answerWaitMs - waited);
        writeAnswered.wait_for(lock, std::chrono::milliseconds(step), done);
        waited += step;
        // The main thread runs no event loop meanwhile: prove it alive.
        ++selftick;
    }
}

bool FingerModule::dropAnswersOfWritesGivenUp()
{
    {
        std::lock_guard<std::mutex> lock(writeMutex);
        if (!writesGivenUp)
            return true;
        syncing = true;
    }
    // The service answers in order: once this request is answered, every
    // answer of a write given up has come (or, the service having restarted,
    // never will), and the next write answer is the next write's.
    if (!request(msgid_s, [](int q) { return send_messages_ver(q); }))
        return false;
    if (waitWriteState([this] { return !syncing; }))
        return true;
    ERR_LOG << "指静脈 サービス応答なし" << answerWaitMs;
    return false;
}

FingerModule::Write FingerModule::writeTemplate(int bank, int slot, const QByteArray& tmpl)
{
    if (!dropAnswersOfWritesGivenUp())
        return Write::ServiceSilent;
    for (int attempt = 1; attempt <= writeTries; ++attempt) {
        {
            std::lock_guard<std::mutex> lock(writeMutex);
            writeAwaited = true;
        }
        if (!reqTmpWrite(bank, slot, tmpl.constData())) {
            std::lock_guard<std::mutex> lock(writeMutex);
            writeAwaited = false;
            ERR_LOG << "指静脈データ 書込み要求失敗" << bank << slot;
            return Write::NotSent;
        }
        if (!waitWriteState([this] { return !writeAwaited; })) {
            {
                std::lock_guard<std::mutex> lock(writeMutex);
                writeAwaited = false;
                // Its answer may still come, or never: the next write first
                // makes sure no such answer is left.
                writesGivenUp = true;
            }
            ERR_LOG << "指静脈データ 書込み応答なし" << bank << slot << answerWaitMs;
            return Write::Unanswered;
        }
        const int result = writeResult.load();
        if (result == 0)
            return Write::Written;
        ERR_LOG << "指静脈データ 書込み失敗" << bank << slot << result << attempt;
    }
    ERR_LOG << "指静脈データ 書込み断念" << bank << slot << writeTries;
    return Write::Refused;
}

FingerModule::Upload FingerModule::uploadFinger(int fvId)
{
    if (fvId < 0 || fvId >= FingerIdLimit) {
        ERR_LOG << "指静脈 ID範囲外" << fvId;
        return Upload::Failed;
    }
    QString data1, data2;
    if (!DBMaster::getFingerDataByFingerID(QString::number(fvId), &data1, &data2)) {
        ERR_LOG << "指静脈データ 取得失敗" << fvId;
        return Upload::NoTemplate;
    }
    const QByteArray first = decodeTemplate(data1);
    const QByteArray second = decodeTemplate(data2);
    if (first.isEmpty() || second.isEmpty()) {
        ERR_LOG << "指静脈データ 不正" << fvId;
        return Upload::Failed;
    }
    const int bank = fvId / 100;
    const int slot = fvId % 100;
    for (const auto& t :
        {std::make_pair(bank, &first), std::make_pair(bank + SecondBankOffset, &second)}) {
        switch (writeTemplate(t.first, slot, *t.second)) {
        case Write::Written:
            break;
        case Write::Refused:
        case Write::Unanswered:
            // That finger only: the next one's write finds out whether the
            // service still answers.
            return Upload::Failed;
        case Write::ServiceSilent:
        case Write::NotSent:
            return Upload::ServiceGone;
        }
    }
    return Upload::Done;
}

bool FingerModule::transFvData(int fvId)
{
    return uploadFinger(fvId) == Upload::Done;
}

bool FingerModule::transAllFvData()
{
    QList<int> ids;
    if (!DBMaster::getFingerIDList(&ids)) {
        ERR_LOG << "指静脈 MAX ID取得失敗";
        return false;
    }
    bool ok = true;
    // Only the ids stored: they may reach 3276699, and every number up to
    // the highest would keep the start-up waiting for hours.
    while (!ids.isEmpty() && ids.last() >= FingerIdLimit) {
        // Such an id has no place on the sensor.
        ERR_LOG << "指静脈 MAX ID範囲外" << ids.takeLast();
        ok = false;
    }
    const int max = ids.isEmpty() ? 0 : ids.last();
    if (!reqTmpDelete(0, 255)) {
        ERR_LOG << "指静脈 全削除要求失敗";
        return false;
    }
    for (int id : ids) {
        DBG_LOG << "指静脈 登録ID：" << id;
        ++selftick;
        const Upload result = uploadFinger(id);
        Q_EMIT sigUpload(id, max);
        if (result == Upload::Failed)
            ok = false;
        if (result == Upload::ServiceGone) {
            // Every further write would wait out its bound as well.
            ERR_LOG << "指静脈 サービス応答なし 転送中止" << id << max;
            return false;
        }
    }
    // The progress ends complete also when no finger is stored.
    if (ids.isEmpty())
        Q_EMIT sigUpload(max, max);
    return ok;
}

bool FingerModule::transTestFvData(QString base64)
{
    const QByteArray tmpl = decodeTemplate(base64);
    if (tmpl.isEmpty()) {
        ERR_LOG << "指静脈 テストデータ不正";
        return false;
    }
    return writeTemplate(TestBank, kTestSlot, tmpl) == Write::Written;
}

bool FingerModule::deleteTestFvData()
{
    return reqTmpDelete(TestBank, kTestSlot);
}
