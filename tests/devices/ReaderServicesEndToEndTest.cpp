// The reader services end to end with the application's card modules: the
// staged Nfcwatch polls the simulated reader and hxcrd reads the swipe
// simulator's FIFO, and each message they write reaches the real card module,
// which identifies the employee.
#include "CardTestSupport.h"
#include "NfcReaderControl.h"

#include <QProcess>
#include <QProcessEnvironment>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace cards;

namespace
{

// A service program as the platform starts it, from the Service folder of the
// test's root.
class ServiceProgram
{
public:
    ServiceProgram(const TestRoot& root, const QString& name, const QStringList& args = {})
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HX_ROOT"), root.root());
        m_process.setProcessEnvironment(env);
        m_process.setWorkingDirectory(root.path(QStringLiteral("/HVX/app/Service")));
        m_process.setStandardOutputFile(root.path(QStringLiteral("/sim/%1.out").arg(name)));
        m_process.start(root.path(QStringLiteral("/HVX/app/Service/") + name), args);
        EXPECT_TRUE(m_process.waitForStarted(kPatienceMs)) << name.toStdString();
    }
    ~ServiceProgram()
    {
        m_process.kill();
        m_process.waitForFinished(kPatienceMs);
    }

private:
    QProcess m_process;
};

// The touch events of a module, once `n` of them have come.
QStringList touches(const CardEvents& events, int n)
{
    QStringList out;
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            out.clear();
            for (const QString& line : events.lines)
                if (line.startsWith(QLatin1String("touch ")))
                    out << line;
            return out.size() >= n;
        },
        kPatienceMs))
        << events.lines.join('\n').toStdString();
    return out;
}

// hxcrd has opened its device: a writer may open the FIFO without waiting.
bool deviceHasReader(const TestRoot& root)
{
    const QByteArray path = QFile::encodeName(root.path(QStringLiteral("/dev/hx_cr")));
    return QTest::qWaitFor(
        [&] {
            const int fd = ::open(path.constData(), O_WRONLY | O_NONBLOCK);
            if (fd < 0)
                return false;
            ::close(fd);
            return true;
        },
        kPatienceMs);
}

bool swipe(const TestRoot& root, const QStringList& args)
{
    QProcess p;
    p.start(root.path(QStringLiteral("/sim/hx_swipe")),
        QStringList{root.path(QStringLiteral("/dev/hx_cr"))} + args);
    return p.waitForFinished(kPatienceMs) && p.exitStatus() == QProcess::NormalExit
        && p.exitCode() == 0;
}

} // namespace

using ReaderServicesEndToEnd = CardTest;

TEST_F(ReaderServicesEndToEnd, CardsOnTheSimulatedReaderIdentifyTheirEmployees)
{
    addEmployee(1001, QStringLiteral("山田太郎"), QStringLiteral("0123456789ABCDEF"));
    addEmployee(1002, QStringLiteral("佐藤花子"), QStringLiteral("04A1B2C3D4E5F600"));
    ICCardModule module;
    CardEvents events;
    events.listen(&module);
    root->writeFile(QStringLiteral("/var/log/iccard_start"), QByteArray());
    ServiceProgram nfcwatch(*root, QStringLiteral("Nfcwatch"));
    NfcReaderControl reader;
    ASSERT_TRUE(reader.connectTo(NfcReaderControl::channelPath(root->root().toStdString()),
        kPatienceMs));

    // A FeliCa card, held for a while (reported once), then a 7-byte Type A
    // card and a card nobody has.
    ASSERT_TRUE(reader.presentFelica("0123456789abcdef", "00f1000000014300"));
    ASSERT_EQ(touches(events, 1).size(), 1);
    ASSERT_TRUE(reader.waitPolls(10));
    ASSERT_TRUE(reader.remove(2));
    ASSERT_TRUE(reader.then("typea 04a1b2c3d4e5f6"));
    ASSERT_EQ(touches(events, 2).size(), 2);
    ASSERT_TRUE(reader.remove(2));
    ASSERT_TRUE(reader.then("felica 1111222233334444 00f1000000014300"));
    EXPECT_EQ(touches(events, 3),
        QStringList({CardEvents::touch(true, "0123456789ABCDEF", 0, 1001, "山田太郎"),
            CardEvents::touch(true, "04A1B2C3D4E5F600", 0, 1002, "佐藤花子"),
            CardEvents::touch(false, "1111222233334444", 0, 0, "")}));
}

TEST_F(ReaderServicesEndToEnd, SwipesIdentifyTheirEmployeesAndABadReadIdentifiesNobody)
{
    addEmployee(12345, QStringLiteral("高橋一郎"), QStringLiteral("CLEAR"));
    setSettingRow(QStringLiteral("ID番号読取位置0(開始)"), 2);
    setSettingRow(QStringLiteral("ID番号読取位置0(終了)"), 6);
    MagCardModule module;
    module.flushSetting();
    CardEvents events;
    events.listen(&module);
    ASSERT_EQ(mkfifo(QFile::encodeName(root->path(QStringLiteral("/dev/hx_cr"))).constData(), 0600),
        0);
    ServiceProgram hxcrd(*root, QStringLiteral("hxcrd"));
    ASSERT_TRUE(deviceHasReader(*root));

    // A good swipe, one with a bad check character (no identification, the
    // NG beep), then the master card of the settings.
    ASSERT_TRUE(swipe(*root, {"1234567"}));
    ASSERT_EQ(touches(events, 1).size(), 1);
    ASSERT_TRUE(swipe(*root, {"--bad-check", "1234567"}));
    ASSERT_TRUE(swipe(*root, {"437261548"}));
    EXPECT_EQ(touches(events, 2),
        QStringList({CardEvents::touch(true, "magcard", -1, 12345, "高橋一郎"),
            CardEvents::touch(true, "magcard", 2, 0, "")}));
    EXPECT_TRUE(events.lines.contains(CardEvents::raw("", "magcard", "0")))
        << events.lines.join('\n').toStdString();
    EXPECT_EQ(ngBuzzes(), 1);
}
