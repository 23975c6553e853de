/*
 * Runs one connection query at a time and shows its answer. A touch on Check sends the request
 * that fits the operating mode, starts the blink and clears active, which locks out further
 * touches. The answer comes back as a signal, a string from one service and a number from the
 * other; both recieveCB overloads lead to showResult, which sets active again, stops the blink and
 * draws the result lines through disp.
 */
#include "Form2CenterKakunin.h"

#include "CloudResultText.h"
#include "CloudWarker.h"
#include "Form1Clock.h"
#include "ItemPainter.h"
#include "MyDebug.h"
#include "MyLabel.h"
#include "PageSwitchboard.h"
#include "VeltoWarker.h"
#include "XSystem.h"

#include <QTimer>

namespace
{

// Read when a blink starts, so a change made while one is running takes effect at the next start.
int g_blinkMs = Form2CenterKakunin::BlinkMs;

} // namespace

void Form2CenterKakunin::setBlinkMs(int ms)
{
    g_blinkMs = ms > 0 ? ms : BlinkMs;
}

Form2CenterKakunin::Form2CenterKakunin(QObject* parent)
    : QObject(parent)
    , myLabel(MyLabel::getInstance())
{
    DBG_LOG << "ctor.";
    connect(myLabel, &MyLabel::clicked, this, &Form2CenterKakunin::clickMyLabel);
    blinkTimer = new QTimer(this);
    connect(blinkTimer, &QTimer::timeout, this, &Form2CenterKakunin::onTimeout);
    // The proxy to listen to is chosen once, at construction. The overload must be named because
    // recieveCB exists for both argument types; in other modes nothing is connected and no answer
    // is expected.
    if (XSystem::mode() == 1)
        connect(Form1Clock::cloudProxyInUse(), &CloudWarker::finishedGetServiceName, this,
            qOverload<QString>(&Form2CenterKakunin::recieveCB));
    else if (XSystem::mode() == 2)
        connect(Form1Clock::veltoProxyInUse(), &VeltoWarker::finishedGetServiceName, this,
            qOverload<int>(&Form2CenterKakunin::recieveCB));
    active = true;
    disp(QString(), QString(), QString(), QString());
}

Form2CenterKakunin::~Form2CenterKakunin()
{
    DBG_LOG << "dest.";
}

void Form2CenterKakunin::disp(QString line1, QString line2, QString line3, QString line4)
{
    myLabel->setNew();
    ItemPainter paint(myLabel, &item);
    paint.area(QString(), 0, 0, 800, 480,
        QStringLiteral("../Parts/センター接続確認/背景_センター接続確認.png"));
    paint.area(
        QStringLiteral("Back"), 680, 14, 84, 51, QStringLiteral("../Parts/右上ボタン/終了.png"));
    paint.area(QStringLiteral("Check"), 505, 168, 235, 115);
    setKeypadValue(line1);
    setResultValue(line2, line3, line4);
    myLabel->setFlash();
}

void Form2CenterKakunin::setKeypadValue(QString text)
{
    ItemPainter(myLabel, &item).text(text, 621, 105, 30, 1, ItemPainter::White);
}

void Form2CenterKakunin::setResultValue(QString line2, QString line3, QString line4)
{
    ItemPainter paint(myLabel, &item);
    paint.text(line2, 535, 340, 18, 0, ItemPainter::Black);
    paint.text(line3, 535, 370, 18, 0, ItemPainter::Black);
    paint.text(line4, 535, 400, 18, 0, ItemPainter::Black);
}

void Form2CenterKakunin::startBlink()
{
    blinkCount = 0;
    blinkTimer->start(g_blinkMs);
}

void Form2CenterKakunin::onTimeout()
{
    // blinkCount runs 0, 1, 2 and back to 0, so the text carries one, two, then three dots before
    // starting again at one. Each tick redraws the whole page with the result lines empty, which
    // also wipes an earlier answer.
    const QString text = QStringLiteral("通信中") + QString(blinkCount + 1, QChar(0x30FB));
    blinkCount = (blinkCount + 1) % 3;
    disp(text, QString(), QString(), QString());
}

void Form2CenterKakunin::clickMyLabel(MyLabel* obj, QString id)
{
    IFO_LOG << "enter" << QStringLiteral("\"%1\"").arg(id);
    // While a query is out active is false, so Back is ignored too and the page stays until the
    // answer arrives.
    if (!obj || !active)
        return;
    if (id == QLatin1String("Back")) {
        if (PageSwitchboard* board = PageSwitchboard::switchboardOf(this))
            board->returnPage(this, false);
        return;
    }
    if (id != QLatin1String("Check"))
        return;
    switch (XSystem::mode()) {
    case 1:
        Form1Clock::cloudProxyInUse()->getServiceName();
        break;
    case 2:
        Form1Clock::veltoProxyInUse()->startDataRequest(9, QString(), QString());
        break;
    default:
        // No service to ask, so no answer would ever end a blink.
        return;
    }
    startBlink();
    active = false;
}

void Form2CenterKakunin::recieveCB(QString result)
{
    DBG_LOG << "result:" << result;
    showResult(result);
}

void Form2CenterKakunin::recieveCB(int result)
{
    DBG_LOG << "result:" << result;
    // As text, the numeric answer can take the same path as the string one: 0 becomes "0".
    showResult(QString::number(result));
}

void Form2CenterKakunin::showResult(const QString& code)
{
    active = true;
    blinkTimer->stop();
    // The same code may read differently per mode, so the mode goes along. A list shorter than
    // four is fine, as value() gives an empty string for a missing line.
    const QStringList lines = CloudResultText::connectionCheck(code, XSystem::mode());
    disp(lines.value(0), lines.value(1), lines.value(2), lines.value(3));
}
