/*
 * Runs one exchange chosen by its key. The key gives the title, and the title gives the operation,
 * key type and background that steer the rest. For most operations Run opens the keypad, an
 * accepted code or card leads to a yes/no box, and Yes starts the work; time sync and the modem
 * have paths of their own. The flag active tells whether the screen itself takes touches, pausing
 * blocks them for one tick after a start, and a single timer drives either the blink or the modem.
 */
#include "Form2TsushinShosai.h"

#include "BeepModule.h"
#include "BoundedProgram.h"
#include "DBSetting.h"
#include "Form2Maintenance.h"
#include "Form2Tsushin.h"
#include "ICCardModule.h"
#include "ItemPainter.h"
#include "Keypad.h"
#include "MagCardModule.h"
#include "MyDebug.h"
#include "MyLabel.h"
#include "PageSwitchboard.h"
#include "XSystem.h"

#include <QTimer>

// Form2TsushinShosai: construction, drawing and the dispatch of touches and
// cards. The operations are in the files beside.

namespace
{

int g_tickMs = Form2TsushinShosai::TickMs;

const TextColour kWhite{255, 255, 255, 255};

} // namespace

int tsushinShosaiTickMs()
{
    // g_tickMs is local to this translation unit; code outside it reads the period through this
    // function.
    return g_tickMs;
}

void Form2TsushinShosai::setTickMs(int ms)
{
    g_tickMs = ms > 0 ? ms : TickMs;
}

Form2TsushinShosai::Form2TsushinShosai(QObject* parent, QString key)
    : QObject(parent)
    , key(key)
    , myLabel(MyLabel::getInstance())
{
    DBG_LOG << "ctor.";
    // Must come first: the operation, the keypad's key type and the first drawing are all derived
    // from the title.
    m_title = getTitle(key);
    op = TsushinShosaiRules::operationOf(m_title);
    connect(myLabel, &MyLabel::clicked, this, &Form2TsushinShosai::clickMyLabel);
    timer = new QTimer(this);
    // Precise: the pause after a start ends just before the first tick.
    timer->setTimerType(Qt::PreciseTimer);
    connect(timer, &QTimer::timeout, this, &Form2TsushinShosai::onTimeout);
    keypad = new Keypad(this, 270, 81, TsushinShosaiRules::keyTypeOf(m_title), {0}, true);
    // Created ready but inactive, so card touches are ignored until the keypad is opened.
    keypad->deactivate();
    connect(ICCardModule::getInstance(), &ICCardModule::cardTouch, this,
        &Form2TsushinShosai::onCardTouch);
    connect(MagCardModule::getInstance(), &MagCardModule::cardTouch, this,
        &Form2TsushinShosai::onCardTouch);
    program = new BoundedProgram(this);
    connect(program, &BoundedProgram::finished, this, &Form2TsushinShosai::onFinishWork);
    // A setting that cannot be read leaves the port at 80.
    if (DBSetting::getParamJ(QStringLiteral("ポート番号"), &port) != 0)
        port = 80;
    active = true;
    updateScreenNew();
}

Form2TsushinShosai::~Form2TsushinShosai()
{
    DBG_LOG << "dest.";
    // Touches and cards are cut off before the modem line is released, so none can reach a screen
    // that is going away.
    disconnect(myLabel, nullptr, this, nullptr);
    disconnect(ICCardModule::getInstance(), nullptr, this, nullptr);
    disconnect(MagCardModule::getInstance(), nullptr, this, nullptr);
    if (op == TsushinShosaiRules::ModemDialIn)
        releaseModemLine();
}

QString Form2TsushinShosai::getTitle(QString id)
{
    const int mode = XSystem::mode();
    // The key comes from the menu that opened this screen, so it is resolved with that menu's
    // titles; moveToBack makes the same distinction.
    return mode == 1 || mode == 2 ? Form2Maintenance::GetTitle(id) : Form2Tsushin::GetTitle(id);
}

bool Form2TsushinShosai::isKeypadOpen() const
{
    return keypad->active();
}

PageSwitchboard* Form2TsushinShosai::board() const
{
    return PageSwitchboard::switchboardOf(const_cast<Form2TsushinShosai*>(this));
}

// ---------------------------------------------------------------- drawing

void Form2TsushinShosai::setBackground()
{
    setBgImage();
    setBgBackButton();
    setBgKeypad();
}

void Form2TsushinShosai::setBgImage()
{
    QString path;
    if (op == TsushinShosaiRules::ModemDialIn) {
        // Brings the state up to date before it picks the picture. The state is used as an index,
        // so the order of the four pictures has to follow the state's values 0 to 3.
        evaluateModem();
        static const char* const pictures[] = {"../Parts/通信Basic/背景_モデム着信.png",
            "../Parts/通信Basic/背景_モデム中止.png", "../Parts/通信Basic/背景_モデム強制終了.png",
            "../Parts/通信Basic/背景_モデム終了.png"};
        path = QString::fromUtf8(pictures[m_modemState]);
    } else {
        path = TsushinShosaiRules::backgroundOf(XSystem::mode(), m_title);
    }
    ItemPainter(myLabel, &item).area(QString(), 0, 0, 800, 480, path);
}

void Form2TsushinShosai::setBgBackButton()
{
    ItemPainter(myLabel, &item)
        .area(active ? QStringLiteral("Back") : QString(), 680, 14, 84, 51,
            QStringLiteral("../Parts/右上ボタン/戻る.png"));
}

void Form2TsushinShosai::setBgKeypad()
{
    // The Run button is part of the background picture.
    if (active)
        ItemPainter(myLabel, &item).area(QStringLiteral("Run"), 505, 168, 235, 115);
}

void Form2TsushinShosai::setForeground()
{
    setFgKeypadText();
    setFgResult();
}

void Form2TsushinShosai::setFgKeypadText()
{
    if (op == TsushinShosaiRules::TimeSync) {
        // May move the state to finished during this very drawing, in which case the result takes
        // the place of the dots.
        evaluateSync();
        if (m_syncState == SyncFinished) {
            ItemPainter(myLabel, &item).text(syncResult, 623, 101, 44, 1, kWhite);
            return;
        }
    }
    ItemPainter(myLabel, &item).text(QString(blinkCount, QChar(0x30FB)), 623, 111, 28, 1, kWhite);
}

void Form2TsushinShosai::setFgResult()
{
    ItemPainter(myLabel, &item).text(statusText, 623, 101, 44, 1, kWhite);
}

void Form2TsushinShosai::updateScreenNew()
{
    myLabel->setNew();
    myLabel->setClear();
    setBackground();
    myLabel->setCopy();
    setForeground();
    myLabel->setFlash();
}

void Form2TsushinShosai::updateScreenFade()
{
    myLabel->setNew();
    myLabel->setClear();
    setBackground();
    setForeground();
    myLabel->setFlash();
}

void Form2TsushinShosai::updateScreenBlink()
{
    // A count of 0 occurs just after startBlink, so the background is built and copied once per
    // run; later ticks reuse that copy and draw the foreground over it.
    if (blinkCount == 0) {
        myLabel->setNew();
        myLabel->setClear();
        setBackground();
        myLabel->setCopy();
        myLabel->setFlash();
    } else {
        myLabel->setClear();
    }
    myLabel->setPast();
    setForeground();
    myLabel->setFlash();
    // Ended after the flash, so the result is on the screen before the operation is closed.
    if (op == TsushinShosaiRules::TimeSync && m_syncState == SyncFinished)
        endTimeSync();
    // Runs 1, 2, 3, 4, 5 and then 1 again: 5 + 1 exceeds 5. It never returns to 0, which would
    // rebuild the background.
    blinkCount = blinkCount + 1 > 5 ? 1 : blinkCount + 1;
}

void Form2TsushinShosai::startBlink()
{
    blinkCount = 0;
    updateScreenBlink();
    timer->start(g_tickMs);
}

void Form2TsushinShosai::preparePopup()
{
    updateScreenNew();
    // Cleared between the two drawings because the second one reads it: Back then loses its id and
    // Run is left out beneath the box.
    active = false;
    keypad->deactivate();
    updateScreenFade();
}

// The screen itself again, taking touches.
void Form2TsushinShosai::backToScreen()
{
    active = true;
    keypad->deactivate();
    updateScreenNew();
}

void Form2TsushinShosai::onTimeout()
{
    if (op == TsushinShosaiRules::ModemDialIn)
        modemTrans();
    else
        updateScreenBlink();
}

void Form2TsushinShosai::pauseThen(std::function<void()> next)
{
    // Touches are ignored until the shot fires, and the flag is cleared before next runs so that
    // next may pause again. With this screen as context, the shot is dropped if the screen is
    // destroyed first.
    pausing = true;
    QTimer::singleShot(g_tickMs, Qt::PreciseTimer, this, [this, next] {
        pausing = false;
        next();
    });
}

// ---------------------------------------------------------------- touches and cards

void Form2TsushinShosai::clickMyLabel(MyLabel* label, QString id)
{
    // The keys of the code being typed stay out of the log.
    if (!MyLabel::isTypingKey(id))
        IFO_LOG << "id:" << QStringLiteral("\"%1\"").arg(id);
    if (!label || pausing)
        return;
    const bool modem = op == TsushinShosaiRules::ModemDialIn;
    if (id == QLatin1String("Back")) {
        // Drawn without its id while a keypad, a box or a transfer is up.
        if (!active)
            return;
        // A running or just finished synchronisation has to end by itself.
        if (op == TsushinShosaiRules::TimeSync && m_syncState != SyncIdle)
            return;
        if (modem && m_modemState == ModemCommunicating) {
            // Leaving ends the transfer: the same question as a forced end.
            leaveAfterForcedEnd = true;
            showYesNoModem();
            // Stopped so that modemTrans does not run while the question is up; the answer No
            // starts it again.
            timer->stop();
            return;
        }
        moveToBack();
    } else if (id == QLatin1String("Run")) {
        // Time sync starts straight away. The others need an active screen: the modem runs
        // directly, the rest open the keypad first.
        if (op == TsushinShosaiRules::TimeSync)
            startTimeSync();
        else if (!active)
            return;
        else if (modem)
            runModem();
        else
            showKeypad();
    } else if (id == QLatin1String("Enter")) {
        tryWork();
    } else if (id == QLatin1String("Cancel")) {
        if (keypad->active())
            backToScreen();
    } else if (id == QLatin1String("Pop_Yes")) {
        // Both boxes share this id, so the operation decides whether Yes means a forced end or the
        // start of the work.
        if (modem)
            endModemForced();
        else
            work();
    } else if (id == QLatin1String("Pop_No")) {
        if (modem) {
            // Otherwise a later forced end would still leave the screen because of this abandoned
            // Back.
            leaveAfterForcedEnd = false;
            backToScreen();
            // The transfer continues, so the clock return must not interrupt it.
            if (PageSwitchboard* b = board())
                b->stopClockModoriTimer();
            timer->start(g_tickMs);
        } else {
            backToScreen();
        }
    } else if (id == QLatin1String("Pop_Err") || id == QLatin1String("Pop_Info")) {
        active = true;
        keypad->deactivate();
        moveToBack();
    }
}

void Form2TsushinShosai::onCardTouch(bool, QString, int cardAuth, int, QString)
{
    // Only the card's authority matters here; its number is never logged.
    if (op == TsushinShosaiRules::ModemDialIn) {
        // Dial-in has no code to enter, so any card is refused.
        BeepModule::playBuzzerNG();
        return;
    }
    if (!keypad->active())
        return;
    // A card with authority 2 stands in for the typed code and goes straight to the question. One
    // with authority 1, say, is refused and the keypad stays open.
    if (cardAuth == 2) {
        BeepModule::playBuzzerOK();
        showYesNoUsb();
        return;
    }
    BeepModule::playBuzzerNG();
}

void Form2TsushinShosai::moveToBack()
{
    const int mode = XSystem::mode();
    // Page 15 is the maintenance menu and 12 the communication menu, matching the choice in
    // getTitle.
    if (PageSwitchboard* b = board())
        b->movePage(mode == 1 || mode == 2 ? 15 : 12, this);
}

void Form2TsushinShosai::moveToClock()
{
    if (PageSwitchboard* b = board())
        b->returnPage(this, false);
}
