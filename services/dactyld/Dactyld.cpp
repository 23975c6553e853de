// Dactyld's service: its start-up, the two queues, the request thread that
// hands each request to the command table (DactyldCommands.cpp), the status
// thread that polls the finger detection, and the program itself.
#include "Dactyld.h"

// Takes requests from one message queue, runs them against the sensor and sends the same message
// object back on a second queue as the reply. Alongside, a polling thread puts unrequested touch
// reports on that reply queue. Both threads share the sensor under the semaphore fv_sync: a
// request waits for it, a poll gives way. Start-up runs in a fixed order, from key files to queues
// and request thread, then sensor and status thread, and stop() ends both threads before it closes
// the sensor.
#define FV_MODULE "srv"
#include "FvLog.h"

#include "HxRoot.h"

#include <QFile>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

constexpr const char* kPort = "/dev/ttySC1";
constexpr int kSendStepMs = 10;
constexpr int kSecurityLevel = 2;

std::string rootPath(const char* terminalPath)
{
    return QFile::encodeName(hxPath(QString::fromLatin1(terminalPath))).toStdString();
}

void sleepMs(int ms)
{
    timespec ts{ms / 1000, long(ms % 1000) * 1000000L};
    // An interrupted nanosleep() writes the time still left into ts, so the loop sleeps only the
    // remainder and signals do not lengthen the wait.
    while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
    }
}

// Holds the semaphore for a scope, released on every way out.
class SyncHold
{
public:
    explicit SyncHold(sem_t* sem)
        : m_sem(sem)
    {
        // A signal only restarts the wait. On any other error m_held stays false, so the
        // destructor does not post a semaphore that was never taken.
        while (sem_wait(m_sem) != 0) {
            if (errno != EINTR) {
                std::perror("sem_wait()");
                return;
            }
        }
        m_held = true;
    }
    // Takes the semaphore only if it is free at once. The flag just selects this overload, so
    // callers must check held() before they touch the sensor.
    SyncHold(sem_t* sem, bool tryOnly)
        : m_sem(sem)
    {
        (void)tryOnly;
        m_held = sem_trywait(m_sem) == 0;
    }
    ~SyncHold()
    {
        if (m_held)
            sem_post(m_sem);
    }
    bool held() const { return m_held; }

private:
    sem_t* m_sem;
    bool m_held = false;
};

} // namespace

Dactyld::Dactyld(const FvTimings& timings)
    : m_timings(timings)
    , m_sensor(timings)
{
}

Dactyld::~Dactyld()
{
    // Both threads use fv_sync, so they must be joined before it is destroyed.
    stop();
    if (m_semReady)
        sem_destroy(&fv_sync);
}

// ---- Start-up --------------------------------------------------------------

bool Dactyld::createKeyFiles()
{
    // srv_init() opens the queues by these two paths, so the files have to exist first. One that
    // is already there is left as it is.
    for (const char* file : {FvReplyKeyFile, FvRequestKeyFile}) {
        const std::string path = rootPath(file);
        if (::access(path.c_str(), F_OK) == 0)
            continue;
        // The key files only name the queues; the queues themselves are
        // the owner's alone.
        const int fd = ::open(path.c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0600);
        if (fd < 0) {
            FV_LOG("File Create Error.");
            std::perror("open()");
            return false;
        }
        ::close(fd);
    }
    return true;
}

bool Dactyld::srv_init()
{
    FV_LOG("begin.");
    const FvQueueOpen request = fvOpenQueue(rootPath(FvRequestKeyFile).c_str(), FvRequestKeyProj);
    if (request.id == -1) {
        std::perror(request.failedCall);
        FV_LOG("%s.", request.failedCall);
        return false;
    }
    const FvQueueOpen reply = fvOpenQueue(rootPath(FvReplyKeyFile).c_str(), FvReplyKeyProj);
    if (reply.id == -1) {
        std::perror(reply.failedCall);
        FV_LOG("%s.", reply.failedCall);
        return false;
    }
    // The ids are stored only once both queues are open, and before the thread that reads them
    // starts.
    msgid_s = request.id;
    msgid_a = reply.id;
    // A second start() must not initialise the semaphore again. It begins at 1, so one holder at a
    // time gets through.
    if (!m_semReady) {
        sem_init(&fv_sync, 0, 1);
        m_semReady = true;
    }
    try {
        Srv_thread = std::thread([this] { srv_thread(); });
    } catch (const std::system_error&) {
        std::perror("pthread_create");
        FV_LOG("pthread_create error.");
        return false;
    }
    return true;
}

bool Dactyld::conf_init()
{
    FV_LOG("begin.");
    {
        // Requests that arrive meanwhile wait for the sensor to be up: the
        // start-up uses the port itself, before the serial worker runs.
        SyncHold hold(&fv_sync);
        if (m_sensor.fv_init(rootPath(kPort)) < 0) {
            FV_LOG("Failed init module");
            return false;
        }
        FV_LOG("Success init module");
        // The ready file is written only after the sensor has come up. Failing to create it does
        // not stop the start-up.
        const std::string marker = rootPath(FvReadyFile);
        const int fd = ::open(marker.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
        if (fd >= 0)
            ::close(fd);
        m_sensor.fv_security_level(kSecurityLevel);
        m_sensor.fv_take_vein();
    }
    // std::thread reports a thread that cannot be started by throwing, which is turned into the
    // same false result as the other start-up errors.
    try {
        Conf_thread = std::thread([this] { conf_thread(); });
    } catch (const std::system_error&) {
        FV_LOG("pthread_create error.");
        return false;
    }
    return true;
}

int Dactyld::start()
{
    m_stopping = false;
    if (!createKeyFiles())
        return -1;
    if (!srv_init()) {
        FV_LOG("Service Initial Error.");
        return -1;
    }
    if (!conf_init()) {
        FV_LOG("Confirm Initial Error");
        return -1;
    }
    return 0;
}

void Dactyld::stop()
{
    // Set first, because the status thread has no queue to wake it and ends only when
    // sleepStatus() sees this flag.
    m_stopping = true;
    // joinable() is false for a thread that never started or was already joined, so stop() also
    // works after a start that failed halfway.
    if (Srv_thread.joinable()) {
        // The request thread ends at an end message, like any peer's.
        FvMessage end = fvMessage(FvTypeEnd, 0);
        FvQueueMessage qm;
        const std::size_t size = fvToQueue(end, &qm);
        msgsnd(msgid_s, &qm, size, IPC_NOWAIT);
        Srv_thread.join();
    }
    if (Conf_thread.joinable())
        Conf_thread.join();
    // Comes after both joins, since either thread may still be using the sensor until then.
    m_sensor.fv_term();
}

// ---- Queues ----------------------------------------------------------------

bool Dactyld::srv_send(const FvMessage& m)
{
    // Works on a copy so that the caller's message keeps its type; whatever is sent here is
    // addressed to the application.
    FvMessage out = m;
    out.mtype = FvTypeToApp;
    FvQueueMessage qm;
    const std::size_t size = fvToQueue(out, &qm);
    // A client that stopped reading must not stop the service for ever.
    for (int waited = 0;; waited += kSendStepMs) {
        if (msgsnd(msgid_a, &qm, size, IPC_NOWAIT) == 0)
            return true;
        if (errno == EINTR)
            continue;
        // Only a full queue is worth another try. With queueSendMs at 50 there are at most six
        // attempts, at 0, 10, 20, 30, 40 and 50; with 0 there is just one.
        if (errno != EAGAIN || waited >= m_timings.queueSendMs) {
            std::perror("msgsnd");
            FV_LOG("msgsnd().");
            return false;
        }
        sleepMs(kSendStepMs);
    }
}

// Sends a report no client asked for. conf_thread() calls it while holding fv_sync, so it cannot
// run during a command.
bool Dactyld::srv_stat_send(int stat)
{
    FV_LOG("begin.");
    FvMessage m = fvMessage(FvTypeToApp, FvCmdStatus);
    m.stat = stat;
    m.res = 0;
    m.bank = -1;
    m.mem = -1;
    return srv_send(m);
}

void Dactyld::srv_thread()
{
    for (;;) {
        FvQueueMessage qm;
        qm.mtype = 0;
        // Type 0 takes messages in arrival order, so requests queued before an end message are
        // still served. MSG_NOERROR cuts an overlong message short; without it the receive would
        // fail and leave that message at the head of the queue.
        const ssize_t n = msgrcv(msgid_s, &qm, FvQueueTextMax, 0, MSG_NOERROR);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            std::perror("msgrcv");
            FV_LOG("msgrcv().");
            if (errno == EIDRM || errno == EINVAL)
                return; // the queue is gone: no receive can succeed again
            sleepMs(100);
            continue;
        }
        FvMessage m;
        const bool whole = fvFromQueue(qm, std::size_t(n), &m);
        // Tested before the length, so an end message works whatever its size.
        if (qm.mtype == FvTypeEnd) {
            FV_LOG("Service End.");
            return;
        }
        if (qm.mtype != FvTypeToService) {
            FV_LOG("Other type.");
            continue;
        }
        if (!whole) {
            FV_LOG("Bad length %d.", int(n));
            continue;
        }
        // Held until the end of this pass, so it covers sending the reply as well. While a slow
        // client keeps srv_send() waiting, the status polls are skipped.
        SyncHold hold(&fv_sync);
        if (!hold.held())
            continue;
        // A request that is not accepted gets no reply; the client sees only silence.
        if (!execute(m)) {
            FV_LOG("Command Code Error.");
            continue;
        }
        srv_send(m);
    }
}

// Returns true when the whole time has passed and false as soon as the service is stopping, which
// is what ends the loop in conf_thread().
bool Dactyld::sleepStatus(int ms)
{
    // In short steps, so stop() never waits long for this thread.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!m_stopping) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count();
        if (left <= 0)
            return true;
        // A wait of 120 ms is slept as about 50, 50 and 20. The steady clock keeps a change of the
        // system time from stretching it.
        sleepMs(int(left < 50 ? left : 50));
    }
    return false;
}

void Dactyld::conf_thread()
{
    if (!sleepStatus(m_timings.statusFirstMs))
        return;
    {
        SyncHold hold(&fv_sync);
        m_sensor.fv_led_off();
    }
    FV_LOG("begin.");
    while (sleepStatus(m_timings.statusPeriodMs)) {
        // Waiting here would let polls pile up behind a long command; a missed one is simply made
        // up for a period later.
        SyncHold hold(&fv_sync, true);
        if (!hold.held())
            continue; // a command runs: this poll is skipped
        const int result = m_sensor.gpio().fv_gpio_task();
        // There is no comparison with the previous poll, so a finger that stays on is reported
        // again each period.
        if (result & FvGpioTouchMask)
            srv_stat_send(result & FvGpioTouchMask);
    }
}

// ---- The program -----------------------------------------------------------

int dactyldMain()
{
    HxRoot::init();
    // Line buffering makes each log line appear at once even when the output goes to a pipe or a
    // file.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    std::printf("compile at [%s %s]\n%s \n\n", __DATE__, __TIME__, "Dactyld running.");
    std::fflush(stdout);
    FV_LOG("begin.");
    static Dactyld service;
    if (service.start() != 0) {
        // _Exit() runs no destructors, so the static service is not stopped and the log has to be
        // flushed by hand first.
        fvLogFlush();
        std::_Exit(-1);
    }
    // The work happens in the two threads. pause() returns after a handled signal, hence the loop.
    for (;;)
        pause();
}
