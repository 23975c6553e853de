#include "MyLabel.h"

#include "BeepModule.h"
#include "CommandRunner.h"
#include "DBSetting.h"
#include "HxClock.h"
#include "ItemProtocol.h"
#include "LocalSocketIpcClient.h"
#include "MyDebug.h"
#include "MyTimer.h"
#include "TextColumns.h"

#include <QByteArray>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QTimer>
#include <QXmlStreamReader>

#include <cstdio>

MyLabel* MyLabel::instance = nullptr;
LocalSocketIpcClient* MyLabel::clientSocket = nullptr;
int MyLabel::reconnectInterval = MyLabel::DefaultReconnectMs;

void MyLabel::setReconnectMs(int ms)
{
    reconnectInterval = ms;
    if (instance)
        instance->reconnectTimer->setInterval(ms);
}

int MyLabel::reconnectMs()
{
    return reconnectInterval;
}

namespace
{

const QString kRequestStart = QStringLiteral("<items>");
const QString kRequestEnd = QStringLiteral("</items>");
const QString kReplyEnd = QStringLiteral("</gui>");
const QString kNewAction = QStringLiteral("<action>New</action>");
const QString kStale = QStringLiteral("_FAIL_");

// A reply is a few dozen bytes; a tail this long without its end is not one.
constexpr int kMaxReplyTail = 4096;

// Room kept in every request for what closes it: the screenshot area, a
// presenting action, a few more actions and the end tag.
constexpr int kClosingRoom = 1024;

QString percentEncoded(const QString& text)
{
    // Letters, digits and "-._~" stay; every other UTF-8 byte becomes %XX.
    return QString::fromLatin1(text.toUtf8().toPercentEncoding());
}

QString number(float value)
{
    return QString::number(double(value), 'g', 6);
}

QString tagged(const char* tag, const QString& value)
{
    return QStringLiteral("<%1>%2</%1>").arg(QLatin1String(tag), value);
}

QString textElement(const char* tag, const FontStyle& style)
{
    QString s = QStringLiteral("<%1>").arg(QLatin1String(tag));
    s += QStringLiteral("<pos>") + tagged("x", QString::number(style.x))
        + tagged("y", QString::number(style.y)) + QStringLiteral("</pos>");
    s += tagged("px", number(style.px));
    if (style.margin > 0)
        s += tagged("margin", number(style.margin));
    s += QStringLiteral("<color>") + tagged("r", number(style.r)) + tagged("g", number(style.g))
        + tagged("b", number(style.b)) + tagged("a", number(style.a)) + QStringLiteral("</color>");
    s += tagged("text", percentEncoded(style.text));
    s += QStringLiteral("</%1>").arg(QLatin1String(tag));
    return s;
}

// True for a request the server answers with a ready: one that ends with a
// presenting action (MyLabel's request text is percent-encoded, so an action
// tag is never part of an item).
bool isPresenting(const QString& request)
{
    for (const char* action : {"Flash", "FadeIn", "FadeOut"}) {
        if (request.contains(QStringLiteral("<action>%1</action>").arg(QLatin1String(action))))
            return true;
    }
    return false;
}

} // namespace

MyLabel::MyLabel()
    : QObject(nullptr)
    , request(kRequestStart)
{
    if (!clientSocket)
        clientSocket = new LocalSocketIpcClient(QStringLiteral("/tmp/vellum.uds"));
    connect(clientSocket, &LocalSocketIpcClient::messageReceived, this, &MyLabel::messageReceived);
    connect(clientSocket, &LocalSocketIpcClient::connected, this, &MyLabel::serverConnected);
    // Queued: the socket is still closing while it reports the end.
    connect(clientSocket, &LocalSocketIpcClient::disconnected, this, &MyLabel::serverLost,
        Qt::QueuedConnection);
    reconnectTimer = new QTimer(this);
    reconnectTimer->setInterval(reconnectInterval);
    connect(reconnectTimer, &QTimer::timeout, this, &MyLabel::retryConnection);
}

MyLabel::~MyLabel() = default;

bool MyLabel::isTypingKey(const QString& id)
{
    return id.startsWith(QLatin1String("Sel")) || id.startsWith(QLatin1String("Full"));
}

MyLabel* MyLabel::getInstance()
{
    if (!instance)
        instance = new MyLabel;
    return instance;
}

void MyLabel::initItem(LabelItemList* item)
{
    item->id.clear();
    item->filename.clear();
    item->label.text.clear();
    item->sublabel.text.clear();
    item->w = 0;
    item->h = 0;
    item->label.margin = 0;
    item->sublabel.margin = 0;
}

void MyLabel::initItems(int n, LabelItemList* items)
{
    for (int i = 0; i < n; ++i)
        initItem(&items[i]);
}

void MyLabel::setNew()
{
    request += kNewAction;
    counter = (counter + 1) % 10;
    liveAreas.clear();
    newAreas = true;
}

void MyLabel::setNewKeepingAreas(const QString& exceptPrefix)
{
    const QList<LabelItemList> kept = liveAreas;
    setNew();
    for (const LabelItemList& area : kept) {
        if (!exceptPrefix.isEmpty() && area.id.startsWith(exceptPrefix))
            continue;
        LabelItemList copy = area;
        setItem(&copy);
    }
}

void MyLabel::setClear()
{
    request += QStringLiteral("<action>Clear</action>");
}

void MyLabel::setCopy()
{
    request += QStringLiteral("<action>Copy</action>");
}

void MyLabel::setPast()
{
    request += QStringLiteral("<action>Past</action>");
}

QString MyLabel::stampedId(const QString& id) const
{
    return tagged("id", QString::number(counter) + id);
}

void MyLabel::setItem(LabelItemList* item)
{
    // The record is left as the screen filled it, so sending it again sends
    // the same texts (encoded once).
    QString s = QStringLiteral("<item>");
    if (!item->id.isEmpty())
        s += stampedId(item->id);
    const bool sized = item->h > 0 && item->w > 0;
    if (!item->filename.isEmpty() || sized) {
        s += QStringLiteral("<backbround><pos>") + tagged("x", QString::number(item->x))
            + tagged("y", QString::number(item->y)) + QStringLiteral("</pos>");
        if (sized)
            s += QStringLiteral("<size>") + tagged("h", QString::number(item->h))
                + tagged("w", QString::number(item->w)) + QStringLiteral("</size>");
        if (!item->filename.isEmpty())
            s += tagged("filename", percentEncoded(item->filename));
        s += QStringLiteral("</backbround>");
    }
    if (!item->label.text.isEmpty())
        s += textElement("label", item->label);
    if (!item->sublabel.text.isEmpty())
        s += textElement("sublabel", item->sublabel);
    s += QStringLiteral("</item>");
    // The GUI server would refuse the whole request and drop the connection
    // with it: this item stays out, and the rest of the screen is drawn.
    if (request.size() + s.size() > ItemProtocol::MaxRequestChars - kClosingRoom) {
        ERR_LOG << "item left out, the request would pass" << ItemProtocol::MaxRequestChars
                << "characters:" << int(s.size());
        return;
    }
    request += s;
    // The server keeps the first area of a name until the next New; so does
    // this record.
    bool known = false;
    for (const LabelItemList& a : liveAreas)
        known = known || a.id == item->id;
    if (sized && !item->id.isEmpty() && !known) {
        newAreas = true;
        LabelItemList area;
        area.id = item->id;
        area.x = item->x;
        area.y = item->y;
        area.w = item->w;
        area.h = item->h;
        liveAreas.append(area);
    }
}

void MyLabel::setItems(int n, LabelItemList* items)
{
    for (int i = 0; i < n; ++i)
        setItem(&items[i]);
}

void MyLabel::setScreenShot()
{
    int value = 0;
    // Read for every request sent: from memory while setting.db is unchanged.
    if (!DBSetting::getCachedSetting(QStringLiteral("スクリーンショット"), &value) || value != 1)
        return;
    request += QStringLiteral("<item>") + stampedId(QStringLiteral("_SCREENSHOT_"))
        + QStringLiteral("<backbround><pos><x>10</x><y>430</y></pos>"
                         "<size><h>40</h><w>40</w></size></backbround></item>");
}

void MyLabel::setFlash()
{
    present(QStringLiteral("Flash"));
}

void MyLabel::setFadeIn()
{
    present(QStringLiteral("FadeIn"));
}

void MyLabel::setFadeOut()
{
    present(QStringLiteral("FadeOut"));
}

void MyLabel::present(const QString& action)
{
    setScreenShot();
    request += QStringLiteral("<action>%1</action>").arg(action) + kRequestEnd;
    // Until the server answers ready, what the screens see is not on the
    // glass yet; a request held for a missing server waits too.
    waiting = true;
    send(request, newAreas);
    newAreas = false;
    request = kRequestStart;
}

bool MyLabel::isWaiting() const
{
    return waiting;
}

void MyLabel::reinitTouchscreen()
{
    // Not part of the screen: a server that starts anew opens its touch
    // device by itself.
    request = kRequestStart;
    if (clientSocket->isConnected())
        clientSocket->send_MessageToServer(
            kRequestStart + QStringLiteral("<action>Reinit</action>") + kRequestEnd);
}

void MyLabel::send(const QString& text, bool areas)
{
    if (text.size() > ItemProtocol::MaxRequestChars) {
        ERR_LOG << "request not sent, longer than" << ItemProtocol::MaxRequestChars
                << "characters:" << int(text.size());
        return;
    }
    // A new screen makes everything before it moot.
    if (text.contains(kNewAction)) {
        screenRequests.clear();
        unsent = 0;
    }
    screenRequests.append({text, areas});
    ++unsent;
    // Keep the oldest, which drew the screen the later ones build on.
    while (screenRequests.size() > 1
        && (screenRequests.size() > MaxHeldRequests || screenChars() > MaxHeldChars)) {
        screenRequests.removeAt(1);
        unsent = qMin(unsent, screenRequests.size() - 1);
    }
    if (clientSocket->isConnected()) {
        sendUnsent();
        return;
    }
    // The server is not there yet (start-up) or has gone: the requests wait
    // for the connection to come.
    DBG_LOG << "not connected, requests held:" << unsent;
    reconnect();
}

int MyLabel::screenChars() const
{
    int n = 0;
    for (const HeldRequest& r : screenRequests)
        n += r.text.size();
    return n;
}

void MyLabel::sendUnsent()
{
    const int from = screenRequests.size() - unsent;
    unsent = 0;
    for (int i = qMax(0, from); i < screenRequests.size(); ++i)
        transmit(screenRequests.at(i));
}

void MyLabel::serverConnected()
{
    reconnectTimer->stop();
    // A server that has just started knows nothing of the screen in front,
    // and one that dropped this client may have lost part of it: it gets the
    // whole screen again, touch areas included.
    unsent = screenRequests.size();
    // What the previous connection left unanswered never will be.
    answered = presented;
    areasPending = false;
    sendUnsent();
}

void MyLabel::serverLost()
{
    DBG_LOG << "GUI server connection lost, reconnecting";
    reconnect();
}

void MyLabel::reconnect()
{
    clientSocket->startConnecting();
    if (clientSocket->isConnected())
        return;
    // A server that starts anew puts its socket into the folder: that change
    // brings the next try at once. The period is for a change that was missed.
    if (!folderWatcher) {
        folderWatcher = new QFileSystemWatcher(this);
        connect(folderWatcher, &QFileSystemWatcher::directoryChanged, this,
            &MyLabel::retryConnection);
    }
    const QString folder = QFileInfo(clientSocket->serverName()).absolutePath();
    if (!folderWatcher->directories().contains(folder))
        folderWatcher->addPath(folder);
    reconnectTimer->start();
}

void MyLabel::transmit(const HeldRequest& r)
{
    clientSocket->send_MessageToServer(r.text);
    if (!isPresenting(r.text))
        return;
    ++presented;
    if (r.newAreas) {
        newestAreasAt = presented;
        areasPending = true;
        DBG_LOG << "touch areas" << newestAreasAt << "sent";
    }
}

void MyLabel::retryConnection()
{
    if (clientSocket->isConnected()) {
        reconnectTimer->stop();
        return;
    }
    clientSocket->startConnecting();
}

void MyLabel::shotScreen()
{
    BeepModule::playNG(128);
    CommandRunner::runShellToEnd(
        QStringLiteral("/HVX/bin/hvx_screenshot %1").arg(HxClock::currentSecs()));
}

void MyLabel::timeout() { }

void MyLabel::messageReceived(QString message)
{
    // Replies have no framing; one read may hold several, or the start of one.
    replyTail += message;
    int from = 0;
    while (true) {
        const int end = replyTail.indexOf(kReplyEnd, from);
        if (end < 0)
            break;
        const int next = end + kReplyEnd.size();
        handleReply(replyTail.mid(from, next - from));
        from = next;
    }
    replyTail.remove(0, from);
    if (replyTail.size() > kMaxReplyTail)
        replyTail.clear();
}

QString MyLabel::counterCheckedId(const QString& id) const
{
    if (id.contains(QLatin1String("@@_BG_@@")))
        return id;
    if (!id.isEmpty() && id.at(0) >= QLatin1Char('0') && id.at(0) <= QLatin1Char('9')
        && id.at(0).unicode() - '0' == counter)
        return id.mid(1);
    return kStale;
}

void MyLabel::handleReply(const QString& reply)
{
    QXmlStreamReader xml(reply);
    QString id;
    int event = -1;
    while (!xml.atEnd() && !xml.hasError()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        const QStringRef name = xml.name();
        if (name == QLatin1String("status")) {
            if (xml.readElementText() == QLatin1String("ready")) {
                waiting = false;
                // Readies answer the presentations in order. Once the newest
                // touch areas and everything drawn after them are answered,
                // what the screens show is on the glass and takes touches.
                if (answered < presented)
                    ++answered;
                if (areasPending && answered == presented) {
                    areasPending = false;
                    DBG_LOG << "touch areas" << newestAreasAt << "on the glass";
                }
                Q_EMIT ready();
            }
        } else if (name == QLatin1String("id")) {
            id = counterCheckedId(xml.readElementText());
        } else if (name == QLatin1String("event")) {
            event = xml.readElementText().toInt();
        }
        if (!id.isEmpty() && event >= 0) {
            if (!handleTouch(id, event))
                return;
            id.clear();
            event = -1;
        }
    }
}

bool MyLabel::handleTouch(const QString& id, int event)
{
    // A touch restarts the backlight's countdown; on a dark screen it only
    // wakes the screen.
    if (MyTimer::getInstance()->setBacklight())
        return false;
    switch (event) {
    case 1:
        Q_EMIT released(this, id);
        break;
    case 3:
        Q_EMIT clickedLong(this, id);
        break;
    case 0:
        if (id == kStale) {
            DBG_LOG << "タッチイベント遅れ";
        } else if (id.contains(QLatin1String("_SCREENSHOT_"))) {
            shotScreen();
        } else if (id.contains(QLatin1String("@@_BG_@@"))) {
        } else {
            if (!id.contains(QLatin1String("_BG_")))
                BeepModule::playTouchOK();
            Q_EMIT clicked(this, id);
        }
        break;
    default:
        break;
    }
    if (isTypingKey(id))
        DBG_LOG << "end parse:" << event;
    else
        DBG_LOG << "end parse:" << id << event;
    return true;
}

int MyLabel::getUtf8toUtf32(const char* p, unsigned long* codePoint)
{
    return TextColumns::utf8ToUtf32(p, codePoint);
}

int MyLabel::getLenght(QString text)
{
    return TextColumns::width(text);
}

QString MyLabel::Left(QString text, int width)
{
    return TextColumns::left(text, width);
}

QString MyLabel::Right(QString text, int width)
{
    return TextColumns::right(text, width);
}
