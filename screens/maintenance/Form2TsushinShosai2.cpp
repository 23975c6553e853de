/*
 * Carries out one operation against the Cloud or Velto service, or a forced time synchronisation,
 * as a small state machine over the page mode. An operation's own value is its start page, one
 * more is running and two more is its result. Touches go through tryMoveToNext, which checks
 * keypad entries and hands running modes to startOperation. Service requests come back through the
 * proxy's signals to the result slots and finishRequest; the time synchronisation has no such
 * signal and is polled from the drawing at each timer tick. Whoever ends an operation must unlock
 * what startOperation locked and make the screen active again.
 */
#include "Form2TsushinShosai2.h"

#include "BeepModule.h"
#include "CloudWarker.h"
#include "DBDakoku.h"
#include "DBSetting.h"
#include "Form1Clock.h"
#include "Form2Tsushin.h"
#include "HxClock.h"
#include "HxRoot.h"
#include "ItemPainter.h"
#include "Keypad.h"
#include "MyDebug.h"
#include "MyLabel.h"
#include "MyTimer.h"
#include "NetworkManager.h"
#include "PageSwitchboard.h"
#include "VeltoWarker.h"
#include "XSystem.h"

#include <QFile>
#include <QTimer>

using R = TsushinShosai2Rules;

namespace
{

// Shared by all screens of this class and read whenever startBlink starts the timer.
int g_tickMs = Form2TsushinShosai2::TickMs;

const TextColour kWhite{255, 255, 255, 255};
// Only the presence of these two files counts; their content is not read. They name the path
// before hxPath, so each use has to go through it.
const QString kSyncOk = QStringLiteral("/var/log/timesync_OK");
const QString kSyncNg = QStringLiteral("/var/log/timesync_NG");

bool exists(const QString& path)
{
    return QFile::exists(hxPath(path));
}

} // namespace

// Zero and negative values both bring back TickMs, so the timer never gets a period of 0.
void Form2TsushinShosai2::setTickMs(int ms)
{
    g_tickMs = ms > 0 ? ms : TickMs;
}

Form2TsushinShosai2::Form2TsushinShosai2(QObject* parent, QString key)
    : QObject(parent)
    , key(key)
    , myLabel(MyLabel::getInstance())
{
    DBG_LOG << "ctor.";
    // The title has to be known first: the start mode is derived from it, and the mode then
    // decides which keypad is built.
    title = getTitle(key);
    mode = R::startModeOf(title);
    connect(myLabel, &MyLabel::clicked, this, &Form2TsushinShosai2::clickMyLabel);
    timer = new QTimer(this);
    timer->setTimerType(Qt::PreciseTimer);
    connect(timer, &QTimer::timeout, this, &Form2TsushinShosai2::onTimeout);
    // Only the two sends that need an entry get a keypad: one field for the code, two for the
    // period. For the other operations it stays null, which is why the shared input methods test
    // it.
    if (mode == R::SendAll)
        keypad = new Keypad(this, 270, 81, QStringLiteral("パスワード******"), {-1}, true);
    else if (mode == R::SendPeriod)
        keypad = new Keypad(this, 270, 50, QStringLiteral("年月日期間"), {-1, -1}, true);
    activate();
    updateScreenNew();
}

Form2TsushinShosai2::~Form2TsushinShosai2()
{
    DBG_LOG << "dest.";
    disconnectProxies();
}

QString Form2TsushinShosai2::getTitle(QString id)
{
    return Form2Tsushin::GetTitle(id);
}

bool Form2TsushinShosai2::isKeypadOpen() const
{
    return keypad && keypad->active();
}

// Cuts every connection from the current mode's proxy to this screen, whatever the signal, so a
// request still open cannot report to a screen being destroyed.
void Form2TsushinShosai2::disconnectProxies()
{
    if (XSystem::mode() == 1)
        disconnect(Form1Clock::cloudProxyInUse(), nullptr, this, nullptr);
    else if (XSystem::mode() == 2)
        disconnect(Form1Clock::veltoProxyInUse(), nullptr, this, nullptr);
}

// ---------------------------------------------------------------- input modes

void Form2TsushinShosai2::activate()
{
    active = true;
    if (keypad)
        keypad->deactivate();
}

// Neither the screen nor the keypad takes input afterwards; this is the state while an operation
// runs.
void Form2TsushinShosai2::deactivate()
{
    active = false;
    if (keypad)
        keypad->deactivate();
}

// Clearing active hands input to the keypad: Back and the operation button are refused until
// Cancel or the end of the operation sets it again.
void Form2TsushinShosai2::activateKeypad()
{
    active = false;
    if (!keypad)
        return;
    // One value per keypad field, where -1 means nothing entered; codeAccepted and periodAccepted
    // refuse negative values.
    keypad->setOriginalValues(mode == R::SendPeriod ? QList<int>{-1, -1} : QList<int>{-1});
    keypad->activate();
}

void Form2TsushinShosai2::deactivateKeypad()
{
    active = true;
    if (keypad)
        keypad->deactivate();
}

// ---------------------------------------------------------------- drawing

void Form2TsushinShosai2::updateScreenNew()
{
    myLabel->setNew();
    myLabel->setClear();
    setBackground();
    myLabel->setCopy();
    setForeground();
    myLabel->setFlash();
}

// Same layers as updateScreenNew but without the copy between them; showKeypad takes its own copy
// once the keypad's background is drawn on top.
void Form2TsushinShosai2::updateScreenFade()
{
    myLabel->setNew();
    myLabel->setClear();
    setBackground();
    setForeground();
    myLabel->setFlash();
}

// The redraw itself polls the time synchronisation, through setFgKeypadText and evaluateSync, so
// the state must be looked at after it. A finished synchronisation is drawn once more as running
// and then replaced by its result page in the same tick.
void Form2TsushinShosai2::updateScreenBlink()
{
    updateScreenNew();
    if (R::operationOf(mode) == R::TimeSync && syncState == SyncFinished) {
        MyTimer::getInstance()->unlockClockModori();
        activate();
        tryMoveToNext(R::TimeSync + 2);
    }
}

void Form2TsushinShosai2::setBackground()
{
    setBgImage();
    setBgBackButton();
    setBgKeypad();
}

void Form2TsushinShosai2::setBgImage()
{
    ItemPainter(myLabel, &item)
        .area(QString(), 0, 0, 800, 480, R::pictureOf(mode, XSystem::mode()));
}

void Form2TsushinShosai2::setBgBackButton()
{
    ItemPainter(myLabel, &item)
        .area(QStringLiteral("Back"), 680, 14, 84, 51,
            QStringLiteral("../Parts/右上ボタン/終了.png"));
}

// The button is left out while the keypad is open or an operation runs. Code that changes active
// therefore has to do so before drawing.
void Form2TsushinShosai2::setBgKeypad()
{
    if (active && !R::isRunning(mode))
        ItemPainter(myLabel, &item).area(R::buttonOf(mode), 505, 168, 235, 115);
}

void Form2TsushinShosai2::setForeground()
{
    setFgKeypadText();
}

void Form2TsushinShosai2::setFgKeypadText()
{
    // Polled before the texts are built, so they already show this tick's outcome. Each drawing in
    // this mode counts as one poll, and an extra redraw would shorten the timeout.
    if (mode == R::TimeSync + 1)
        evaluateSync();
    R::State state;
    state.blink = blink;
    // The stamps are counted only on the page that needs the number, not at every blink of a
    // running operation.
    if (mode == R::SendUnsent)
        state.unsent = int(DBDakoku::getDakokuCount(true));
    if (mode == R::SendAll)
        state.all = int(DBDakoku::getDakokuCount(false));
    state.resultCode = resultCode;
    state.sentCount = sentCount;
    state.syncResult = syncResult;
    const QStringList lines = R::lines(mode, state);
    const bool syncResultPage = mode == R::TimeSync + 2;
    ItemPainter paint(myLabel, &item);
    paint.text(
        lines.value(0), 623, syncResultPage ? 101 : 107, syncResultPage ? 44 : 30, 1, kWhite);
    paint.text(lines.value(1), 535, 340, 18, 0, ItemPainter::Black);
    paint.text(lines.value(2), 535, 370, 18, 0, ItemPainter::Black);
    paint.text(lines.value(3), 535, 400, 18, 0, ItemPainter::Black);
    // The outcome has been drawn, so the state is idle again for the next run. syncResult keeps
    // its text until timeSync clears it, and a redraw still shows it.
    if (syncResultPage)
        syncState = SyncIdle;
    // The step advances after drawing, so the first tick shows step 0. A time synchronisation
    // cycles 0 to 4, the other operations 0, 1, 2 and back to 0.
    if (R::isRunning(mode))
        blink = (blink + 1) % (mode == R::TimeSync + 1 ? 5 : 3);
}

// Draws nothing itself; the running page first appears when the timer fires.
void Form2TsushinShosai2::startBlink()
{
    blink = 0;
    timer->start(g_tickMs);
}

void Form2TsushinShosai2::showKeypad()
{
    // Comes before the drawing because it clears active, which keeps the operation button out of
    // the picture under the keypad.
    activateKeypad();
    updateScreenFade();
    myLabel->setClear();
    keypad->setOriginalValue(-1);
    keypad->setBackground();
    myLabel->setFadeIn();
    myLabel->setCopy();
    keypad->setForeground();
    myLabel->setFlash();
}

void Form2TsushinShosai2::onTimeout()
{
    updateScreenBlink();
}

// ---------------------------------------------------------------- touches

void Form2TsushinShosai2::clickMyLabel(MyLabel* label, QString id)
{
    // The keys of the code being typed stay out of the log.
    if (!MyLabel::isTypingKey(id))
        IFO_LOG << "id:" << QStringLiteral("\"%1\"").arg(id);
    if (!label)
        return;
    // Back is ignored while the keypad is open or an operation runs, since active is false in both
    // cases.
    if (id == QLatin1String("Back")) {
        if (active)
            moveToBack();
        return;
    }
    const bool keypadPage = mode == R::SendAll || mode == R::SendPeriod;
    if (id == QLatin1String("Cancel")) {
        if (keypadPage && isKeypadOpen()) {
            deactivateKeypad();
            updateScreenNew();
        }
        return;
    }
    if (id == QLatin1String("Enter")) {
        if (keypadPage && isKeypadOpen())
            tryMoveToNext(mode + 1);
        return;
    }
    // An operation button is taken only while it is on screen: a second
    // touch must not start the request again.
    if (!active || id != R::buttonOf(mode))
        return;
    if (id == QLatin1String("DA_Send") || id == QLatin1String("DP_Send")) {
        // Enter and Cancel work only in the SendAll and SendPeriod modes themselves, so a later
        // mode such as SendAll + 2 must return to SendAll before the keypad opens.
        mode = R::operationOf(mode);
        showKeypad();
    } else if (id == QLatin1String("T_Sync")) {
        deactivate();
        tryMoveToNext(R::TimeSync + 1);
    } else {
        tryMoveToNext(R::operationOf(mode) + 1);
    }
}

void Form2TsushinShosai2::moveToBack()
{
    if (PageSwitchboard* b = PageSwitchboard::switchboardOf(this))
        b->movePage(12, this);
}

// ---------------------------------------------------------------- steps

bool Form2TsushinShosai2::codeAccepted()
{
    if (!keypad->isMinimumOrMore())
        return false;
    // The stored code is read from the settings at every try. Both numbers pass through codeText,
    // so they are compared in the same text form.
    const QList<int> values = keypad->getValues();
    if (values.isEmpty() || values.first() < 0)
        return false;
    // A missing or unset code lets no entry in.
    int code = -1;
    if (!DBSetting::getSetting(QStringLiteral("マスターモード暗証番号"), &code) || code < 0)
        return false;
    return R::codeText(values.first()) == R::codeText(code);
}

// Writes start and end only when the whole period is accepted; a refusal leaves the previous
// strings as they were. Equal start and end values pass.
bool Form2TsushinShosai2::periodAccepted(QString* start, QString* end)
{
    if (!keypad->isMinimumOrMore()) {
        DBG_LOG << "入力不足";
        return false;
    }
    const QList<int> values = keypad->getValues();
    const int from = values.value(0, -1);
    const int to = values.value(1, -1);
    if (!keypad->isValidDate() || from < 0 || to < 0) {
        DBG_LOG << "入力可能範囲外" << from << to;
        return false;
    }
    if (from > to) {
        DBG_LOG << "開始より終了が過去 " << from << to;
        return false;
    }
    *start = QString::number(from);
    *end = QString::number(to);
    return true;
}

// A refused entry returns with the mode unchanged and the keypad still open. An accepted one goes
// on to startOperation, which sets the mode itself; any other mode is simply set and drawn.
void Form2TsushinShosai2::tryMoveToNext(PageMode next)
{
    timer->stop();
    if (mode == R::SendAll && next == R::SendAll + 1 && !codeAccepted()) {
        BeepModule::playBuzzerNG();
        // The masked code starts again empty for another try.
        keypad->entryRefused();
        keypad->updateScreen();
        return;
    }
    if (mode == R::SendPeriod && next == R::SendPeriod + 1
        && !periodAccepted(&periodStart, &periodEnd)) {
        // Unlike the refused code, the typed period stays on the keypad to be corrected.
        BeepModule::playBuzzerNG();
        return;
    }
    if (R::isRunning(next)) {
        startOperation(next);
        return;
    }
    mode = next;
    updateScreenNew();
}

void Form2TsushinShosai2::startOperation(PageMode running)
{
    // What the operating mode's service does not offer starts nothing.
    if (!R::offeredIn(running, XSystem::mode())) {
        ERR_LOG << title << "ありえない";
        activate();
        mode = R::operationOf(running);
        updateScreenNew();
        return;
    }
    // Paired with the unlock in finishRequest, or in updateScreenBlink for the time
    // synchronisation. A new way to end an operation needs the unlock as well.
    MyTimer::getInstance()->lockClockModori();
    deactivate();
    // Set before the request goes out, because the result slots drop a result that arrives while
    // the mode is not the running one.
    mode = running;
    startBlink();
    switch (R::operationOf(running)) {
    case R::CheckServer:
        checkServer();
        break;
    case R::UpdateData:
        updateData();
        break;
    case R::SendUnsent:
        sendDakoku();
        break;
    case R::SendAll:
        sendDakokuAll();
        break;
    case R::TimeSync:
        timeSync();
        break;
    case R::SendPeriod:
        sendDakokuPart(periodStart, periodEnd);
        break;
    }
}

// The connection is made before the request, so a result reported during the call is not missed.
// It lasts for one request: the slot cuts it, otherwise a second run would be connected twice and
// handle each result twice.
void Form2TsushinShosai2::checkServer()
{
    NetworkManager::syncNtpServer();
    if (XSystem::mode() == 1) {
        CloudWarker* cloud = Form1Clock::cloudProxyInUse();
        connect(cloud, &CloudWarker::finishedGetServiceName, this,
            qOverload<QString>(&Form2TsushinShosai2::onfinishedGetServiceName));
        cloud->getServiceName();
    } else {
        VeltoWarker* velto = Form1Clock::veltoProxyInUse();
        connect(velto, &VeltoWarker::finishedGetServiceName, this,
            qOverload<int>(&Form2TsushinShosai2::onfinishedGetServiceName));
        velto->startDataRequest(9, QString(), QString());
    }
}

// Uses the Velto proxy without looking at the operating mode; it relies on the offeredIn check in
// startOperation. The same holds for sendDakokuPart, and for sendDakokuAll with the Cloud proxy.
void Form2TsushinShosai2::updateData()
{
    NetworkManager::syncNtpServer();
    VeltoWarker* velto = Form1Clock::veltoProxyInUse();
    connect(velto, &VeltoWarker::finishedUpdateData, this,
        qOverload<int>(&Form2TsushinShosai2::onfinishedUpdateData));
    velto->startDataRequest(7, QString(), QString());
}

void Form2TsushinShosai2::sendDakoku()
{
    NetworkManager::syncNtpServer();
    if (XSystem::mode() == 1) {
        CloudWarker* cloud = Form1Clock::cloudProxyInUse();
        connect(cloud, &CloudWarker::finishedDakokuSending, this,
            qOverload<QString, int>(&Form2TsushinShosai2::onFinishDakokuSending));
        cloud->startDataRequest(4);
    } else {
        VeltoWarker* velto = Form1Clock::veltoProxyInUse();
        connect(velto, &VeltoWarker::finishedDakokuSending, this,
            qOverload<int, int>(&Form2TsushinShosai2::onFinishDakokuSending));
        velto->startDataRequest(4, QString(), QString());
    }
}

void Form2TsushinShosai2::sendDakokuAll()
{
    NetworkManager::syncNtpServer();
    CloudWarker* cloud = Form1Clock::cloudProxyInUse();
    connect(cloud, &CloudWarker::finishedDakokuSending, this,
        qOverload<QString, int>(&Form2TsushinShosai2::onFinishDakokuSending));
    cloud->startDataRequest(5);
}

void Form2TsushinShosai2::sendDakokuPart(QString start, QString end)
{
    NetworkManager::syncNtpServer();
    VeltoWarker* velto = Form1Clock::veltoProxyInUse();
    connect(velto, &VeltoWarker::finishedDakokuSending, this,
        qOverload<int, int>(&Form2TsushinShosai2::onFinishDakokuSending));
    velto->startDataRequest(6, start, end);
}

// ---------------------------------------------------------------- results

void Form2TsushinShosai2::onfinishedGetServiceName(int result)
{
    onfinishedGetServiceName(QString::number(result));
}

void Form2TsushinShosai2::onfinishedGetServiceName(QString result)
{
    if (XSystem::mode() == 1)
        disconnect(
            Form1Clock::cloudProxyInUse(), &CloudWarker::finishedGetServiceName, this, nullptr);
    else
        disconnect(
            Form1Clock::veltoProxyInUse(), &VeltoWarker::finishedGetServiceName, this, nullptr);
    // The connection is already cut at this point, so a result that comes outside the running mode
    // is dropped for good.
    if (mode == R::CheckServer + 1)
        finishRequest(result, R::CheckServer + 2, false);
}

void Form2TsushinShosai2::onfinishedUpdateData(int result)
{
    onfinishedUpdateData(QString::number(result));
}

void Form2TsushinShosai2::onfinishedUpdateData(QString result)
{
    disconnect(Form1Clock::veltoProxyInUse(), &VeltoWarker::finishedUpdateData, this, nullptr);
    if (mode == R::UpdateData + 1)
        finishRequest(result, R::UpdateData + 2, true);
}

void Form2TsushinShosai2::onFinishDakokuSending(int result, int count)
{
    onFinishDakokuSending(QString::number(result), count);
}

void Form2TsushinShosai2::onFinishDakokuSending(QString result, int count)
{
    if (XSystem::mode() == 1)
        disconnect(
            Form1Clock::cloudProxyInUse(), &CloudWarker::finishedDakokuSending, this, nullptr);
    else
        disconnect(
            Form1Clock::veltoProxyInUse(), &VeltoWarker::finishedDakokuSending, this, nullptr);
    // All three sends end here, so any running mode passes except those of the other operations.
    // Adding one then gives the matching result page: SendAll + 1 becomes SendAll + 2.
    if (!R::isRunning(mode) || R::operationOf(mode) == R::CheckServer
        || R::operationOf(mode) == R::UpdateData || R::operationOf(mode) == R::TimeSync)
        return;
    sentCount = count;
    // The Cloud sends reload the clock screen's settings; the Velto ones do not.
    finishRequest(result, mode + 1, XSystem::mode() == 1);
}

// Any code other than "0" is a failure: it is kept for the result texts, but no settings are
// reloaded and no success time is recorded.
void Form2TsushinShosai2::finishRequest(const QString& code, PageMode resultMode, bool reloads)
{
    MyTimer::getInstance()->unlockClockModori();
    resultCode = code;
    if (code == QLatin1String("0")) {
        if (reloads)
            if (PageSwitchboard* b = PageSwitchboard::switchboardOf(this))
                b->changeSettings();
        DBSetting::setTsushin(title, int(HxClock::currentSecs()));
    }
    // Needed before the move, as the result page is drawn there and shows its button only when
    // active is set.
    activate();
    tryMoveToNext(resultMode);
}

// ---------------------------------------------------------------- time synchronisation

void Form2TsushinShosai2::timeSync()
{
    IFO_LOG << "[強制]時刻同期_処理開始_クラウドヴェルト";
    // Files left by an earlier run must go before the start, or the first poll would take them for
    // this run's outcome.
    QFile::remove(hxPath(kSyncOk));
    QFile::remove(hxPath(kSyncNg));
    if (NetworkManager::syncNtpServerDouki()) {
        syncState = SyncStarted;
    } else {
        IFO_LOG << "[強制]時刻同期 設定エラー_クラウドヴェルト";
        syncState = SyncRefused;
    }
    // The start only records whether it was accepted; even a refusal is reported by evaluateSync
    // at the first tick.
    syncTicks = 0;
    syncResult.clear();
}

void Form2TsushinShosai2::evaluateSync()
{
    if (syncState == SyncRefused) {
        IFO_LOG << "[強制]時刻同期_失敗_クラウドヴェルト";
        syncResult = QStringLiteral("失敗");
        syncState = SyncFinished;
        return;
    }
    if (syncState != SyncStarted)
        return;
    ++syncTicks;
    // The count is raised first, so with SyncPolls at 30 the polls 1 to 30 look for the files and
    // the 31st fails, about 31 seconds after the start at the normal period. The limit is tested
    // before the files, so one that appears only by then no longer counts.
    if (syncTicks > SyncPolls) {
        IFO_LOG << "[強制]時刻同期_タイムアウト_クラウドヴェルト";
        syncResult = QStringLiteral("失敗");
        syncState = SyncFinished;
    } else if (exists(kSyncOk)) {
        // The time synchronisation bypasses finishRequest, so its success time is recorded here.
        DBSetting::setTsushin(title, int(HxClock::currentSecs()));
        QFile::remove(hxPath(kSyncOk));
        IFO_LOG << "[強制]時刻同期_成功_クラウドヴェルト";
        syncResult = QStringLiteral("成功");
        syncState = SyncFinished;
    } else if (exists(kSyncNg)) {
        QFile::remove(hxPath(kSyncNg));
        IFO_LOG << "[強制]時刻同期_失敗_クラウドヴェルト";
        syncResult = QStringLiteral("失敗");
        syncState = SyncFinished;
    }
}
