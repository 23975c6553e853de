/*
 * Runs one hardware test, chosen by the title that the key is turned into; connections, drawing,
 * touches and clean-up all branch on that title. A touch goes through clickMyLabel to
 * tryRunCommand or tryPing, which change a few state fields, and setForeground draws the page from
 * these fields and from fresh probes. Outside programs run through runBounded, which returns only
 * when they end or reach their bound. The display test and the ping advance by single-shot timers
 * and keep the page deactivated until they are through.
 */
#include "Form5Kanri4Shosai.h"

#include "BeepModule.h"
#include "CommandRunner.h"
#include "Form4Settei0MenuBase.h"
#include "Heartbeat.h"
#include "HxRoot.h"
#include "ItemPainter.h"
#include "Keypad.h"
#include "MagCardModule.h"
#include "MyDebug.h"
#include "MyLabel.h"
#include "NetworkManager.h"
#include "PrinterModule.h"
#include "SelfTestRules.h"
#include "SoundModule.h"
#include "XSystem.h"

#include <QTimer>

namespace
{

int g_pauseMs = Form5Kanri4Shosai::PauseMs;
int g_kernelLogWaitMs = Form5Kanri4Shosai::KernelLogWaitMs;

// The order here is the order on the screen. displayStep takes the number of steps from the
// array's size, so a picture added here is shown without further change.
const QString kPictures[] = {
    QStringLiteral("../Parts/設定系/自己診断テスト/連続チェック_画面_白.png"),
    QStringLiteral("../Parts/設定系/自己診断テスト/連続チェック_画面_黒.png"),
    QStringLiteral("../Parts/設定系/自己診断テスト/連続チェック_画面_赤.png"),
    QStringLiteral("../Parts/設定系/自己診断テスト/連続チェック_画面_青.png"),
    QStringLiteral("../Parts/設定系/自己診断テスト/連続チェック_画面_緑.png"),
    QStringLiteral("../Parts/設定系/自己診断テスト/連続チェック_画面_写真.png"),
};

// The match is exact, so a title changed in SelfTestRules without the names used here would
// silently lose its branches.
bool is(const QString& title, const char* name)
{
    return title == QString::fromUtf8(name);
}

// An outside program, bounded, with the watchdog told to wait; the
// heartbeat moves once it is back.
CommandResult runBounded(const QString& program, const QStringList& args, int waitMs)
{
    CommandResult r;
    {
        // Lives only in the inner block, so it has ended before selftick moves.
        HeartbeatPass pass;
        r = CommandRunner::run(program, args, waitMs);
    }
    selftick.fetch_add(1);
    return r;
}

bool fileListed(const QString& path)
{
    // Only the exit code counts: ls fails for a path that does not exist. The call blocks, for
    // QuickWaitMs at the longest.
    return runBounded(QStringLiteral("ls"), {hxPath(path)}, Form5Kanri4Shosai::QuickWaitMs).ok();
}

} // namespace

void Form5Kanri4Shosai::setPauseMs(int ms)
{
    // A negative value restores the default too. The pause is read each time a timer is set, so
    // one already waiting keeps its length.
    g_pauseMs = ms > 0 ? ms : PauseMs;
}

void Form5Kanri4Shosai::setKernelLogWaitMs(int ms)
{
    g_kernelLogWaitMs = ms > 0 ? ms : KernelLogWaitMs;
}

Form5Kanri4Shosai::Form5Kanri4Shosai(QObject* parent, QString key)
    : Form4Settei0ShosaiBase2(parent)
{
    DBG_LOG << "ctor.";
    itemId = key;
    // Needed before anything else here, since loadData and every is() test below depend on it.
    title = getTitle(key);
    bgImagePath = QStringLiteral("../Parts/設定系/自己診断テスト/背景_%1.png");
    pageCode = 53;
    parentPageCode = 52;
    // Fills keyType, which the keypad is built with. The network test fills values first for the
    // same reason.
    loadData();
    if (is(title, "ネットワーク")) {
        loadDataAddr();
        keypad = new Keypad(this, 463, 127, QStringLiteral("アドレス"), values, false);
    } else {
        keypad = new Keypad(this, 492, 155, keyType, {-1}, false);
    }
    // Only this test listens to the card reader; the destructor disconnects under the same title
    // test.
    if (is(title, "認証デバイス"))
        connect(MagCardModule::getInstance(), &MagCardModule::cardTouchRaw, this,
            &Form5Kanri4Shosai::onTouchMagCard);
    if (is(title, "入出力端子")) {
        DBG_LOG << QStringLiteral("\"%1\"").arg(title) << "スロット接続";
        connect(
            XSystem::getInstance(), &XSystem::trigerEvent, this, &Form5Kanri4Shosai::trigerEvent);
    }
    connect(myLabel, &MyLabel::clicked, this, &Form5Kanri4Shosai::clickMyLabel);
    // Comes last because the drawing uses the keypad.
    updateScreenNew();
}

Form5Kanri4Shosai::~Form5Kanri4Shosai()
{
    DBG_LOG << "dest.";
    delete keypad;
    keypad = nullptr;
    // Both outputs go back to 0, so one switched on by the test does not stay on after the page;
    // the telephone relay below is treated alike.
    if (is(title, "入出力端子")) {
        XSystem::gpio(XSystem::Gpio249, 0);
        XSystem::gpio(XSystem::Gpio250, 0);
        disconnect(XSystem::getInstance(), nullptr, this, nullptr);
    }
    if (is(title, "認証デバイス"))
        disconnect(MagCardModule::getInstance(), nullptr, this, nullptr);
    if (is(title, "電話ジャック"))
        XSystem::gpio(XSystem::Gpio44, 0);
    // The display test's last step dies with the page: its backlight comes on
    // here, or the clock screen would stay dark.
    if (displayTestRunning)
        runBounded(QStringLiteral("/HVX/bin/hvx_backlight"), {QStringLiteral("on")}, QuickWaitMs);
    disconnect(MyLabel::getInstance(), nullptr, this, nullptr);
}

QString Form5Kanri4Shosai::getTitle(QString key)
{
    return SelfTestRules::titleOf(key);
}

void Form5Kanri4Shosai::loadData()
{
    loadDataManual(title, &keyType);
}

void Form5Kanri4Shosai::loadDataAddr()
{
    // The keypad opens with the terminal's own address, from the wired or the wireless interface,
    // whichever is in use.
    const QString address = NetworkManager::nowSettingNic() ? NetworkManager::getEthIpaddr()
                                                            : NetworkManager::getWlanIpaddr();
    values = SelfTestRules::addressValues(address);
}

// ---------------------------------------------------------------- drawing

void Form5Kanri4Shosai::setBackground()
{
    setBgImage();
    setBgBackButton();
    ItemPainter(myLabel, &item).text(title, 70, 24, 26, 0, ItemPainter::White);
    keypad->setBackground();
    for (const SelfTestRules::Area& a : SelfTestRules::areasOf(title)) {
        Keypad::KeypadShape shape;
        shape.id = QString::fromLatin1(a.id);
        shape.x = a.x;
        shape.y = a.y;
        shape.w = a.w;
        shape.h = a.h;
        keypad->setBgKeypad(shape);
    }
}

// Runs on each redraw, so the probes run again as well: the device test starts ls twice and the
// kernel-log test starts dmesg. An extra updateScreen therefore costs time.
void Form5Kanri4Shosai::setForeground()
{
    if (is(title, "認証デバイス")) {
        setFgInfo_Device();
    } else if (is(title, "ネットワーク")) {
        if (!pingText.isEmpty())
            setFgLine(pingText, 84);
        keypad->setForeground();
    } else if (is(title, "プリンタ")) {
        setFgInfo_Printer();
    } else if (is(title, "その他")) {
        setFgInfo_Others();
    } else if (is(title, "入出力端子")) {
        setFgInfo_GPIO();
    } else if (is(title, "電話ジャック") && modeText.isEmpty()) {
        // Without a mode text the relay is put to 0 and the text made to match, so the page opens
        // in a known state.
        XSystem::gpio(XSystem::Gpio44, 0);
        modeText = SelfTestRules::telephoneMode(0);
    }
    if (!modeText.isEmpty())
        ItemPainter(myLabel, &item).text(modeText, 621, 110, 24, 1, ItemPainter::White);
}

void Form5Kanri4Shosai::setFgLine(const QString& text, int y)
{
    ItemPainter(myLabel, &item).text(text, 480, y, 18, 0, ItemPainter::Black);
}

void Form5Kanri4Shosai::setFgInfo_Device()
{
    const QStringList lines
        = SelfTestRules::deviceLines(fileListed(QStringLiteral("/tmp/iccard.status")), swipeSeen,
            fileListed(QStringLiteral("/tmp/FINGER_OK")));
    // Lines stand 60 apart: the first at y 120, the second at 180.
    for (int i = 0; i < lines.size(); ++i)
        setFgLine(lines.at(i), 120 + 60 * i);
}

void Form5Kanri4Shosai::setFgInfo_Printer()
{
    setFgLine(SelfTestRules::printerLine(fileListed(QStringLiteral("/dev/usb/lp0"))), 120);
}

void Form5Kanri4Shosai::setFgInfo_GPIO()
{
    // The input is read from its line at each drawing, while the outputs are shown as
    // runCommand_GPIO last set them.
    const QStringList lines
        = SelfTestRules::gpioLines(XSystem::gpio(XSystem::Gpio248), output1, output2);
    for (int i = 0; i < lines.size(); ++i)
        setFgLine(lines.at(i), 100 + 40 * i);
}

void Form5Kanri4Shosai::setFgInfo_Others()
{
    // A log that does not end within the bound is judged on what came.
    const CommandResult r = runBounded(QStringLiteral("dmesg"), {}, g_kernelLogWaitMs);
    if (r.timedOut)
        ERR_LOG << "dmesg timed out";
    const QStringList lines = SelfTestRules::kernelLines(r.out);
    for (int i = 0; i < lines.size(); ++i)
        setFgLine(lines.at(i), 100 + 40 * i);
}

void Form5Kanri4Shosai::drawInactive()
{
    deactivate();
    myLabel->setNew();
    myLabel->setClear();
    setBackground();
    myLabel->setCopy();
    myLabel->setFlash();
    updateScreen();
}

// ---------------------------------------------------------------- touches

void Form5Kanri4Shosai::clickMyLabel(MyLabel* obj, QString id)
{
    IFO_LOG << "enter" << QStringLiteral("\"%1\"").arg(id);
    // Without a sender the touch is dropped. While the page is inactive only the popup ids at the
    // end have an effect.
    if (!obj)
        return;
    if (active) {
        if (id == QLatin1String("_BG_Back")) {
            BeepModule::playTouchOK();
            moveToBack();
            return;
        }
        // Caught before the general case below, because tryRunCommand has no branch for the
        // network test.
        if (id == QLatin1String("Cancel") || id == QLatin1String("Delete")
            || id == QLatin1String("Ping") || id == QLatin1String("Enter")) {
            tryPing();
            return;
        }
        // An id beginning with Sel is no command; it falls through to the popup tests and matches
        // none.
        if (!id.isEmpty() && !id.startsWith(QLatin1String("Sel"))) {
            tryRunCommand(id);
            return;
        }
    }
    // A refusal or an error returns to this page, drawn anew; closing an information popup leaves
    // for the menu.
    if (id == QLatin1String("Pop_No") || id == QLatin1String("Pop_Err")) {
        activate();
        updateScreenNew();
    } else if (id == QLatin1String("Pop_Info")) {
        activate();
        moveToBack();
    }
}

void Form5Kanri4Shosai::onTouchMagCard(QString, QString, QString)
{
    // What was on the card is ignored, only the swipe counts. The flag is not reset, so the line
    // stays until the page closes.
    swipeSeen = true;
    updateScreen();
}

void Form5Kanri4Shosai::trigerEvent(int val)
{
    DBG_LOG << "GPIO入力イベント：" << val;
    // The value is only logged; the redraw reads the input line itself.
    updateScreen();
}

void Form5Kanri4Shosai::tryRunCommand(QString id)
{
    if (is(title, "ディスプレイ"))
        runCommand_Display(id);
    else if (is(title, "サウンド"))
        runCommand_Sound(id);
    else if (is(title, "プリンタ"))
        runCommand_Printer(id);
    else if (is(title, "入出力端子"))
        runCommand_GPIO(id);
    else if (is(title, "電話ジャック"))
        runCommand_Telephone(id);
}

// ---------------------------------------------------------------- the tests

void Form5Kanri4Shosai::showImage(QString path)
{
    myLabel->setNew();
    ItemPainter(myLabel, &item).area(QString(), 0, 0, 800, 480, path);
    myLabel->setFlash();
}

void Form5Kanri4Shosai::runCommand_Display(QString id)
{
    if (id != QLatin1String("Start"))
        return;
    // Touches are off and the flag is set before the first step, so no second run can start and
    // the destructor covers the whole sequence.
    deactivate();
    displayTestRunning = true;
    displayStep(0);
}

// One colour a pause; then the backlight off for a pause and on again.
void Form5Kanri4Shosai::displayStep(int step)
{
    selftick.fetch_add(1);
    const int pictures = int(sizeof(kPictures) / sizeof(kPictures[0]));
    // With six pictures, steps 0 to 5 show them, step 6 turns the backlight off and step 7 turns
    // it on. At a pause of 1000 ms that is about seven seconds.
    if (step < pictures) {
        showImage(kPictures[step]);
        // The page is the timer's context, so a step still waiting is dropped when the page is
        // destroyed.
        QTimer::singleShot(g_pauseMs, this, [this, step] { displayStep(step + 1); });
        return;
    }
    if (step == pictures) {
        // The pictures have replaced the page, so it is drawn again before the light goes out.
        drawInactive();
        runBounded(QStringLiteral("/HVX/bin/hvx_backlight"), {QStringLiteral("off")}, QuickWaitMs);
        QTimer::singleShot(g_pauseMs, this, [this, step] { displayStep(step + 1); });
        return;
    }
    runBounded(QStringLiteral("/HVX/bin/hvx_backlight"), {QStringLiteral("on")}, QuickWaitMs);
    // Cleared only after the light has been switched on; until then the destructor would do it.
    displayTestRunning = false;
    updateScreenNew();
}

void Form5Kanri4Shosai::runCommand_Sound(QString id)
{
    // Both outputs play the same file, so a difference heard comes from the output and not from
    // the recording.
    const QString sound = QStringLiteral("/HVX/app/Sound/1.wav");
    if (id == QLatin1String("Snd_In"))
        SoundModule::play(sound, SoundModule::DistInternal);
    else if (id == QLatin1String("Snd_Out"))
        SoundModule::play(sound, SoundModule::DistExternal);
    else if (id == QLatin1String("Snd_Beep"))
        BeepModule::playNG(128);
}

void Form5Kanri4Shosai::runCommand_Printer(QString id)
{
    if (id != QLatin1String("Prn_0"))
        return;
    if (PrinterModule::isActive()) {
        IFO_LOG << "テストプリント開始。";
        PrinterModule::printTest();
        DBG_LOG << "テストプリント終了。";
    } else {
        IFO_LOG << "プリンタがアクティブではありません。";
        BeepModule::playTouchNG();
    }
}

void Form5Kanri4Shosai::runCommand_GPIO(QString id)
{
    if (id == QLatin1String("Gpio_0")) {
        // The field remembers the last level driven: the first touch gives 1, the second 0.
        output1 = !output1;
        XSystem::gpio(XSystem::Gpio249, output1 ? 1 : 0);
    } else if (id == QLatin1String("Gpio_1")) {
        output2 = !output2;
        XSystem::gpio(XSystem::Gpio250, output2 ? 1 : 0);
    }
    updateScreen();
}

void Form5Kanri4Shosai::runCommand_Telephone(QString id)
{
    // The relay is driven directly; the dial-in's forced state is not touched.
    if (id == QLatin1String("Tel_0")) {
        XSystem::gpio(XSystem::Gpio44, 0);
        modeText = SelfTestRules::telephoneMode(0);
    } else if (id == QLatin1String("Tel_1")) {
        XSystem::gpio(XSystem::Gpio44, 1);
        modeText = SelfTestRules::telephoneMode(1);
    }
    // The text must be set before this call, as setForeground would put the relay back to 0 on
    // finding it empty.
    updateScreen();
    modeText.clear();
}

// ---------------------------------------------------------------- ping

void Form5Kanri4Shosai::tryPing()
{
    const bool enough = keypad->isMinimumOrMore();
    // Stored even when the address is then refused, so values holds the latest entry.
    values = keypad->getValues();
    // Only a whole address: an unset octet would reach ping as an option.
    const QString address = enough ? SelfTestRules::pingAddress(values) : QString();
    if (address.isEmpty()) {
        BeepModule::playTouchNG();
        return;
    }
    playPing(address);
}

void Form5Kanri4Shosai::playPing(QString address)
{
    deactivate();
    // Replaces the text of an earlier ping; each round appends its result to it.
    pingText = QStringLiteral("Ping… ");
    updateScreen();
    pingRound(address, 0);
}

// One round at a time: the program bounded, the pause a timer.
void Form5Kanri4Shosai::pingRound(QString address, int round)
{
    // Ping gives up on a reply after 2 seconds, well within the 5 second bound, so a silent host
    // normally ends the program by itself and counts as NG.
    const CommandResult r = runBounded(QStringLiteral("ping"),
        {QStringLiteral("-c"), QStringLiteral("1"), QStringLiteral("-W"), QStringLiteral("2"),
            address},
        PingWaitMs);
    const bool ok = r.ok();
    // The result appears after the pause. The lambda holds copies, as this call has returned by
    // then.
    QTimer::singleShot(g_pauseMs, this, [this, address, round, ok] {
        selftick.fetch_add(1);
        pingText += ok ? QStringLiteral("OK. ") : QStringLiteral("NG. ");
        updateScreen();
        // Rounds count from 0: with PingRounds 5, round 4 is the last, since 4 + 1 is not below 5.
        if (round + 1 < PingRounds) {
            pingRound(address, round + 1);
            return;
        }
        DBG_LOG << QStringLiteral("\"%1\"").arg(pingText);
        updateScreen();
        // Touches return only after the last round, so two pings cannot mix their results in
        // pingText.
        activate();
    });
}
