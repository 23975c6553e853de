// The item-list protocol as Vellum's request server serves it: requests
// written by clients on the socket, what gets drawn, the touch tables and the
// replies.

#include "HxRoot.h"
#include "LogCapture.h"
#include "ProtocolServer.h"

#include <QFile>
#include <gtest/gtest.h>

namespace
{

QByteArray act(const char* name)
{
    return QByteArray("<action>") + name + "</action>";
}

// No filename or label is given, so such an item draws nothing and only asks for a touch area. The
// arguments go width then height, the markup height then width.
QByteArray area(const char* id, int x, int y, int w, int h)
{
    return QStringLiteral("<item><id>%1</id><backbround><pos><x>%2</x><y>%3</y></pos>"
                          "<size><h>%4</h><w>%5</w></size></backbround></item>")
        .arg(QLatin1String(id))
        .arg(x)
        .arg(y)
        .arg(h)
        .arg(w)
        .toUtf8();
}

QByteArray request(const QByteArray& body)
{
    return "<items>" + body + "</items>";
}

const QString kReady = readyReply();
// The entry expected last in hit order, beneath the areas: a touch that hits no area is answered
// by it.
const QString kBackground = QStringLiteral("@@@_BG_@@@ 0,0 800x480");

// The bytes matter to Write alone, x and y to Tap and Hold alone.
struct Step {
    enum Kind { Write, Tap, Hold, Connect, Disconnect } kind;
    QByteArray bytes;
    int x = 0;
    int y = 0;
};

Step write(const QByteArray& bytes)
{
    return {Step::Write, bytes};
}
Step tap(int x, int y)
{
    return {Step::Tap, {}, x, y};
}
Step hold(int x, int y)
{
    return {Step::Hold, {}, x, y};
}
const Step kConnect{Step::Connect, {}};
const Step kDisconnect{Step::Disconnect, {}};

// A client that received nothing still has an entry in replies, an empty string. An empty active
// list means no table went live, not even one with just the background.
struct ProtocolCase {
    const char* name;
    std::vector<Step> steps; // the first client is connected before them
    QStringList drawn;
    QStringList replies; // per client, in the order of connection
    QStringList active; // the active touch table, hit order
};

std::vector<ProtocolCase> protocolCases()
{
    std::vector<ProtocolCase> cases;

    // B keeps the position, colour and size of A but not the margin, which falls back to 0. The
    // sublabel starts from its own zeros, the file is not drawn a second time, and K is listed
    // once although the second item takes its id.
    cases.push_back({"the item record carries over from item to item",
        {write(request(act("New")
            + "<item><id>K</id><backbround><pos><x>10</x><y>20</y></pos>"
              "<size><h>30</h><w>40</w></size><filename>..%2FParts%2Fa.png</filename>"
              "</backbround><label><pos><x>5</x><y>6</y></pos><px>24</px><margin>1</margin>"
              "<color><r>255</r><g>0</g><b>0</b><a>255</a></color><text>A</text></label></item>"
              "<item><label><text>B</text></label><sublabel><text>C</text></sublabel></item>"
            + act("Flash")))},
        {"image 10 20 ../Parts/a.png", "text 5 6 255,0,0,255 24 1 A", "text 5 6 255,0,0,255 24 0 B",
            "text 0 0 0,0,0,0 0 0 C", "flash"},
        {kReady}, {"K 10,20 40x30", kBackground}});

    // Within one table the first rectangle of an id stands, so neither the one at 300,300 nor the
    // second D at 600,400 replaces 10,10 50x50.
    cases.push_back({"an item without id takes the previous one and its rectangle is ignored",
        {write(request(act("New") + area("D", 10, 10, 50, 50)
            + "<item><backbround><pos><x>300</x><y>300</y></pos><size><h>20</h><w>20</w>"
              "</size></backbround></item>"
            + area("D", 600, 400, 10, 10) + act("Flash")))},
        {"flash"}, {kReady}, {"D 10,10 50x50", kBackground}});

    cases.push_back({"an id of 15 bytes comes back unchanged",
        {write(request(act("New") + area("123456789012345", 100, 100, 50, 50) + act("Flash"))),
            tap(110, 110)},
        {"flash"}, {kReady + touchReply("123456789012345", 0)},
        {"123456789012345 100,100 50x50", kBackground}});

    // Both ids shorten to 123456789012345, so the second item counts as a repeat and its 20x20
    // rectangle is not added.
    cases.push_back({"a longer id is kept to its first 15 bytes",
        {write(request(act("New") + area("1234567890123456789", 100, 100, 50, 50)
             + area("123456789012345X", 0, 0, 20, 20) + act("Flash"))),
            tap(110, 110)},
        {"flash"}, {kReady + touchReply("123456789012345", 0)},
        {"123456789012345 100,100 50x50", kBackground}});

    // Z has width 0, H has height 0, N a negative x and M a negative y. Z also shows that drawing
    // does not depend on the area: its image and text still appear.
    cases.push_back({"without width or height, or at a negative place, an item adds no area",
        {write(request(act("New")
            + "<item><id>Z</id><backbround><pos><x>1</x><y>2</y></pos><size><h>40</h><w>0</w>"
              "</size><filename>..%2FParts%2Fz.png</filename></backbround>"
              "<label><text>z</text></label></item>"
            + area("H", 1, 2, 40, 0) + area("N", -1, 10, 20, 20) + area("M", 10, -1, 20, 20)
            + act("Flash")))},
        {"image 1 2 ../Parts/z.png", "text 0 0 0,0,0,0 0 0 z", "flash"}, {kReady}, {kBackground}});

    // The second request has no New, so X stays in the table beneath Y. Each Flash brings its own
    // ready reply.
    cases.push_back({"two requests in one write are both executed, in order",
        {write(request(act("New") + area("X", 0, 0, 10, 10) + act("Flash"))
            + request(act("Clear") + area("Y", 20, 0, 10, 10) + act("Flash")))},
        {"flash", "clear", "flash"}, {kReady + kReady},
        {"Y 20,0 10x10", "X 0,0 10x10", kBackground}});

    // The second cut falls inside the name Flash. ProtocolServer::write settles after each part,
    // so the server has read one before the next is sent.
    cases.push_back({"a request split across writes is executed once it is complete",
        {write("<items><action>New</action><action>Clear</action><item><id>S</id>"),
            write("<backbround><pos><x>1</x><y>2</y></pos><size><h>3</h><w>4</w></size>"
                  "</backbround></item><action>Fl"),
            write("ash</action></items>")},
        {"clear", "flash"}, {kReady}, {"S 1,2 4x3", kBackground}});

    cases.push_back({"an end tag split across reads completes the request",
        {write("<items><action>New</action><action>Clear</action><action>Flash</action></it"),
            write("e"), write("ms"), write(">")},
        {"clear", "flash"}, {kReady}, {kBackground}});

    // The last write is an action outside any items element, so it adds no second flash to the
    // list.
    cases.push_back({"a read that completes no request executes nothing again",
        {write(request(act("New") + act("Clear") + act("Flash"))), write("<num>1</num>"),
            write("\n"), write("<action>Flash</action>")},
        {"clear", "flash"}, {kReady}, {kBackground}});

    cases.push_back({"the end of one request and the next can arrive in one read",
        {write("<items><action>New</action><item><id>E</id>"),
            write("<backbround><size><h>5</h><w>5</w></size></backbround></item>" + act("Flash")
                + "</items>" + request(act("Clear") + act("Flash")))},
        {"flash", "clear", "flash"}, {kReady + kReady}, {"E 0,0 5x5", kBackground}});

    // P and A do not overlap, so the tap at 50,50 misses P and reaches A, while 250,250 hits P.
    cases.push_back({"FadeIn without New keeps the previous screen's areas beneath",
        {write(request(act("New") + area("A", 0, 0, 100, 100) + act("Copy") + act("Flash"))),
            write(request(act("Clear") + area("P", 200, 200, 100, 100) + act("FadeIn"))),
            tap(50, 50), tap(250, 250)},
        {"copy", "flash", "clear", "fadein"},
        {kReady + kReady + touchReply("A", 0) + touchReply("P", 0)},
        {"P 200,200 100x100", "A 0,0 100x100", kBackground}});

    // The tap at 50,50 lies where A used to be; with A gone, the background answers.
    cases.push_back({"New replaces the previous screen's areas",
        {write(request(act("New") + area("A", 0, 0, 100, 100) + act("Flash"))),
            write(request(act("New") + area("P", 200, 200, 100, 100) + act("Flash"))), tap(50, 50)},
        {"flash", "flash"}, {kReady + kReady + touchReply("@@@_BG_@@@", 0)},
        {"P 200,200 100x100", kBackground}});

    // One FadeOut action gives two backend calls, fadeout and then copy, and a ready reply as
    // Flash does.
    cases.push_back({"FadeOut presents the snapshot, keeps it saved and makes the areas live",
        {write(request(act("New") + area("F", 0, 0, 10, 10) + act("FadeOut"))), tap(5, 5)},
        {"fadeout", "copy"}, {kReady + touchReply("F", 0)}, {"F 0,0 10x10", kBackground}});

    // The second request has no Flash, so B stays pending and no second ready is sent. The first
    // tap still reaches A, its release makes B live, and the second tap reaches B at the same
    // spot.
    cases.push_back({"the end of a touch makes the pending areas live",
        {write(request(act("New") + area("A", 0, 0, 100, 100) + act("Flash"))),
            write(request(act("New") + area("B", 0, 0, 100, 100))), tap(50, 50), tap(50, 50)},
        {"flash"}, {kReady + touchReply("A", 0) + touchReply("B", 0)},
        {"B 0,0 100x100", kBackground}});

    // Event 0 is the press and 3 the long press; lifting the finger sends nothing.
    cases.push_back({"a held area reports its long press after the press",
        {write(request(act("New") + area("L", 0, 0, 100, 100) + act("Flash"))), hold(50, 50)},
        {"flash"}, {kReady + touchReply("L", 0) + touchReply("L", 3)},
        {"L 0,0 100x100", kBackground}});

    // Clear runs because it stands before the broken id tag. Flash comes after it, so M does not
    // go live and no ready is sent.
    cases.push_back({"malformed XML is executed up to the error, without a reply",
        {write(request(act("New") + area("M", 0, 0, 9, 9) + act("Clear")
            + "<item><id>bad</id <action>Flash</action>"))},
        {"clear"}, {QString()}, {}});

    cases.push_back({"a request with an XML declaration is not executed",
        {write("<?xml version=\"1.0\"?>" + request(act("Clear") + act("Flash")))}, {}, {QString()},
        {}});

    // The background takes one of the 160 places, so I000 to I158 are kept and I159 to I169
    // dropped. Areas stand 40 to a row, 20 apart: I158 is at 760,60. The tap at 425,145 lies below
    // the last row, so the background answers.
    QByteArray many = act("New");
    QStringList kept;
    for (int i = 0; i < 170; ++i) {
        const QByteArray id = QStringLiteral("I%1").arg(i, 3, 10, QLatin1Char('0')).toLatin1();
        many += area(id.constData(), (i % 40) * 20, (i / 40) * 20, 10, 10);
        // A later area comes earlier in hit order, hence prepend.
        if (i < 159)
            kept.prepend(QStringLiteral("%1 %2,%3 10x10")
                             .arg(QString::fromLatin1(id))
                             .arg((i % 40) * 20)
                             .arg((i / 40) * 20));
    }
    kept << kBackground;
    cases.push_back({"a table holds at most 160 areas, the background included",
        {write(request(many + act("Flash"))), tap(5, 5), tap(425, 145)}, {"flash"},
        {kReady + touchReply("I000", 0) + touchReply("@@@_BG_@@@", 0)}, kept});

    // The lower-case flash, SlideLeft, SlideRight and Bogus draw nothing. Reinit and Past do reach
    // the backend, but neither brings a ready reply.
    cases.push_back({"actions are known by their exact names",
        {write(request(act("flash") + act("SlideLeft") + act("SlideRight") + act("Bogus")
            + act("Reinit") + act("Past")))},
        {"reinit", "past"}, {QString()}, {}});

    // A number that is not whole reads as 0 instead of being cut: 8.5 gives y 0, not 8, and 24.5
    // gives px 0. Without Flash the item is drawn but no reply follows.
    cases.push_back({"texts and file names are percent-decoded UTF-8; numbers are whole",
        {write(request("<item><backbround><pos><x>7</x><y>8.5</y></pos>"
                       "<filename>..%2FParts%2F%E7%94%BB%E5%83%8F.png</filename></backbround>"
                       "<label><px>24.5</px><margin>x</margin>"
                       "<text>%E6%97%A5%E6%9C%AC%20OK</text></label></item>"))},
        {"image 7 0 ../Parts/画像.png", "text 0 0 0,0,0,0 0 0 日本 OK"}, {QString()}, {}});

    // The first tap appears in neither client's replies, nor is it kept for the second client. The
    // table outlives the connection, so A answers again without a new request.
    cases.push_back({"after the client leaves touches go nowhere; a new client gets them",
        {write(request(act("New") + area("A", 0, 0, 100, 100) + act("Flash"))), kDisconnect,
            tap(50, 50), kConnect, tap(50, 50)},
        {"flash"}, {kReady, touchReply("A", 0)}, {"A 0,0 100x100", kBackground}});

    cases.push_back({"the newest connection receives the replies, even before it writes",
        {write(request(act("New") + area("A", 0, 0, 100, 100) + act("Flash"))), kConnect,
            tap(50, 50)},
        {"flash"}, {kReady, touchReply("A", 0)}, {"A 0,0 100x100", kBackground}});

    // With the second client gone, the next write comes from the first again, and both the ready
    // and the touch reach it.
    cases.push_back({"a connection that comes and goes leaves the one before it served",
        {write(request(act("New") + area("A", 0, 0, 100, 100) + act("Flash"))), kConnect,
            kDisconnect, write(request(act("Flash"))), tap(50, 50)},
        {"flash", "flash"}, {kReady + kReady + touchReply("A", 0), QString()},
        {"A 0,0 100x100", kBackground}});

    return cases;
}

// Each case gets its own server and first client. Each step settles before the next, so the
// results can be compared at the end without further waiting.
TEST(ItemListProtocol, RequestsDrawTouchAreasAndReplies)
{
    for (const ProtocolCase& c : protocolCases()) {
        SCOPED_TRACE(c.name);
        ProtocolServer server;
        server.connectClient();
        for (const Step& s : c.steps) {
            switch (s.kind) {
            case Step::Write:
                server.write(s.bytes);
                break;
            case Step::Tap:
                server.touch(s.x, s.y);
                break;
            case Step::Hold:
                server.touch(s.x, s.y, 3500);
                break;
            case Step::Connect:
                server.connectClient();
                break;
            case Step::Disconnect:
                server.disconnectClient();
                break;
            }
        }
        EXPECT_EQ(server.backend().calls, c.drawn);
        EXPECT_EQ(server.replies(), c.replies);
        EXPECT_EQ(ProtocolServer::activeAreas(), c.active);
    }
}

// `count` areas named with `prefix`, on a grid.
QByteArray areas(const char* prefix, int count)
{
    QByteArray out;
    for (int i = 0; i < count; ++i) {
        const QByteArray id = prefix + QByteArray::number(i);
        // Rows wrap after 24, so y stays at most 460 and positions repeat every 960 areas: area
        // 1000 lands at 0,20 like area 40. The ids still differ, so a repeated position is not a
        // repeated area.
        out += area(id.constData(), (i % 40) * 20, (i / 40) % 24 * 20, 10, 10);
    }
    return out;
}

TEST(ItemListProtocol, AFullTouchTableIsReportedOncePerRequest)
{
    struct Case {
        const char* name;
        std::vector<QByteArray> writes;
        int reports;
    };
    // With the background, 159 areas just fill the 160 places, so nothing is reported. One request
    // spread over three writes still gives one report, so the count goes by request and not by
    // read. Adding to a table that is already full counts again, even without New.
    const std::vector<Case> cases = {
        {"a request that fits", {request(act("New") + areas("A", 159) + act("Flash"))}, 0},
        {"a request with many more areas than fit",
            {request(act("New") + areas("A", 2000) + act("Flash"))}, 1},
        {"two such requests in one write",
            {request(act("New") + areas("A", 300) + act("Flash"))
                + request(act("New") + areas("B", 300) + act("Flash"))},
            2},
        {"a request adding to a full table without New",
            {request(act("New") + areas("A", 200) + act("Flash")),
                request(areas("B", 20) + act("Flash"))},
            2},
        {"one request split over writes",
            {"<items>" + act("New") + areas("A", 100), areas("B", 100),
                areas("C", 100) + act("Flash") + "</items>"},
            1},
        {"a request broken off by an XML error",
            {request(act("New") + areas("A", 300) + "<item><id>bad</id <action>Flash</action>")},
            1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProtocolServer server;
        server.connectClient();
        LogCapture log;
        for (const QByteArray& w : c.writes)
            server.write(w);
        EXPECT_EQ(log.stderrLines().filter(QStringLiteral("touch table full")).size(), c.reports);
    }
}

// ProtocolServer is not used here: its constructor deletes the start-up file and clears the
// recorded calls, which are what this test compares.
TEST(ItemListProtocol, TheStartUpFileIsExecutedWithoutAClient)
{
    struct Case {
        const char* name;
        QByteArray file; // empty: no file
        QStringList drawn;
        QStringList active;
    };
    const std::vector<Case> cases = {
        {"a start-up screen",
            request(act("New") + act("Clear") + area("W", 1, 1, 5, 5) + act("Copy") + act("Flash")),
            {"prepare", "clear", "copy", "flash"}, {"W 1,1 5x5", kBackground}},
        {"no file", QByteArray(), {"prepare"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestRoot root;
        TouchFixture touch;
        QFile::remove(hxPath(QStringLiteral("./start.xml")));
        // The file has to be in place before the module is built, since construction executes it.
        if (!c.file.isEmpty())
            root.writeFile(QStringLiteral("/HVX/app/App/start.xml"), c.file);
        RecordingBackend backend;
        vellumState().socketPath = QStringLiteral("/tmp/vellum.uds");
        GuiModule module(nullptr, &backend);
        EXPECT_EQ(backend.calls, c.drawn);
        EXPECT_EQ(ProtocolServer::activeAreas(), c.active);
        // The server listens, and its first client finds the start-up screen's areas live.
        QLocalSocket client;
        client.connectToServer(root.path(vellumState().socketPath));
        EXPECT_TRUE(client.waitForConnected(1000));
    }
}

} // namespace
