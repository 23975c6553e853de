#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <pthread.h>

// The application's client of the finger vein service. It attaches the
// service's two message queues (FvMessage.h), runs the thread that reads the
// reply queue, relays the answers into the main thread as queued signals,
// offers one request per service command, uploads the stored finger
// templates to the sensor, and turns an identification into the
// identification event cardTouch(ok, "finger", 0, userID, userName).
//
// Finger id: bank x 100 + slot (slot 0 to 99, banks below 32767). A finger's
// first template lives in bank id / 100, its second in bank id / 100 + 32768,
// both at slot id % 100; the registration screen's test template at bank
// 32767, slot 0.
class FingerModule : public QObject
{
    Q_OBJECT
public:
    static FingerModule* getInstance();

    // The process keeps the one of getInstance(); tests make their own, on
    // the queues of their root. Destruction stops the receive thread.
    explicit FingerModule(QObject* parent = nullptr);
    ~FingerModule() override;

    // The service has brought the sensor up (its marker file exists).
    static bool isActive();
    // Both queues are attached and the receive thread reads the reply queue.
    bool isAttached() const;
    // The receive thread still reads (it stops at the service's end message
    // or when the reply queue is removed).
    bool isReceiving() const;

    // Requests: each sends one request and returns at once; the answer comes
    // back through the receive thread. False when the request could not be
    // queued (no request queue, or the service left it full).
    bool reqBeep(int a, int b);
    bool reqLedRed(int mode, int x);
    bool reqLedGreen(int mode, int x);
    bool reqLedOrange(int mode, int x);
    bool reqTmpWrite(int bank, int slot, const char* data); // 536 bytes at data
    bool reqRecvData();
    bool reqTmpDelete(int bank, int slot); // slot 255: every template
    bool reqConfirm();
    bool reqVerify();
    bool reqVbank();
    bool reqCancel();
    bool reqLevel();
    bool reqHwReset();
    bool reqBankChg();
    bool reqRomInit();
    bool reqRomStat();
    bool reqTmplRead(int bank, int slot);

    // Finger ids are bank x 100 + slot with the bank below the test
    // template's (32767): 0 to 3276699. A finger's second template sits
    // 32768 banks above its first.
    static constexpr int TestBank = 32767;
    static constexpr int SecondBankOffset = 32768;
    static constexpr int FingerIdLimit = TestBank * 100;
    // The finger id a matched template names, a second template folded onto
    // its first by its bank; -1 for the test template and for no template.
    static int fingerIdOf(int templateId);

    // Uploads, blocking the calling thread while the service answers (the
    // watchdog's heartbeat keeps moving). True once every template is on the
    // sensor.
    bool transFvData(int fvId);
    // Deletes every template on the sensor, then writes those of every stored
    // finger id in ascending order, emitting sigUpload after each id and
    // last for the highest id. False when the ids cannot be read, a template
    // could not be written, or the service stopped answering (the upload
    // ends there).
    bool transAllFvData();
    bool transTestFvData(QString base64);
    bool deleteTestFvData();

    // Called in the receive thread by the reply handlers.
    void recvDetectFinger(int ret, int status);
    void recvConfirm(int ret, int id);
    // data: the capture reply's buffer (valid only during the call), or null
    // when the capture failed.
    void recvRecvData(int ret, const char* data);
    void recvTmpWrite(int ret);
    void recvInfo();

    // Switching the backlight on belongs to the scheduler above this layer:
    // the controller installs it (MyTimer::setBacklight); without one nothing
    // is switched.
    using BacklightHook = bool (*)();
    static void setBacklightHook(BacklightHook hook);

    static void recv_cancel_handler(void* run);

signals:
    // A finger placed (status 1) or lifted (0). Main thread.
    void sigDetectFinger(int ret, int status);
    // A capture answered: ret 1 to 5 with the template at data (the first
    // 536 of its 540 bytes), valid until the next capture answer is relayed;
    // other ret: failure (-99 for the service's generic error). Main thread.
    void sigRecvData(int ret, char* data);
    // An identification ended: ret 0 with the matched template's id (bank x
    // 100 + slot), else the failure and -1. Main thread, before cardTouch.
    void sigConfirm(int ret, int id);
    // The identification event: ok only when the sensor matched a finger that
    // belongs to an employee.
    void cardTouch(bool ret, QString cardID, int cardAuth, int userID, QString userName);
    // Upload progress: the finger id just handled and the highest id.
    void sigUpload(int cnt, int max);

    // Relays from the receive thread to the main thread.
    void mysigDetectFinger(int ret, int status);
    void mysigConfirm(int ret, int id);
    void mysigRecvData(int ret, QByteArray data);

private slots:
    void myslotDetectFinger(int ret, int status);
    void myslotConfirm(int ret, int id);
    void myslotRecvData(int ret, QByteArray data);

private:
    friend class FingerModuleTestAccess;
    class Relay;

    enum class Write { Written, Refused, Unanswered, ServiceSilent, NotSent };
    enum class Upload { Done, NoTemplate, Failed, ServiceGone };

    void attach();
    Write writeTemplate(int bank, int slot, const QByteArray& tmpl);
    // Waits, within the bound of one answer, until `done` holds (tested under
    // writeMutex); false when it did not.
    bool waitWriteState(const std::function<bool()>& done);
    // After a write was given up, asks the service a question and drops every
    // write answer until it is answered; false when it is not.
    bool dropAnswersOfWritesGivenUp();
    // One request on the request queue, when there is one.
    template <typename Send> static bool request(int q, Send send);
    Upload uploadFinger(int fvId);
    static void* recvThread(void* self);

    int msgid_a = -1; // reply queue
    // Request queue; also read by the receive thread for an identification's
    // next step.
    std::atomic<int> msgid_s{-1};
    pthread_t RecvThread{};
    bool threadStarted = false;
    std::atomic<int> run{0};
    // Next steps the service asked for in the current identification.
    std::atomic<int> confirmSteps{0};
    std::unique_ptr<Relay> relay;

    // Template writes: one at a time, each answer taken by the write that
    // waits for it. A write given up may still be answered, or never (the
    // service restarted): until a question asked after it is answered, no
    // write answer is taken, so a late one never passes for the next write's
    // and a lost one never holds the next write back.
    std::mutex writeMutex;
    std::condition_variable writeAnswered;
    bool writeAwaited = false;
    bool writesGivenUp = false;
    bool syncing = false;
    std::atomic<int> writeResult{0};
    // Bounds of one template write: tries of a refused write, and the wait
    // for one answer, in steps that each feed the watchdog.
    int writeTries = 3;
    int answerWaitMs = 5000;

    // The last capture's template, written and read in the main thread only.
    char fvdata[1024] = {};
};
