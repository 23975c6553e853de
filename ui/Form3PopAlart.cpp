/*
 * Builds a popup from option bits: a name plate, one of four frames with a title and up to three
 * messages, and a cancel button. The constructor draws it at once through the shared MyLabel, with
 * each step filling the one item record and handing it over. A popup without Identification closes
 * on a timer, while one with it stays until its button or a card ends it. Finger and card events
 * go one of two ways depending on the title: listed titles lead on to another page, others only
 * affect the timer. The PageSwitchboard is told of each ending.
 */
#include "Form3PopAlart.h"

#include "BeepModule.h"
#include "DB.h"
#include "MyDebug.h"
#include "MyLabel.h"
#include "MyTimer.h"
#include "PageSwitchboard.h"
#include "ScreenText.h"

#include <QDebug>
#include <QTimer>

// Leaves the stream open, so the caller continues with <<. Q_FUNC_INFO expands inside the calling
// function and therefore names that one.
#define PA_LOG qDebug().noquote() << "<DBG>" << Q_FUNC_INFO << ":"

namespace
{

QString L(const char* text)
{
    return QString::fromUtf8(text);
}

// One pointer for all popups, not owned here. It is null until setFingerRequests is called, so
// each use checks it first, and the object has to outlive its use or be replaced by null.
Form3PopAlart::FingerRequests* fingerRequests = nullptr;

// What a message line may take, for texts from the service (alerts): from
// beside the icon to the alert frame's right border, the message frame less
// its borders, the card frame less its borders.
constexpr int kAlertTextW = 640;
constexpr int kMessageTextW = 660;
constexpr int kCardTextW = 410;

} // namespace

void Form3PopAlart::setFingerRequests(FingerRequests* requests)
{
    fingerRequests = requests;
}

Form3PopAlart::Form3PopAlart(QObject* parent, int opt, QString name,
    QList<DBPanel::PanelItem> categories, QString t, QList<Form3PopAlart::AlertMessage> messages)
    : QObject(parent)
    , option(opt)
    , title(t)
{
    draw(name, categories, messages);
    // Comes after the drawing, so the popup is already composed when the sync starts.
    DB::getInstance()->sync();
}

Form3PopAlart::Form3PopAlart(QObject* parent, int opt, QString name,
    QList<DBPanel::PanelItem> categories, QString t, QString message)
    : QObject(parent)
    , option(opt)
    , title(t)
{
    // Wraps the single text as a message of kind -1, which setMessages draws without an icon.
    draw(name, categories, {{-1, message}});
}

Form3PopAlart::~Form3PopAlart()
{
    PA_LOG << "dest.";
    if (timer) {
        timer->stop();
        // The timer is created without a parent, so nothing else deletes it. Popups with
        // Identification have none.
        delete timer;
        timer = nullptr;
    }
    if (myLabel)
        disconnect(myLabel, nullptr, this, nullptr);
}

// Used only for popups that close by themselves; alerts stay two seconds longer than the others.
int Form3PopAlart::timeoutMs() const
{
    return has(AlertFrame) ? 5000 : 3000;
}

void Form3PopAlart::draw(const QString& name, const QList<DBPanel::PanelItem>& categories,
    const QList<AlertMessage>& messages)
{
    myLabel = MyLabel::getInstance();
    connect(myLabel, &MyLabel::clicked, this, &Form3PopAlart::clickMyLabel);
    // Begins the new drawing before any item is set. Only popups without Identification also ask
    // for a clear.
    myLabel->setNew();
    if (!has(Identification))
        myLabel->setClear();
    if (has(NamePlate))
        setNamePlate(name, categories);
    // A name plate on its own skips this block and has neither title nor messages.
    if (option & (MessageFrame | ErrorFrame | Identification | AlertFrame)) {
        setFrame();
        setMessages(messages);
    }
    if (has(Identification))
        setCancelButton();
    // Shown once the server has put this drawing on the glass.
    connect(myLabel, &MyLabel::ready, this, &Form3PopAlart::readyVellum);
    if (has(Identification))
        myLabel->setFlash();
    else
        myLabel->setFadeIn();
    if (!has(Identification)) {
        PA_LOG << L("タイムアウト時間(msec):") << timeoutMs();
        timer = new QTimer;
        timer->setSingleShot(true);
        connect(timer, &QTimer::timeout, this, &Form3PopAlart::timeout);
        timer->start(timeoutMs());
    }
}

void Form3PopAlart::readyVellum()
{
    // ready may arrive again for later drawing such as the fade-out; shown goes out just once per
    // popup.
    if (drawn)
        return;
    drawn = true;
    Q_EMIT shown();
}

// Draws one opaque text. It overwrites the shared item, so a caller must have passed its own item
// to setItem before calling this.
void Form3PopAlart::text(const QString& t, int x, int y, int px, int margin, int r, int g, int b)
{
    myLabel->initItem(&item);
    item.label.x = x;
    item.label.y = y;
    item.label.px = px;
    item.label.margin = margin;
    item.label.r = r;
    item.label.g = g;
    item.label.b = b;
    item.label.a = 255;
    item.label.text = t;
    myLabel->setItem(&item);
}

void Form3PopAlart::setNamePlate(const QString& name, const QList<DBPanel::PanelItem>& categories)
{
    // Compares the whole option, not one bit: the plate sits at 169 only when it is alone and
    // moves up to 69 to make room for a frame.
    const int y0 = option == NamePlate ? 169 : 69;
    // A category label takes the left side, so the name moves 40 to the right.
    const int dx = categories.isEmpty() ? 0 : 40;
    const bool twoLines = MyLabel::getLenght(name) > 16;
    const QString first = twoLines ? MyLabel::Left(name, 16) : name;
    myLabel->initItem(&item);
    item.x = 92;
    item.y = y0;
    item.filename = QStringLiteral("../Parts/ポップアップ/枠名前.png");
    item.label.x = 400 + dx;
    item.label.y = twoLines ? y0 + 15 : y0 + 30;
    item.label.px = twoLines ? 44 : 50;
    item.label.margin = 1;
    item.label.r = item.label.g = item.label.b = item.label.a = 255;
    item.label.text = first;
    if (!categories.isEmpty() && !categories.first().name.isEmpty()) {
        item.sublabel.x = 140;
        item.sublabel.y = y0 + 46;
        item.sublabel.px = 30;
        item.sublabel.margin = 0;
        item.sublabel.r = item.sublabel.g = item.sublabel.b = item.sublabel.a = 255;
        item.sublabel.text = categories.first().name;
    }
    myLabel->setItem(&item);
    // The plate holds two lines of a name from the master data; the rest is cut.
    if (twoLines)
        text(MyLabel::Left(MyLabel::Right(name, 16), 16), 440, y0 + 57, 44, 1, 255, 255, 255);
}

// Picks the picture in a fixed order: error, message, card, then alert for what is left. Title
// colour c is 0 (black) on the message frame and 255 (white) on the others.
void Form3PopAlart::setFrame()
{
    QString frame;
    if (has(ErrorFrame))
        frame = QStringLiteral("../Parts/ポップアップ/枠エラーアラート.png");
    else if (has(MessageFrame))
        frame = QStringLiteral("../Parts/ポップアップ/枠メッセージ.png");
    else if (has(Identification))
        frame = QStringLiteral("../Parts/ポップアップ/枠カード.png");
    else
        frame = QStringLiteral("../Parts/ポップアップ/枠アラート.png");
    int x = 50, px = 20, c = 0;
    if (has(ErrorFrame))
        c = 255;
    else if (has(Identification))
        x = 175, px = 28, c = 255;
    else if (has(AlertFrame))
        c = 255;
    // Below a name plate the frame moves down by 50, the same shift setMessages applies to its
    // lines.
    const int y = has(NamePlate) ? 195 : 145;
    myLabel->initItem(&item);
    item.x = x;
    item.y = y;
    item.filename = frame;
    myLabel->setItem(&item);
    if (!title.isEmpty())
        text(title, 400, y + (has(Identification) ? 20 : 5), px, 1, c, c, c);
}

// Places up to three lines, 40 apart, so that the group keeps its centre whatever their number. An
// alert without a plate has one line at 145 + 13 + 10 + 87 = 255, two at 235 and 275, or three at
// 215, 255 and 295. An empty list draws nothing.
void Form3PopAlart::setMessages(const QList<AlertMessage>& messages)
{
    const bool alert = has(AlertFrame);
    const int x0 = alert ? 50 : 400;
    int b = alert ? 145 : 140;
    if (has(NamePlate))
        b += 50;
    if (has(Identification))
        b -= 10;
    if (messages.size() > 2)
        b -= 27;
    else if (messages.size() == 2)
        b -= 7;
    else
        b += 13;
    if (!has(Identification))
        b += 10;
    for (int i = 0; i < messages.size() && i < 3; ++i) {
        const AlertMessage& m = messages.at(i);
        const int y = b + 87 + 40 * i;
        if (alert) {
            // A negative kind has no icon, but its text keeps the same indent.
            if (m.kind >= 0) {
                myLabel->initItem(&item);
                item.x = x0 + 20;
                item.y = y;
                item.filename = m.kind == 0
                    ? QStringLiteral("../Parts/ポップアップ/結果アイコン.png")
                    : QStringLiteral("../Parts/ポップアップ/予防アイコン.png");
                myLabel->setItem(&item);
            }
            // The size 25 is given twice, once to fit the text and once to draw it; the two have
            // to stay equal for the width limit to hold.
            text(ScreenText::fitted(m.text, kAlertTextW, 25), x0 + 50, y, 25, 0, 0, 0, 0);
        } else {
            const int w = has(Identification) ? kCardTextW : kMessageTextW;
            text(ScreenText::fitted(m.text, w, 25), x0, has(Identification) ? y + 8 : y - 27, 25, 1,
                0, 0, 0);
        }
    }
}

void Form3PopAlart::setCancelButton()
{
    const int y2 = has(NamePlate) ? 350 : 295;
    PA_LOG << L("ボタン:") << 336 << y2;
    myLabel->initItem(&item);
    // clickMyLabel compares with this exact id to recognise the button.
    item.id = QStringLiteral("Exit");
    item.x = 336;
    item.y = y2;
    item.w = 128;
    item.h = 43;
    item.filename = QStringLiteral("../Parts/弁当/ボタン通常.png");
    item.label.x = 396;
    item.label.y = y2 + 10;
    item.label.px = 20;
    item.label.margin = 1;
    item.label.r = item.label.g = item.label.b = item.label.a = 255;
    item.label.text = L("中止");
    myLabel->setItem(&item);
}

// Returns the page a title leads to, or 0 for other titles. The match is exact, so changing a
// title's wording also changes how detectFinger and cardTouch behave.
int Form3PopAlart::pageOfTitle() const
{
    const struct {
        const char* title;
        int page;
    } pages[] = {{"個人別勤務照会", 1}, {"個人別実績照会", 2}, {"個人別打刻照会", 3},
        {"シフト確認", 9}, {"アラート個人", 21}};
    for (const auto& p : pages)
        if (title == QString::fromUtf8(p.title))
            return p.page;
    return 0;
}

void Form3PopAlart::detectFinger(int ret, int status)
{
    PA_LOG << ret << status;
    if (pageOfTitle() != 0) {
        // A placement that only woke the screen starts nothing.
        if (MyTimer::getInstance()->setBacklight())
            return;
        if (ret == 0 && status != 0 && fingerRequests) {
            fingerRequests->reqLedGreen(1, -1);
            fingerRequests->reqConfirm();
        }
        return;
    }
    // Holds the popup open while the finger is being checked; cardTouch starts the timer again or
    // ends the popup.
    if (status != 0 && timer)
        timer->stop();
}

void Form3PopAlart::cardTouch(bool ret, QString cardID, int, int userID, QString)
{
    const int page = pageOfTitle();
    if (page == 0) {
        if (!timer)
            return;
        if (ret)
            timer->start(100);
        else
            timeout();
        return;
    }
    PageSwitchboard* board = PageSwitchboard::switchboardOf(this);
    const bool finger = cardID == QLatin1String("finger");
    // A refused user gets the buzzer and goes back; the red light is for fingers only. Without a
    // switchboard the popup just stays.
    if (!ret) {
        ERR_LOG << "不正ユーザ";
        if (finger && fingerRequests)
            fingerRequests->reqLedRed(2, 1);
        BeepModule::playBuzzerNG();
        if (board)
            board->returnPage(this, false);
        return;
    }
    if (finger && fingerRequests)
        fingerRequests->reqLedGreen(2, 1);
    BeepModule::playBuzzerOK();
    if (board)
        board->moveToShokai(page, this, QString::number(userID), QString());
}

void Form3PopAlart::clickMyLabel(MyLabel*, QString id)
{
    // Any click fades a timed popup, but only Exit returns the page here. After other clicks the
    // timer keeps running and timeout does the return.
    if (!has(Identification))
        myLabel->setFadeOut();
    if (id == QLatin1String("Exit"))
        if (PageSwitchboard* board = PageSwitchboard::switchboardOf(this))
            board->returnPage(this, false);
}

// Runs from the timer or directly from cardTouch. It passes true to returnPage, where the cancel
// button and a refused user pass false.
void Form3PopAlart::timeout()
{
    PA_LOG << L("タイムアウト");
    if (!has(Identification))
        myLabel->setFadeOut();
    if (PageSwitchboard* board = PageSwitchboard::switchboardOf(this))
        board->returnPage(this, true);
}
