#pragma once

// The screen test bed: every screen's tests build on it.
//
// In process (pixels do not matter): ScreenTest gives each test a fresh
// platform root (TestRoot: databases, pictures, the stand-in programs), a
// VellumPeer listening on the root's /tmp/vellum.uds in place of the GUI
// server, and the process's MyLabel connected to it anew. The test reads what
// the screen sent with nextRequest() / parseRequest() (actions and items in
// order), answers "ready" with ready(), and touches an item by its id with
// touch() or longTouch() (the id goes back behind the screen digit MyLabel
// expects, so stale digits are tested too with touchWire()). Beeps, sounds
// and every platform program the screen runs are in root.calls(). The clock
// is HxClock's settable clock (HxClock::set / advanceMs); settings are rows
// written with SettingRows.h.
//
// End to end (pixels matter): VellumProgram runs the real Vellum on its own
// touch panel in a root (touches by coordinates: tap, hold; the frame buffer:
// frame()), and HalvernXProgram runs the real HalvernX beside it with a
// frozen, movable clock; card messages go through the real sockets
// (sendIcCard, sendMagCard) and finger events through the real queues
// (FakeFingerService).
//
// Header-only: it names the screen kit, which only the screen test programs
// link; the support library itself stays on core.

#include "HxRoot.h"
#include "LocalSocketIpcClient.h"
#include "MyLabel.h"
#include "QtPrinters.h"
#include "SettingRows.h"
#include "TestRoot.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QCoreApplication>
#include <QList>
#include <QLocalServer>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QVariantList>
#include <QXmlStreamReader>
#include <gtest/gtest.h>
#include <ostream>


// Long enough never to cut a healthy exchange short.
constexpr int kPatienceMs = 10000;

// Starts every test with a client of its own, connected to the test's root.
class MyLabelTestAccess
{
public:
    static void restart()
    {
        delete MyLabel::instance;
        MyLabel::instance = nullptr;
        delete MyLabel::clientSocket;
        MyLabel::clientSocket = nullptr;
    }
    static int counter() { return MyLabel::getInstance()->counter; }
    // The client's connection to the GUI server.
    static LocalSocketIpcClient* client() { return MyLabel::clientSocket; }
};

// The GUI server's end of the socket: records what the client sends and
// writes replies back.
class VellumPeer
{
public:
    bool listen()
    {
        const QString path = hxPath(QStringLiteral("/tmp/vellum.uds"));
        QLocalServer::removeServer(path);
        return server.listen(path);
    }
    bool accept()
    {
        if (!server.hasPendingConnections() && !server.waitForNewConnection(kPatienceMs))
            return false;
        conn = server.nextPendingConnection();
        return conn != nullptr;
    }
    // The next complete request ("<items>" to "</items>"), empty when none
    // came within the patience.
    QString nextRequest(int waitMs = kPatienceMs)
    {
        static const QByteArray end("</items>");
        (void)QTest::qWaitFor(
            [&] {
                if (!conn && server.hasPendingConnections())
                    conn = server.nextPendingConnection();
                if (conn)
                    pending += conn->readAll();
                return pending.contains(end);
            },
            waitMs);
        const int at = pending.indexOf(end);
        if (at < 0)
            return QString();
        const QByteArray one = pending.left(at + end.size());
        pending.remove(0, at + end.size());
        return QString::fromUtf8(one);
    }
    // Has the client send one more request, marked so it cannot be taken for
    // another, and returns everything that arrives before it: the client
    // writes in order, so a request it sent earlier that the test has not
    // read, whole or cut short, comes first. Empty when nothing else came.
    QString strayBeforeMarker(MyLabel* label)
    {
        static const QString marker = QStringLiteral("EndMarker</id>");
        LabelItemList item;
        item.id = QStringLiteral("EndMarker");
        label->setItem(&item);
        label->setFlash();
        QString before;
        while (true) {
            const QString r = nextRequest();
            if (r.isEmpty()) {
                ADD_FAILURE() << "the marker request never came";
                return before;
            }
            if (r.contains(marker))
                return before + r.left(r.lastIndexOf(QStringLiteral("<items>")));
            before += r;
        }
    }
    void dropConnection()
    {
        delete conn;
        conn = nullptr;
        pending.clear();
    }
    void reply(const QByteArray& bytes)
    {
        conn->write(bytes);
        conn->flush();
    }
    // The reply to a presenting action.
    void ready() { reply("<gui><status>ready</status></gui>"); }
    // A touch as the server reports it: `wireId` with its screen digit;
    // event 0 touch-down, 1 release, 3 long press.
    void touchWire(const QString& wireId, int event)
    {
        reply(QStringLiteral("<gui><id>%1</id><event>%2</event></gui>")
                  .arg(wireId)
                  .arg(event)
                  .toUtf8());
    }
    // A touch on the item `id` of the screen shown now.
    void touch(const QString& id, int event = 0)
    {
        touchWire(QString::number(MyLabelTestAccess::counter()) + id, event);
    }
    // Waits for the next request that satisfies `match`, dropping the
    // others; an empty request when none came within `waitMs`.
    template <class Match> QString nextRequestWhere(Match match, int waitMs = kPatienceMs)
    {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < waitMs) {
            const QString r = nextRequest(int(qMax<qint64>(1, waitMs - t.elapsed())));
            if (r.isEmpty())
                break;
            if (match(r))
                return r;
        }
        return QString();
    }
    // Requests that came and were not read yet, without waiting for more.
    QStringList drain()
    {
        QStringList out;
        while (true) {
            const QString r = nextRequest(0);
            if (r.isEmpty())
                return out;
            out << r;
        }
    }

    QLocalServer server;
    QLocalSocket* conn = nullptr;
    QByteArray pending;
};

// One text of a sent item, as the server reads it.
struct SentText {
    bool present = false;
    int x = 0;
    int y = 0;
    QString px;
    QString margin; // empty when not sent
    QString r, g, b, a;
    QString text; // decoded
};

// One sent item, as the server reads it.
struct SentItem {
    QString id;
    bool hasBackground = false;
    int x = 0;
    int y = 0;
    int h = 0;
    int w = 0;
    bool hasSize = false;
    QString filename; // decoded
    SentText label;
    SentText sublabel;
};

// A request read back into its actions and items, in their order.
struct SentRequest {
    QStringList steps; // "New", "Clear", ..., and "item" for every item
    QList<SentItem> items;

    // The items that carry a label, in order.
    QList<SentItem> texts() const
    {
        QList<SentItem> out;
        for (const SentItem& i : items)
            if (i.label.present)
                out << i;
        return out;
    }
    QList<SentItem> touchAreas() const
    {
        QList<SentItem> out;
        for (const SentItem& i : items)
            if (i.hasSize)
                out << i;
        return out;
    }
    // The item whose touch id (behind the screen digit) is `id`, or null.
    const SentItem* withId(const QString& id) const
    {
        for (const SentItem& i : items)
            if (!i.id.isEmpty() && i.id.mid(1) == id)
                return &i;
        return nullptr;
    }
    QList<SentItem> images() const
    {
        QList<SentItem> out;
        for (const SentItem& i : items)
            if (!i.filename.isEmpty())
                out << i;
        return out;
    }
};

inline QString decoded(const QString& wire)
{
    return QString::fromUtf8(QByteArray::fromPercentEncoding(wire.toLatin1()));
}

inline SentRequest parseRequest(const QString& request)
{
    SentRequest out;
    QXmlStreamReader xml(request);
    SentItem item;
    SentText* text = nullptr;
    QString context; // "pos" of backbround or text
    while (!xml.atEnd() && !xml.hasError()) {
        const auto token = xml.readNext();
        const QString name = xml.name().toString();
        if (token == QXmlStreamReader::EndElement) {
            if (name == QLatin1String("item")) {
                out.items << item;
                item = SentItem();
                out.steps << QStringLiteral("item");
            } else if (name == QLatin1String("label") || name == QLatin1String("sublabel")) {
                text = nullptr;
            }
            continue;
        }
        if (token != QXmlStreamReader::StartElement)
            continue;
        if (name == QLatin1String("action")) {
            out.steps << xml.readElementText();
        } else if (name == QLatin1String("id")) {
            item.id = xml.readElementText();
        } else if (name == QLatin1String("backbround")) {
            item.hasBackground = true;
        } else if (name == QLatin1String("label")) {
            text = &item.label;
            text->present = true;
        } else if (name == QLatin1String("sublabel")) {
            text = &item.sublabel;
            text->present = true;
        } else if (name == QLatin1String("size")) {
            item.hasSize = true;
        } else if (name == QLatin1String("x") || name == QLatin1String("y")) {
            const int v = xml.readElementText().toInt();
            int& field = text ? (name == QLatin1String("x") ? text->x : text->y)
                              : (name == QLatin1String("x") ? item.x : item.y);
            field = v;
        } else if (name == QLatin1String("h")) {
            item.h = xml.readElementText().toInt();
        } else if (name == QLatin1String("w")) {
            item.w = xml.readElementText().toInt();
        } else if (name == QLatin1String("filename")) {
            item.filename = decoded(xml.readElementText());
        } else if (text && name == QLatin1String("px")) {
            text->px = xml.readElementText();
        } else if (text && name == QLatin1String("margin")) {
            text->margin = xml.readElementText();
        } else if (text && name == QLatin1String("r")) {
            text->r = xml.readElementText();
        } else if (text && name == QLatin1String("g")) {
            text->g = xml.readElementText();
        } else if (text && name == QLatin1String("b")) {
            text->b = xml.readElementText();
        } else if (text && name == QLatin1String("a")) {
            text->a = xml.readElementText();
        } else if (text && name == QLatin1String("text")) {
            text->text = decoded(xml.readElementText());
        }
    }
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    return out;
}

// A fresh root, a listening GUI server and a client connected to it.
class ScreenTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The backlight is on, as after start-up.
        setBacklight(true);
        ASSERT_TRUE(vellum.listen());
        connectClient();
        root.clearCalls();
    }

    // A client of its own on a new connection, as after start-up; what the
    // previous one sent and left unread is dropped with its connection.
    void connectClient()
    {
        MyLabelTestAccess::restart();
        vellum.dropConnection();
        label = MyLabel::getInstance();
        ASSERT_TRUE(vellum.accept());
        (void)QTest::qWaitFor([] { return MyLabelTestAccess::client()->isConnected(); }, kPatienceMs);
        ASSERT_TRUE(MyLabelTestAccess::client()->isConnected());
    }
    void TearDown() override { MyLabelTestAccess::restart(); }

    void setBacklight(bool on)
    {
        root.writeFile(QStringLiteral("/sys/class/gpio/gpio40/value"), on ? "1\n" : "0\n");
    }

    // Processes replies in order: once the sentinel's ready has come, every
    // reply written before it has been handled.
    void replyAndSettle(const QByteArray& bytes)
    {
        QSignalSpy readySpy(label, &MyLabel::ready);
        vellum.reply(bytes);
        vellum.reply("<gui><status>ready</status></gui>");
        (void)QTest::qWaitFor([&] { return readySpy.count() >= 1 + readyIn(bytes); }, kPatienceMs);
    }
    static int readyIn(const QByteArray& bytes) { return bytes.count("<status>ready</status>"); }

    TestRoot root;
    VellumPeer vellum;
    MyLabel* label = nullptr;
};
