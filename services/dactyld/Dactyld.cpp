#include "Dactyld.h"

#define FV_MODULE "srv"
#include "FvErrorText.h"
#include "FvLog.h"

#include "HxRoot.h"

#include <QFile>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

constexpr const char* kPort = "/dev/ttySC1";
constexpr int kErrorTextSize = 256;
constexpr int kSendStepMs = 10;
constexpr int kSecurityLevel = 2;
// Counts that fill buf: 270 big-endian 16-bit banks, 135 int32 banks.
constexpr int kMaxBanks16 = int(FvBufSize / 2);
constexpr int kMaxBanks32 = int(FvBufSize / 4);

std::string rootPath(const char* terminalPath)
{
    return QFile::encodeName(hxPath(QString::fromLatin1(terminalPath))).toStdString();
}

void sleepMs(int ms)
{
    timespec ts{ms / 1000, long(ms % 1000) * 1000000L};
    while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
    }
}

std::uint8_t* bytes(FvMessage& m)
{
    return reinterpret_cast<std::uint8_t*>(m.buf);
}

// A reply length a raw command was given, within buf.
int bufLength(int stat)
{
    return stat < 0 ? 0 : (stat > int(FvBufSize) ? int(FvBufSize) : stat);
}

// Holds the semaphore for a scope, released on every way out.
class SyncHold
{
public:
    explicit SyncHold(sem_t* sem)
        : m_sem(sem)
    {
        while (sem_wait(m_sem) != 0) {
            if (errno != EINTR) {
                std::perror("sem_wait()");
                return;
            }
        }
        m_held = true;
    }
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

const Dactyld::Handler Dactyld::cmd_exec_func[Dactyld::CommandCount] = {
    &Dactyld::cmd_none, // 0: never reached from the queue
    &Dactyld::cmd_buzzer_func,
    &Dactyld::cmd_led_red_func,
    &Dactyld::cmd_led_grn_func,
    &Dactyld::cmd_led_org_func,
    &Dactyld::cmd_senddata_func,
    &Dactyld::cmd_recvdata_func,
    &Dactyld::cmd_del_data_func,
    &Dactyld::cmd_confirm_func,
    &Dactyld::cmd_verify_func,
    &Dactyld::cmd_verify_bank_func, // 10
    &Dactyld::cmd_cancel_func,
    &Dactyld::cmd_sec_level_func,
    &Dactyld::cmd_info_func,
    &Dactyld::cmd_touch_func,
    &Dactyld::cmd_pd_clr_func,
    &Dactyld::cmd_hw_reset_func,
    &Dactyld::cmd_bank_chg_func,
    &Dactyld::cmd_tmpl_restore_func,
    &Dactyld::cmd_tmpl_backup_func,
    &Dactyld::cmd_flash_clr_func, // 20
    &Dactyld::cmd_flash_stat_func,
    &Dactyld::cmd_tmpl_read_func,
    &Dactyld::cmd_tmpl_stat_func,
    &Dactyld::cmd_fv_active,
    &Dactyld::cmd_fv_ready,
    &Dactyld::cmd_fv_get_response,
    &Dactyld::cmd_fv_capture_finished,
    &Dactyld::cmd_fv_error_check,
    &Dactyld::cmd_fv_get_error_string,
    &Dactyld::cmd_fv_identify, // 30
    &Dactyld::cmd_fv_identify_result,
    &Dactyld::cmd_fv_verify,
    &Dactyld::cmd_fv_verify_result,
    &Dactyld::cmd_fv_seq_command,
    &Dactyld::cmd_fv_seq_result,
    &Dactyld::cmd_fv_enroll,
    &Dactyld::cmd_fv_enroll_finished,
    &Dactyld::cmd_get_fv_mode,
    &Dactyld::cmd_get_fv_type,
    &Dactyld::cmd_get_fv_security, // 40
};

Dactyld::Dactyld(const FvTimings& timings)
    : m_timings(timings)
    , m_sensor(timings)
{
}

Dactyld::~Dactyld()
{
    stop();
    if (m_semReady)
        sem_destroy(&fv_sync);
}

// ---- Start-up --------------------------------------------------------------

bool Dactyld::createKeyFiles()
{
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
    msgid_s = request.id;
    msgid_a = reply.id;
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
        const std::string marker = rootPath(FvReadyFile);
        const int fd = ::open(marker.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
        if (fd >= 0)
            ::close(fd);
        m_sensor.fv_security_level(kSecurityLevel);
        m_sensor.fv_take_vein();
    }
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
    m_stopping = true;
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
    m_sensor.fv_term();
}

// ---- Queues ----------------------------------------------------------------

bool Dactyld::srv_send(const FvMessage& m)
{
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
        if (errno != EAGAIN || waited >= m_timings.queueSendMs) {
            std::perror("msgsnd");
            FV_LOG("msgsnd().");
            return false;
        }
        sleepMs(kSendStepMs);
    }
}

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

bool Dactyld::execute(FvMessage& m)
{
    if (m.cmd < 1 || m.cmd >= CommandCount)
        return false;
    (this->*cmd_exec_func[m.cmd])(m);
    return true;
}

void Dactyld::srv_thread()
{
    for (;;) {
        FvQueueMessage qm;
        qm.mtype = 0;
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
        SyncHold hold(&fv_sync);
        if (!hold.held())
            continue;
        if (!execute(m)) {
            FV_LOG("Command Code Error.");
            continue;
        }
        srv_send(m);
    }
}

bool Dactyld::sleepStatus(int ms)
{
    // In short steps, so stop() never waits long for this thread.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!m_stopping) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count();
        if (left <= 0)
            return true;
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
        SyncHold hold(&fv_sync, true);
        if (!hold.held())
            continue; // a command runs: this poll is skipped
        const int result = m_sensor.gpio().fv_gpio_task();
        if (result & FvGpioTouchMask)
            srv_stat_send(result & FvGpioTouchMask);
    }
}

// ---- Command table ---------------------------------------------------------

void Dactyld::replyDefaults(FvMessage& m)
{
    m.stat = m_sensor.gpio().fv_get_gpio();
    m.bank = -1;
    m.mem = -1;
}

void Dactyld::zeroBuf(FvMessage& m)
{
    std::memset(m.buf, 0, FvTemplateSize);
}

void Dactyld::setErrorText(FvMessage& m, const char* text)
{
    zeroBuf(m);
    fvSetText(&m, 0, text, FvErrorTextMax);
}

void Dactyld::setReplyErrorText(FvMessage& m, int length, const std::uint8_t* reply)
{
    char text[kErrorTextSize];
    fv_get_error_string(text, sizeof text, length, reply);
    setErrorText(m, text);
}

// The status byte of an 8-byte area reply as res; with no reply at all the
// command failed (res 1, the unknown error), never success.
void Dactyld::areaReply(FvMessage& m, int length, const std::uint8_t area[8], int payloadCopy)
{
    if (length <= 0) {
        m.res = 1;
        setErrorText(m, FvUnknownErrorText);
        return;
    }
    m.res = area[0];
    if (length > 2 && area[0] == 0) {
        zeroBuf(m);
        const int available = std::min(length, 8) - 3;
        for (int i = 0; i < payloadCopy && i < available; ++i)
            m.buf[i] = char(area[3 + i]);
    } else {
        setReplyErrorText(m, std::min(length, 8), area);
    }
}

void Dactyld::flashReply(FvMessage& m, int result, const std::uint8_t area[8])
{
    replyDefaults(m);
    const int length = m_sensor.lastDirectLength();
    if (result == 0) {
        m.res = 0;
        zeroBuf(m);
        return;
    }
    // A failure is never reported as res 0, even when no reply came.
    m.res = length > 0 && area[0] != 0 ? area[0] : 1;
    setReplyErrorText(m, std::min(length, 8), area);
}

void Dactyld::cmd_none(FvMessage&)
{
}

void Dactyld::cmd_buzzer_func(FvMessage& m)
{
    const int mode = m.stat;
    replyDefaults(m);
    m.res = 0;
    if (mode == 0) {
        m_sensor.fv_beep_ok();
    } else if (mode == 2) {
        std::uint8_t area[8] = {bytes(m)[0], bytes(m)[1], bytes(m)[2]};
        const int n = m_sensor.fv_beep_ctrl(area);
        areaReply(m, n, area, 0);
    } else {
        m_sensor.fv_beep_ng();
    }
}

void Dactyld::ledCommand(FvMessage& m, int colour)
{
    const int mode = m.stat;
    replyDefaults(m);
    m.res = 0;
    switch (mode) {
    case 1:
        if (colour == 1)
            m_sensor.fv_led_red_on();
        else if (colour == 2)
            m_sensor.fv_led_green_on();
        else
            m_sensor.fv_led_orange_on();
        break;
    case 2:
        if (colour == 1)
            m_sensor.fv_led_red_flash();
        else if (colour == 2)
            m_sensor.fv_led_green_flash();
        else
            m_sensor.fv_led_orange_flash();
        break;
    case 3: {
        std::uint8_t area[8];
        std::memcpy(area, m.buf, 7);
        area[7] = 0;
        const int n = m_sensor.fv_led_ctrl(area);
        areaReply(m, n, area, 0);
        break;
    }
    default:
        m_sensor.fv_led_off();
        break;
    }
}

void Dactyld::cmd_led_red_func(FvMessage& m)
{
    ledCommand(m, 1);
}

void Dactyld::cmd_led_grn_func(FvMessage& m)
{
    ledCommand(m, 2);
}

void Dactyld::cmd_led_org_func(FvMessage& m)
{
    ledCommand(m, 3);
}

void Dactyld::cmd_senddata_func(FvMessage& m)
{
    m.stat = m_sensor.gpio().fv_get_gpio();
    std::uint8_t data[FvBufSize];
    std::memcpy(data, m.buf, FvBufSize);
    if (m_sensor.fv_send_data(FvSensor::to_fvid(m.bank, m.mem), data) == 0) {
        m.res = 0;
        zeroBuf(m);
    } else {
        m.res = -1;
        setErrorText(m, FvUnknownErrorText);
    }
}

void Dactyld::cmd_recvdata_func(FvMessage& m)
{
    m.stat = m_sensor.gpio().fv_get_gpio();
    std::uint8_t out[FvSensor::TemplateSize];
    const int quality = m_sensor.fv_enroll_template(FvSensor::to_fvid(m.bank, m.mem), -1, out);
    if (quality >= 0) {
        m.res = quality;
        std::memset(m.buf, 0, FvBufSize);
        std::memcpy(m.buf, out, FvTemplateSize);
    } else {
        m.res = -1;
        setErrorText(m, FvUnknownErrorText);
    }
}

void Dactyld::cmd_del_data_func(FvMessage& m)
{
    const int mode = m.stat;
    m.stat = m_sensor.gpio().fv_get_gpio();
    if (mode == 0) {
        std::uint8_t out[kErrorTextSize];
        if (m_sensor.fv_delete_template(FvSensor::to_fvid(m.bank, m.mem), out) == 0) {
            m.res = 0;
            zeroBuf(m);
            std::memcpy(m.buf, out, sizeof out);
            return;
        }
    } else if (m_sensor.fv_clear_templates() == 0) {
        m.res = 0;
        zeroBuf(m);
        return;
    }
    m.res = -1;
    setErrorText(m, FvUnknownErrorText);
}

void Dactyld::cmd_confirm_func(FvMessage& m)
{
    const int step = m.stat;
    m.stat = m_sensor.gpio().fv_get_gpio();
    m_sensor.fv_seq_command(step);
    std::uint8_t reply[FvLink::ExchangeSize];
    const int n = m_sensor.waitReply(reply, int(FvBufSize));
    if (n == 0) {
        FV_LOG("timeout.");
        m.res = 1; // bank, mem and buf as received
        return;
    }
    if (n < 0 || fvIsErrorReply(n, reply) || reply[0] != 0) {
        m.res = 1;
        setReplyErrorText(m, n, reply);
        return;
    }
    const int id = FvSensor::fv_seq_result(n, reply);
    m.res = 0;
    std::memset(m.buf, 0, FvBufSize);
    std::memcpy(m.buf, reply, size_t(n));
    if (id >= 0) {
        FvSensor::from_fvid(id, &m.bank, &m.mem);
    } else {
        // The sensor wants the next step.
        m.bank = -1;
        m.mem = -1;
    }
}

void Dactyld::cmd_verify_func(FvMessage& m)
{
    const int option = m.stat;
    m.stat = m_sensor.gpio().fv_get_gpio();
    int n = 0;
    std::uint8_t reply[FvLink::ExchangeSize];
    if (m_sensor.fv_verify(FvSensor::to_fvid(m.bank, m.mem), option))
        n = m_sensor.waitReply(reply, int(FvBufSize));
    if (n == 0) {
        FV_LOG("timeout.");
        m.res = 1;
        return;
    }
    int quality = 0;
    if (n > 0 && m_sensor.fv_verify_result(n, reply, &quality) == 0) {
        m.res = 0;
        m.bank = 0;
        m.mem = 0;
        std::memset(m.buf, 0, FvBufSize);
        std::memcpy(m.buf, reply, size_t(n));
        return;
    }
    m.res = 1;
    setReplyErrorText(m, n, reply);
}

void Dactyld::cmd_verify_bank_func(FvMessage& m)
{
    const int count = m.bank;
    m.stat = m_sensor.gpio().fv_get_gpio();
    if (count > kMaxBanks16) {
        // More banks than buf can list: nothing sensible to send.
        m.res = 1;
        setErrorText(m, FvUnknownErrorText);
        return;
    }
    int banks[kMaxBanks16];
    for (int i = 0; i < count; ++i)
        banks[i] = (bytes(m)[2 * i] << 8) | bytes(m)[2 * i + 1];
    m_sensor.fv_identify(count, banks, 0);
    std::uint8_t reply[FvLink::ExchangeSize];
    const int n = m_sensor.waitReply(reply, int(FvBufSize));
    if (n == 0) {
        FV_LOG("timeout.");
        m.res = 1;
        return;
    }
    int quality = 0;
    const int id = n > 0 ? m_sensor.fv_identify_result(n, reply, &quality) : -1;
    if (id >= 0) {
        m.res = 0;
        FvSensor::from_fvid(id, &m.bank, &m.mem);
        std::memset(m.buf, 0, FvBufSize);
        std::memcpy(m.buf, reply, size_t(n));
        return;
    }
    m.res = 1;
    setReplyErrorText(m, n, reply);
}

void Dactyld::cmd_cancel_func(FvMessage& m)
{
    replyDefaults(m);
    m_sensor.fv_cancel();
    m.res = 0;
    zeroBuf(m);
}

void Dactyld::cmd_sec_level_func(FvMessage& m)
{
    const int level = m.stat;
    replyDefaults(m);
    m.res = m_sensor.fv_security_level(level) == 0 ? 0 : 1;
}

void Dactyld::cmd_info_func(FvMessage& m)
{
    replyDefaults(m);
    m.res = 0;
    std::memset(m.buf, 0, FvSerialOffset + FvVersionTextMax);
    fvSetText(&m, FvVersionOffset, m_sensor.fv_get_version(), FvVersionTextMax);
    fvSetText(&m, FvSerialOffset, m_sensor.fv_get_serial(), FvVersionTextMax);
}

void Dactyld::cmd_touch_func(FvMessage& m)
{
    replyDefaults(m);
    std::uint8_t area[8];
    const int n = m_sensor.fv_touch_chk(area);
    areaReply(m, n, area, 1);
}

void Dactyld::cmd_pd_clr_func(FvMessage& m)
{
    replyDefaults(m);
    std::uint8_t area[8];
    const int n = m_sensor.fv_pd_clr(area);
    areaReply(m, n, area, 0);
}

void Dactyld::cmd_hw_reset_func(FvMessage& m)
{
    replyDefaults(m);
    std::uint8_t area[8];
    const int n = m_sensor.fv_hw_reset(area);
    areaReply(m, n, area, 3);
}

void Dactyld::cmd_bank_chg_func(FvMessage& m)
{
    const int bank = m.bank;
    replyDefaults(m);
    std::uint8_t area[8];
    const int n = m_sensor.fv_bank_change(bank, area);
    areaReply(m, n, area, 0);
}

void Dactyld::cmd_tmpl_restore_func(FvMessage& m)
{
    std::uint8_t area[8];
    flashReply(m, m_sensor.fv_tmpl_restore(area), area);
}

void Dactyld::cmd_tmpl_backup_func(FvMessage& m)
{
    std::uint8_t area[8];
    flashReply(m, m_sensor.fv_tmpl_backup(area), area);
}

void Dactyld::cmd_flash_clr_func(FvMessage& m)
{
    std::uint8_t area[8];
    flashReply(m, m_sensor.fv_flash_clear(area), area);
}

void Dactyld::cmd_flash_stat_func(FvMessage& m)
{
    std::uint8_t area[8];
    flashReply(m, m_sensor.fv_flash_status(area), area);
}

void Dactyld::cmd_tmpl_read_func(FvMessage& m)
{
    m.stat = m_sensor.gpio().fv_get_gpio();
    std::uint8_t out[FvSensor::TemplateSize];
    if (m_sensor.fv_read_template(FvSensor::to_fvid(m.bank, m.mem), out) >= 0) {
        m.res = 0;
        std::memset(m.buf, 0, FvBufSize);
        std::memcpy(m.buf, out, FvTemplateSize);
    } else {
        m.res = -1;
        setErrorText(m, FvUnknownErrorText);
    }
}

void Dactyld::cmd_tmpl_stat_func(FvMessage& m)
{
    replyDefaults(m);
    m.res = 0;
    zeroBuf(m);
}

void Dactyld::cmd_fv_active(FvMessage& m)
{
    replyDefaults(m);
    m.res = m_sensor.link().fv_active();
    zeroBuf(m);
}

void Dactyld::cmd_fv_ready(FvMessage& m)
{
    replyDefaults(m);
    m.res = m_sensor.link().fv_ready();
    zeroBuf(m);
}

void Dactyld::cmd_fv_get_response(FvMessage& m)
{
    replyDefaults(m);
    std::uint8_t reply[FvBufSize];
    const int n = m_sensor.link().fv_get_response(reply, int(sizeof reply));
    m.res = n;
    std::memset(m.buf, 0, FvBufSize);
    if (n > 0)
        std::memcpy(m.buf, reply, size_t(n));
}

void Dactyld::cmd_fv_capture_finished(FvMessage& m)
{
    const int length = bufLength(m.stat);
    const int res = FvLink::fv_capture_finished(length, bytes(m));
    replyDefaults(m);
    m.res = res;
    zeroBuf(m);
}

void Dactyld::cmd_fv_error_check(FvMessage& m)
{
    const int res = FvSensor::fv_error_check(bufLength(m.stat), bytes(m), m.bank);
    replyDefaults(m);
    m.res = res;
    zeroBuf(m);
}

void Dactyld::cmd_fv_get_error_string(FvMessage& m)
{
    char text[kErrorTextSize];
    fv_get_error_string(text, sizeof text, bufLength(m.stat), bytes(m));
    replyDefaults(m);
    m.res = 0;
    setErrorText(m, text);
}

void Dactyld::cmd_fv_identify(FvMessage& m)
{
    const int count = m.bank;
    replyDefaults(m);
    if (count < 0 || count > kMaxBanks32) {
        m.res = 1;
        return;
    }
    int banks[kMaxBanks32];
    std::memcpy(banks, m.buf, size_t(count) * sizeof(int));
    m_sensor.fv_identify(count, banks, -1);
    m.res = 0;
}

void Dactyld::cmd_fv_identify_result(FvMessage& m)
{
    int quality = 0;
    const int id = m_sensor.fv_identify_result(bufLength(m.stat), bytes(m), &quality);
    replyDefaults(m);
    if (id >= 0) {
        m.res = 0;
        FvSensor::from_fvid(id, &m.bank, &m.mem);
    } else {
        m.res = 1;
    }
}

void Dactyld::cmd_fv_verify(FvMessage& m)
{
    const int fvid = FvSensor::to_fvid(m.bank, m.mem);
    replyDefaults(m);
    m_sensor.fv_verify(fvid, 0x11);
    m.res = 0;
    zeroBuf(m);
}

void Dactyld::cmd_fv_verify_result(FvMessage& m)
{
    int quality = 0;
    const int r = m_sensor.fv_verify_result(bufLength(m.stat), bytes(m), &quality);
    replyDefaults(m);
    if (r == 0) {
        m.res = 0;
        m.bank = 0;
        m.mem = 0;
        m.stat = 0;
    } else {
        m.res = 1;
    }
}

void Dactyld::cmd_fv_seq_command(FvMessage& m)
{
    const int step = m.stat;
    replyDefaults(m);
    m_sensor.fv_seq_command(step);
    m.res = 0;
    zeroBuf(m);
}

void Dactyld::cmd_fv_seq_result(FvMessage& m)
{
    const int id = FvSensor::fv_seq_result(bufLength(m.stat), bytes(m));
    replyDefaults(m);
    if (id >= 0) {
        m.res = 0;
        FvSensor::from_fvid(id, &m.bank, &m.mem);
    } else {
        m.res = 1;
    }
}

void Dactyld::cmd_fv_enroll(FvMessage& m)
{
    const int option = m.stat;
    replyDefaults(m);
    m_sensor.fv_enroll(-1, option);
    m.res = 0;
    zeroBuf(m);
}

void Dactyld::cmd_fv_enroll_finished(FvMessage& m)
{
    int quality = 0;
    const int done = FvSensor::fv_enroll_finished(bufLength(m.stat), bytes(m), &quality);
    replyDefaults(m);
    m.res = 0;
    m.bank = 0;
    m.mem = done ? 1 : 0;
    m.stat = done ? quality : 0;
}

void Dactyld::cmd_get_fv_mode(FvMessage& m)
{
    replyDefaults(m);
    m.res = 0;
    m.stat = FvSensor::get_fv_mode();
    zeroBuf(m);
}

void Dactyld::cmd_get_fv_type(FvMessage& m)
{
    replyDefaults(m);
    m.res = 0;
    m.stat = FvSensor::get_fv_type();
    zeroBuf(m);
}

void Dactyld::cmd_get_fv_security(FvMessage& m)
{
    replyDefaults(m);
    m.res = 0;
    m.stat = FvSensor::get_fv_security();
    zeroBuf(m);
}

// ---- The program -----------------------------------------------------------

int dactyldMain()
{
    HxRoot::init();
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    std::printf("compile at [%s %s]\n%s \n\n", __DATE__, __TIME__, "Dactyld running.");
    std::fflush(stdout);
    FV_LOG("begin.");
    static Dactyld service;
    if (service.start() != 0) {
        fvLogFlush();
        std::_Exit(-1);
    }
    for (;;)
        pause();
}
