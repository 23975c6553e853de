#pragma once

// The application's side of the finger vein service's message queues: one
// request builder per service command, and the handling of what arrives on
// the reply queue (replies and unsolicited status), which turns each reply
// into a call on an FvReplySink. The finger vein client (FingerModule) is the
// sink in the application; the fuzz harness and tests bring their own.
//
// No Qt and no state here beyond the trace output: the handling of a reply
// is a pure function of the message, so it can be fed any bytes.

#include "FvMessage.h"

#include <cstddef>
#include <sys/types.h>

// What the reply handlers hand on. Called in the thread that reads the reply
// queue.
class FvReplySink
{
public:
    virtual ~FvReplySink() = default;
    // A finger was placed (status 1) or lifted (0); ret is 0 for the service's
    // status message, the touch answer's res otherwise.
    virtual void recvDetectFinger(int ret, int status) = 0;
    // An identification ended: ret 0 with the matched template's bank x 100 +
    // slot, else the failure and -1.
    virtual void recvConfirm(int ret, int id) = 0;
    // A capture ended: ret 1 to 5 with the reply's FvBufSize bytes at data
    // (valid only during the call), else the failure (-99 for the service's
    // generic error) and null.
    virtual void recvRecvData(int ret, const char* data) = 0;
    // A template write was answered with res.
    virtual void recvTmpWrite(int ret) = 0;
    // The identification needs its next step: send it at once.
    virtual void confirmNextStep() = 0;
    // The version request was answered. The service answers in the order it
    // was asked, so every request sent before it has had its answer (or,
    // after a restart of the service, never will).
    virtual void recvInfo() {}
};

// Results of a confirm reply that carries a template id outside what the
// sensor can hold (bank 0 to 65535, slot 0 to 99): a failed identification.
constexpr int FvConfirmBadId = -2;
// An identification whose service keeps asking for one more step, past any
// sensor's need, is ended by the client as failed with this result.
constexpr int FvConfirmEndless = -3;

// Where the queue code's trace lines go: standard output unless a harness
// silences it (nullptr).
using FvTraceOutput = void (*)(const char* line);
void fvSetTraceOutput(FvTraceOutput output);
void fvTrace(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Sends one record on queue q. Never blocks for long: a full queue is tried
// again for a bounded time, then the request is given up. Prints
// "transmit cmd=%x" in every case. 0 when queued, -1 when not.
int fvSend(int q, const FvMessage& m);

// Request builders: each clears a record, sets type 1, the command and the
// fields of its command, and sends it on the request queue q. 0 when queued,
// -1 when the record could not be queued.
int send_messages_ver(int q);
int send_message_buzzer(int q, int a, int b);
int send_messages_led_red(int q, int mode, int x);
int send_messages_led_green(int q, int mode, int x);
int send_messages_led_orange(int q, int mode, int x);
// The first FvTemplateSize bytes of data.
int send_messages_tmpl_write(int q, int bank, int slot, const char* data);
int send_messages_recvdata(int q);
// Slot 255 deletes every template on the sensor.
int send_messages_delete(int q, int bank, int slot);
int send_messages_confirm(int q, int step);
int send_messages_verify(int q);
int send_messages_vbank(int q);
int send_messages_cancel(int q);
int send_messages_level(int q);
int send_messages_hwreset(int q);
int send_messages_bankchg(int q);
int send_messages_rom_init(int q);
int send_messages_rom_stat(int q);
int send_messages_tmpl_read(int q, int bank, int slot);

// Handles one message taken off the reply queue: `size` is what msgrcv()
// returned for the text. Type 2 replies of exactly one record go to the
// handler of their command; other types (the end type 99 too) and other
// lengths are reported and dropped, and the reader goes on.
void fvReceived(const FvQueueMessage& raw, std::size_t size, FvReplySink& sink);

// The handler of one decoded reply, by its cmd (reported and dropped when
// the cmd has no handler).
void fvDispatchReply(const FvMessage& m, FvReplySink& sink);
