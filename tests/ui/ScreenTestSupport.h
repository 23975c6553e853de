#pragma once

#include "HxRoot.h"
#include "LocalSocketIpcClient.h"
#include "MyLabel.h"
#include "QtPrinters.h"
#include "SettingRows.h"
#include "TestRoot.h"

#include <QByteArray>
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
