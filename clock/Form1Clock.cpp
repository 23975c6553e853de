/*
 * Brings the clock screen to life and keeps its settings current. The constructor installs the
 * hooks, connects the label, card and finger modules, then splits by model: the basic model loads
 * its settings and shows its page at once, while the cloud and Velto models request data and wait
 * for recvAllUpdateFinish to do so. loadSettings does a short part on each call and the rest only
 * while settingsChanged is set, which is how other code asks for a reload. After a page is drawn,
 * formActive goes from 1 to 2 when the label module reports ready, or when checkReadyWait finds
 * the wait too long.
 */
#include "Form1Clock.h"
#include "Form1ClockShared.h"

#include "BacklightHook.h"
#include "BeepModule.h"
#include "ChimeModule.h"
#include "ClockRules.h"
#include "CloudWarker.h"
#include "DBBento.h"
#include "DBDakoku.h"
#include "DBSetting.h"
#include "DownloadedData.h"
#include "FingerModule.h"
#include "Form3PopMenu.h"
#include "Form3SetteiMenu.h"
#include "Heartbeat.h"
#include "HxClock.h"
#include "HxRoot.h"
#include "ICCardModule.h"
#include "Keypad.h"
#include "MagCardModule.h"
#include "MyDebug.h"
#include "MyLabel.h"
#include "MyTimer.h"
#include "NetworkManager.h"
#include "SoundModule.h"
#include "VeltoWarker.h"
#include "XSystem.h"

#include <QFile>
#include <QTimer>

// Form1Clock: construction, start-up and the settings it loads.

using namespace form1clock;

namespace
{

// The finger vein module as the popups ask it.
class FingerRequestsOfModule : public Form3PopAlart::FingerRequests
{
public:
    void reqLedGreen(int mode, int count) override
    {
        FingerModule::getInstance()->reqLedGreen(mode, count);
    }
    void reqLedRed(int mode, int count) override
    {
        FingerModule::getInstance()->reqLedRed(mode, count);
    }
    void reqConfirm() override { FingerModule::getInstance()->reqConfirm(); }
};

// A plain function without captures, so its address can serve as the hook for both the backlight
// and the finger module. MyTimer is looked up at the call, not when the hook is installed.
bool wakeBacklight()
{
    return MyTimer::getInstance()->setBacklight();
}

} // namespace

// ---------------------------------------------------------------------------
// Start-up and settings

Form1Clock::Form1Clock(QObject* parent)
    : QObject(parent)
{
    DBG_LOG << "ctor.";
    XSystem::getInstance();
    SoundModule::stop();

    // What the device modules and the screen kit need of the layers above
    // them, in place before the modules exist.
    BacklightHook::install(&wakeBacklight);
    FingerModule::setBacklightHook(&wakeBacklight);
    // Static because only its address is handed over: it has to stay valid after the constructor
    // returns.
    static FingerRequestsOfModule fingerRequests;
    Form3PopAlart::setFingerRequests(&fingerRequests);
    Form3PopMenu::setFingerActive(&FingerModule::isActive);
    registerOwnPages();

    myLabel = MyLabel::getInstance();
    connect(myLabel, &MyLabel::clicked, this, &Form1Clock::clickMyLabel);
    connect(myLabel, &MyLabel::clickedLong, this, &Form1Clock::clickLongMyLabel);
    connect(myLabel, &MyLabel::ready, this, &Form1Clock::readyVellum);

    icCard = ICCardModule::getInstance();
    magCard = MagCardModule::getInstance();
    connect(icCard, &ICCardModule::cardTouch, this, &Form1Clock::onCardTouch);
    connect(magCard, &MagCardModule::cardTouch, this, &Form1Clock::onCardTouch);

    finger = FingerModule::getInstance();
    // Without an active finger module none of its signals are connected and no transfer is asked
    // for; the card modules above are connected either way.
    if (FingerModule::isActive()) {
        connect(finger, &FingerModule::sigUpload, this, &Form1Clock::uploadFinger);
        connect(finger, &FingerModule::sigDetectFinger, this, &Form1Clock::detectFinger);
        connect(finger, &FingerModule::cardTouch, this, &Form1Clock::onCardTouch);
        finger->reqLedOrange(0, -1);
        // Requested after the connections, so that the progress reported through sigUpload reaches
        // uploadFinger.
        finger->transAllFvData();
    }

    chime = ChimeModule::getInstance();
    chime->init();

    clockKeypad = new Keypad(this, 270, 81, L("時計画面"), {0}, true);
    clockKeypad->deactivate();

    transferLocked = false;
    transferLockTime = QDateTime::fromSecsSinceEpoch(0);
    // Makes the first loadSettings a full one; otherwise it would return before creating the
    // timers.
    settingsChanged = true;
    shukinMukouText.clear();
    shukinMukou = shukinModeActive = taikinModeActive = false;
    dakokuCapacityMax = 50000;
    clearSelectedKubunList();
    latestSelectedKubun.kubun = 0;
    pendingKubun.kubun = 0;

    deleteLockFile();

    bentoCloseRetryTimer = new QTimer(this);
    // Only prepared here; the timer is not started by the constructor.
    bentoCloseRetryTimer->setInterval(300);
    connect(bentoCloseRetryTimer, &QTimer::timeout, this, &Form1Clock::retryBentoClose);

    if (XSystem::isDemoMode())
        IFO_LOG << "デモモード有効";

    switch (XSystem::mode()) {
    case XSystem::Cloud:
    case XSystem::Velto: {
        IFO_LOG << (XSystem::mode() == XSystem::Cloud ? "クラウドモデル" : "ヴェルトモデル");
        NetworkManager::syncNtpServer();
        DBDakoku::resetDakokuCloudSendStatus();
        // A null clockTimer is what loadSettings takes as the sign that the timers are still to be
        // created. Both stay null until the first data has arrived, so the clock does not tick
        // over the start screen.
        clockTimer = nullptr;
        myTimer = nullptr;
        if (XSystem::mode() == XSystem::Cloud) {
            cloudWarker = cloudProxy();
            // Connected before startDataRequest, so that neither the progress nor the final report
            // can be missed. Neither loadSettings nor returnPage is called in this branch; that is
            // left to recvAllUpdateFinish.
            connect(cloudWarker, &CloudWarker::allUpdateFinish, this,
                &Form1Clock::recvAllUpdateFinish);
            connect(cloudWarker, &CloudWarker::apiInfo, this, &Form1Clock::recvApiInfo);
            cloudWarker->startDataRequest(1);
        } else {
            veltoWarker = veltoProxy();
            connect(veltoWarker, &VeltoWarker::allUpdateFinish, this,
                &Form1Clock::recvAllUpdateFinish);
            connect(veltoWarker, &VeltoWarker::apiInfo, this, &Form1Clock::recvApiInfo);
            veltoWarker->startDataRequest(1, QString(), QString());
        }
        break;
    }
    default:
        IFO_LOG << "ベーシックモデル";
        XSystem::getInstance()->initTelephoneLine(true);
        ntpStarted = false;
        // Settings come before the page, because the page is drawn from the values loaded here.
        loadSettings(true);
        returnPage(nullptr, false);
        break;
    }
}

Form1Clock::~Form1Clock()
{
    DBG_LOG << "dest.";
    // The screen and popup it owns go first, while the sources they listen to
    // are still connected to this object only through them.
    leaveOtherScreens(nullptr);
    if (clockKeypad) {
        // These objects are also children of this one. Deleting a child takes it out of the
        // parent's list, so the parent does not delete it again; bentoCloseRetryTimer is left to
        // the parent.
        delete clockKeypad;
        clockKeypad = nullptr;
    }
    if (clockTimer) {
        delete clockTimer;
        clockTimer = nullptr;
    }
    if (bentoPopupTimer) {
        delete bentoPopupTimer;
        bentoPopupTimer = nullptr;
    }
    // Connections to the process-wide objects end with this object.
}

void Form1Clock::registerOwnPages()
{
    // The screen kit's own pages; the screen folders add theirs at start-up.
    if (!PageRegistry::has(23))
        PageRegistry::add(23, QStringLiteral("Form3PopMenu"),
            [](QObject* parent, const PageRegistry::PageArgs&) -> QObject* {
                auto* menu = new Form3PopMenu(parent, false);
                // The menu is the receiver, so Qt drops the card connections when the menu is
                // deleted.
                QObject::connect(ICCardModule::getInstance(), &ICCardModule::cardTouch, menu,
                    &Form3PopMenu::onCardTouch);
                QObject::connect(MagCardModule::getInstance(), &MagCardModule::cardTouch, menu,
                    &Form3PopMenu::onCardTouch);
                return menu;
            });
    if (!PageRegistry::has(24))
        PageRegistry::add(24, QStringLiteral("Form3SetteiMenu"),
            [](QObject* parent, const PageRegistry::PageArgs& args) -> QObject* {
                // This page differs from the one above in using the mode of the page arguments.
                auto* menu = new Form3SetteiMenu(parent, args.mode);
                QObject::connect(ICCardModule::getInstance(), &ICCardModule::cardTouch, menu,
                    &Form3SetteiMenu::onCardTouch);
                QObject::connect(MagCardModule::getInstance(), &MagCardModule::cardTouch, menu,
                    &Form3SetteiMenu::onCardTouch);
                return menu;
            });
}

void Form1Clock::drawStartScreen(const QString& text)
{
    // The item is a member used for more than one drawing, so it is initialised before its fields
    // are filled.
    myLabel->initItem(&item);
    item.x = 0;
    item.y = 0;
    item.w = 800;
    item.h = 480;
    item.filename = QStringLiteral("../Parts/起動画面/背景.png");
    item.label.x = 400;
    item.label.y = 430;
    item.label.px = 28;
    item.label.margin = 1;
    item.label.r = item.label.g = item.label.b = 0;
    item.label.a = 255;
    item.label.text = text;
    myLabel->setNew();
    myLabel->setItem(&item);
    myLabel->setFlash();
}

void Form1Clock::recvApiInfo(int ret, QString info)
{
    ++selftick;
    DBG_LOG << ret << info;
    // Other results are only logged and leave the start screen as it is.
    if (ret == 1)
        drawStartScreen(info);
}

void Form1Clock::uploadFinger(int cnt, int max)
{
    ++selftick;
    // The multiplication comes first to keep the integer division useful: 3 of 8 gives 37, not 0.
    // A maximum of 0 or less shows 0 percent, except that 0 of 0 counts as finished.
    if (cnt == max)
        drawStartScreen(L("指静脈ユニット初期化完了"));
    else
        drawStartScreen(L("指静脈ユニット初期化中（%1％）").arg(max > 0 ? cnt * 100 / max : 0));
}

void Form1Clock::recvAllUpdateFinish(int ret, QString option)
{
    DBG_LOG << ret << option;
    if (ret == 4 || ret == 5) {
        ERR_LOG << "ありえないパス:" << ret;
        return;
    }
    // A request that failed may still have replaced some tables (a refused
    // download among stored ones): those are reloaded as after a success.
    const int generation = DownloadedData::generation();
    const bool replaced = generation != downloadedGeneration;
    // Result 1 is the start-up report: it loads everything and opens the clock page whatever state
    // the screen is in.
    if (ret == 1) {
        if (!myTimer)
            myTimer = MyTimer::getInstance();
        downloadedGeneration = generation;
        loadSettings(true);
        // loadSettings has cleared the flag by now. It is set again so that the next call does a
        // full load too.
        settingsChanged = true;
        // Result 2 changes nothing on the screen and only leads to the next request being
        // scheduled.
        returnPage(nullptr, false);
    } else if (ret != 2) {
        // A later report redraws only when the clock page is ready for use, so that it does not
        // pull the user out of another state. When it is skipped, downloadedGeneration keeps its
        // old value, and the replaced tables are noticed again at the next report.
        if (formActive == 2 && (option == QLatin1String("success") || replaced)) {
            downloadedGeneration = generation;
            settingsChanged = true;
            returnPage(nullptr, false);
        }
    }
    // Reached after success and failure alike, so a failed request does not end the series of
    // requests.
    MyTimer::getInstance()->setDataRequest();
}

void Form1Clock::readyVellum()
{
    // Only a waiting screen is made active. A ready that comes in any other state, for instance a
    // second one, is ignored.
    if (formActive == 1) {
        DBG_LOG << "アクティブ化";
        formActive = 2;
    }
}

void Form1Clock::awaitReady()
{
    formActive = 1;
    // Monotonic time, because the wall clock can jump when it is set from a time server, which
    // would cut the wait short or stretch it.
    readyWaitSince = HxClock::monotonicMs();
}

// Does not look at formActive itself, so it may be called only while that is 1; in any other state
// it would activate the clock screen once the time is over.
void Form1Clock::checkReadyWait()
{
    // A ready that got lost (the server restarted, or answered a connection
    // that has gone) must not leave the terminal deaf to every card.
    if (HxClock::monotonicMs() - readyWaitSince < ReadyWaitMs)
        return;
    ERR_LOG << "描画完了の応答なし、時計画面を有効化:" << int(ReadyWaitMs);
    formActive = 2;
}

void Form1Clock::stateReset()
{
    // Kind 0 stands for no category. Only the kind is reset; the other fields keep their old
    // values and must not be read while it is 0.
    latestSelectedKubun.kubun = 0;
    pendingKubun.kubun = 0;
    panelPage = 0;
}

void Form1Clock::changeSettings()
{
    settingsChanged = true;
}

// Needs myTimer to be set and must run once per object: Qt does not merge equal connections, so a
// second run would call each handler twice per timeout.
void Form1Clock::connectScheduler()
{
    MyTimer* t = myTimer;
    connect(t, &MyTimer::timeoutUraMenu, this, &Form1Clock::timeoutHandlerUraMenu);
    connect(t, &MyTimer::timeoutHvxLock, this, &Form1Clock::timeoutHandlerHvxLock);
    connect(t, &MyTimer::timeoutClockModori, this, &Form1Clock::timeoutHandlerClockModori);
    connect(t, &MyTimer::timeoutTouchYusen, this, &Form1Clock::timeoutHandlerTouchYusen);
    connect(t, &MyTimer::timeoutDaiichiModori, this, &Form1Clock::timeoutHandlerDaiichiModori);
    connect(t, &MyTimer::timeoutFukusuKubun, this, &Form1Clock::timeoutHandlerFukusuKubun);
    connect(t, &MyTimer::timeoutCardValidTime, this, &Form1Clock::timeoutHandlerCardValidTime);
    connect(t, &MyTimer::timeoutShukinMukou, this, &Form1Clock::timeoutHandlerShukinMukou);
    connect(t, &MyTimer::timeoutShukinMode, this, &Form1Clock::timeoutHandlerShukinMode);
    connect(t, &MyTimer::timeoutTaikinMode, this, &Form1Clock::timeoutHandlerTaikinMode);
    connect(t, &MyTimer::timeoutDataRequest, this, &Form1Clock::timeoutDataRequest);
    connect(t, &MyTimer::timeoutBentoClose, this, &Form1Clock::timeoutBentoClose);
    connect(t, &MyTimer::timeoutReboot, this, &Form1Clock::timeoutReboot);
}

void Form1Clock::loadSettings(bool first)
{
    DBG_LOG << "enter:" << tf(first) << tf(settingsChanged);

    // From here to the flag check the work is done on every call, even when no setting has
    // changed.
    SoundModule::setSystemVolume();
    BeepModule::setSystemVolume();
    chime->setNextChime();
    MagCardModule::getInstance()->flushSetting();
    XSystem::getInstance()->initTelephoneLine(settingOr("着信切替", 0) == 0);
    loadDakokuCapacityLevel();

    if (!settingsChanged)
        return;
    // Cleared before the loading starts, so a change reported while it runs is kept for the next
    // call instead of being lost.
    settingsChanged = false;

    // Only the first full load of the process wires the timers; a second
    // start-up report must not wire them twice.
    if (first && !clockTimer) {
        clockTimer = new QTimer(this);
        connect(clockTimer, &QTimer::timeout, this, &Form1Clock::dispClockParts);
        // Ten calls a second to dispClockParts.
        clockTimer->setInterval(100);
        clockTimer->start();

        myTimer = MyTimer::getInstance();
        // connectScheduler reads myTimer, so the line above has to come first.
        connectScheduler();

        // Created and connected only; it is not started here.
        bentoPopupTimer = new QTimer(this);
        connect(bentoPopupTimer, &QTimer::timeout, this, &Form1Clock::onTimeoutPopupBentoClose);

        // The network programs wait up to their bound: the watchdog must not
        // take that wait for a frozen terminal.
        HeartbeatPass pass;
        if (XSystem::mode() == XSystem::Basic)
            NetworkManager::resetWebServer();
        if (!NetworkManager::setNetwork()) {
            DBG_LOG << "ネットワーク設定失敗のため停止";
            NetworkManager::downNetwork();
        }
    }

    // Emptied first because the list is appended to; a reload would otherwise grow it past seven.
    // A slot without a setting becomes -1, which ClockRules::menuColumn treats as an empty place.
    menuSlotValues.clear();
    for (int slot = 0; slot < 7; ++slot)
        menuSlotValues << settingOr(L("時計画面メニュー%1").arg(slot), -1);
    demoAlertArea = XSystem::isDemoMode() && settingOr("不法侵入アラートデモ", 0) == 1;
    wiredNic = NetworkManager::nowSettingNic();

    // ntpStarted limits the sync at this point to the first full load that finds a wired
    // connection, which may be later than the very first load.
    if (wiredNic && !ntpStarted) {
        NetworkManager::syncNtpServer();
        MyTimer::getInstance()->setSntpSync();
        ntpStarted = true;
    }

    myTimer = MyTimer::getInstance();
    myTimer->loadTouchYusen();
    myTimer->loadDaiichiModori();
    myTimer->loadFukusuKubun();
    myTimer->setHvxLock();
    myTimer->setShukinMukou();
    myTimer->setKinmuMode();
    myTimer->setBentoClose();
    myTimer->setBacklight2();
    myTimer->setSntpSync();
    myTimer->setReboot();
    myTimer->unlockTimer();

    loadBento();
    // The order of these calls matters: loadTokeiGamen sets the gamenMode that loadPanels takes,
    // and loadTouchYusen sets the touchYusen that loadShutaikinMode tests.
    loadTokeiGamen();
    loadTouchYusen();
    loadShutaikinMode();
    loadShutaikinDakokuError();
    loadKinmuInterval();
    loadFukusuKubun();
    loadPanels(gamenMode);

    DBBento::checkBentoOrder(first);

    // Nfcwatch waits for this file before it polls the reader.
    QFile start(hxPath(QStringLiteral("/var/log/iccard_start")));
    if (!start.open(QIODevice::WriteOnly | QIODevice::Truncate))
        ERR_LOG << "iccard_start 作成失敗";
}

void Form1Clock::loadTokeiGamen()
{
    int v = 0;
    if (!DBSetting::getSetting(L("時計画面"), &v))
        v = 0;
    // Brought into 0 to 2 before the cast, so the enum never holds another number: -1 becomes 0
    // and 7 becomes 2.
    gamenMode = GamenMode(v < 0 ? 0 : (v > 2 ? 2 : v));
    DBG_LOG << "時計画面:" << int(gamenMode);

    int f = 1;
    // Unlike most settings here the fallback is 1; a stored value of 0 or less gives 0, and
    // anything above gives 1.
    if (!DBSetting::getSetting(L("時計表示"), &f))
        f = 1;
    clockFormat = f > 0 ? 1 : 0;
    DBG_LOG << "時計表示:" << clockFormat;

    dakokuDisplay = settingOr("打刻表示", 0);
    DBG_LOG << "打刻表示:" << dakokuDisplay;
}

void Form1Clock::loadTouchYusen()
{
    touchYusen = settingOr("タッチ選択優先", 0) == 1;
    DBG_LOG << "タッチ選択優先:" << touchYusen;
}

void Form1Clock::loadShutaikinMode()
{
    shutaikinMode = settingOr("出勤退勤モード", 0);
    shutaikinModeOn = shutaikinMode != 0;
    DBG_LOG << "出勤退勤モード:" << shutaikinMode;

    shukinMukouText.clear();
    // Cleared first because the code below only sets shukinMukou and its text and may skip the
    // mode bands; without this a reload would keep the old state.
    shukinMukou = shukinModeActive = taikinModeActive = false;

    // One time for all three bands, so they are judged at the same instant.
    const QDateTime now = HxClock::now();
    const int mStart = settingOr("出勤無効時間帯(開始)", -1);
    const int mEnd = settingOr("出勤無効時間帯(終了)", -1);
    // An unset end is passed on as -1, which inMukouBand handles itself.
    if (ClockRules::inMukouBand(now, mStart, mEnd)) {
        shukinMukou = true;
        shukinMukouText = L("出勤無効時間帯　%1～%2")
                              .arg(Keypad::toText(L("時刻"), mStart, false),
                                  Keypad::toText(L("時刻"), mEnd, false));
    }

    // The two mode bands count only when both touch priority and the clock-in/clock-out mode are
    // off. They are judged separately, so overlapping bands make both active.
    if (!touchYusen && !shutaikinModeOn) {
        const int sStart = settingOr("出勤モード(開始)", -1);
        const int sEnd = settingOr("出勤モード(終了)", -1);
        DBG_LOG << "出勤モード？" << sStart << now.toString() << sEnd;
        shukinModeActive = ClockRules::inModeBand(now, sStart, sEnd);
        const int tStart = settingOr("退勤モード(開始)", -1);
        const int tEnd = settingOr("退勤モード(終了)", -1);
        DBG_LOG << "退勤モード" << tStart << now.toString() << tEnd;
        taikinModeActive = ClockRules::inModeBand(now, tStart, tEnd);
    }
}

void Form1Clock::loadShutaikinDakokuError()
{
    // Only the value 1 turns the check on; a missing setting or any other number leaves it off.
    dakokuErrorCheck = settingOr("出退勤打刻エラー処理", 0) == 1;
    DBG_LOG << "出退勤打刻エラー処理:" << dakokuErrorCheck;
}

void Form1Clock::loadKinmuInterval()
{
    kinmuInterval = settingOr("インターバル通知機能", 0) == 1;
    // Read even when the notice is off, so the minutes alone do not tell whether it applies;
    // kinmuInterval does.
    kinmuIntervalMinutes = settingOr("インターバル時間", 0);
    DBG_LOG << "インターバル:" << kinmuInterval << kinmuIntervalMinutes;
}

void Form1Clock::loadFukusuKubun()
{
    // Multiple-category selection stays off on the clock screen, whatever the
    // setting says.
    fukusuKubun = false;
}
