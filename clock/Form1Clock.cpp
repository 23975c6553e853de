#include "Form1Clock.h"

#include "BacklightHook.h"
#include "BeepModule.h"
#include "ChimeModule.h"
#include "ClockRules.h"
#include "CloudAPI.h"
#include "CloudWarker.h"
#include "CommandRunner.h"
#include "DBBento.h"
#include "DBBulletin.h"
#include "DBDakoku.h"
#include "DBMaster.h"
#include "DBSetting.h"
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
#include "PrinterModule.h"
#include "SoundModule.h"
#include "VeltoAPI.h"
#include "VeltoWarker.h"
#include "XSystem.h"

#include <QFile>
#include <QTimer>
#include <cstdio>
#include <unistd.h>

namespace
{

QString L(const char* text)
{
    return QString::fromUtf8(text);
}

QString tf(bool b)
{
    return b ? QStringLiteral("true") : QStringLiteral("false");
}

// A setting read with a default for a row that cannot be read.
int settingOr(const char* jname, int fallback)
{
    int v = fallback;
    if (!DBSetting::getSetting(L(jname), &v))
        return fallback;
    return v;
}

int settingOr(const QString& jname, int fallback)
{
    int v = fallback;
    if (!DBSetting::getSetting(jname, &v))
        return fallback;
    return v;
}

const char* const kLockFile = "/tmp/halvernx.lock";
const char* const kUnlockFile = "/tmp/halvernx.unlock";
const char* const kFingerUpdateFile = "/tmp/finger.update";

// Where the clock screen draws, per design (0, 1, 2).
struct Point {
    int x;
    int y;
};
struct FaceLayout {
    Point date, ampm, hourTens, hourOnes, colon, minuteTens, minuteOnes;
    int shift24;
    Point antenna12, antenna24, comm12, comm24, infoFrame, infoText, lineIcon;
};
const FaceLayout kFace[3] = {
    {{405, 27}, {454, 95}, {70, 55}, {153, 55}, {235, 52}, {276, 55}, {359, 55}, 25, {474, 63},
        {499, 100}, {504, 69}, {529, 106}, {29, 188}, {300, 195}, {477, 196}},
    {{55, 35}, {424, 39}, {270, 29}, {297, 29}, {324, 28}, {340, 29}, {367, 29}, 15, {480, 35},
        {495, 35}, {510, 41}, {525, 41}, {29, 74}, {300, 80}, {477, 83}},
    {{40, 60}, {470, 58}, {190, 35}, {246, 35}, {300, 35}, {330, 35}, {384, 35}, 15, {490, 33},
        {500, 62}, {520, 39}, {530, 68}, {29, 124}, {300, 130}, {477, 133}},
};

// First row y and rows of the stamp grid of designs 0 and 1.
int firstRowY(int design)
{
    return design == 1 ? 114 : 230;
}
int gridRows(int design)
{
    return design == 1 ? 4 : 2;
}

// The identification popups' frames.
QString identificationFrame(int pageCode)
{
    switch (pageCode) {
    case 1:
        return L("個人別勤務照会");
    case 2:
        return L("個人別実績照会");
    case 3:
        return L("個人別打刻照会");
    case 9:
        return L("シフト確認");
    case 21:
        return L("アラート個人");
    default:
        return QString();
    }
}

CloudWarker* g_cloudProxy = nullptr;
CloudAPI* g_cloudClient = nullptr;
VeltoWarker* g_veltoProxy = nullptr;
VeltoAPI* g_veltoClient = nullptr;

void exitNow(int code)
{
    // The daily reboot: the power-off program is on its way; nothing of this
    // process needs an orderly end (the database files are closed between
    // queries), and the other threads must not run destructors under us.
    std::fflush(nullptr);
    ::_exit(code);
}
Form1Clock::ExitHandler g_exit = &exitNow;

CloudWarker* cloudProxy()
{
    return g_cloudProxy ? g_cloudProxy : CloudWarker::getInstance();
}
CloudAPI* cloudClient()
{
    return g_cloudClient ? g_cloudClient : CloudAPI::getInstance();
}
VeltoWarker* veltoProxy()
{
    return g_veltoProxy ? g_veltoProxy : VeltoWarker::getInstance();
}
VeltoAPI* veltoClient()
{
    return g_veltoClient ? g_veltoClient : VeltoAPI::getInstance();
}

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

bool wakeBacklight()
{
    return MyTimer::getInstance()->setBacklight();
}

} // namespace

void Form1Clock::setCloudClients(CloudWarker* proxy, CloudAPI* client)
{
    g_cloudProxy = proxy;
    g_cloudClient = client;
}

void Form1Clock::setVeltoClients(VeltoWarker* proxy, VeltoAPI* client)
{
    g_veltoProxy = proxy;
    g_veltoClient = client;
}

void Form1Clock::setExitHandler(ExitHandler handler)
{
    g_exit = handler ? handler : &exitNow;
}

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
    if (FingerModule::isActive()) {
        connect(finger, &FingerModule::sigUpload, this, &Form1Clock::uploadFinger);
        connect(finger, &FingerModule::sigDetectFinger, this, &Form1Clock::detectFinger);
        connect(finger, &FingerModule::cardTouch, this, &Form1Clock::onCardTouch);
        finger->reqLedOrange(0, -1);
        finger->transAllFvData();
    }

    chime = ChimeModule::getInstance();
    chime->init();

    clockKeypad = new Keypad(this, 270, 81, L("時計画面"), {0}, true);
    clockKeypad->deactivate();

    transferLocked = false;
    transferLockTime = QDateTime::fromSecsSinceEpoch(0);
    settingsChanged = true;
    shukinMukouText.clear();
    shukinMukou = shukinModeActive = taikinModeActive = false;
    dakokuCapacityMax = 50000;
    clearSelectedKubunList();
    latestSelectedKubun.kubun = 0;
    pendingKubun.kubun = 0;

    deleteLockFile();

    bentoCloseRetryTimer = new QTimer(this);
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
        clockTimer = nullptr;
        myTimer = nullptr;
        if (XSystem::mode() == XSystem::Cloud) {
            cloudWarker = cloudProxy();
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
                QObject::connect(ICCardModule::getInstance(), &ICCardModule::cardTouch, menu,
                    &Form3PopMenu::onCardTouch);
                QObject::connect(MagCardModule::getInstance(), &MagCardModule::cardTouch, menu,
                    &Form3PopMenu::onCardTouch);
                return menu;
            });
    if (!PageRegistry::has(24))
        PageRegistry::add(24, QStringLiteral("Form3SetteiMenu"),
            [](QObject* parent, const PageRegistry::PageArgs& args) -> QObject* {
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
    if (ret == 1)
        drawStartScreen(info);
}

void Form1Clock::uploadFinger(int cnt, int max)
{
    ++selftick;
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
    if (ret == 1) {
        if (!myTimer)
            myTimer = MyTimer::getInstance();
        loadSettings(true);
        settingsChanged = true;
        returnPage(nullptr, false);
    } else if (ret != 2) {
        if (formActive == 2 && option == QLatin1String("success")) {
            settingsChanged = true;
            returnPage(nullptr, false);
        }
    }
    MyTimer::getInstance()->setDataRequest();
}

void Form1Clock::readyVellum()
{
    if (formActive == 1) {
        DBG_LOG << "アクティブ化";
        formActive = 2;
    }
}

void Form1Clock::stateReset()
{
    latestSelectedKubun.kubun = 0;
    pendingKubun.kubun = 0;
    panelPage = 0;
}

void Form1Clock::changeSettings()
{
    settingsChanged = true;
}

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

    SoundModule::setSystemVolume();
    BeepModule::setSystemVolume();
    chime->setNextChime();
    MagCardModule::getInstance()->flushSetting();
    XSystem::getInstance()->initTelephoneLine(settingOr("着信切替", 0) == 0);
    loadDakokuCapacityLevel();

    if (!settingsChanged)
        return;
    settingsChanged = false;

    // Only the first full load of the process wires the timers; a second
    // start-up report must not wire them twice.
    if (first && !clockTimer) {
        clockTimer = new QTimer(this);
        connect(clockTimer, &QTimer::timeout, this, &Form1Clock::dispClockParts);
        clockTimer->setInterval(100);
        clockTimer->start();

        myTimer = MyTimer::getInstance();
        connectScheduler();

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

    menuSlotValues.clear();
    for (int slot = 0; slot < 7; ++slot)
        menuSlotValues << settingOr(L("時計画面メニュー%1").arg(slot), -1);
    demoAlertArea = XSystem::isDemoMode() && settingOr("不法侵入アラートデモ", 0) == 1;
    wiredNic = NetworkManager::nowSettingNic();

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
    gamenMode = GamenMode(v < 0 ? 0 : (v > 2 ? 2 : v));
    DBG_LOG << "時計画面:" << int(gamenMode);

    int f = 1;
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
    shukinMukou = shukinModeActive = taikinModeActive = false;

    const QDateTime now = HxClock::now();
    const int mStart = settingOr("出勤無効時間帯(開始)", -1);
    const int mEnd = settingOr("出勤無効時間帯(終了)", -1);
    if (ClockRules::inMukouBand(now, mStart, mEnd)) {
        shukinMukou = true;
        shukinMukouText = L("出勤無効時間帯　%1～%2")
                              .arg(Keypad::toText(L("時刻"), mStart, false),
                                  Keypad::toText(L("時刻"), mEnd, false));
    }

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
    dakokuErrorCheck = settingOr("出退勤打刻エラー処理", 0) == 1;
    DBG_LOG << "出退勤打刻エラー処理:" << dakokuErrorCheck;
}

void Form1Clock::loadKinmuInterval()
{
    kinmuInterval = settingOr("インターバル通知機能", 0) == 1;
    kinmuIntervalMinutes = settingOr("インターバル時間", 0);
    DBG_LOG << "インターバル:" << kinmuInterval << kinmuIntervalMinutes;
}

void Form1Clock::loadFukusuKubun()
{
    // Multiple-category selection stays off on the clock screen, whatever the
    // setting says.
    fukusuKubun = false;
}

// ---------------------------------------------------------------------------
// Page switchboard

void Form1Clock::leaveScreen(QObject* screen)
{
    if (!screen)
        return;
    // Nothing of the four sources may reach the screen once it is left.
    QObject::disconnect(myLabel, nullptr, screen, nullptr);
    QObject::disconnect(icCard, nullptr, screen, nullptr);
    QObject::disconnect(magCard, nullptr, screen, nullptr);
    QObject::disconnect(finger, nullptr, screen, nullptr);
    if (screen == currentForm)
        currentForm = nullptr;
    if (screen == popAlart)
        popAlart = nullptr;
    delete screen;
}

void Form1Clock::leaveOtherScreens(QObject* keep)
{
    // One screen at a time: a confirmation popup or a screen that the mover
    // did not name goes too, so none is left behind listening.
    if (popAlart && popAlart != keep)
        leaveScreen(popAlart);
    if (currentForm && currentForm != keep)
        leaveScreen(currentForm);
}

void Form1Clock::movePageTo(int pageCode, QObject* from, const PageRegistry::PageArgs& args,
    bool resetFirst, bool logDelete)
{
    formActive = 0;
    if (pageCode == 0)
        return;
    XSystem::lockWebSerive();
    if (resetFirst)
        stateReset();
    if (from) {
        if (logDelete)
            DBG_LOG << "delete.";
        leaveScreen(from);
    }
    leaveOtherScreens(nullptr);
    currentForm = PageRegistry::create(pageCode, this, args);
    if (!currentForm) {
        // A key that names no page: back to the clock screen rather than an
        // empty display.
        ERR_LOG << "画面なし pageCode:" << pageCode;
        returnPage(nullptr, false);
        return;
    }
    if (!resetFirst)
        stateReset();
    setClockModoriTimer();
}

namespace
{

// A code the switchboard cannot open: refused before anything changes.
bool refuseUnbuilt(int pageCode)
{
    if (pageCode == 0 || PageRegistry::has(pageCode))
        return false;
    const QString screen = PageRegistry::tableScreen(pageCode);
    if (screen.isEmpty())
        ERR_LOG << "ページコード範囲外:" << pageCode;
    else
        ERR_LOG << "画面未実装:" << pageCode << screen;
    return true;
}

} // namespace

void Form1Clock::movePage(int pageCode, QObject* from)
{
    if (refuseUnbuilt(pageCode)) {
        if (from)
            returnPage(from, false);
        return;
    }
    PageRegistry::PageArgs args;
    args.mode = MenuModes::Normal;
    movePageTo(pageCode, from, args, true, true);
}

void Form1Clock::moveToMenu(int pageCode, QObject* from, MenuModes::MenuMode mode)
{
    if (refuseUnbuilt(pageCode)) {
        if (from)
            returnPage(from, false);
        return;
    }
    PageRegistry::PageArgs args;
    args.mode = mode;
    movePageTo(pageCode, from, args, false, true);
}

void Form1Clock::moveToShosai(int pageCode, QObject* from, QString itemId)
{
    if (refuseUnbuilt(pageCode)) {
        if (from)
            returnPage(from, false);
        return;
    }
    PageRegistry::PageArgs args;
    args.item = itemId;
    movePageTo(pageCode, from, args, false, false);
}

void Form1Clock::moveToShokai(int pageCode, QObject* from, QString a, QString b)
{
    PageRegistry::PageArgs args;
    args.a = a;
    args.b = b;
    int code = pageCode;
    if (pageCode == 17 && !DBMaster::existsGroup()) {
        // Without groups the choice is skipped: the page the key names opens
        // for all users.
        code = PageRegistry::groupTargetPage(a);
        DBG_LOG << "グループなし:" << a << code;
        args = PageRegistry::PageArgs();
        if (code == 6) {
            args.a = b;
            args.b = QStringLiteral("-1");
        } else {
            args.b = QStringLiteral("-1");
        }
        if (code == 0) {
            ERR_LOG << "グループ選択の行き先なし:" << a;
            if (from)
                returnPage(from, false);
            return;
        }
    }
    if (refuseUnbuilt(code)) {
        if (from)
            returnPage(from, false);
        return;
    }
    movePageTo(code, from, args, false, false);
}

void Form1Clock::moveToAlert(int pageCode, QObject* from)
{
    const QString frame = identificationFrame(pageCode);
    if (frame.isEmpty() && refuseUnbuilt(pageCode)) {
        if (from)
            returnPage(from, false);
        return;
    }
    if (frame.isEmpty() && pageCode != 23) {
        ERR_LOG << "ページコード範囲外:" << pageCode;
        return;
    }
    formActive = 0;
    XSystem::lockWebSerive();
    leaveScreen(from);
    leaveOtherScreens(nullptr);
    if (!frame.isEmpty()) {
        QString prompt;
        if (FingerModule::isActive())
            prompt = L("認証装置に指を置いてください");
        else if (XSystem::getModel() == 0)
            prompt = L("カードをタッチしてください");
        else if (XSystem::getModel() == 1)
            prompt = L("カードを通してください");
        auto* popup = new Form3PopAlart(this, Form3PopAlart::Identification, QString(),
            selectedKubunList, frame, prompt);
        connectIdentification(popup);
        currentForm = popup;
    } else {
        currentForm = PageRegistry::create(23, this, PageRegistry::PageArgs());
        stateReset();
    }
    setClockModoriTimer();
}

void Form1Clock::connectIdentification(QObject* screen)
{
    auto* popup = qobject_cast<Form3PopAlart*>(screen);
    if (!popup)
        return;
    connect(icCard, &ICCardModule::cardTouch, popup, &Form3PopAlart::cardTouch);
    connect(magCard, &MagCardModule::cardTouch, popup, &Form3PopAlart::cardTouch);
    if (FingerModule::isActive()) {
        connect(finger, &FingerModule::cardTouch, popup, &Form3PopAlart::cardTouch);
        connect(finger, &FingerModule::sigDetectFinger, popup, &Form3PopAlart::detectFinger);
    }
}

void Form1Clock::returnPage(QObject* from, bool keepLock)
{
    if (!keepLock) {
        XSystem::unlockWebSerive();
        transferLocked = false;
        deleteLockFile();
    }
    formActive = 1;
    lastSecond = -1;
    QObject* screen = currentForm;
    QObject* popup = popAlart;
    currentForm = nullptr;
    popAlart = nullptr;
    MyTimer::getInstance()->stopClockModori();
    allowCardTouch = false;
    clockKeypad->deactivate();
    lastUserID = -1;
    lastKubun = -1;
    resetPanel();
    leaveScreen(from);
    // A screen or popup other than `from` is not left behind either.
    if (popup && popup != from)
        leaveScreen(popup);
    if (screen && screen != from && screen != popup)
        leaveScreen(screen);
    if (!keepLock)
        loadSettings(false);
    resetSelectedKubunList(true, DBPanel::PanelItem());
    infoText.clear();
    rebuildClockScreen(true);
    uraMenuStep = 0;
}

void Form1Clock::setClockModoriTimer()
{
    if (currentForm)
        MyTimer::getInstance()->setClockModori();
}

void Form1Clock::stopClockModoriTimer()
{
    MyTimer::getInstance()->stopClockModori();
}

// ---------------------------------------------------------------------------
// Scheduled duties

void Form1Clock::deleteLockFile()
{
    const QString path = hxPath(L(kLockFile));
    if (QFile::exists(path)) {
        IFO_LOG << "halvernx.lock 削除";
        QFile::remove(path);
    }
}

void Form1Clock::deleteUnlockFile()
{
    const QString path = hxPath(L(kUnlockFile));
    if (QFile::exists(path)) {
        IFO_LOG << "halvernx.unlock 削除";
        QFile::remove(path);
    }
}

bool Form1Clock::cloudBusy()
{
    switch (XSystem::mode()) {
    case XSystem::Cloud:
        return cloudClient()->busy();
    case XSystem::Velto:
        return veltoClient()->busy();
    default:
        return false;
    }
}

void Form1Clock::timeoutHandlerUraMenu()
{
    uraMenuStep = 0;
}

void Form1Clock::timeoutHandlerTouchYusen()
{
    resetSelectedKubunList(true, DBPanel::PanelItem());
    updateScreen();
}

void Form1Clock::timeoutHandlerDaiichiModori(bool update)
{
    DBG_LOG << "update:" << update;
    if (panelPage == 0)
        return;
    clockKeypad->deactivate();
    if (settingOr("第1画面に戻る秒数", 0) > 0)
        panelPage = 0;
    resetSelectedKubunList(true, DBPanel::PanelItem());
    if (update)
        updateScreen();
}

void Form1Clock::timeoutHandlerFukusuKubun()
{
    if (selectedKubunList.size() < 2)
        return;
    resetSelectedKubunList(false, selectedKubunList.last());
    updateScreen();
}

void Form1Clock::timeoutHandlerCardValidTime(bool update)
{
    if (update)
        updateScreen();
}

void Form1Clock::timeoutHandlerShukinMukou(bool enabled)
{
    if (enabled) {
        shukinMukouText = L("出勤無効時間帯　%1～%2")
                              .arg(Keypad::toText(L("時刻"), settingOr("出勤無効時間帯(開始)", -1), false),
                                  Keypad::toText(L("時刻"), settingOr("出勤無効時間帯(終了)", -1), false));
    } else {
        shukinMukouText.clear();
    }
    shukinMukou = enabled;
    resetSelectedKubunList(true, DBPanel::PanelItem());
    updateScreen();
}

void Form1Clock::timeoutHandlerShukinMode(bool enabled, bool update)
{
    shukinModeActive = enabled;
    resetSelectedKubunList(true, DBPanel::PanelItem());
    if (update)
        updateScreen();
}

void Form1Clock::timeoutHandlerTaikinMode(bool enabled)
{
    taikinModeActive = enabled;
    resetSelectedKubunList(true, DBPanel::PanelItem());
    updateScreen();
}

void Form1Clock::timeoutHandlerClockModori()
{
    IFO_LOG << "時計画面戻り";
    if (currentForm)
        returnPage(currentForm, false);
    else if (clockKeypad->active())
        returnPage(nullptr, false);
}

void Form1Clock::timeoutDataRequest(bool shotFlag)
{
    if (XSystem::mode() == XSystem::Basic)
        return;
    if (formActive != 2) {
        IFO_LOG << "時計画面以外のためパス";
        MyTimer::getInstance()->setDataRequest();
        return;
    }
    if (!shotFlag)
        NetworkManager::syncNtpServer();
    unsigned int unsent = 0;
    if (!DBDakoku::getDakokuUnsentCount(&unsent)) {
        ERR_LOG << "未送信打刻件数 取得失敗";
        MyTimer::getInstance()->setDataRequest();
        return;
    }
    if (XSystem::mode() == XSystem::Cloud) {
        if (!shotFlag && unsent > 0) {
            cloudProxy()->startDataRequest(3);
        } else {
            DBG_LOG << "定時送信しない";
            MyTimer::getInstance()->setDataRequest();
        }
        return;
    }
    if (!shotFlag)
        veltoProxy()->startDataRequest(3, QString(), QString());
    else if (unsent > 0)
        veltoProxy()->startDataRequest(2, QString(), QString());
    else
        MyTimer::getInstance()->setDataRequest();
}

void Form1Clock::timeoutBentoClose(int pageCode, QDateTime starttime)
{
    const int date = int(starttime.toSecsSinceEpoch());
    if (DBBento::setOrderClose(date, pageCode, 0, 0, false)) {
        IFO_LOG << "弁当を締めきりました。" << pageCode << date;
        return;
    }
    ERR_LOG << "弁当の締切に失敗しました。" << pageCode << date;
    // A failed close is not left for tomorrow: the orders would stay open
    // and unstamped. It is tried again at every tick until it succeeds.
    const QPair<int, QDateTime> close(pageCode, starttime);
    if (!pendingBentoCloses.contains(close))
        pendingBentoCloses.append(close);
    bentoCloseRetryTimer->start();
}

void Form1Clock::retryBentoClose()
{
    QList<QPair<int, QDateTime>> still;
    for (const auto& close : pendingBentoCloses) {
        const int date = int(close.second.toSecsSinceEpoch());
        // Closed meanwhile by someone else: nothing left to do.
        if (DBBento::existsOrderClose(date, close.first))
            continue;
        if (DBBento::setOrderClose(date, close.first, 0, 0, false))
            IFO_LOG << "弁当を締めきりました。" << close.first << date;
        else
            still.append(close);
    }
    pendingBentoCloses = still;
    if (pendingBentoCloses.isEmpty())
        bentoCloseRetryTimer->stop();
}

void Form1Clock::timeoutReboot()
{
    if (formActive == 2 && !transferLocked && !cloudBusy()) {
        CommandRunner::runShell(QStringLiteral("/HVX/bin/hvx_force_power_off &"));
        IFO_LOG << "Reboot exit";
        g_exit(1);
        return;
    }
    DBG_LOG << "リブート延長";
    MyTimer::getInstance()->setReboot2();
}

void Form1Clock::reloadAfterTransfer()
{
    IFO_LOG << "TransHVX後、更新";
    deleteUnlockFile();
    settingsChanged = true;
    transferLocked = false;
    transferLockTime = QDateTime::fromSecsSinceEpoch(0);
    if (settingOr("着信切替", 0) == 1) {
        DBG_LOG << "回線を切り替える";
        XSystem::endModemLine();
    } else {
        DBG_LOG << "回線は継続する";
    }
    const QString fingerUpdate = hxPath(L(kFingerUpdateFile));
    if (QFile::exists(fingerUpdate)) {
        QFile::remove(fingerUpdate);
        finger->transAllFvData();
    }
    returnPage(nullptr, false);
}

void Form1Clock::timeoutHandlerHvxLock()
{
    const QString lockPath = hxPath(L(kLockFile));
    const QString unlockPath = hxPath(L(kUnlockFile));
    bool reload = false;
    if (formActive == 2) {
        if (QFile::exists(lockPath)) {
            transferLocked = true;
            QFile f(lockPath);
            if (!f.open(QIODevice::ReadOnly)) {
                ERR_LOG << "Open failed " << kLockFile;
            } else {
                const QString text = QString::fromLatin1(f.read(256));
                DBG_LOG << "halvernx.lock 読取" << text;
                bool ok = false;
                const qulonglong t = text.trimmed().toULongLong(&ok);
                transferLockTime = QDateTime::fromSecsSinceEpoch(ok ? qint64(t) : 0);
                bool connected = false;
                {
                    // netstat is waited for up to its bound.
                    HeartbeatPass pass;
                    connected = NetworkManager::apiPortStatus();
                }
                if (connected) {
                    DBG_LOG << "通信中";
                } else {
                    const qint64 lockSecs = transferLockTime.toSecsSinceEpoch();
                    const qint64 now = HxClock::currentSecs();
                    if (lockSecs != 0 && now > lockSecs + 300) {
                        IFO_LOG << "halvernx.lock 削除(異常あり)" << QString::number(now);
                        QFile::remove(lockPath);
                        reload = true;
                    }
                }
            }
        } else if (transferLocked) {
            IFO_LOG << "halvernx.lock 削除済み(正常)";
            if (QFile::exists(unlockPath))
                DBG_LOG << "halvernx.unlock あり";
            else
                ERR_LOG << "halvernx.unlock なし";
            reload = true;
        } else if (QFile::exists(unlockPath)) {
            IFO_LOG << "halvernx.unlock あり";
            reload = true;
        }
    }
    if (reload)
        reloadAfterTransfer();
    MyTimer::getInstance()->setHvxLock();
}

// ---------------------------------------------------------------------------
// Stamp categories and selection

DBPanel::PanelItem Form1Clock::getKubunCode(QString id)
{
    // "_BG_X%1_Y%2": the column at index 5, the row at index 8.
    const int column = id.size() > 5 && id.at(5).isDigit() ? id.at(5).digitValue() : 0;
    const int row = id.size() > 8 && id.at(8).isDigit() ? id.at(8).digitValue() : 0;
    const int position = row * 5 + column;
    const QString code
        = DBPanel::toButtonCode(gamenMode == Gamen1 ? 1 : 0, panelPage, position);
    const auto it = panelMap.constFind(code);
    if (it == panelMap.constEnd())
        return DBPanel::PanelItem();
    BeepModule::playTouchOK();
    return *it;
}

DBPanel::PanelItem Form1Clock::getPanelItem(int kind)
{
    for (auto it = panelMap.constBegin(); it != panelMap.constEnd(); ++it)
        if (it->kubun == kind)
            return *it;
    return DBPanel::PanelItem();
}

bool Form1Clock::findKubunCode(const QList<int>& list, int lo, int hi)
{
    for (int v : list)
        if (lo <= v && v <= hi)
            return true;
    return false;
}

void Form1Clock::clearSelectedKubunList()
{
    selectedKubunList.clear();
    infoText.clear();
}

void Form1Clock::appendSelectedKubunList(DBPanel::PanelItem added)
{
    if (added.kubun <= 0)
        return;
    if (added.kubun == 1 && shukinMukou)
        return;
    if (added.need_mastercard)
        return;
    selectedKubunList.append(added);
    setLatestSelectedKubun(added);
    infoText.clear();
}

void Form1Clock::setLatestSelectedKubun(DBPanel::PanelItem latest)
{
    latestSelectedKubun = latest;
    pendingKubun.kubun = 0;
}

void Form1Clock::selectPanel(DBPanel::PanelItem tapped)
{
    DBG_LOG << "entry." << tapped.kubun;
    MyTimer* t = MyTimer::getInstance();
    if (tapped.kubun >= 600 && tapped.kubun <= 699) {
        clearSelectedKubunList();
        t->stopFukusuKubun();
        t->setTouchYusen();
        t->setDaiichiModori();
        return;
    }
    bool selected = false;
    for (const DBPanel::PanelItem& s : selectedKubunList)
        selected = selected || s.button_code == tapped.button_code;
    if (selected && gamenMode != Gamen2) {
        for (int i = 0; i < selectedKubunList.size(); ++i) {
            const DBPanel::PanelItem& s = selectedKubunList.at(i);
            if (s.kubun == tapped.kubun && s.name == tapped.name) {
                selectedKubunList.removeAt(i);
                break;
            }
        }
        lastKubun = -1;
        setLatestSelectedKubun(tapped);
        infoText.clear();
        DBG_LOG << "区分削除 :" << tapped.kubun;
    } else if (!fukusuKubun || gamenMode == Gamen2) {
        clearSelectedKubunList();
        appendSelectedKubunList(tapped);
        DBG_LOG << "区分採用 :" << tapped.kubun << tapped.name;
    } else {
        t->setFukusuKubun();
        if (DBPanel::isBentoKubun(tapped.kubun))
            selectPanelBento(tapped);
        else
            selectPanelMulti(tapped);
    }
    t->setTouchYusen();
    t->setDaiichiModori();
    if (selectedKubunList.size() < 2)
        t->stopFukusuKubun();
    else
        t->setFukusuKubun();
}

void Form1Clock::selectPanelMulti(DBPanel::PanelItem)
{
}

void Form1Clock::resetSelectedKubunList(bool clear, DBPanel::PanelItem added)
{
    DBG_LOG << "clear:" << clear << "kubun:" << added.kubun << "size:" << selectedKubunList.size();
    DBG_LOG << "touchYusen:" << touchYusen << "shutaikinModeOn:" << shutaikinModeOn
            << "shutaikinMode:" << shutaikinMode << "latest:" << latestSelectedKubun.kubun;
    if (clear) {
        clearSelectedKubunList();
        lastUserID = -1;
        lastKubun = -1;
    }
    if (added.kubun != 0)
        appendSelectedKubunList(added);
    bool tookLatest = false;
    if (selectedKubunList.isEmpty() && !touchYusen) {
        auto preset = [this](const DBPanel::PanelItem& p) {
            if (p.kubun > 0 && p.page_code == panelPage)
                appendSelectedKubunList(p);
        };
        switch (shutaikinMode) {
        case 0:
            if (shukinModeActive && presetShukin.kubun > 0)
                preset(presetShukin);
            else if (taikinModeActive && presetTaikin.kubun > 0)
                preset(presetTaikin);
            break;
        case 1:
            preset(presetShukin);
            break;
        case 2:
            preset(presetTaikin);
            break;
        case 3:
            preset(presetShutaikin);
            break;
        case 4:
            if (latestSelectedKubun.kubun > 0 && latestSelectedKubun.page_code == panelPage
                && latestSelectedKubun.gamen_code == int(gamenMode)) {
                DBG_LOG << "採用";
                appendSelectedKubunList(latestSelectedKubun);
                tookLatest = true;
            } else {
                DBG_LOG << "不採用";
            }
            break;
        default:
            break;
        }
    }
    if (shutaikinMode != 4) {
        latestSelectedKubun.kubun = 0;
        pendingKubun.kubun = 0;
    }
    Q_UNUSED(tookLatest)
    infoText.clear();
}

// ---------------------------------------------------------------------------
// Stamp recording

void Form1Clock::onCardTouch(bool ret, QString cardID, int cardAuth, int userID, QString userName)
{
    IFO_LOG << "formActive:" << formActive << "allowCardTouch:" << allowCardTouch << "ret:" << ret
            << "cardID:" << cardID << "cardAuth:" << cardAuth << "userID:" << userID
            << "userName:" << userName;
    setClockModoriTimer();

    if (formActive != 2 && !allowCardTouch)
        return;
    MyTimer* t = MyTimer::getInstance();
    t->setBacklight();

    const bool fromFinger = cardID == QLatin1String("finger");
    if (cardAuth == 1 && XSystem::isDemoMode()) {
        BeepModule::playTouchNG();
        showKeypad();
        resetPanel();
        return;
    }
    if (cardAuth == 3) {
        ERR_LOG << "禁止カード";
        showError(L("利用できないカードです"));
        ICCardModule::playNGSound();
        resetPanel();
        return;
    }
    if (cardID == QLatin1String("magcard") && cardAuth == 2) {
        BeepModule::playBuzzerNG();
        return;
    }
    if (infoText == L("受付時間外です")) {
        BeepModule::playBuzzerNG();
        return;
    }
    if (cardAuth == 1 && !selectedKubunList.isEmpty()) {
        t->stopTouchYusen();
        t->stopDaiichiModori();
        t->stopFukusuKubun();
        BeepModule::playTouchOK();
        showKeypad();
        return;
    }
    if (pendingKubun.kubun > 0) {
        bool pendingSelected = false;
        for (const DBPanel::PanelItem& s : selectedKubunList)
            pendingSelected = pendingSelected || s.kubun == pendingKubun.kubun;
        if (pendingSelected) {
            DBG_LOG << "禁止区分打刻 :" << pendingKubun.kubun;
        } else if (cardAuth == 1) {
            BeepModule::playTouchOK();
            selectedKubunList.append(pendingKubun);
            infoText.clear();
            t->setTouchYusen();
            t->setDaiichiModori();
            updateScreen();
            return;
        } else {
            DBG_LOG << "禁止区分 制限解除失敗";
            ICCardModule::playNGSound();
            return;
        }
    }
    if (cardAuth == 1) {
        showError(L("区分が選択されていません"));
        BeepModule::playBuzzerNG();
        resetPanel();
        return;
    }
    if (ret && userID != 0) {
        if (userID == lastUserID && lastKubun == latestSelectedKubun.kubun) {
            DBG_LOG << "同一人物のカードタッチ" << userID;
            if (fromFinger)
                finger->reqLedOrange(0, -1);
            return;
        }
        if (currentForm)
            leaveScreen(currentForm);
        t->stopTouchYusen();
        t->stopFukusuKubun();
        t->stopDaiichiModori();
        lastUserID = userID;
        lastKubun = latestSelectedKubun.kubun;
        if (fromFinger)
            finger->reqLedGreen(2, 1);
        if (selectedKubunList.isEmpty()) {
            showError(L("区分が選択されていません"));
            BeepModule::playBuzzerNG();
            resetPanel();
            return;
        }
        if (DBPanel::isBentoKubun(selectedKubunList))
            tryPrintAndSaveBento(userID, userName);
        else
            trySaveDakoku(userID, userName);
        return;
    }
    if (fromFinger) {
        finger->reqLedRed(2, 1);
        ICCardModule::playNGSound();
        if (!allowCardTouch) {
            infoText = L("指静脈は認証できませんでした");
            setInfo();
            myLabel->setCopy();
            myLabel->setFlash();
            myLabel->setPast();
            t->setDaiichiModori();
        }
        return;
    }
    ERR_LOG << "不正ユーザ";
    showError(L("氏名の登録がありません"));
    ICCardModule::playNGSound();
    resetPanel();
}

void Form1Clock::detectFinger(int ret, int status)
{
    DBG_LOG << ret << status;
    setClockModoriTimer();
    if (formActive != 2 && !allowCardTouch) {
        DBG_LOG << "アクティブではない";
        return;
    }
    MyTimer::getInstance()->setBacklight();
    if (ret == 0 && status != 0) {
        finger->reqLedGreen(1, -1);
        finger->reqConfirm();
        if (!allowCardTouch) {
            infoText = L("指静脈認証中");
            setInfo();
            myLabel->setCopy();
            myLabel->setFlash();
            myLabel->setPast();
        }
    }
}

void Form1Clock::trySaveDakoku(int userID, QString userName)
{
    const QDateTime now = HxClock::now();
    DBG_LOG << "dakokuCapacityLevel:" << dakokuCapacityLevel;
    if (dakokuCapacityLevel >= 6) {
        ERR_LOG << "打刻保存MAX！！";
        BeepModule::playTouchNG();
        lastUserID = -1;
        lastKubun = -1;
        return;
    }

    // The stamp is stored (the double stamp it replaces cancelled with it, in
    // one transaction) before anything tells the employee it was taken.
    QString storeError;
    if (!saveDakoku(userID, userName, now, &storeError)) {
        BeepModule::playTouchNG();
        // The employee may try again at once: the same-person guard must not
        // swallow the retry.
        lastUserID = -1;
        lastKubun = -1;
        if (dakokuDisplay == 0) {
            showPopAlert(5, userName, L("エラー"), storeError);
        } else {
            MyTimer* t = MyTimer::getInstance();
            t->stopFukusuKubun();
            t->setTouchYusen();
            t->setDaiichiModori();
            confirmOnInfoLine(storeError);
        }
        loadDakokuCapacityLevel();
        return;
    }

    QString errorText, shinseiText, intervalText;
    QList<Form3PopAlart::AlertMessage> alerts;
    QList<DBAlert::AlertItem> alertItems;
    bool lastFoundMissing = false;
    for (const DBPanel::PanelItem& s : selectedKubunList) {
        lastFoundMissing = appendDakokuError(userID, s.kubun, &errorText);
        if (errorText.isEmpty()) {
            appendAlertMessage(userID, s.kubun, &alerts, &alertItems);
            if (XSystem::isDemoMode())
                appendDemoError(userID, s.kubun, &alerts);
            if (alerts.isEmpty())
                appendShinsei(userID, &shinseiText);
        }
        appendKinmuInterval(s.kubun, &intervalText);
    }

    using ClockRules::Confirmation;
    const Confirmation c = ClockRules::chooseConfirmation(lastFoundMissing,
        !errorText.isEmpty(), !alerts.isEmpty(), !intervalText.isEmpty(), !shinseiText.isEmpty(),
        dakokuDisplay);
    switch (c) {
    case Confirmation::PopupMissingStamp:
    case Confirmation::PopupEarlierError:
        showPopAlert(ClockRules::popupOption(c), userName, ClockRules::popupFrame(c), errorText);
        break;
    case Confirmation::PopupAlerts:
        showPopAlert(ClockRules::popupOption(c), userName, QString(), alerts, alertItems);
        break;
    case Confirmation::PopupInterval:
        showPopAlert(ClockRules::popupOption(c), userName, ClockRules::popupFrame(c), intervalText);
        break;
    case Confirmation::PopupShinsei:
        showPopAlert(ClockRules::popupOption(c), userName, ClockRules::popupFrame(c), shinseiText);
        break;
    case Confirmation::PopupPlain:
        showPopAlert(ClockRules::popupOption(c), userName, QString(), QString());
        break;
    case Confirmation::InfoLine: {
        MyTimer* t = MyTimer::getInstance();
        t->stopFukusuKubun();
        t->setTouchYusen();
        t->setDaiichiModori();
        confirmOnInfoLine(ClockRules::stampedText(userName, selectedKubunList.first().name));
        lastUserID = -1;
        lastKubun = -1;
        break;
    }
    }

    if (!errorText.isEmpty())
        BeepModule::playTouchNG();
    else if (DBPanel::isShukinKubun(selectedKubunList))
        ICCardModule::playShukkinSound();
    else if (DBPanel::isTaikinKubun(selectedKubunList))
        ICCardModule::playTaikinSound();
    else
        ICCardModule::playOKSound();

    loadDakokuCapacityLevel();
}

void Form1Clock::confirmOnInfoLine(const QString& text)
{
    lastSecond = -1;
    setBackPicture();
    setPanelParts();
    setMenuParts();
    setMessageBoard();
    infoText = text;
    dispClockParts();
    myLabel->setPast();
}

bool Form1Clock::saveDakoku(int userID, QString userName, QDateTime now, QString* err)
{
    QList<int> kinds;
    QStringList names;
    for (const DBPanel::PanelItem& s : selectedKubunList) {
        kinds << s.kubun;
        names << s.name;
    }
    // The double stamp it replaces, every row of the attempt and its entries
    // of the recent-stamps list: one transaction, one commit.
    if (!DBDakoku::setDakokuAttempt(userID, kinds, now, userName, names)) {
        *err = L("打刻データを保存できませんでした");
        ERR_LOG << "打刻保存失敗！！" << userID;
        return false;
    }
    for (const DBPanel::PanelItem& s : selectedKubunList)
        IFO_LOG << "打刻保存 userID:" << userID << "kubunCode:" << s.kubun
                << "now:" << now.toString(QStringLiteral("yyyy/MM/dd hh:mm:ss"));
    return true;
}

void Form1Clock::setDakokuCapacityLevel(unsigned int unsent)
{
    dakokuCapacityLevel = ClockRules::capacityLevel(dakokuCapacityMax, qint64(unsent));
}

void Form1Clock::loadDakokuCapacityLevel()
{
    unsigned int unsent = 0;
    if (!DBDakoku::getDakokuUnsentCount(&unsent)) {
        ERR_LOG << "打刻未送信件数 取得失敗";
        return;
    }
    setDakokuCapacityLevel(unsent);
}

void Form1Clock::tryInputDataCard()
{
    formActive = 2;
    const QList<int> values = clockKeypad->getValues();
    const int number = values.isEmpty() ? 0 : values.first();
    clockKeypad->deactivate();
    if (number < 1) {
        BeepModule::playTouchNG();
        formActive = 1;
        allowCardTouch = false;
        returnPage(nullptr, false);
        return;
    }
    QString name;
    if (!DBMaster::getUserByUserID(number, &name, nullptr, nullptr, nullptr) || name.isEmpty())
        name = QStringLiteral("%1").arg(number, 9, 10, QLatin1Char('0'));
    onCardTouch(true, QString(), 0, number, name);
}

void Form1Clock::tryChangeMode()
{
    const QList<int> values = clockKeypad->getValues();
    const int value = values.isEmpty() ? 0 : values.first();
    const bool longEnough = clockKeypad->isMinimumOrMore();
    if (!longEnough || value < 0 || value > 2) {
        BeepModule::playTouchNG();
        if (longEnough)
            return; // a value outside the designs: the keypad stays
    } else {
        gamenMode = GamenMode(value);
    }
    loadPanels(gamenMode);
    returnPage(nullptr, false);
}

// ---------------------------------------------------------------------------
// Stamp messages and the confirmation popup

bool Form1Clock::appendDakokuError(int userID, int kind, QString* text)
{
    if (!dakokuErrorCheck)
        return false;
    const QDateTime now = HxClock::now();
    if (ClockRules::isCheckShukinKind(kind)) {
        const QDateTime reference
            = ClockRules::previousBusinessDay(now, settingOr("出勤日替時刻", -1));
        int day = int(reference.toSecsSinceEpoch());
        if (!DBDakoku::checkLatestTaikin(userID, &day)) {
            const QDateTime found = QDateTime::fromSecsSinceEpoch(day);
            DBG_LOG << "前回の勤務に問題が見つかりました" << found.date().month() << found.date().day();
            *text = ClockRules::missingClockOutText(found);
            return true;
        }
        return false;
    }
    if (ClockRules::isCheckTaikinKind(kind)) {
        const QDateTime reference
            = ClockRules::currentBusinessDay(now, kind, settingOr("退勤日替時刻", -1));
        const int day = int(reference.toSecsSinceEpoch());
        if (!DBDakoku::getDakokuShukkin(userID, day, nullptr)
            && !DBDakoku::getDakokuShoukai(QString::number(userID), day, 302, nullptr)) {
            DBG_LOG << "出勤がない？";
            *text = ClockRules::missingClockInText();
            return true;
        }
    }
    return false;
}

void Form1Clock::appendKinmuInterval(int kind, QString* text)
{
    if (kinmuInterval && ClockRules::isCheckTaikinKind(kind))
        *text = ClockRules::intervalText(HxClock::now(), kinmuIntervalMinutes);
}

bool Form1Clock::appendShinsei(int userID, QString* text)
{
    if (XSystem::mode() != XSystem::Basic)
        return false;
    int flag = 0;
    if (!DBMaster::getShinseiAlert(userID, &flag) || flag != 1) {
        DBG_LOG << "申請アラート OFF" << userID << flag;
        return false;
    }
    int count = 0;
    if (!DBDakoku::getShinseiNum(&count) || count < 1) {
        ERR_LOG << "申請件数参照NG" << userID;
        return false;
    }
    *text = L("申請が %1 件あります。").arg(count);
    return true;
}

bool Form1Clock::appendAlertMessage(int userID, int kind,
    QList<Form3PopAlart::AlertMessage>* list, QList<DBAlert::AlertItem>* shown)
{
    if (!ClockRules::isAlertKind(kind))
        return false;
    QList<DBAlert::AlertItem> items;
    if (!DBAlert::getAlert(userID, 3, &items))
        return false;
    bool added = false;
    for (const DBAlert::AlertItem& a : items) {
        list->append({a.type, a.message});
        // Marked shown once the popup is on screen, not before.
        shown->append(a);
        added = true;
    }
    return added;
}

bool Form1Clock::appendDemoError(int userID, int kind, QList<Form3PopAlart::AlertMessage>* list)
{
    if (!ClockRules::isDemoAlertKind(kind))
        return false;
    int id = 0;
    if (!DBSetting::getSetting(L("ストレスアラートID"), &id) || id != userID || list->size() >= 3)
        return false;
    list->append({1, L("月の残業が８０時間を超える恐れがあります。")});
    return true;
}

void Form1Clock::dropPopAlart()
{
    if (!popAlart)
        return;
    DBG_LOG << "alert active? " << popAlart;
    leaveScreen(popAlart);
    popAlart = nullptr;
}

void Form1Clock::showPopAlert(int option, QString name, QString frame, QString message)
{
    QList<Form3PopAlart::AlertMessage> lines;
    if (!message.isEmpty())
        lines.append({-1, message});
    showPopAlert(option, name, frame, lines);
}

void Form1Clock::showPopAlert(int option, QString name, QString frame,
    QList<Form3PopAlart::AlertMessage> lines, QList<DBAlert::AlertItem> alertsShown)
{
    formActive = 0;
    allowCardTouch = true;
    dropPopAlart();
    popAlart = new Form3PopAlart(this, option, name, selectedKubunList, frame, lines);
    connectIdentification(popAlart);
    if (!alertsShown.isEmpty()) {
        connect(popAlart, &Form3PopAlart::shown, this, [alertsShown] {
            for (const DBAlert::AlertItem& a : alertsShown)
                DBAlert::setAlertShown(a);
        });
    }
}

void Form1Clock::showError(QString message)
{
    showPopAlert(4, QString(), L("エラー"), message);
}

void Form1Clock::playPrintImpairedSound(int kind)
{
    if (gamenMode != Gamen2 || settingOr("視覚障がい者対応", 0) != 1)
        return;
    QString file;
    for (const DBPanel::PanelItem& s : selectedKubunList)
        if (s.kubun == kind)
            file = ClockRules::guideSound(kind);
    if (!file.isEmpty())
        SoundModule::play(file, SoundModule::DistInternal);
}

// ---------------------------------------------------------------------------
// Lunch boxes

int Form1Clock::bentoToday()
{
    return int(QDateTime(HxClock::now().date(), QTime(0, 0)).toSecsSinceEpoch());
}

QString Form1Clock::closedUserName(int date, int window)
{
    QString closer;
    if (!DBBento::getOrderClose(date, window, &closer))
        return QString();
    QString name;
    if (!DBMaster::getUserByUserID(closer.toInt(), &name, nullptr, nullptr, nullptr))
        return QString();
    return name;
}

void Form1Clock::loadBento()
{
    QList<QStringList> rows;
    DBBento::getBento(&rows);
    bentoList.clear();
    for (const QStringList& r : rows) {
        if (r.size() < 6)
            continue;
        BentoItem b;
        b.buttonCode = r.at(0);
        b.pageCode = r.at(1).toInt();
        b.position = r.at(2).toInt();
        b.kind = r.at(3).toInt();
        b.name = r.at(4);
        b.caption = r.at(5);
        b.column = b.position % 4;
        b.row = b.position / 4;
        bentoList.append(b);
    }
    DBG_LOG << "弁当数:" << bentoList.size();
}

bool Form1Clock::checkActiveSaveBento(int kind)
{
    QList<QStringList> rows;
    DBBento::getBento(&rows);
    QList<int> windows;
    for (const QStringList& r : rows)
        if (r.size() >= 4 && r.at(3).toInt() == kind)
            windows << r.at(1).toInt();
    const QTime t = HxClock::now().time();
    const int now = t.hour() * 60 + t.minute();
    activeBentoWindowClosed = false;
    bool foundClosed = false;
    int closedWindow = 0;
    for (int w : windows) {
        const int start = settingOr(L("弁当受付時間帯%1(開始)").arg(w + 1), -1);
        const int end = settingOr(L("弁当受付時間帯%1(終了)").arg(w + 1), -1);
        if (start < 0 || end < 0 || !(start <= now && now <= end))
            continue;
        if (!DBBento::existsOrderClose(bentoToday(), w)) {
            activeBentoWindow = w;
            activeBentoWindowClosed = false;
            return true;
        }
        foundClosed = true;
        closedWindow = w;
        activeBentoWindowClosed = true;
    }
    if (foundClosed) {
        activeBentoWindow = closedWindow;
        return true;
    }
    return false;
}

bool Form1Clock::canSaveBento()
{
    for (const DBPanel::PanelItem& s : selectedKubunList) {
        bool onMenu = false;
        for (const BentoItem& b : bentoList)
            onMenu = onMenu || b.kind == s.kubun;
        if (!onMenu)
            return false;
    }
    return true;
}

void Form1Clock::tryPrintAndSaveBento(int userID, QString userName)
{
    const QString closer = closedUserName(bentoToday(), activeBentoWindow);
    if (!closer.isEmpty() && activeBentoWindowClosed) {
        BeepModule::playBuzzerNG();
        showPopupBento(L("締切"), L("%1さんが").arg(closer), L("締切ました"));
        return;
    }
    if (selectedKubunList.isEmpty() || !checkActiveSaveBento(selectedKubunList.first().kubun)) {
        infoText = L("受付時間外です");
        selectedKubunList.clear();
        pendingKubun.kubun = 0;
        setPanelParts();
        setInfo();
        myLabel->setCopy();
        myLabel->setFlash();
        myLabel->setPast();
        BeepModule::playBuzzerNG();
        return;
    }
    if (activeBentoWindowClosed) {
        // Every window that covers now has closed: an order taken there would
        // never be closed or stamped.
        BeepModule::playBuzzerNG();
        const QString name = closedUserName(bentoToday(), activeBentoWindow);
        if (name.isEmpty())
            showPopupBento(L("締切"), L("受付は締切られました"), QString());
        else
            showPopupBento(L("締切"), L("%1さんが").arg(name), L("締切ました"));
        return;
    }
    const int printSetting = settingOr("食券の印刷", -1);
    const int paperOutSetting = settingOr("食券用紙切れ時の処理", -1);
    if (selectedKubunList.isEmpty())
        return;
    // A kind that is not on the menu is refused before a ticket is printed.
    if (!canSaveBento()) {
        BeepModule::playBuzzerNG();
        showPopupBento(L("受付"), L("注文の受付に失敗しました"), L("コードが異常です"));
        return;
    }
    bool printed = false;
    if (printSetting == 1) {
        printed = printBento(userID, userName);
        if (!printed && paperOutSetting != 1) {
            showPopupBento(L("エラー"), L("用紙切れです"), L("注文の受付はできません"));
            return;
        }
    }
    if (!saveBento(userID, userName, printed)) {
        BeepModule::playBuzzerNG();
        showPopupBento(L("受付"), L("注文の受付に失敗しました"),
            L("もう一度、注文処理を行なってください"));
        return;
    }
    if (printed || printSetting != 1) {
        DBG_LOG << "カード読取OK音鳴動";
        ICCardModule::playOKSound();
        if (dakokuDisplay != 0) {
            MyTimer* t = MyTimer::getInstance();
            t->stopFukusuKubun();
            t->setTouchYusen();
            t->setDaiichiModori();
            confirmOnInfoLine(ClockRules::orderedText(userName, selectedKubunList.first().name));
        } else {
            showPopupBento(L("受付"), L("%1さんの").arg(userName), L("弁当を受付けました"));
        }
        return;
    }
    showPopupBento(L("エラー"), L("用紙切れです"), L("補給してください"));
}

bool Form1Clock::saveBento(int userID, QString userName, bool printed)
{
    if (selectedKubunList.isEmpty())
        return false;
    const QDateTime now = HxClock::now();
    const int date = bentoToday();
    const bool early = settingOr("弁当締切前データ送信", -1) == 1;
    for (const DBPanel::PanelItem& s : selectedKubunList) {
        const DBPanel::PanelItem panel = getPanelItem(s.kubun);
        QString code = panel.button_code;
        int position = panel.pos_code;
        DBPanel::getCodeByBentoParam(
            DBPanel::GamenBento, activeBentoWindow, s.kubun, &code, &position);
        if (!DBBento::setOrder(code, date, uint(now.toSecsSinceEpoch()), activeBentoWindow,
                position, userID, s.kubun, printed, false, early))
            return false;
        if (early && !DBDakoku::setDakokuBento(userID, float(s.kubun), now, now))
            return false;
        IFO_LOG << "履歴保存 userName:" << userName
                << "now:" << now.toString(QStringLiteral("yyyy/MM/dd hh:mm:ss"))
                << "panel.name:" << panel.name;
        if (!DBDakoku::setDakokuLogLatest(userName, now, panel.name)) {
            BeepModule::playNG(128);
            ERR_LOG << "履歴保存失敗！！";
            return false;
        }
    }
    return true;
}

bool Form1Clock::printBento(int userID, QString userName)
{
    if (!PrinterModule::isActive()) {
        ERR_LOG << "プリンタがアクティブではありません。";
        BeepModule::playTouchNG();
        return false;
    }
    IFO_LOG << "プリント開始。";
    // The printer answers its status within seconds; the watchdog waits.
    HeartbeatPass pass;
    PrinterModule::init();
    const int copies = settingOr("食券2枚印刷", -1) == 1 ? 2 : 1;
    const int layout = settingOr("食券のフォーマット", -1);
    QStringList names;
    for (const DBPanel::PanelItem& s : selectedKubunList)
        names << s.name;
    const auto lines = ClockRules::ticketLines(
        layout, copies, HxClock::now().date(), userID, userName, names);
    for (const ClockRules::TicketLine& l : lines) {
        if (l.cut)
            PrinterModule::cut();
        else
            PrinterModule::printString(l.text, l.flags, l.feed);
    }
    const char status = PrinterModule::status();
    if (!PrinterModule::isError(status)) {
        PrinterModule::cut();
        DBG_LOG << "プリント終了。";
        return true;
    }
    ERR_LOG << "プリント異常終了(エラーあり) status:" << int(static_cast<unsigned char>(status));
    BeepModule::playTouchNG();
    return false;
}

void Form1Clock::showPopupBento(QString title, QString line1, QString line2)
{
    formActive = 0;
    const int px1 = MyLabel::getLenght(line1) <= 28 ? 24 : 22;
    myLabel->setPast();
    myLabel->initItem(&item);
    item.x = 75;
    item.y = 90;
    item.w = 650;
    item.h = 310;
    item.filename = QStringLiteral("../Parts/弁当/ポップアップ.png");
    item.label.x = 400;
    item.label.y = 107;
    item.label.px = 24;
    item.label.margin = 1;
    item.label.r = item.label.g = item.label.b = item.label.a = 255;
    item.label.text = title;
    myLabel->setItem(&item);
    addText(line1, 400, 190, px1, 1, 0, 0, 0);
    if (!line2.isEmpty())
        addText(line2, 400, 230, 24, 1, 0, 0, 0);
    myLabel->setFlash();
    bentoPopupTimer->start(1000);
}

void Form1Clock::onTimeoutPopupBentoClose()
{
    bentoPopupTimer->stop();
    returnPage(nullptr, false);
}

void Form1Clock::selectPanelBento(DBPanel::PanelItem tapped)
{
    QList<DBPanel::PanelItem> kept;
    for (const DBPanel::PanelItem& s : selectedKubunList)
        if (DBPanel::isBentoKubun(s.kubun))
            kept << s;
    clearSelectedKubunList();
    while (kept.size() > 4)
        kept.removeFirst();
    selectedKubunList = kept;
    appendSelectedKubunList(tapped);
}

// ---------------------------------------------------------------------------
// Layout, panels and menu buttons

void Form1Clock::addPicture(int x, int y, const QString& file)
{
    myLabel->initItem(&item);
    item.x = x;
    item.y = y;
    item.filename = file;
    myLabel->setItem(&item);
}

void Form1Clock::addText(
    const QString& text, int x, int y, int px, int margin, int r, int g, int b)
{
    if (text.isEmpty())
        return;
    myLabel->initItem(&item);
    item.label.x = x;
    item.label.y = y;
    item.label.px = px;
    item.label.margin = margin;
    item.label.r = r;
    item.label.g = g;
    item.label.b = b;
    item.label.a = 255;
    item.label.text = text;
    myLabel->setItem(&item);
}

void Form1Clock::loadPanels(GamenMode mode)
{
    presetShukin.kubun = 0;
    presetTaikin.kubun = 0;
    presetShutaikin.kubun = 0;
    panelMap.clear();
    DBPanel::getPanel(DBPanel::GamenCode(int(mode)), &panelMap, true);
    DBG_LOG << "時計画面:" << int(mode) << " パネル数:" << panelMap.size();
    for (auto it = panelMap.constBegin(); it != panelMap.constEnd(); ++it) {
        if (it->kubun == 1 && presetShukin.kubun == 0)
            presetShukin = *it;
        else if (it->kubun == 102 && presetTaikin.kubun == 0)
            presetTaikin = *it;
        else if (it->kubun == 800 && presetShutaikin.kubun == 0)
            presetShutaikin = *it;
    }
    initPageCodeList();
}

void Form1Clock::initPageCodeList()
{
    DBG_LOG << "entry.";
    panelPage = 0;
    pageCodeList.clear();
    for (auto it = panelMap.constBegin(); it != panelMap.constEnd(); ++it)
        if (!pageCodeList.contains(it->page_code))
            pageCodeList.append(it->page_code);
}

void Form1Clock::setBackPicture()
{
    myLabel->setNew();
    myLabel->initItem(&item);
    item.x = 0;
    item.y = 0;
    item.w = 800;
    item.h = 480;
    item.filename = QStringLiteral("../Parts/時計/時計%1/背景.png").arg(int(gamenMode) + 1);
    myLabel->setItem(&item);
    auto area = [this](const char* id, int x, int y, int w, int h) {
        myLabel->initItem(&item);
        item.id = QString::fromLatin1(id);
        item.x = x;
        item.y = y;
        item.w = w;
        item.h = h;
        myLabel->setItem(&item);
    };
    if (demoAlertArea)
        area("_BG_DEMO_ALART", 760, 440, 40, 40);
    area("_BG_MENU_SC_1", 0, 0, 60, 60);
    area("_BG_MENU_SC_2", 740, 0, 60, 60);
}

void Form1Clock::setPanelParts()
{
    if (formActive == 0)
        return;
    if (gamenMode == Gamen2) {
        setTokei3Panels();
        return;
    }
    setTokeiTouchTable();
    setTokeiPanels(panelPage);
}

QString Form1Clock::toTouchTableID(int column, int row)
{
    return QStringLiteral("_BG_X%1_Y%2").arg(column).arg(row);
}

void Form1Clock::setTokeiTouchTable()
{
    const int design = int(gamenMode);
    for (int r = 0; r < gridRows(design); ++r)
        for (int c = 0; c < 5; ++c) {
            myLabel->initItem(&item);
            item.id = toTouchTableID(c, r);
            item.x = 23 + 105 * c;
            item.y = firstRowY(design) + 58 * r;
            item.w = 104;
            item.h = 59;
            myLabel->setItem(&item);
        }
}

void Form1Clock::setTokeiPanels(int page)
{
    const int design = int(gamenMode);
    for (int r = 0; r < gridRows(design); ++r)
        for (int c = 0; c < 5; ++c) {
            const int x = 23 + 105 * c;
            const int y = firstRowY(design) + 58 * r;
            const QString code = DBPanel::toButtonCode(design == 1 ? 1 : 0, page, 5 * r + c);
            const auto it = panelMap.constFind(code);
            if (it == panelMap.constEnd()) {
                setTokeiPanel(x, y, -1, QString(), true, false);
                continue;
            }
            bool selected = false;
            for (const DBPanel::PanelItem& s : selectedKubunList)
                if (s.button_code == it->button_code) {
                    selected = true;
                    break;
                }
            bool enabled = selected || !it->need_mastercard;
            if (shukinMukou && DBPanel::isShukinKubun(it->kubun))
                enabled = false;
            setTokeiPanel(x, y, it->kubun, it->name, enabled, selected);
            if (selected) {
                DBG_LOG << "touch_caption:" << it->touch_caption;
                if (!infoText.startsWith(L("データ入力カードを")))
                    infoText = it->touch_caption;
            }
        }
}

void Form1Clock::setTokeiPanel(int x, int y, int kind, QString name, bool enabled, bool selected)
{
    const QString folder = QStringLiteral("../Parts/時計/ボタン/");
    QString picture;
    int colour = -1; // no caption
    if (kind < 0)
        picture = L("ボタン禁止.png");
    else if (kind == 601)
        picture = L("ボタン前ページ.png");
    else if (kind == 602)
        picture = L("ボタン次ページ.png");
    else if (!enabled)
        picture = L("ボタン禁止.png"), colour = 0;
    else
        picture = selected ? L("ボタン反転時.png") : L("ボタン通常時.png"), colour = 255;

    myLabel->initItem(&item);
    item.x = x;
    item.y = y;
    item.filename = folder + picture;
    if (colour >= 0 && !name.isEmpty()) {
        item.label.x = x + 52;
        item.label.y = y + 10;
        item.label.px = 28;
        item.label.margin = 1;
        item.label.r = item.label.g = item.label.b = colour;
        item.label.a = 255;
        item.label.text = name;
        const bool pressed = enabled && selected;
        item.sublabel.x = pressed ? x + 50 : x + 54;
        item.sublabel.y = pressed ? y + 8 : y + 12;
        item.sublabel.px = 28;
        item.sublabel.margin = 1;
        item.sublabel.r = item.sublabel.g = item.sublabel.b = pressed ? 32 : 64;
        item.sublabel.a = 255;
        item.sublabel.text = name;
    }
    myLabel->setItem(&item);
}

void Form1Clock::setTokei3Panels()
{
    DBG_LOG << "entry.";
    struct Button {
        const char* id;
        int x, y, kind;
        const char* picture;
        const char* selectedPicture;
    };
    static const Button buttons[] = {
        {"_BG_1", 25, 165, 1, "ボタン出勤.png", "ボタン出勤反転.png"},
        {"_BG_102", 25, 258, 102, "ボタン退勤.png", "ボタン退勤反転.png"},
        {"_BG_103", 276, 165, 103, "ボタン外出.png", "ボタン外出反転.png"},
        {"_BG_4", 276, 258, 4, "ボタン再入.png", "ボタン再入反転.png"},
    };
    for (const Button& b : buttons) {
        bool selected = false;
        for (const DBPanel::PanelItem& s : selectedKubunList)
            selected = selected || s.kubun == b.kind;
        myLabel->initItem(&item);
        item.id = QString::fromLatin1(b.id);
        item.x = b.x;
        item.y = b.y;
        item.w = 251;
        item.h = 93;
        item.filename = L("../Parts/時計/時計3/") + L(selected ? b.selectedPicture : b.picture);
        myLabel->setItem(&item);
    }
}

void Form1Clock::setMenuParts()
{
    if (formActive == 0)
        return;
    const auto column = ClockRules::menuColumn(
        [this](int s) { return menuSlotValues.value(s, -1); }, XSystem::mode() == XSystem::Velto);
    for (const ClockRules::MenuSlot& s : column) {
        if (s.picture.isEmpty()) {
            DBG_LOG << "メニューアイテムなし" << s.value;
            continue;
        }
        const QString file = QStringLiteral("../Parts/時計/ボタン/") + s.picture;
        if (s.logBox) {
            addPicture(575, s.y, file);
            setLogRecord(575, short(s.y));
            continue;
        }
        myLabel->initItem(&item);
        item.id = s.id;
        item.x = 575;
        item.y = s.y;
        item.w = 204;
        item.h = 46;
        item.filename = file;
        myLabel->setItem(&item);
    }
}

void Form1Clock::resetPanel()
{
    DBG_LOG << "entry.";
    MyTimer* t = MyTimer::getInstance();
    t->stopTouchYusen();
    t->stopFukusuKubun();
    const int seconds = settingOr("第1画面に戻る秒数", 0);
    if (shutaikinMode == 4) {
        if (seconds > 0)
            t->setDaiichiModori();
    } else {
        t->stopDaiichiModori();
        panelPage = 0;
    }
    resetSelectedKubunList(true, DBPanel::PanelItem());
}

void Form1Clock::flipPanelNext()
{
    DBG_LOG << "entry.";
    const int at = pageCodeList.indexOf(panelPage);
    if (at >= 0)
        panelPage = at == pageCodeList.size() - 1 ? pageCodeList.first() : pageCodeList.at(at + 1);
    resetSelectedKubunList(true, DBPanel::PanelItem());
    latestSelectedKubun.kubun = 0;
    pendingKubun.kubun = 0;
}

void Form1Clock::flipPanelPrevious()
{
    DBG_LOG << "entry.";
    const int at = pageCodeList.indexOf(panelPage);
    if (at >= 0)
        panelPage = at == 0 ? pageCodeList.last() : pageCodeList.at(at - 1);
    resetSelectedKubunList(true, DBPanel::PanelItem());
    latestSelectedKubun.kubun = 0;
    pendingKubun.kubun = 0;
}

bool Form1Clock::isPanelFlip(int kind)
{
    return kind >= 600 && kind <= 699;
}

// ---------------------------------------------------------------------------
// Clock redraw and information line

void Form1Clock::rebuildClockScreen(bool withInfo)
{
    setBackPicture();
    setPanelParts();
    setMenuParts();
    if (withInfo)
        setInfo();
    setMessageBoard();
    dispClockParts();
    myLabel->setPast();
}

void Form1Clock::dispClockParts()
{
    if (formActive == 0)
        return;
    const QDateTime now = HxClock::now();
    const ClockRules::ClockDigits d = ClockRules::clockDigits(now, clockFormat == 0);
    const int second = d.shown.time().second();
    if (second == lastSecond)
        return;

    const int design = int(gamenMode);
    const FaceLayout& f = kFace[design];
    const QString folder = QStringLiteral("../Parts/時計/時計%1/").arg(design + 1);
    const bool twelve = clockFormat == 0;
    const int shift = twelve ? 0 : f.shift24;

    addPicture(21, 21, folder + L("枠時計.png"));
    if (twelve)
        addPicture(f.ampm.x, f.ampm.y, folder + (d.pm ? L("pm.png") : L("am.png")));
    addText(d.dateText, f.date.x, f.date.y, 18, 0, 255, 255, 255);
    if (!(d.unset && second % 2 == 0)) {
        auto digit = [&](const Point& p, int value) {
            addPicture(p.x + shift, p.y, folder + QStringLiteral("%1.png").arg(value));
        };
        if (d.hourTens >= 0)
            digit(f.hourTens, d.hourTens);
        digit(f.hourOnes, d.hourOnes);
        digit(f.minuteTens, d.minuteTens);
        digit(f.minuteOnes, d.minuteOnes);
        if (second % 2 == 1)
            addPicture(f.colon.x + shift, f.colon.y, folder + L("コロン.png"));
    }
    if (!wiredNic) {
        const int level = NetworkManager::getApSignalLevel();
        const Point& a = twelve ? f.antenna12 : f.antenna24;
        addPicture(a.x, a.y, folder + QStringLiteral("アンテナ%1.png").arg(level));
        if (level > 0 && !ntpStarted) {
            NetworkManager::syncNtpServer();
            MyTimer::getInstance()->setSntpSync();
            ntpStarted = true;
        }
    }
    if (transferLocked || cloudBusy()) {
        const Point& c = twelve ? f.comm12 : f.comm24;
        addPicture(c.x, c.y, L("../Parts/時計/ボタン/アイコン通信中.png"));
    }
    setInfo();
    myLabel->setCopy();
    myLabel->setFlash();
    myLabel->setPast();
    lastSecond = second;
}

void Form1Clock::setInfo()
{
    if (formActive == 0)
        return;
    if (infoText.isEmpty()) {
        ClockRules::PromptState s;
        s.pendingKind = pendingKubun.kubun;
        for (const DBPanel::PanelItem& k : selectedKubunList)
            s.pendingSelected = s.pendingSelected || k.kubun == pendingKubun.kubun;
        s.anySelected = !selectedKubunList.isEmpty();
        s.level = dakokuCapacityLevel;
        s.shukinMukou = shukinMukou;
        s.shukinMukouText = shukinMukouText;
        s.fingerActive = FingerModule::isActive();
        s.cardModel = XSystem::getModel();
        infoText = ClockRules::prompt(s);
    }
    const FaceLayout& f = kFace[int(gamenMode)];
    const QString folder = QStringLiteral("../Parts/時計/時計%1/").arg(int(gamenMode) + 1);
    const bool confirmation = ClockRules::isConfirmationText(infoText);
    myLabel->initItem(&item);
    item.x = f.infoFrame.x;
    item.y = f.infoFrame.y;
    item.w = 523;
    item.h = 36;
    item.filename = folder + (confirmation ? L("メッセージ青.png") : L("メッセージ.png"));
    item.label.x = f.infoText.x;
    item.label.y = f.infoText.y;
    item.label.px = 18;
    item.label.margin = 1;
    item.label.r = confirmation ? 255 : 132;
    item.label.g = confirmation ? 255 : 27;
    item.label.b = confirmation ? 255 : 74;
    item.label.a = 255;
    item.label.text = infoText;
    myLabel->setItem(&item);
    if (XSystem::getTelephoneLine())
        addPicture(f.lineIcon.x, f.lineIcon.y, L("../Parts/時計/ボタン/アイコン回線切替中.png"));
}

void Form1Clock::setMessageBoard()
{
    if (formActive == 0)
        return;
    QString title, line1, line2, line3;
    DBBulletin::getBulletin(&title, &line1, &line2, &line3);
    addText(title, 155, 363, 18, 0, 132, 27, 74);
    addText(line1, 30, 387, 18, 0, 132, 27, 74);
    addText(line2, 30, 410, 18, 0, 132, 27, 74);
    addText(line3, 30, 433, 18, 0, 132, 27, 74);
}

void Form1Clock::setLogRecord(short x, short y)
{
    QList<QStringList> rows;
    if (!DBDakoku::getDakokuLogLatest(&rows)) {
        ERR_LOG << "履歴取得失敗、もしくはデータなし";
        return;
    }
    for (int i = 0; i < rows.size() && i < 8; ++i) {
        const QStringList& r = rows.at(i);
        if (r.size() < 3)
            continue;
        const int rowY = y + 28 + 23 * i;
        const QDateTime stamp = QDateTime::fromSecsSinceEpoch(r.at(0).toLongLong());
        auto pair = [&](const QString& a, int ax, const QString& b, int bx) {
            myLabel->initItem(&item);
            item.label.x = ax;
            item.label.y = rowY;
            item.label.px = 14;
            item.label.r = 132;
            item.label.g = 27;
            item.label.b = 74;
            item.label.a = 255;
            item.label.text = a;
            item.sublabel = item.label;
            item.sublabel.x = bx;
            item.sublabel.text = b;
            myLabel->setItem(&item);
        };
        pair(MyLabel::Left(r.at(1), 10), x + 5, MyLabel::Left(r.at(2), 6), x + 77);
        pair(stamp.toString(QStringLiteral("MM/dd")), x + 123,
            stamp.toString(QStringLiteral("HH:mm")), x + 160);
    }
}

void Form1Clock::updateScreen()
{
    if (!allowCardTouch) {
        if (formActive != 2)
            return;
    } else if (popAlart) {
        dropPopAlart();
        returnPage(nullptr, false);
        return;
    }
    setPanelParts();
    setInfo();
    myLabel->setCopy();
    myLabel->setFlash();
    myLabel->setPast();
}

// ---------------------------------------------------------------------------
// Touches and the hidden menu

void Form1Clock::showKeypad()
{
    if (!clockKeypad)
        return;
    formActive = 0;
    clockKeypad->activate();
    myLabel->setNew();
    myLabel->setClear();
    myLabel->setPast();
    clockKeypad->setPositionAndKeyType(270, 81, XSystem::isDemoMode() ? L("時計画面") : L("ID"));
    clockKeypad->setOriginalValue(-1);
    clockKeypad->setBackground();
    myLabel->setCopy();
    myLabel->setFlash();
    MyTimer::getInstance()->setClockModori();
}

void Form1Clock::clickMyLabel(MyLabel* obj, QString id)
{
    setClockModoriTimer();
    if (!obj)
        return;
    if (clockKeypad->active()) {
        if (id == QLatin1String("Cancel")) {
            formActive = 1;
            allowCardTouch = false;
            clockKeypad->deactivate();
            returnPage(nullptr, false);
            return;
        }
        if (id == QLatin1String("Enter")) {
            if (XSystem::isDemoMode())
                tryChangeMode();
            else
                tryInputDataCard();
            return;
        }
    }
    if (formActive != 2 && !allowCardTouch) {
        DBG_LOG << "this->formActive     " << formActive;
        DBG_LOG << "this->allowCardTouch " << tf(allowCardTouch);
        return;
    }
    if (id == QLatin1String("_BG_DEMO_ALART")) {
        SoundModule::play(QStringLiteral("../Sound/def/keepout.wav"), SoundModule::DistInternal);
        return;
    }
    if (id == QLatin1String("_BG_MENU_SC_1")) {
        if (uraMenuStep == 0) {
            uraMenuStep = 1;
            BeepModule::playOK(0);
            MyTimer::getInstance()->setUraMenu();
        } else {
            uraMenuStep = 0;
            BeepModule::playNG(0);
        }
        return;
    }
    if (id == QLatin1String("_BG_MENU_SC_2")) {
        if (uraMenuStep == 2) {
            uraMenuStep = 3;
            BeepModule::playOK(0);
            MyTimer::getInstance()->setUraMenu();
        } else {
            uraMenuStep = 0;
            BeepModule::playNG(0);
        }
        return;
    }
    bool isNumber = false;
    const int number = id.mid(4).toInt(&isNumber);
    if (isNumber && number > 9999) {
        if (QFile::exists(hxPath(L(kLockFile))) || QFile::exists(hxPath(L(kUnlockFile)))) {
            BeepModule::playBuzzerNG();
            transferLocked = true;
            return;
        }
        if (cloudBusy()) {
            BeepModule::playTouchNG();
            transferLocked = true;
            return;
        }
        BeepModule::playTouchOK();
        onMenuButton(number % 100);
        return;
    }
    // Ids of other screens' keys are not stamp buttons.
    if (!id.startsWith(QLatin1String("_BG_")))
        return;

    DBPanel::PanelItem tapped;
    if (gamenMode == Gamen2) {
        bool ok = false;
        const int kind = id.mid(4).toInt(&ok);
        tapped = getPanelItem(ok ? kind : 0);
        BeepModule::playTouchOK();
    } else {
        tapped = getKubunCode(id);
        DBG_LOG << "id :" << id << "=> kubun :" << tapped.kubun
                << " requiredMasterCard:" << tf(tapped.need_mastercard)
                << " panelName:" << tapped.name;
        if (DBPanel::isShukinKubun(tapped.kubun) && shukinMukou) {
            IFO_LOG << "出勤無効時間帯です。";
            showError(L("出勤無効時間帯です"));
            BeepModule::playBuzzerNG();
            return;
        }
        if (tapped.need_mastercard && !DBPanel::isPageMoveKubun(tapped.kubun)) {
            DBG_LOG << "禁止区分パネルタッチ :" << tapped.kubun;
            pendingKubun = tapped;
            setInfo();
        }
    }
    selectPanel(tapped);

    const int k = tapped.kubun;
    if (k >= 0 && k <= 199) {
        playPrintImpairedSound(k);
        updateScreen();
    } else if (k >= 200 && k <= 499) {
        updateScreen();
    } else if (k >= 500 && k <= 599) {
        if (checkActiveSaveBento(k)) {
            updateScreen();
        } else {
            infoText = L("受付時間外です");
            selectedKubunList.clear();
            pendingKubun.kubun = 0;
            setPanelParts();
            setInfo();
            myLabel->setCopy();
            myLabel->setFlash();
            myLabel->setPast();
            BeepModule::playBuzzerNG();
        }
    } else if (k == 601 || k == 602) {
        selectedKubunList.clear();
        latestSelectedKubun.kubun = 0;
        pendingKubun.kubun = 0;
        infoText.clear();
        if (k == 601)
            flipPanelPrevious();
        else
            flipPanelNext();
        updateScreen();
    } else if ((k >= 600 && k <= 699) || (k >= 700 && k <= 999) || (k >= 2000 && k <= 2999)
        || (k >= 4000 && k <= 4999) || (k >= 7000 && k <= 7999) || (k >= 9000 && k <= 9999)) {
        updateScreen();
    }
}

void Form1Clock::onMenuButton(int digits)
{
    auto on = [](const char* jname) { return settingOr(jname, -1) == 1; };
    const bool velto = XSystem::mode() == XSystem::Velto;
    switch (digits) {
    case 1:
        moveToAlert(23, nullptr);
        return;
    case 2:
        if (velto ? on("個人別打刻照会") : on("個人別勤務照会"))
            moveToAlert(velto ? 3 : 1, nullptr);
        else
            BeepModule::playBuzzerNG();
        return;
    case 3:
        if (on("個人別実績照会"))
            moveToAlert(2, nullptr);
        else
            BeepModule::playBuzzerNG();
        return;
    case 7:
        if (on("シフト確認"))
            moveToAlert(9, nullptr);
        else
            BeepModule::playBuzzerNG();
        return;
    case 4:
        if (velto ? on("日別打刻照会") : on("日別勤務照会"))
            moveToShokai(velto ? 7 : 4, nullptr, QString(), QString());
        else
            BeepModule::playBuzzerNG();
        return;
    case 8:
        if (on("アラート照会"))
            moveToAlert(21, nullptr);
        else
            BeepModule::playBuzzerNG();
        return;
    case 9:
        if (on("アラート照会"))
            moveToShokai(17, nullptr, QStringLiteral("AlertGroup"), QString());
        else
            BeepModule::playBuzzerNG();
        return;
    case 6:
        movePage(12, nullptr);
        return;
    case 5:
        movePage(8, nullptr);
        return;
    default:
        return;
    }
}

void Form1Clock::clickLongMyLabel(MyLabel* obj, QString id)
{
    setClockModoriTimer();
    if (!obj || transferLocked)
        return;
    if (formActive != 2 && !allowCardTouch) {
        DBG_LOG << "this->formActive     " << formActive;
        DBG_LOG << "this->allowCardTouch " << tf(allowCardTouch);
        return;
    }
    if (id == QLatin1String("_BG_MENU_SC_1")) {
        if (uraMenuStep == 1) {
            uraMenuStep = 2;
            BeepModule::playOK(60);
            MyTimer::getInstance()->setUraMenu();
        } else {
            uraMenuStep = 0;
            BeepModule::playNG(0);
        }
    } else if (id == QLatin1String("_BG_MENU_SC_2")) {
        if (uraMenuStep == 3) {
            // The settings top menu at its lowest level: the technician raises
            // it there with the mode codes or the cards.
            moveToMenu(24, nullptr, MenuModes::Normal);
            BeepModule::playOK(60);
            MyTimer::getInstance()->stopUraMenu();
        } else {
            uraMenuStep = 0;
            BeepModule::playNG(0);
        }
    }
}
