// The Vellum program end to end: the real process in a temporary root, a
// client on its socket, the frame-buffer file and the touch panel stand-in.

#include "QtPrinters.h"
#include "TestRoot.h"
#include "VellumProgram.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QProcessEnvironment>
#include <QTest>
#include <csignal>
#include <gtest/gtest.h>
#include <stb/stb_image_write.h>
#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace
{


QString touchReply(const QString& id, int event)
{
    return QStringLiteral("<gui><id>%1</id><event>%2</event></gui>").arg(id).arg(event);
}

using Client = VellumClient;

bool dark(uint16_t p)
{
    return (p >> 11) < 8 && ((p >> 5) & 0x3F) < 16 && (p & 0x1F) < 8;
}

int darkPixels(const std::vector<uint16_t>& frame, int x0, int y0, int x1, int y1)
{
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            n += dark(frameAt(frame, x, y)) ? 1 : 0;
    return n;
}

void writeSolidPng(
    TestRoot& root, const QString& abs, int w, int h, uint8_t r, uint8_t g, uint8_t b)
{
    const QString path = root.path(abs);
    QDir().mkpath(QFileInfo(path).path());
    std::vector<uint8_t> rgba(size_t(w) * h * 4);
    for (size_t i = 0; i < rgba.size(); i += 4) {
        rgba[i] = r;
        rgba[i + 1] = g;
        rgba[i + 2] = b;
        rgba[i + 3] = 255;
    }
    ASSERT_NE(stbi_write_png(QFile::encodeName(path).constData(), w, h, 4, rgba.data(), w * 4), 0);
}

// A red button with its touch area, a Japanese label in black, a blue block
// without one, on the cleared key-green screen.
QByteArray screenRequest()
{
    return "<items><num>1</num><action>New</action><action>Clear</action>"
           "<item><id>0Btn</id><backbround><pos><x>100</x><y>100</y></pos>"
           "<size><h>40</h><w>60</w></size><filename>..%2FParts%2Fe2e%2Fred.png</filename>"
           "</backbround></item>"
           "<item><id>0Lbl</id><label><pos><x>300</x><y>200</y></pos><px>48</px>"
           "<color><r>0</r><g>0</g><b>0</b><a>255</a></color>"
           "<text>%E5%87%BA%E5%8B%A4</text></label></item>"
           "<item><backbround><pos><x>600</x><y>300</y></pos>"
           "<filename>..%2FParts%2Fe2e%2Fblue.png</filename></backbround></item>"
           "<action>Copy</action><action>Flash</action></items>";
}

constexpr uint16_t kGreen = 0x07E0;
constexpr uint16_t kRed = 0xF800;
constexpr uint16_t kBlue = 0x001F;

TEST(VellumProgram, DrawsARequestOnTheFrameBufferAndAnswersReady)
{
    VellumProgram vellum;
    writeSolidPng(vellum.root(), QStringLiteral("/HVX/app/Parts/e2e/red.png"), 60, 40, 255, 0, 0);
    writeSolidPng(vellum.root(), QStringLiteral("/HVX/app/Parts/e2e/blue.png"), 20, 20, 0, 0, 255);
    vellum.start();
    Client client;
    ASSERT_TRUE(vellum.connect(client));
    client.send(screenRequest());
    ASSERT_TRUE(client.expect(kVellumReady));

    const std::vector<uint16_t> frame = vellum.frame();
    ASSERT_EQ(frame.size(), size_t(800 * 480));
    struct Spot {
        const char* what;
        int x, y;
        uint16_t pixel;
    };
    const std::vector<Spot> spots = {
        {"button, top left", 100, 100, kRed},
        {"button, bottom right", 159, 139, kRed},
        {"left of the button", 99, 120, kGreen},
        {"below the button", 130, 140, kGreen},
        {"block", 610, 310, kBlue},
        {"right of the block", 620, 310, kGreen},
        {"corner", 0, 0, kGreen},
    };
    for (const Spot& s : spots) {
        SCOPED_TRACE(s.what);
        EXPECT_EQ(frameAt(frame, s.x, s.y), s.pixel);
    }
    // The two 48-pixel glyphs stand right of and below (300, 200), and only there.
    EXPECT_GT(darkPixels(frame, 300, 200, 400, 250), 300);
    EXPECT_EQ(darkPixels(frame, 0, 0, 800, 195), 0);
    EXPECT_EQ(darkPixels(frame, 410, 0, 800, 480), 0);
}

TEST(VellumProgram, ReportsThePressAndTheLongPressOfTheTouchedArea)
{
    VellumProgram vellum;
    writeSolidPng(vellum.root(), QStringLiteral("/HVX/app/Parts/e2e/red.png"), 60, 40, 255, 0, 0);
    writeSolidPng(vellum.root(), QStringLiteral("/HVX/app/Parts/e2e/blue.png"), 20, 20, 0, 0, 255);
    vellum.start();
    Client client;
    ASSERT_TRUE(vellum.connect(client));
    client.send(screenRequest());
    ASSERT_TRUE(client.expect(kVellumReady));

    vellum.tap(130, 120);
    EXPECT_TRUE(client.expect(touchReply(QStringLiteral("0Btn"), 0)));
    // Elsewhere the background answers; the block has no area of its own.
    vellum.tap(610, 310);
    EXPECT_TRUE(client.expect(touchReply(QStringLiteral("@@@_BG_@@@"), 0)));
    // The release gives nothing.
    EXPECT_EQ(client.rest(300), QString());

    vellum.hold(130, 120, 3500);
    EXPECT_TRUE(client.expect(touchReply(QStringLiteral("0Btn"), 0)));
    EXPECT_TRUE(client.expect(touchReply(QStringLiteral("0Btn"), 3)));
    EXPECT_EQ(client.rest(300), QString());
}

TEST(VellumProgram, AClientThatSendsNothingDoesNotHoldTheServer)
{
    VellumProgram vellum;
    vellum.start();
    Client first;
    ASSERT_TRUE(vellum.connect(first));
    first.send("<items><action>New</action><action>Clear</action><action>Flash</action></items>");
    ASSERT_TRUE(first.expect(kVellumReady));

    // A silent connection becomes the newest: touches are still served, to it.
    // The server takes it in its own time; a touch answered on the first
    // connection came before that, and the next touch goes after it.
    Client silent;
    ASSERT_TRUE(silent.connectTo(vellum.socketPath()));
    const QString touched = touchReply(QStringLiteral("@@@_BG_@@@"), 0);
    bool toSilent = false;
    for (int i = 0; i < 20 && !toSilent; ++i) {
        vellum.tap(400, 240);
        bool toFirst = false;
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                toSilent = silent.arrived(touched);
                toFirst = !toSilent && first.arrived(touched);
                return toSilent || toFirst;
            },
            kVellumPatienceMs));
    }
    EXPECT_TRUE(toSilent);
    silent.close();

    // After it has gone a new client is served from its first request on.
    Client next;
    ASSERT_TRUE(next.connectTo(vellum.socketPath()));
    next.send("<items><action>Clear</action><action>Flash</action></items>");
    EXPECT_TRUE(next.expect(kVellumReady));
    vellum.tap(400, 240);
    EXPECT_TRUE(next.expect(touchReply(QStringLiteral("@@@_BG_@@@"), 0)));
    EXPECT_TRUE(vellum.running());
}

TEST(VellumProgram, TheStartUpFileIsShownBeforeAnyClientConnects)
{
    VellumProgram vellum("<items><action>New</action><action>Clear</action>"
                         "<item><backbround><pos><x>10</x><y>10</y></pos>"
                         "<filename>..%2FParts%2Fe2e%2Fstart.png</filename></backbround></item>"
                         "<action>Copy</action><action>Flash</action></items>");
    writeSolidPng(vellum.root(), QStringLiteral("/HVX/app/Parts/e2e/start.png"), 30, 30, 0, 0, 255);
    vellum.start();
    // Drawn on the first tick, with no client anywhere. The frame buffer is
    // copied in row by row while it may be read: the wait is for the rows
    // below the picture too.
    std::vector<uint16_t> frame;
    (void)QTest::qWaitFor(
        [&] {
            frame = vellum.frame();
            return frame.size() == size_t(800 * 480) && frameAt(frame, 20, 20) == kBlue
                && frameAt(frame, 50, 50) == kGreen;
        },
        10000);
    ASSERT_EQ(frame.size(), size_t(800 * 480));
    EXPECT_EQ(frameAt(frame, 20, 20), kBlue);
    EXPECT_EQ(frameAt(frame, 50, 50), kGreen);
    EXPECT_NE(
        QFileInfo(vellum.root().path(QStringLiteral("/HVX/app/Parts/e2e/start.png.4444"))).size(),
        0);
}

TEST(VellumProgram, PrintsItsFontSettingsAndListensForItsOwnerOnly)
{
    VellumProgram vellum;
    vellum.start();
    Client client;
    ASSERT_TRUE(vellum.connect(client));
    QByteArray out;
    (void)QTest::qWaitFor(
        [&] {
            out += vellum.process().readAllStandardOutput();
            return out.count('\n') >= 2;
        },
        kVellumPatienceMs);
    EXPECT_TRUE(out.startsWith("FontPath: ./Font/ipag.ttf, FontSpace: 0, FontStroke:1.000000\n\n"))
        << out.constData();
    struct stat st;
    ASSERT_EQ(stat(QFile::encodeName(vellum.socketPath()).constData(), &st), 0);
    EXPECT_TRUE(S_ISSOCK(st.st_mode));
    EXPECT_EQ(st.st_mode & 077, 0u);
}

// Keypad keys are areas too: what is typed must not be readable in a log.
TEST(VellumProgram, TouchedIdsStayOffStandardOutput)
{
    VellumProgram vellum;
    vellum.start();
    Client client;
    ASSERT_TRUE(vellum.connect(client));
    client.send("<items><action>New</action><item><id>4Sel7</id><backbround><pos><x>0</x>"
                "<y>0</y></pos><size><h>480</h><w>800</w></size></backbround></item>"
                "<action>Flash</action></items>");
    ASSERT_TRUE(client.expect(kVellumReady));
    vellum.tap(400, 240);
    ASSERT_TRUE(client.expect(touchReply(QStringLiteral("4Sel7"), 0)));
    QByteArray out;
    (void)QTest::qWaitFor(
        [&] {
            out += vellum.process().readAllStandardOutput();
            return out.contains("ev=1");
        },
        kVellumPatienceMs);
    EXPECT_TRUE(out.contains("gui_prop_func")) << out.constData();
    EXPECT_FALSE(out.contains("Sel7")) << out.constData();
}

// A blank screen whose background answers every touch.
const QByteArray kBlankScreen
    = "<items><action>New</action><action>Clear</action><action>Flash</action></items>";

// tslib's touchkit module flushes the line at its first read: a click that
// wakes the reader must not be what is flushed.
TEST(VellumProgram, TheFirstTapAfterStartIsAnswered)
{
    VellumProgram vellum;
    vellum.start();
    Client client;
    ASSERT_TRUE(vellum.connect(client));
    client.send(kBlankScreen);
    ASSERT_TRUE(client.expect(kVellumReady));

    // A short click: one press packet and the release, as the panel window
    // writes them.
    ASSERT_TRUE(vellum.panel().press(400, 240));
    ASSERT_TRUE(vellum.panel().release(400, 240));
    EXPECT_TRUE(client.expect(touchReply(QStringLiteral("@@@_BG_@@@"), 0)));
}

// Started as a session leader (the run command uses setsid), Vellum must not
// take the panel's pseudo-terminal as its controlling terminal: a closed panel
// window would then end it with SIGHUP.
TEST(VellumProgram, KeepsServingWhenThePanelHangsUp)
{
    VellumProgram vellum;
    vellum.startInOwnSession();
    Client client;
    ASSERT_TRUE(vellum.connect(client));
    client.send(kBlankScreen);
    ASSERT_TRUE(client.expect(kVellumReady));

    vellum.panel().close();
    client.send(kBlankScreen);
    EXPECT_TRUE(client.expect(kVellumReady));
    EXPECT_TRUE(vellum.running());
    EXPECT_EQ(vellum.process().exitStatus(), QProcess::NormalExit);
}

TEST(VellumProgram, AStopRequestEndsItCleanly)
{
    struct Case {
        const char* name;
        int signal;
    };
    const std::vector<Case> cases = {{"SIGTERM", SIGTERM}, {"SIGINT", SIGINT}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VellumProgram vellum;
        vellum.start();
        Client client;
        ASSERT_TRUE(vellum.connect(client));
        client.send(kBlankScreen);
        ASSERT_TRUE(client.expect(kVellumReady));

        ASSERT_EQ(::kill(pid_t(vellum.process().processId()), c.signal), 0);
        ASSERT_TRUE(vellum.process().waitForFinished(5000));
        EXPECT_EQ(vellum.process().exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(vellum.process().exitCode(), 0);
        // The socket file goes with the server.
        EXPECT_FALSE(QFileInfo::exists(vellum.socketPath()));
    }
}

// A field of a process's /proc status in kB ("VmRSS", "VmHWM"); -1 when missing.
qint64 statusKb(qint64 pid, const char* field)
{
    QFile f(QStringLiteral("/proc/%1/status").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray prefix = QByteArray(field) + ':';
    for (const QByteArray& line : f.readAll().split('\n')) {
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

// Writes the start of a request and then filler, without its end, on a plain
// blocking connection, until the server closes it or `total` bytes went out.
// The bytes written.
qint64 writeUnfinishedRequest(const QString& path, qint64 total)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const QByteArray p = QFile::encodeName(path);
    if (size_t(p.size()) >= sizeof addr.sun_path) {
        ::close(fd);
        return -1;
    }
    std::memcpy(addr.sun_path, p.constData(), size_t(p.size()));
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(fd);
        return -1;
    }
    // A write the server never reads would block for good: a bound of its own.
    const timeval bound{20, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &bound, sizeof bound);
    QByteArray chunk("<items><item><id>T</id><label><text>");
    chunk += QByteArray(65536 - chunk.size(), 'a');
    qint64 sent = 0;
    while (sent < total) {
        const ssize_t n = ::send(fd, chunk.constData(), size_t(chunk.size()), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        sent += n;
        chunk.fill('a');
    }
    ::close(fd);
    return sent;
}

TEST(VellumProgram, AnUnfinishedRequestPastItsBoundIsRefusedAndItsMemoryFreed)
{
    VellumProgram vellum;
#ifdef __SANITIZE_ADDRESS__
    // AddressSanitizer keeps freed blocks resident in a quarantine of up to
    // 256 MB, where memory freed and memory held look alike: without it, the
    // server's resident size is its own again, measured against the same
    // bounds.
    QProcessEnvironment env = vellum.process().processEnvironment();
    env.insert(QStringLiteral("ASAN_OPTIONS"),
        env.value(QStringLiteral("ASAN_OPTIONS")) + QStringLiteral(":quarantine_size_mb=0"));
    vellum.process().setProcessEnvironment(env);
#endif
    vellum.start();
    Client client;
    ASSERT_TRUE(vellum.connect(client));
    client.send(kBlankScreen);
    ASSERT_TRUE(client.expect(kVellumReady));
    const qint64 pid = vellum.process().processId();
    const qint64 idleKb = statusKb(pid, "VmRSS");
    ASSERT_GT(idleKb, 0);

    // 256 MB are offered; the server closes the connection long before.
    constexpr qint64 Offered = qint64(256) << 20;
    const qint64 sent = writeUnfinishedRequest(vellum.socketPath(), Offered);
    EXPECT_GT(sent, 0);
    EXPECT_LT(sent, Offered) << "the connection was never dropped";

    // Its memory went with it; the peak never came near what was offered.
    EXPECT_LT(statusKb(pid, "VmRSS") - idleKb, 24 * 1024);
    EXPECT_LT(statusKb(pid, "VmHWM") - idleKb, 96 * 1024);
    // The client before it is served again, and the server goes on.
    client.send(kBlankScreen);
    EXPECT_TRUE(client.expect(kVellumReady));
    EXPECT_TRUE(vellum.running());
}

} // namespace
