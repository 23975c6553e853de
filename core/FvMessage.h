#pragma once

// The finger vein queue record, shared by HalvernX's finger vein client and
// the finger vein service Dactyld. Plain C++ on purpose (no Qt): the service
// includes this header as it stands.
//
// Two System V message queues carry it:
//   request queue  key ftok("/tmp/mq-key-a2s", 's')  application -> service, type 1 (99 ends the
//   service) reply queue    key ftok("/tmp/mq-key-s2a", 'a')  service -> application, type 2 (99
//   ends the reader)
// (both paths below the platform root, see hxPath()).
//
// The record is fixed-width so that both sides agree whatever the width of
// `long` on the machine (4 bytes on the terminal, 8 on a development machine):
//
//   offset  field  type
//        0  mtype  int32   1 application to service, 2 service to application, 99 end
//        4  cmd    int32   command code (FvCmd)
//        8  stat   int32   request mode; in replies the sensor's line bits
//       12  res    int32   reply result, 0 = success
//       16  bank   int32   template bank
//       20  mem    int32   slot within the bank
//       24  buf    540 bytes: a template (536 bytes), an error text (zero-terminated,
//                  at most 256 bytes), or the version (offset 0) and serial (offset 16) texts
//
// msgsnd() and msgrcv() want a `long` message type followed by the text, so
// the record never goes to the queue as it is: fvToQueue() copies it into an
// FvQueueMessage (long mtype + the 560 bytes from `cmd` on, integers
// little-endian) and fvFromQueue() copies one back, refusing any text that is
// not exactly 560 bytes long. Every send passes FvPayloadSize; every receive
// passes FvQueueTextMax with MSG_NOERROR, so an oversized message is taken
// off the queue (and refused) instead of blocking it for ever.

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <sys/ipc.h>
#include <sys/msg.h>
#include <sys/types.h>
#include <type_traits>
#include <unistd.h>

// Message types.
enum : std::int32_t {
    FvTypeToService = 1,
    FvTypeToApp = 2,
    FvTypeEnd = 99,
};

// Command codes the application uses (the service knows more, up to 40).
enum : std::int32_t {
    FvCmdStatus = 0, // unsolicited status: stat 1 finger lifted, 2 finger placed
    FvCmdBuzzer = 1,
    FvCmdLedRed = 2,
    FvCmdLedGreen = 3,
    FvCmdLedOrange = 4,
    FvCmdTmplWrite = 5,
    FvCmdRecvData = 6,
    FvCmdDelete = 7,
    FvCmdConfirm = 8,
    FvCmdVerify = 9,
    FvCmdVerifyBank = 10,
    FvCmdCancel = 11,
    FvCmdLevel = 12,
    FvCmdInfo = 13,
    FvCmdTouch = 14,
    FvCmdPdClear = 15,
    FvCmdHwReset = 16,
    FvCmdBankChg = 17,
    FvCmdTmplRestore = 18,
    FvCmdTmplBackup = 19,
    FvCmdFlashClear = 20,
    FvCmdFlashStat = 21,
    FvCmdTmplRead = 22,
    FvCmdTmplStat = 23,
    FvCmdReplyHandlers = 24, // replies with cmd at or above this are not the application's
};

// Sizes and offsets.
constexpr std::size_t FvBufSize = 540;
constexpr std::size_t FvTemplateSize = 536; // of a template at buf offset 0
constexpr std::size_t FvErrorTextMax = 256; // an error text, its zero included
constexpr std::size_t FvVersionOffset = 0; // version text in a cmd 13 reply
constexpr std::size_t FvSerialOffset = 16; // serial text in a cmd 13 reply
constexpr std::size_t FvVersionTextMax = 16;
constexpr std::size_t FvRecordSize = 564;
constexpr std::size_t FvPayloadSize = 560; // the size every queue call passes
// Receive buffer: the largest message a queue holds on Linux (MSGMAX).
constexpr std::size_t FvQueueTextMax = 8192;

// Key files and project ids of the two queues, as terminal paths.
constexpr const char* FvRequestKeyFile = "/tmp/mq-key-a2s";
constexpr int FvRequestKeyProj = 's';
constexpr const char* FvReplyKeyFile = "/tmp/mq-key-s2a";
constexpr int FvReplyKeyProj = 'a';
// The queues belong to the user both programs run as; nobody else may read
// a template or inject an identification.
constexpr int FvQueueMode = 0600;

// The marker file the service creates once the sensor is up.
constexpr const char* FvReadyFile = "/tmp/FINGER_OK";

// Failure text the service gives for commands 5, 6, 7 and 22.
constexpr const char* FvUnknownErrorText = "不明なエラー";

struct FvMessage {
    std::int32_t mtype;
    std::int32_t cmd;
    std::int32_t stat;
    std::int32_t res;
    std::int32_t bank;
    std::int32_t mem;
    char buf[FvBufSize];
};

static_assert(std::is_standard_layout<FvMessage>::value, "FvMessage must be a plain record");
static_assert(std::is_trivially_copyable<FvMessage>::value, "FvMessage must be copyable as bytes");
static_assert(sizeof(FvMessage) == FvRecordSize, "FvMessage is 564 bytes");
static_assert(offsetof(FvMessage, mtype) == 0, "mtype at 0");
static_assert(offsetof(FvMessage, cmd) == 4, "cmd at 4");
static_assert(offsetof(FvMessage, stat) == 8, "stat at 8");
static_assert(offsetof(FvMessage, res) == 12, "res at 12");
static_assert(offsetof(FvMessage, bank) == 16, "bank at 16");
static_assert(offsetof(FvMessage, mem) == 20, "mem at 20");
static_assert(offsetof(FvMessage, buf) == 24, "buf at 24");
static_assert(sizeof(FvMessage) - offsetof(FvMessage, cmd) == FvPayloadSize,
    "the queue text is the record less mtype");
static_assert(FvTemplateSize <= FvBufSize && FvErrorTextMax <= FvBufSize
        && FvSerialOffset + FvVersionTextMax <= FvBufSize,
    "payload parts fit in buf");

// What msgsnd() and msgrcv() take: the platform's long, then the text.
struct FvQueueMessage {
    long mtype;
    unsigned char mtext[FvQueueTextMax];
};
static_assert(FvPayloadSize <= FvQueueTextMax, "a record fits the receive buffer");

// Offsets inside the queue text (the record's offsets less 4).
constexpr std::size_t FvTextCmd = 0;
constexpr std::size_t FvTextStat = 4;
constexpr std::size_t FvTextRes = 8;
constexpr std::size_t FvTextBank = 12;
constexpr std::size_t FvTextMem = 16;
constexpr std::size_t FvTextBuf = 20;
static_assert(FvTextBuf + FvBufSize == FvPayloadSize, "text layout covers the payload");

inline void fvPutInt32(unsigned char* at, std::int32_t value)
{
    const auto u = static_cast<std::uint32_t>(value);
    at[0] = static_cast<unsigned char>(u);
    at[1] = static_cast<unsigned char>(u >> 8);
    at[2] = static_cast<unsigned char>(u >> 16);
    at[3] = static_cast<unsigned char>(u >> 24);
}

inline std::int32_t fvGetInt32(const unsigned char* at)
{
    const std::uint32_t u = std::uint32_t(at[0]) | (std::uint32_t(at[1]) << 8)
        | (std::uint32_t(at[2]) << 16) | (std::uint32_t(at[3]) << 24);
    std::int32_t value;
    std::memcpy(&value, &u, sizeof value);
    return value;
}

// A record cleared to zero whole, with its type and command set.
inline FvMessage fvMessage(std::int32_t mtype, std::int32_t cmd)
{
    FvMessage m;
    std::memset(&m, 0, sizeof m);
    m.mtype = mtype;
    m.cmd = cmd;
    return m;
}

// Copies a record into the queue's form; returns the size to pass to msgsnd().
inline std::size_t fvToQueue(const FvMessage& m, FvQueueMessage* q)
{
    std::memset(q->mtext, 0, FvPayloadSize);
    q->mtype = m.mtype;
    fvPutInt32(q->mtext + FvTextCmd, m.cmd);
    fvPutInt32(q->mtext + FvTextStat, m.stat);
    fvPutInt32(q->mtext + FvTextRes, m.res);
    fvPutInt32(q->mtext + FvTextBank, m.bank);
    fvPutInt32(q->mtext + FvTextMem, m.mem);
    std::memcpy(q->mtext + FvTextBuf, m.buf, FvBufSize);
    return FvPayloadSize;
}

// Copies a received message (`size` bytes of text, as msgrcv() returned)
// into a record cleared first. False, with the record left cleared but for
// its type, when the text is not exactly one record long. A type that does not
// fit the record's 32 bits comes out as 0, which no sender uses.
inline bool fvFromQueue(const FvQueueMessage& q, std::size_t size, FvMessage* m)
{
    std::memset(m, 0, sizeof *m);
    m->mtype = (q.mtype >= 1 && q.mtype <= INT32_MAX) ? static_cast<std::int32_t>(q.mtype) : 0;
    if (size != FvPayloadSize)
        return false;
    m->cmd = fvGetInt32(q.mtext + FvTextCmd);
    m->stat = fvGetInt32(q.mtext + FvTextStat);
    m->res = fvGetInt32(q.mtext + FvTextRes);
    m->bank = fvGetInt32(q.mtext + FvTextBank);
    m->mem = fvGetInt32(q.mtext + FvTextMem);
    std::memcpy(m->buf, q.mtext + FvTextBuf, FvBufSize);
    return true;
}

// The zero-terminated text at `offset` of buf, read at most `max` bytes and
// never past the end of buf: a peer's text without its zero ends there.
inline std::string fvText(const FvMessage& m, std::size_t offset, std::size_t max)
{
    if (offset >= FvBufSize)
        return std::string();
    const std::size_t room = FvBufSize - offset < max ? FvBufSize - offset : max;
    const char* start = m.buf + offset;
    const void* nul = std::memchr(start, 0, room);
    return std::string(start, nul ? static_cast<const char*>(nul) - start : room);
}

inline std::string fvErrorText(const FvMessage& m)
{
    return fvText(m, 0, FvErrorTextMax);
}

// Writes a zero-terminated text at `offset` of buf, cut to `max` bytes with
// its zero (the service's side of fvText()).
inline void fvSetText(FvMessage* m, std::size_t offset, const char* text, std::size_t max)
{
    if (offset >= FvBufSize || max == 0)
        return;
    const std::size_t room = FvBufSize - offset < max ? FvBufSize - offset : max;
    const std::size_t n = std::min(std::strlen(text), room - 1);
    std::memcpy(m->buf + offset, text, n);
    m->buf[offset + n] = 0;
}

// One queue, created by whichever side comes first and attached by the other.
struct FvQueueOpen {
    int id; // -1 on failure
    const char* failedCall; // "ftok()", "msgget()" or "msgctl()" on failure, with errno set
};

// Opens the queue keyed by the (root-resolved) key file and project id:
// created exclusively for the owner only, else the existing one attached. An
// existing queue must belong to this user; one of ours that was left open to
// others (an older peer made it 0666) is narrowed to owner-only first.
inline FvQueueOpen fvOpenQueue(const char* keyFile, int proj)
{
    const key_t key = ftok(keyFile, proj);
    if (key == -1)
        return {-1, "ftok()"};
    int id = msgget(key, IPC_CREAT | IPC_EXCL | FvQueueMode);
    if (id != -1)
        return {id, nullptr};
    if (errno != EEXIST)
        return {-1, "msgget()"};
    id = msgget(key, FvQueueMode);
    if (id == -1)
        return {-1, "msgget()"};
    struct msqid_ds ds;
    if (msgctl(id, IPC_STAT, &ds) == -1)
        return {-1, "msgctl()"};
    if (ds.msg_perm.uid != geteuid()) {
        errno = EPERM;
        return {-1, "msgget()"};
    }
    if ((ds.msg_perm.mode & 0777) != FvQueueMode) {
        ds.msg_perm.mode = (ds.msg_perm.mode & ~0777u) | FvQueueMode;
        if (msgctl(id, IPC_SET, &ds) == -1)
            return {-1, "msgctl()"};
    }
    return {id, nullptr};
}
