// The staged hxcrd run end to end: the swipe simulator writes a swipe's
// characters into the FIFO that stands in for /dev/hx_cr, and a listener on
// /tmp/magcard.uds (the application's end of the socket) receives the
// "<magcard>" messages.
#include "LocalSocketIpcServer.h"
#include "QtPrinters.h"
#include "TestRoot.h"

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

// The path as the service is given it. The tests put the FIFO at the same path below their own
// root.
const QString kDevice = QStringLiteral("/dev/hx_cr");

// hxcrd as the platform starts it, reading `device` below the test's root.
class HxcrdProgram
{
public:
    // The device is passed without the root in front; the root reaches the service through HX_ROOT
    // alone. start() does not wait, so a test must first see the service ready (fifoHasReader) or
    // ended (waitForFinished) before it relies on it.
    HxcrdProgram(const TestRoot& root, const QString& device = kDevice)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HX_ROOT"), root.root());
        m_process.setProcessEnvironment(env);
        m_process.setWorkingDirectory(root.path(QStringLiteral("/HVX/app/Service")));
        m_process.start(root.path(QStringLiteral("/HVX/app/Service/hxcrd")), {device});
    }
    // The tests declare the root before this object, so the process is killed and waited for here
    // while the root object still exists.
    ~HxcrdProgram()
    {
        m_process.kill();
        m_process.waitForFinished(3000);
    }

    QProcess& process() { return m_process; }

    // Waits until the standard output holds `text`.
    bool waitForOutput(const QByteArray& text, int ms = 5000)
    {
        // qWaitFor handles events between checks, which lets QProcess collect new output while the
        // test waits.
        return QTest::qWaitFor(
            [&] {
                // A read drains the process's buffer, and an expected text may arrive in pieces,
                // so the pieces are joined before the search.
                m_out += m_process.readAllStandardOutput();
                return m_out.contains(text);
            },
            ms);
    }
    QByteArray output()
    {
        // Picks up what came in since the last wait, so a failure message shows everything printed
        // so far.
        m_out += m_process.readAllStandardOutput();
        return m_out;
    }

private:
    QProcess m_process;
    // Everything printed since the start; it is not cleared between waits. A text that was already
    // seen matches again at once, so successive waits need texts that differ.
    QByteArray m_out;
};

QByteArray devicePath(const TestRoot& root)
{
    return QFile::encodeName(root.path(kDevice));
}

// The FIFO has a reader once a writer may open it without waiting.
bool fifoHasReader(const TestRoot& root)
{
    return QTest::qWaitFor(
        [&] {
            // Without a reader, a non-blocking open for writing fails at once instead of hanging,
            // so it can be retried until the service has the FIFO open. No byte is written, so the
            // probe cannot begin a frame.
            const int fd = open(devicePath(root).constData(), O_WRONLY | O_NONBLOCK);
            if (fd < 0)
                return false;
            close(fd);
            return true;
        },
        5000);
}

// One run of the swipe simulator on the root's device.
bool swipe(const TestRoot& root, const QStringList& args)
{
    QProcess p;
    p.start(root.path(QStringLiteral("/sim/hx_swipe")), QStringList{root.path(kDevice)} + args);
    // False here means the simulator did not start or did not finish in five seconds. A nonzero
    // exit also records its error text, and both cases stop the calling test through its
    // ASSERT_TRUE.
    if (!p.waitForFinished(5000))
        return false;
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// Builds the expected message. The length counts the id's characters, blanks included: "12 4"
// gives 4, and a failed check with an empty id gives 0.
QString magcard(int result, const QString& id)
{
    return QStringLiteral("<magcard><result>%1</result><len>%2</len><id>%3</id></magcard>")
        .arg(result)
        .arg(id.size())
        .arg(id);
}

} // namespace

TEST(HxcrdProgram, SwipesArriveAsMagcardMessages)
{
    TestRoot root;
    // The FIFO has to exist before the service starts, because a device that cannot be opened ends
    // the service.
    ASSERT_EQ(mkfifo(devicePath(root).constData(), 0600), 0);
    // The listener is created before the first swipe; a message sent while nobody listens is
    // dropped.
    LocalSocketIpcServer server(QStringLiteral("/tmp/magcard.uds"));
    QSignalSpy received(&server, &LocalSocketIpcServer::messageReceived);
    HxcrdProgram hxcrd(root);
    ASSERT_TRUE(fifoHasReader(root));

    // In this order, on one running service. Each step's message must be the
    // next one to arrive: a stray message from an earlier step fails the step
    // after it, and the last step is a good card.
    const struct Step {
        const char* name;
        // One argument list for each run of the simulator. A step with two runs still expects a
        // single message.
        QList<QStringList> swipes;
        QString message;
    } steps[] = {
        {"good card", {{"123"}}, magcard(0, "123")},
        {"letters become blanks", {{"12A4"}}, magcard(0, "12 4")},
        {"bad check character after a good card: no id", {{"--bad-check", "123"}}, magcard(-2, "")},
        {"empty track", {{""}}, magcard(0, "")},
        {"noise before the start sentinel", {{"--bytes", "31", "32", "7F", "39", "7F", "46"}},
            magcard(0, "9")},
        {"an abandoned frame sends nothing, the next card does",
            {{"--bytes", "7F", "31", "80"}, {"5678"}}, magcard(0, "5678")},
        {"bad check character before any good card... again no id", {{"--bad-check", "77"}},
            magcard(-2, "")},
        {"a full track", {{"4980123456789012"}}, magcard(0, "4980123456789012")},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        // Taken before the swipes, so a message that arrives while the simulator is still running
        // counts, and index `before` is the first message of this step.
        const int before = received.count();
        for (const QStringList& args : s.swipes)
            ASSERT_TRUE(swipe(root, args));
        ASSERT_TRUE(QTest::qWaitFor([&] { return received.count() > before; }, 5000));
        EXPECT_EQ(received.at(before).at(0).toString(), s.message);
    }
    // The failed checks and the abandoned frame above must not have ended the service.
    EXPECT_EQ(hxcrd.process().state(), QProcess::Running);
}

TEST(HxcrdProgram, PrintsTheCheckTheIdAndEachMessageSent)
{
    TestRoot root;
    ASSERT_EQ(mkfifo(devicePath(root).constData(), 0600), 0);
    LocalSocketIpcServer server(QStringLiteral("/tmp/magcard.uds"));
    HxcrdProgram hxcrd(root);
    ASSERT_TRUE(fifoHasReader(root));

    const struct {
        QStringList swipe;
        // `c` is the check character received and `sum` the one computed. For "123", 31 ^ 32 ^ 33
        // ^ 7F = 4F; the bad-check swipe sends 4E, so the two differ. The lines must appear
        // together in this order, and each row's text is different, so output kept from an earlier
        // row cannot satisfy a later one.
        QByteArray lines;
    } cases[] = {
        // Card numbers show their last four characters only.
        {{"123"},
            "\nc = 4f , sum = 4f\n>> *** <<\n"
            "Mag:<magcard><result>0</result><len>3</len><id>***</id></magcard>\n"},
        {{"0000001001"},
            "\nc = 7f , sum = 7f\n>> ******1001 <<\n"
            "Mag:<magcard><result>0</result><len>10</len><id>******1001</id></magcard>\n"},
        {{"--bad-check", "123"},
            "\nc = 4e , sum = 4f\nhxcrMain :: Check Sum Error\n"
            "Mag:<magcard><result>-2</result><len>0</len><id></id></magcard>\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.swipe.join(QLatin1Char(' ')).toStdString());
        ASSERT_TRUE(swipe(root, c.swipe));
        EXPECT_TRUE(hxcrd.waitForOutput(c.lines)) << hxcrd.output().toStdString();
    }
}

TEST(HxcrdProgram, WithoutAListenerTheMessageIsDroppedAndTheServiceGoesOn)
{
    TestRoot root;
    ASSERT_EQ(mkfifo(devicePath(root).constData(), 0600), 0);
    HxcrdProgram hxcrd(root);
    ASSERT_TRUE(fifoHasReader(root));

    ASSERT_TRUE(swipe(root, {"111"}));
    // Waiting for this line settles the first swipe before a listener exists. Had the listener
    // been opened earlier, it might have received 111 as its first message.
    EXPECT_TRUE(hxcrd.waitForOutput("Failed to connect (-1:2)\n")) << hxcrd.output().toStdString();

    LocalSocketIpcServer server(QStringLiteral("/tmp/magcard.uds"));
    QSignalSpy received(&server, &LocalSocketIpcServer::messageReceived);
    ASSERT_TRUE(swipe(root, {"222"}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return received.count() > 0; }, 5000));
    // The first message is the second swipe's: the dropped one was not kept and sent later.
    EXPECT_EQ(received.at(0).at(0).toString(), magcard(0, "222"));
}

TEST(HxcrdProgram, DeviceThatCannotBeOpenedEndsTheServiceWithMinusOne)
{
    const struct {
        const char* name;
        QString device;
        bool directory;
    } cases[] = {
        {"missing", QStringLiteral("/dev/none"), false},
        {"a folder", QStringLiteral("/dev/folder"), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestRoot root;
        // A folder exists at the path but cannot be opened as the device, which sets it apart from
        // the missing path.
        if (c.directory) {
            ASSERT_EQ(mkdir(QFile::encodeName(root.path(c.device)).constData(), 0700), 0);
        }
        HxcrdProgram hxcrd(root, c.device);
        // The service is expected to end by itself here, so the test waits for its exit and not
        // for a FIFO reader.
        ASSERT_TRUE(hxcrd.process().waitForFinished(5000));
        // An exit status keeps only the low eight bits, so -1 is seen as 255.
        EXPECT_EQ(hxcrd.process().exitCode(), 255);
        const QString err = QString::fromLocal8Bit(hxcrd.process().readAllStandardError());
        // Two messages are expected on standard error: the first starts with the full path below
        // the root, and a later line starts with the path as it was passed.
        EXPECT_TRUE(err.startsWith(root.path(c.device) + QStringLiteral(": ")))
            << err.toStdString();
        EXPECT_TRUE(err.contains(QLatin1Char('\n') + c.device + QStringLiteral(": ")))
            << err.toStdString();
    }
}
