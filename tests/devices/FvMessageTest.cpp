// The shared finger vein record: its queue form, byte by byte, the refusal
// of texts of another length, bounded texts, and the owner-only queues.
// (Its size and field offsets are checked where it is defined, at compile time.)
#include "FvMessage.h"
#include "FingerTestSupport.h"

#include <QFile>
#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using finger_test::text;

namespace
{

// Removes a queue made by a test.
struct QueueGuard {
    // Takes over removal of the queue. An id of -1 is accepted, so a guard can be made straight
    // from a call that may have failed.
    explicit QueueGuard(int q)
        : id(q)
    {
    }
    ~QueueGuard()
    {
        // A System V queue stays in the kernel after the process ends, so without this each run
        // would leave queues behind. With -1 there is nothing to remove.
        if (id != -1)
            msgctl(id, IPC_RMID, nullptr);
    }
    int id;
};

// Asks the kernel for the queue's status and keeps the nine permission bits, so the result
// compares directly with values such as 0600. It gives -1 when the status cannot be read, which
// equals no real mode.
int modeOf(int q)
{
    struct msqid_ds ds;
    return msgctl(q, IPC_STAT, &ds) == 0 ? int(ds.msg_perm.mode & 0777) : -1;
}

// Creates the empty file because ftok() derives its key from an existing file. Callers keep the
// returned array in a variable, since the pointer from constData() is valid only while the array
// lives.
QByteArray keyFile(const TestRoot& root, const char* name)
{
    const QString path = root.path(QStringLiteral("/tmp/") + QLatin1String(name));
    root.writeFile(QStringLiteral("/tmp/") + QLatin1String(name), QByteArray());
    return QFile::encodeName(path);
}

} // namespace

TEST(FvMessageTest, RecordTravelsAsTypeThenLittleEndianFieldsThenBuf)
{
    struct Case {
        const char* name;
        FvMessage record;
        long mtype;
        QByteArray text;
    };
    FvMessage plain = fvMessage(FvTypeToService, FvCmdConfirm);
    plain.stat = 1;
    plain.bank = -1;
    plain.mem = -1;

    // The four bytes of this command all differ, so a wrong byte order shows: little-endian must
    // give 04 03 02 01.
    FvMessage wide = fvMessage(FvTypeToApp, 0x01020304);
    wide.stat = 0x2101;
    wide.res = INT32_MIN;
    wide.bank = 32771;
    wide.mem = 99;
    wide.buf[0] = 'A';
    // Together with buf[0] this marks both ends of buf, so a copy that is short or shifted by one
    // byte does not match.
    wide.buf[FvBufSize - 1] = char(0xee);

    FvMessage end = fvMessage(FvTypeEnd, 0);

    QByteArray wideBuf(int(FvBufSize), '\0');
    wideBuf[0] = 'A';
    wideBuf[int(FvBufSize) - 1] = char(0xee);

    const Case cases[] = {
        {"identification step", plain, 1, text(8, 1, 0, -1, -1)},
        {"every field", wide, 2, text(0x01020304, 0x2101, INT32_MIN, 32771, 99, wideBuf)},
        {"end of service", end, 99, text(0, 0, 0, 0, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FvQueueMessage q;
        // A byte that fvToQueue() left unwritten would stay 0x5a and show up in the comparison
        // with the expected text.
        std::memset(&q, 0x5a, sizeof q);
        ASSERT_EQ(fvToQueue(c.record, &q), FvPayloadSize);
        EXPECT_EQ(q.mtype, c.mtype);
        EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(q.mtext), int(FvPayloadSize)).toHex(),
            c.text.toHex());

        FvMessage back;
        ASSERT_TRUE(fvFromQueue(q, FvPayloadSize, &back));
        // The type travels in q.mtype and not in the text, so the whole record matches only if
        // fvFromQueue() puts it back as well.
        EXPECT_EQ(std::memcmp(&back, &c.record, sizeof back), 0);
    }
}

TEST(FvMessageTest, TextOfAnyOtherLengthIsRefusedAndReadsAsZero)
{
    FvQueueMessage q;
    q.mtype = 2;
    // A non-zero text, so a field copied from it despite the refusal would not read as 0.
    std::memset(q.mtext, 0x11, sizeof q.mtext);
    for (std::size_t size : {std::size_t(0), std::size_t(4), std::size_t(20), FvPayloadSize - 1,
             FvPayloadSize + 1, FvQueueTextMax}) {
        SCOPED_TRACE(size);
        FvMessage m;
        // The record starts non-zero too: the zeros expected below must be written by
        // fvFromQueue() itself, even when it returns false. The type is still taken over from the
        // queue message.
        std::memset(&m, 0x77, sizeof m);
        EXPECT_FALSE(fvFromQueue(q, size, &m));
        EXPECT_EQ(m.mtype, 2);
        EXPECT_EQ(m.cmd, 0);
        EXPECT_EQ(m.res, 0);
        EXPECT_EQ(m.buf[0], 0);
        EXPECT_EQ(m.buf[FvBufSize - 1], 0);
    }
}

TEST(FvMessageTest, TypeThatTheRecordCannotHoldReadsAsZero)
{
    struct Case {
        long mtype;
        std::int32_t expected;
    };
    // The accepted range is 0 to INT32_MAX. A 32-bit field could hold -1, yet it must read as 0
    // like LONG_MIN.
    std::vector<Case> cases
        = {{1, 1}, {2, 2}, {99, 99}, {INT32_MAX, INT32_MAX}, {0, 0}, {-1, 0}, {LONG_MIN, 0}};
    // Possible only where long is wider than 32 bits. Plain truncation of INT32_MAX + 2 would give
    // -2147483647, not the expected 0.
    if (sizeof(long) > 4)
        cases.push_back({static_cast<long>(INT32_MAX) + 2, 0});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mtype);
        FvQueueMessage q;
        std::memset(&q, 0, sizeof q);
        q.mtype = c.mtype;
        FvMessage m;
        fvFromQueue(q, FvPayloadSize, &m);
        EXPECT_EQ(m.mtype, c.expected);
    }
}

TEST(FvMessageTest, TextsEndAtTheirZeroOrAtTheirField)
{
    struct Case {
        const char* name;
        QByteArray buf;
        std::size_t offset;
        std::size_t max;
        std::string expected;
    };
    const QByteArray full(int(FvBufSize), 'x');
    QByteArray shortText = full;
    shortText[5] = 0;
    QByteArray versionAndSerial(int(FvBufSize), '\0');
    // Replacing 16 bytes by 16 keeps the array at FvBufSize, which the memcpy() below relies on.
    versionAndSerial.replace(0, 16, QByteArray(16, 'V')); // no zero before the serial
    versionAndSerial.replace(16, 6, "SN0001");

    // A text ends at the first of three limits: its zero, max, or the end of buf. From offset
    // FvBufSize - 3 with a max of 100, three characters are left; from FvBufSize, none.
    const Case cases[] = {
        {"error text without a zero stops at its field", full, 0, FvErrorTextMax,
            std::string(FvErrorTextMax, 'x')},
        {"error text with a zero", shortText, 0, FvErrorTextMax, "xxxxx"},
        {"version filling its 16 bytes", versionAndSerial, FvVersionOffset, FvVersionTextMax,
            std::string(16, 'V')},
        {"serial after it", versionAndSerial, FvSerialOffset, FvVersionTextMax, "SN0001"},
        {"text running to the end of buf", full, FvBufSize - 3, 100, "xxx"},
        {"offset past buf", full, FvBufSize, 10, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FvMessage m = fvMessage(2, 0);
        std::memcpy(m.buf, c.buf.constData(), FvBufSize);
        EXPECT_EQ(fvText(m, c.offset, c.max), c.expected);
    }
}

TEST(FvMessageTest, WrittenTextIsCutToItsFieldWithItsZero)
{
    FvMessage m = fvMessage(2, 5);
    // The filling shows where the write stops: the byte just after the field must still be 'y'.
    std::memset(m.buf, 'y', FvBufSize);
    const std::string longText(400, 'e');
    fvSetText(&m, 0, longText.c_str(), FvErrorTextMax);
    // The writer gives up the last byte of the field for the zero, while the reader also accepts a
    // field filled to its end without one.
    EXPECT_EQ(fvErrorText(m), std::string(FvErrorTextMax - 1, 'e'));
    EXPECT_EQ(m.buf[FvErrorTextMax - 1], 0);
    EXPECT_EQ(m.buf[FvErrorTextMax], 'y');

    fvSetText(&m, FvSerialOffset, "SN0001", FvVersionTextMax);
    EXPECT_EQ(fvText(m, FvSerialOffset, FvVersionTextMax), "SN0001");
}

class FvQueueOpenTest : public ::testing::Test
{
protected:
    TestRoot root;
};

TEST_F(FvQueueOpenTest, NewQueueIsForItsOwnerOnly)
{
    const QByteArray key = keyFile(root, "q-new");
    const FvQueueOpen q = fvOpenQueue(key.constData(), 'a');
    // Made before the assertion, because a failed ASSERT returns from the test at once and the
    // queue must be removed then too.
    QueueGuard guard(q.id);
    ASSERT_NE(q.id, -1) << (q.failedCall ? q.failedCall : "");
    EXPECT_EQ(modeOf(q.id), 0600);
}

TEST_F(FvQueueOpenTest, SecondOpenAttachesTheSameQueue)
{
    const QByteArray key = keyFile(root, "q-shared");
    const FvQueueOpen first = fvOpenQueue(key.constData(), 's');
    QueueGuard guard(first.id);
    ASSERT_NE(first.id, -1);
    // The same file and the same letter give the same key. The second result needs no guard, as it
    // should be the queue already guarded.
    const FvQueueOpen second = fvOpenQueue(key.constData(), 's');
    EXPECT_EQ(second.id, first.id);
}

TEST_F(FvQueueOpenTest, OwnQueueLeftOpenToOthersIsNarrowed)
{
    const QByteArray key = keyFile(root, "q-open");
    // Uses the same file and letter as the fvOpenQueue() call below, so that call meets this
    // queue. IPC_EXCL makes msgget() fail rather than attach to a queue left from elsewhere.
    const int wide = msgget(ftok(key.constData(), 'a'), IPC_CREAT | IPC_EXCL | 0666);
    QueueGuard guard(wide);
    ASSERT_NE(wide, -1);
    ASSERT_EQ(modeOf(wide), 0666);

    const FvQueueOpen q = fvOpenQueue(key.constData(), 'a');
    // The same id shows that the queue was narrowed in place and not replaced by a new one.
    EXPECT_EQ(q.id, wide);
    EXPECT_EQ(modeOf(wide), 0600);
}

TEST_F(FvQueueOpenTest, MissingKeyFileFailsAtTheKey)
{
    // No file is written at this path, so ftok() fails and no queue is created that would need a
    // guard.
    const QByteArray missing = QFile::encodeName(root.path(QStringLiteral("/tmp/none")));
    const FvQueueOpen q = fvOpenQueue(missing.constData(), 'a');
    EXPECT_EQ(q.id, -1);
    EXPECT_STREQ(q.failedCall, "ftok()");
}
