// What arrives on the reply queue and what the client signals for it: every
// reply handler, status messages, unknown commands and types, and texts of
// the wrong length. Each case ends with a settling reply whose event proves
// that nothing else came before it.
#include "FingerTestSupport.h"
#include "FvQueue.h"

#include <climits>
#include <functional>
#include <mutex>
#include <thread>

using namespace finger_test;

namespace
{

// What a failed capture carries when its client has received no good template before: the whole
// buf, still zero. After a good capture a failure carries that template's bytes instead.
const QByteArray kZeros(int(FvBufSize), '\0');

// As many bytes are replaced as are put in, so the size stays FvBufSize: "timeout" fills 7 bytes
// and zeros follow. The text has to be shorter than buf to keep a zero behind it.
QByteArray errorBuf(const char* text)
{
    QByteArray b(int(FvBufSize), '\0');
    b.replace(0, int(std::strlen(text)), text);
    return b;
}

// A whole buf of text without a zero anywhere.
const QByteArray kUnterminated(int(FvBufSize), 'x');

} // namespace

using FingerReplyTest = FingerTest;

TEST_F(FingerReplyTest, EachReplyBecomesItsSignal)
{
    const QByteArray tmpl = pattern(int(FvBufSize), 9);
    struct Case {
        const char* name;
        FvMessage reply;
        QStringList events;
    };
    // An identified position becomes bank * 100 + slot: bank 3, slot 12 gives 312, and bank 32771,
    // slot 12 gives 3277112. Bank 65536, bank -7 and slot 100 are out of range and give result -2
    // with id -1. The touch lines start with 0 because the finger table of the fresh root is
    // empty. Among the captures the results 1, 3 and 5 are good, while 0, 6 and -1 fail; -1
    // becomes -99 when the text is FvUnknownErrorText.
    const Case cases[] = {
        {"status: finger lifted", replyOf(0, 1, 0, -1, -1), {"detect 0 0"}},
        {"status: finger placed", replyOf(0, 2, 0, -1, -1), {"detect 0 1"}},
        {"status with both bits reads as lifted", replyOf(0, 3, 0, -1, -1), {"detect 0 0"}},
        {"status of the pass driver only", replyOf(0, 0x0100, 0, -1, -1), {}},
        {"status of the busy line only", replyOf(0, 0x2000, 0, -1, -1), {}},
        {"touch answer: finger on", replyOf(14, 0x2102, 0, -1, -1, QByteArray(1, '\1')),
            {"detect 0 1"}},
        {"touch answer: no finger", replyOf(14, 0x2101, 0, -1, -1), {"detect 0 0"}},
        {"touch answer failed", replyOf(14, 0, 4, -1, -1, QByteArray(1, '\7')), {"detect 4 7"}},
        {"capture with quality 3", replyOf(6, 0, 3, 0, 0, tmpl), {recvLine(3, tmpl)}},
        {"capture with quality 1", replyOf(6, 0, 1, 0, 0, tmpl), {recvLine(1, tmpl)}},
        {"capture with quality 5", replyOf(6, 0, 5, 0, 0, tmpl), {recvLine(5, tmpl)}},
        {"capture failed with the generic error",
            replyOf(6, 0, -1, 0, 0, errorBuf(FvUnknownErrorText)), {recvLine(-99, kZeros)}},
        {"capture answered 0 is a failure", replyOf(6, 0, 0, 0, 0, tmpl), {recvLine(0, kZeros)}},
        {"capture answered 6 with another text", replyOf(6, 0, 6, 0, 0, errorBuf("timeout")),
            {recvLine(6, kZeros)}},
        {"capture failure text without its zero", replyOf(6, 0, -1, 0, 0, kUnterminated),
            {recvLine(-1, kZeros)}},
        {"identified on a first template", replyOf(8, 0, 0, 3, 12),
            {"confirm 0 312", "touch 0 finger 0 0 "}},
        {"identified on a second template", replyOf(8, 0, 0, 32771, 12),
            {"confirm 0 3277112", "touch 0 finger 0 0 "}},
        {"identification failed", replyOf(8, 0, 1, -1, -1, errorBuf("照合失敗")),
            {"confirm 1 -1", "touch 0 finger 0 0 "}},
        {"identified bank beyond the sensor", replyOf(8, 0, 0, 65536, 1),
            {"confirm -2 -1", "touch 0 finger 0 0 "}},
        {"identified negative bank", replyOf(8, 0, 0, -7, 1),
            {"confirm -2 -1", "touch 0 finger 0 0 "}},
        {"identified slot beyond 99", replyOf(8, 0, 0, 3, 100),
            {"confirm -2 -1", "touch 0 finger 0 0 "}},
        {"template write answered", replyOf(5, 0, 0, 3, 12), {}},
        {"template write refused", replyOf(5, 0, -1, 3, 12, errorBuf(FvUnknownErrorText)), {}},
        {"version", replyOf(13, 0, 0, -1, -1, errorBuf("FV-1.00")), {}},
        {"version filling buf without a zero", replyOf(13, 0, 0, -1, -1, kUnterminated), {}},
        {"reply of an unknown command 24", replyOf(24, 2, 0, -1, -1), {}},
        {"reply of the raw command 40", replyOf(40, 2, 0, -1, -1), {}},
        {"reply of a negative command", replyOf(-1, 2, 0, -1, -1), {}},
        {"reply of the largest command", replyOf(INT_MAX, 2, 0, -1, -1), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new client for each case: some captures that expect kZeros come after good ones, whose
        // template the same client would still hold.
        Rig rig;
        ASSERT_TRUE(rig.fake.send(c.reply));
        ASSERT_TRUE(rig.settle());
        EXPECT_EQ(rig.events.lines, c.events + QStringList{kSettled});
    }
}

TEST_F(FingerReplyTest, RepliesThatAreOnlyReportedSignalNothing)
{
    // The commands from 1 to 23 without 5, 6, 8, 13 and 14, which have their cases in
    // EachReplyBecomesItsSignal. A command that gains a signal has to move there.
    const int reportedOnly[] = {1, 2, 3, 4, 7, 9, 10, 11, 12, 15, 16, 17, 18, 19, 20, 21, 22, 23};
    for (int cmd : reportedOnly) {
        for (int res : {0, 1, -1}) {
            SCOPED_TRACE(QStringLiteral("cmd %1 res %2").arg(cmd).arg(res).toStdString());
            Rig rig;
            // In a status message this stat, with its lowest bit set, reads as finger lifted, so a
            // reply handled as a status would add a "detect 0 0" line. The buf has no zero, so
            // code that reads it as text has to stop at its end.
            ASSERT_TRUE(rig.fake.send(replyOf(cmd, 0x2101, res, -1, -1, kUnterminated)));
            ASSERT_TRUE(rig.settle());
            EXPECT_EQ(rig.events.lines, QStringList{kSettled});
        }
    }
}

namespace
{
// The trace lines of the queue code, gathered from the reader thread and
// printed as they would be.
std::mutex traceMutex;
QStringList traceLines;
void recordTrace(const char* line)
{
    std::lock_guard<std::mutex> lock(traceMutex);
    traceLines << QString::fromUtf8(line);
    std::fputs(line, stdout);
}
bool traced(const QString& line)
{
    std::lock_guard<std::mutex> lock(traceMutex);
    // Matches a whole entry, so the line asked for must include its newline. Entries stay from
    // case to case, which works because the types asked for differ: 3, 98, 99 and LONG_MAX.
    return traceLines.contains(line);
}
} // namespace

TEST_F(FingerReplyTest, MessagesNotMeantForTheClientAreDropped)
{
    // Each carries a finger-placed status; none may be taken for one, and
    // none ends the reader: the status sent after it is still read.
    const QByteArray status = text(0, 2, 0, -1, -1);
    struct Case {
        const char* name;
        long mtype;
        QByteArray text;
    };
    // The first five have the right length and a wrong type, the rest the right type and a wrong
    // length, so a case is dropped for one reason alone. Twenty bytes are the five integers before
    // buf.
    const Case cases[] = {
        {"a request (type 1)", 1, status},
        {"type 3", 3, status},
        {"type 98", 98, status},
        {"the end type 99", FvTypeEnd, status},
        {"the largest type", LONG_MAX, status},
        {"empty text", 2, QByteArray()},
        {"header only", 2, status.left(20)},
        {"one byte short", 2, status.left(int(FvPayloadSize) - 1)},
        {"one byte long", 2, status + QByteArray(1, '\0')},
        {"as long as a queue takes", 2,
            status + QByteArray(int(FvQueueTextMax - FvPayloadSize), 'z')},
    };
    fvSetTraceOutput(&recordTrace);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        ASSERT_TRUE(rig.fake.sendRaw(c.mtype, c.text));
        ASSERT_TRUE(rig.settle());
        EXPECT_EQ(rig.events.lines, QStringList{kSettled});
        EXPECT_TRUE(rig.module->isReceiving());
        // A message of a type nobody sends to the client is reported.
        if (c.mtype != FvTypeToApp && c.mtype != FvTypeToService) {
            EXPECT_TRUE(traced(QStringLiteral("message type %1 dropped\n").arg(c.mtype)));
        }
    }
}

TEST_F(FingerReplyTest, EachCaptureSignalCarriesItsOwnTemplate)
{
    Rig rig;
    const QByteArray first = pattern(int(FvBufSize), 1);
    const QByteArray second = pattern(int(FvBufSize), 2);
    // From here to waitFor() the main thread runs no event loop, so neither signal can be
    // delivered in between. Polling with qWaitFor would deliver them too early.
    ASSERT_TRUE(rig.fake.send(replyOf(6, 0, 2, 0, 0, first)));
    ASSERT_TRUE(rig.fake.send(replyOf(6, 0, 4, 0, 0, second)));
    // Both answers are off the queue before the main thread handles either,
    // so the reader has had every chance to overwrite the first template.
    while (FakeFingerService::pending(rig.fake.replyQueue()) > 0)
        std::this_thread::yield();
    ASSERT_TRUE(rig.events.waitFor(2));
    EXPECT_EQ(rig.events.lines, (QStringList{recvLine(2, first), recvLine(4, second)}));
}

TEST_F(FingerReplyTest, FailedCaptureLeavesTheLastTemplateInPlace)
{
    Rig rig;
    const QByteArray good = pattern(int(FvBufSize), 5);
    ASSERT_TRUE(rig.fake.send(replyOf(6, 0, 3, 0, 0, good)));
    ASSERT_TRUE(rig.fake.send(replyOf(6, 0, -1, 0, 0, errorBuf(FvUnknownErrorText))));
    ASSERT_TRUE(rig.events.waitFor(2));
    // The failure is signalled with the bytes of the capture before it, so a receiver must go by
    // the result and not by the data.
    EXPECT_EQ(rig.events.lines, (QStringList{recvLine(3, good), recvLine(-99, good)}));
}

namespace
{
// recordWake() is a plain function and cannot hold the test's local list, so it finds the list
// here. Null means that nothing is recorded.
QStringList* wakeLog = nullptr;
bool recordWake()
{
    if (wakeLog)
        *wakeLog << QStringLiteral("backlight");
    return false;
}
} // namespace

TEST_F(FingerReplyTest, FingerEventsSwitchTheBacklightOnBeforeTheySignal)
{
    Rig rig;
    QStringList order;
    wakeLog = &order;
    FingerModule::setBacklightHook(&recordWake);
    // Connected without a receiver object, the lambda runs directly within the emission, so the
    // list shows the real order of hook and signal.
    QObject::connect(rig.module.get(), &FingerModule::sigDetectFinger,
        [&](int, int status) { order << QStringLiteral("signal %1").arg(status); });

    ASSERT_TRUE(rig.fake.sendStatus(1));
    ASSERT_TRUE(rig.fake.send(replyOf(14, 0, 0, -1, -1, QByteArray(1, '\1'))));
    ASSERT_TRUE(rig.events.waitFor(2));
    // order is destroyed before rig, so the client outlives it: hook and pointer have to be
    // cleared while the list still exists.
    FingerModule::setBacklightHook(nullptr);
    wakeLog = nullptr;
    EXPECT_EQ(order, (QStringList{"backlight", "signal 0", "backlight", "signal 1"}));
}
