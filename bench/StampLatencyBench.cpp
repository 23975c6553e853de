// One stamp end to end: the time from a card message written to HalvernX's
// card socket to the arrival, at the GUI server's socket, of the clock
// screen's request that confirms it ("…を打刻しました"). The real HalvernX
// runs in Basic mode in a fresh root; this program plays the NFC service and
// the GUI server. Median and 99th percentile over the stamps, next to a bare
// SQLite insert and commit measured in the same run (goal: median under 30 ms
// and under 20 times the bare commit).
//
//   build/bench/hx_stamp_latency_bench [stamps]
#include "BareInsert.h"
#include "DBMaster.h"
#include "DBSetting.h"
#include "HalvernXProgram.h"
#include "HxRoot.h"
#include "TestRoot.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QRegularExpression>
#include <QTest>
#include <QTextCodec>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

namespace
{

// The GUI server's end: keeps what arrives, answers every presenting action.
class GuiPeer
{
public:
    bool listen(const QString& path)
    {
        QLocalServer::removeServer(path);
        return server.listen(path);
    }
    void poll()
    {
        if (!conn && server.hasPendingConnections())
            conn = server.nextPendingConnection();
        if (!conn)
            return;
        const QByteArray more = conn->readAll();
        if (more.isEmpty())
            return;
        received += more;
        const int flashes = more.count("<action>Flash</action>") + more.count("<action>FadeIn</action>");
        for (int i = 0; i < flashes; ++i)
            conn->write("<gui><status>ready</status></gui>");
        conn->flush();
    }
    void touch(const QString& wireId)
    {
        conn->write(QStringLiteral("<gui><id>%1</id><event>0</event></gui>").arg(wireId).toUtf8());
        conn->flush();
    }

    QLocalServer server;
    QLocalSocket* conn = nullptr;
    QByteArray received;
};

double percentile(std::vector<double> v, double p)
{
    std::sort(v.begin(), v.end());
    const size_t at = std::min(v.size() - 1, size_t(p * double(v.size() - 1) + 0.5));
    return v[at];
}

} // namespace

int main(int argc, char** argv)
{
    setenv("TZ", "Asia/Tokyo", 1);
    tzset();
    QCoreApplication app(argc, argv);
    QTextCodec::setCodecForLocale(QTextCodec::codecForName("utf8"));
    const int n = argc > 1 ? std::atoi(argv[1]) : 1000;

    TestRoot root;
    root.writeFile(QStringLiteral("/sys/class/gpio/gpio40/value"), "1\n");
    DBSetting::setSetting(QStringLiteral("時計画面"), 2);
    DBMaster::setUser(7, QStringLiteral("山田太郎"), 1);
    const QString card = QStringLiteral("0102030405060708");
    DBMaster::setCard(card, QStringLiteral("FeliCa"), 8, 7);

    GuiPeer gui;
    if (!gui.listen(root.path(QStringLiteral("/tmp/vellum.uds")))) {
        std::fprintf(stderr, "cannot listen for HalvernX\n");
        return 1;
    }
    HalvernXProgram halvernx(root);
    halvernx.setClock(QDateTime(QDate(2026, 3, 10), QTime(9, 0, 1)));
    halvernx.start({QStringLiteral("-Basic")});
    auto wait = [&](const std::function<bool()>& done, int ms) {
        return QTest::qWaitFor(
            [&] {
                gui.poll();
                return done();
            },
            ms);
    };
    if (!wait([&] { return halvernx.log().contains(QStringLiteral("アクティブ化")); }, 20000)) {
        std::fprintf(stderr, "HalvernX did not bring up its clock screen\n");
        return 1;
    }
    // The clock-in button, behind the screen digit of the clock screen.
    const QRegularExpression button(QStringLiteral("<id>(\\d)_BG_1</id>"));
    QRegularExpressionMatch last;
    for (auto it = button.globalMatch(QString::fromUtf8(gui.received)); it.hasNext();)
        last = it.next();
    gui.touch(last.captured(1) + QStringLiteral("_BG_1"));
    if (!wait([&] { return halvernx.log().contains(QStringLiteral("区分採用 : 1")); }, 10000)) {
        std::fprintf(stderr, "the clock-in button was not selected\n");
        return 1;
    }

    const QByteArray confirmed = QByteArray("を打刻しました").toPercentEncoding();
    std::vector<double> ms;
    ms.reserve(size_t(n));
    for (int i = 0; i < n; ++i) {
        gui.received.clear();
        QElapsedTimer t;
        t.start();
        halvernx.sendIcCard(card);
        if (!wait([&] { return gui.received.contains(confirmed); }, 10000)) {
            std::fprintf(stderr, "stamp %d was not confirmed\n", i);
            return 1;
        }
        ms.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    halvernx.kill();

    const QString bareCopy = root.path(QStringLiteral("/HVX/app/DB/dakoku.bench.db"));
    QFile::copy(root.path(QStringLiteral("/HVX/app/DB/dakoku.db")), bareCopy);
    const double bareMs = bench::bareInsert(bareCopy, std::max(n, 200)) / 1000.0;

    const double median = percentile(ms, 0.5);
    std::printf("card message to confirmation request (%d stamps):\n", n);
    std::printf("  median %.2f ms, 99th percentile %.2f ms (goal: median under 30 ms)\n", median,
        percentile(ms, 0.99));
    std::printf("bare SQLite insert and commit: %.3f ms\n", bareMs);
    std::printf("median / bare commit: %.1fx (goal: under 20x)\n", median / bareMs);
    return 0;
}
