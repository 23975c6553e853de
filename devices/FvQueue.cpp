#include "FvQueue.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <time.h>

namespace
{

void traceToStdout(const char* line)
{
    std::fputs(line, stdout);
    std::fflush(stdout);
}

FvTraceOutput traceOutput = traceToStdout;

// A full request queue (the service is not reading) is tried again for this
// long before the request is given up, so a caller never hangs on it.
constexpr int kFullQueueRetryMs = 2000;
constexpr int kFullQueueStepMs = 10;

void sleepMs(int ms)
{
    struct timespec ts = {ms / 1000, (ms % 1000) * 1000000L};
    while (nanosleep(&ts, &ts) != 0 && errno == EINTR) { }
}

// A peer's text as printed: control characters would reach the console or
// the log as they are, so they are shown as '?'.
std::string printable(std::string text)
{
    for (char& c : text) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7f)
            c = '?';
    }
    return text;
}

void traceErrorText(const FvMessage& m)
{
    fvTrace("%s\n", printable(fvErrorText(m)).c_str());
}

int sendRequest(int q, std::int32_t cmd, std::int32_t stat, std::int32_t bank, std::int32_t mem)
{
    FvMessage m = fvMessage(FvTypeToService, cmd);
    m.stat = stat;
    m.bank = bank;
    m.mem = mem;
    return fvSend(q, m);
}

// ---- Reply handlers, one per cmd ------------------------------------------

using Handler = void (*)(const FvMessage&, FvReplySink&);

// Success or the error text.
void okOrErrorText(const FvMessage& m, FvReplySink&)
{
    if (m.res != 0)
        traceErrorText(m);
    else
        fvTrace("正常終了\n");
}

// Success or a plain "エラー".
void okOrError(const FvMessage& m, FvReplySink&)
{
    fvTrace(m.res != 0 ? "エラー\n" : "正常終了\n");
}

void recv_status_func(const FvMessage& m, FvReplySink& sink)
{
    if (m.stat & 0x0001) {
        fvTrace("指が離された\n");
        sink.recvDetectFinger(0, 0);
    } else if (m.stat & 0x0002) {
        fvTrace("指が置かれた\n");
        sink.recvDetectFinger(0, 1);
    } else {
        if (m.stat & 0x0100)
            fvTrace("PASS DRIVER HIGH\n");
        if (m.stat & 0x0200)
            fvTrace("PASS DRIVER LOW\n");
        if (m.stat & 0x1000)
            fvTrace("BUSY OFF\n");
        if (m.stat & 0x2000)
            fvTrace("BUSY ON\n");
    }
}

void recv_senddata_func(const FvMessage& m, FvReplySink& sink)
{
    okOrErrorText(m, sink);
    sink.recvTmpWrite(m.res);
}

void recv_recvdata_func(const FvMessage& m, FvReplySink& sink)
{
    if (m.res >= 1 && m.res <= 5) {
        // The reply's own copy: the record is this call's, nothing else writes it.
        sink.recvRecvData(m.res, m.buf);
        return;
    }
    const std::string text = fvErrorText(m);
    fvTrace("%s\n", printable(text).c_str());
    sink.recvRecvData(text == FvUnknownErrorText ? -99 : m.res, nullptr);
}

void recv_confirm_func(const FvMessage& m, FvReplySink& sink)
{
    if (m.res != 0) {
        traceErrorText(m);
        sink.recvConfirm(m.res, -1);
        return;
    }
    if (m.bank == -1 && m.mem == -1) {
        sink.confirmNextStep();
        return;
    }
    // A finger's templates live in banks 0 to 32766 (32767: the test
    // template) and their second copies 32768 higher; anything else cannot be
    // a template the sensor matched.
    if (m.bank < 0 || m.bank > 65535 || m.mem < 0 || m.mem > 99) {
        fvTrace("template id out of range: bank=%d mem=%d\n", m.bank, m.mem);
        sink.recvConfirm(FvConfirmBadId, -1);
        return;
    }
    fvTrace("認証OK\n");
    sink.recvConfirm(0, m.bank * 100 + m.mem);
}

void recv_verify_func(const FvMessage& m, FvReplySink&)
{
    if (m.res != 0)
        traceErrorText(m);
    else
        fvTrace("認証OK\n");
}

void recv_info_func(const FvMessage& m, FvReplySink& sink)
{
    fvTrace("VER = %s\n", printable(fvText(m, FvVersionOffset, FvVersionTextMax)).c_str());
    fvTrace("SER = %s\n", printable(fvText(m, FvSerialOffset, FvVersionTextMax)).c_str());
    sink.recvInfo();
}

void recv_touch_func(const FvMessage& m, FvReplySink& sink)
{
    const int touch = static_cast<unsigned char>(m.buf[0]);
    if (m.res != 0) {
        fvTrace("エラー\n");
    } else {
        fvTrace("正常終了\n");
        fvTrace(touch ? "指検出あり\n" : "指検出なし\n");
    }
    sink.recvDetectFinger(m.res, touch);
}

void recv_hw_reset_func(const FvMessage& m, FvReplySink&)
{
    if (m.res != 0)
        fvTrace("エラー\n");
    else
        fvTrace("正常終了 : %s\n", printable(fvErrorText(m)).c_str());
}

const Handler cmd_recv_func[FvCmdReplyHandlers] = {
    recv_status_func, // 0
    okOrErrorText, // 1 buzzer
    okOrErrorText, // 2 red LED
    okOrErrorText, // 3 green LED
    okOrErrorText, // 4 orange LED
    recv_senddata_func, // 5 template write
    recv_recvdata_func, // 6 capture
    okOrErrorText, // 7 delete
    recv_confirm_func, // 8 identification
    recv_verify_func, // 9 verify
    recv_verify_func, // 10 verify by bank
    okOrError, // 11 cancel
    okOrError, // 12 security level
    recv_info_func, // 13 version and serial
    recv_touch_func, // 14 touch
    okOrError, // 15 PD clear
    recv_hw_reset_func, // 16 hardware reset
    okOrError, // 17 bank change
    okOrError, // 18 template restore
    okOrError, // 19 template backup
    okOrError, // 20 flash clear
    okOrError, // 21 flash status
    okOrError, // 22 template read
    okOrError, // 23 template status
};

} // namespace

void fvSetTraceOutput(FvTraceOutput output)
{
    traceOutput = output;
}

void fvTrace(const char* format, ...)
{
    if (!traceOutput)
        return;
    char line[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    traceOutput(line);
}

int fvSend(int q, const FvMessage& m)
{
    FvQueueMessage raw;
    const std::size_t size = fvToQueue(m, &raw);
    int result = -1;
    int waitedMs = 0;
    for (;;) {
        if (msgsnd(q, &raw, size, IPC_NOWAIT) == 0) {
            result = 0;
            break;
        }
        if (errno == EINTR)
            continue;
        if (errno == EAGAIN && waitedMs < kFullQueueRetryMs) {
            sleepMs(kFullQueueStepMs);
            waitedMs += kFullQueueStepMs;
            continue;
        }
        std::perror("msgsnd error");
        break;
    }
    fvTrace("transmit cmd=%x\n", static_cast<unsigned>(m.cmd));
    return result;
}

int send_messages_ver(int q)
{
    return sendRequest(q, FvCmdInfo, 0, -1, -1);
}

int send_message_buzzer(int q, int a, int b)
{
    return sendRequest(q, FvCmdBuzzer, a, b, -1);
}

int send_messages_led_red(int q, int mode, int x)
{
    return sendRequest(q, FvCmdLedRed, mode, x, -1);
}

int send_messages_led_green(int q, int mode, int x)
{
    return sendRequest(q, FvCmdLedGreen, mode, x, -1);
}

int send_messages_led_orange(int q, int mode, int x)
{
    return sendRequest(q, FvCmdLedOrange, mode, x, -1);
}

int send_messages_tmpl_write(int q, int bank, int slot, const char* data)
{
    FvMessage m = fvMessage(FvTypeToService, FvCmdTmplWrite);
    m.bank = bank;
    m.mem = slot;
    std::memcpy(m.buf, data, FvTemplateSize);
    return fvSend(q, m);
}

int send_messages_recvdata(int q)
{
    return sendRequest(q, FvCmdRecvData, 3, 0, 0);
}

int send_messages_delete(int q, int bank, int slot)
{
    if (slot == 255)
        return sendRequest(q, FvCmdDelete, 1, 0, 0);
    return sendRequest(q, FvCmdDelete, 0, bank, slot);
}

int send_messages_confirm(int q, int step)
{
    return sendRequest(q, FvCmdConfirm, step, -1, -1);
}

int send_messages_verify(int q)
{
    return sendRequest(q, FvCmdVerify, 41, 16, 1);
}

int send_messages_vbank(int q)
{
    FvMessage m = fvMessage(FvTypeToService, FvCmdVerifyBank);
    m.bank = 2;
    m.mem = -1;
    m.buf[0] = static_cast<char>(0x80);
    m.buf[3] = 0x10;
    return fvSend(q, m);
}

int send_messages_cancel(int q)
{
    return sendRequest(q, FvCmdCancel, 0, -1, -1);
}

int send_messages_level(int q)
{
    return sendRequest(q, FvCmdLevel, 0, -1, -1);
}

int send_messages_hwreset(int q)
{
    return sendRequest(q, FvCmdHwReset, 0, -1, -1);
}

int send_messages_bankchg(int q)
{
    return sendRequest(q, FvCmdBankChg, 0, 32768, -1);
}

int send_messages_rom_init(int q)
{
    return sendRequest(q, FvCmdFlashClear, 0, -1, -1);
}

int send_messages_rom_stat(int q)
{
    return sendRequest(q, FvCmdFlashStat, 0, -1, -1);
}

int send_messages_tmpl_read(int q, int bank, int slot)
{
    return sendRequest(q, FvCmdTmplRead, 0, bank, slot);
}

void fvDispatchReply(const FvMessage& m, FvReplySink& sink)
{
    if (m.cmd < 0 || m.cmd >= FvCmdReplyHandlers) {
        fvTrace("Command Code Error\n");
        return;
    }
    cmd_recv_func[m.cmd](m, sink);
}

void fvReceived(const FvQueueMessage& raw, std::size_t size, FvReplySink& sink)
{
    if (raw.mtype == FvTypeToService) {
        fvTrace("To Service\n");
        return;
    }
    if (raw.mtype != FvTypeToApp) {
        // Nothing sends an end (99) or any other type to the application's
        // reply queue: such a message is reported and dropped, and reading
        // goes on, so one stray message cannot end every later finger reply.
        fvTrace(raw.mtype == FvTypeEnd ? "End Service\n" : "Other\n");
        fvTrace("message type %ld dropped\n", static_cast<long>(raw.mtype));
        return;
    }
    fvTrace("To Apprication\n");
    FvMessage m;
    if (!fvFromQueue(raw, size, &m)) {
        // Every record is one size on both sides; anything else is not ours to guess at.
        fvTrace("Message Size Error: %zu\n", size);
        return;
    }
    fvTrace("recieve cmd=%x, stat= %04x, res=%x\n", static_cast<unsigned>(m.cmd),
        static_cast<unsigned>(m.stat), static_cast<unsigned>(m.res));
    fvTrace("recieve bank=%x, mem= %04x\n", static_cast<unsigned>(m.bank),
        static_cast<unsigned>(m.mem));
    char bytes[8 * 3 + 1] = {};
    for (int i = 0; i < 8; ++i)
        std::snprintf(bytes + i * 3, 4, "%02x ", static_cast<unsigned char>(m.buf[i]));
    fvTrace("recieve buf=%s\n", bytes);
    fvDispatchReply(m, sink);
}
