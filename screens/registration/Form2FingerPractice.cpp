/*
 * Shows the quality level of each finger placed, as a rehearsal for an enrolment. A placement
 * reported by detectFinger locks the timer, blocks touches and requests a capture; receaveData
 * takes the answer and showResult undoes the lock and shows the outcome. Each way out of a started
 * capture has to pass through showResult or the destructor, or the timer would stay locked.
 * capturesOut ties the answers to the placements.
 */
#include "Form2FingerPractice.h"

#include "BeepModule.h"
#include "FingerEnrolment.h"
#include "FingerModule.h"
#include "ItemPainter.h"
#include "MyDebug.h"
#include "MyLabel.h"
#include "MyTimer.h"
#include "PageSwitchboard.h"

Form2FingerPractice::Form2FingerPractice(QObject* parent, QString text)
    : QObject(parent)
{
    DBG_LOG << text << "ctor.";
    myLabel = MyLabel::getInstance();
    connect(myLabel, &MyLabel::clicked, this, &Form2FingerPractice::clickMyLabel);
    finger = FingerModule::getInstance();
    connect(finger, &FingerModule::sigDetectFinger, this, &Form2FingerPractice::detectFinger);
    connect(finger, &FingerModule::sigRecvData, this, &Form2FingerPractice::receaveData);
    active = true;
    message.clear();
    updateScreenNew();
}

Form2FingerPractice::~Form2FingerPractice()
{
    DBG_LOG << "dest.";
    finger->reqLedOrange(0, -1);
    // The screen may be destroyed while a capture is still out; its answer would then no longer
    // reach showResult to release the lock.
    MyTimer::getInstance()->unlock();
}

void Form2FingerPractice::updateScreen()
{
    myLabel->setClear();
    myLabel->setPast();
    setForeground();
    myLabel->setFlash();
}

void Form2FingerPractice::updateScreenNew()
{
    // The background is drawn and copied once here; updateScreen then starts from that copy with
    // setPast and adds only the message, so a new message does not need the pictures drawn again.
    myLabel->setNew();
    myLabel->setClear();
    setBackground();
    myLabel->setCopy();
    myLabel->setFlash();
    updateScreen();
}

void Form2FingerPractice::setBackground()
{
    setBgImage();
    setBgBackButton();
}

void Form2FingerPractice::setForeground()
{
    setFgMessage(message);
}

void Form2FingerPractice::setBgImage()
{
    ItemPainter(myLabel, &item).area(
        QString(), 0, 0, 800, 480, QStringLiteral("../Parts/指静脈/指静脈の登録練習.png"));
}

void Form2FingerPractice::setBgBackButton()
{
    ItemPainter(myLabel, &item).area(QStringLiteral("Back"), 680, 14, 84, 51,
        QStringLiteral("../Parts/右上ボタン/戻る.png"));
}

void Form2FingerPractice::setFgMessage(QString text)
{
    ItemPainter(myLabel, &item).text(text, 622, 106, 32, 1, ItemPainter::White);
}

void Form2FingerPractice::clickMyLabel(MyLabel* obj, QString id)
{
    IFO_LOG << "Active:" << active << "id:" << id;
    if (!obj || !active)
        return;
    if (id == QLatin1String("Back"))
        moveToBack();
}

void Form2FingerPractice::moveToBack()
{
    if (PageSwitchboard* board = PageSwitchboard::switchboardOf(this))
        board->moveToShokai(17, this, QStringLiteral("FingerReg"), QString());
}

void Form2FingerPractice::detectFinger(int ret, int status)
{
    DBG_LOG << "ret:" << ret << "status:" << status;
    if (ret != 0)
        return;
    // Status 0 requests no capture and only sets the orange light; any other status counts as a
    // placement.
    if (status == 0) {
        finger->reqLedOrange(0, -1);
        return;
    }
    MyTimer::getInstance()->lock();
    active = false;
    message = QStringLiteral("判定中・・・");
    updateScreen();
    finger->reqLedGreen(1, -1);
    if (!finger->reqRecvData()) {
        // No service to ask: nothing will answer this placement.
        ERR_LOG << "指静脈 取得要求失敗";
        // -99 lies outside the levels 1 to 5, so it takes the same path as a failed capture: lock
        // released, failure text, NG buzzer.
        showResult(-99);
        return;
    }
    // Counted only after the request was accepted; a refused one brings no answer, and counting it
    // would make the next real answer look outdated.
    ++capturesOut;
}

// Example: two placements leave capturesOut at 2. The first answer lowers it to 1 and is dropped,
// the second lowers it to 0 and is shown. An answer arriving at 0 is dropped without going below
// zero.
void Form2FingerPractice::receaveData(int ret, char* data)
{
    Q_UNUSED(data);
    DBG_LOG << "level:" << ret;
    // Only the answer to the latest placement counts: an older one, or one
    // this screen never asked for, is dropped.
    if (capturesOut == 0 || --capturesOut > 0) {
        DBG_LOG << "待っていない結果を破棄";
        return;
    }
    showResult(ret);
}

void Form2FingerPractice::showResult(int ret)
{
    MyTimer::getInstance()->unlock();
    // Only now is "Back" taken again, since clickMyLabel ignores touches while active is false.
    active = true;
    message = FingerEnrolment::practiceMessage(ret);
    updateScreen();
    if (FingerEnrolment::isLevel(ret))
        BeepModule::playBuzzerOK();
    else
        BeepModule::playBuzzerNG();
}
