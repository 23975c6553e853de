/*
 * Draws the terminal's main menu on the shared MyLabel screen and turns touches into page moves.
 * The constructor reads the settings, builds the grid for the operating mode and paints it over
 * the clock; after that the clicked and ready signals and card events drive it. menuActive tells
 * whether the grid takes the touches, ownScreen whether the menu has left the overlay for a screen
 * of its own. menuActive has to be set before drawing, because the drawing code reads it to decide
 * which entries carry a touch id.
 */
#include "Form3PopMenu.h"

#include "BeepModule.h"
#include "CardMessage.h"
#include "DBSetting.h"
#include "HxRoot.h"
#include "Keypad.h"
#include "KeypadCodeError.h"
#include "MyDebug.h"
#include "MyLabel.h"
#include "PageSwitchboard.h"
#include "XSystem.h"

#include <QDebug>
#include <QFileInfo>

#define PM_LOG qDebug().noquote() << "<DBG>" << Q_FUNC_INFO << ":"

// Static, so it outlives the menu object: a menu built with masterMode true keeps the value it
// finds, it does not switch the mode on.
bool Form3PopMenu::IsMasterMode = false;

namespace
{

QString L(const char* text)
{
    return QString::fromUtf8(text);
}

bool sensorReady()
{
    return QFileInfo::exists(hxPath(QStringLiteral("/tmp/FINGER_OK")));
}

// Never null: setFingerActive puts sensorReady back for a null probe, so loadSettings can call it
// unchecked.
Form3PopMenu::FingerActive fingerActive = &sensorReady;

const QString kFrame = QStringLiteral("../Parts/メニュー/枠.png");
const QString kFrameSelected = QStringLiteral("../Parts/メニュー/枠選択.png");
const QString kFrameDisabled = QStringLiteral("../Parts/メニュー/枠反転.png");

bool isAdminButton(const QString& id)
{
    return id == QLatin1String("CardReg") || id == QLatin1String("FingerReg")
        || id == QLatin1String("FirmUpdate") || id == QLatin1String("Xmenu");
}

} // namespace

void Form3PopMenu::setFingerActive(FingerActive probe)
{
    fingerActive = probe ? probe : &sensorReady;
}

Form3PopMenu::Form3PopMenu(QObject* parent, bool masterMode)
    : QObject(parent)
{
    PM_LOG << "ctor.";
    if (!masterMode)
        IsMasterMode = false;
    myLabel = MyLabel::getInstance();
    connect(myLabel, &MyLabel::clicked, this, &Form3PopMenu::clickMyLabel);
    // Cards are ignored until the first ready signal moves this to 2, see onCardTouch.
    readyState = 1;
    connect(myLabel, &MyLabel::ready, this, &Form3PopMenu::readyVellum);
    keypad = new Keypad(this, 270, 81, L("パスワード******"), {0}, true);
    codeError = new KeypadCodeError(keypad, ErrorShowMs);
    connect(codeError, &KeypadCodeError::ended, this, &Form3PopMenu::endErrorText);
    loadSettings();
    createItems();
    // Comes last because it deactivates the keypad and draws from the switches and the item list,
    // so all of these have to exist first.
    updateScreenFirstOnly();
}

Form3PopMenu::~Form3PopMenu()
{
    PM_LOG << "dest.";
    if (myLabel)
        disconnect(myLabel, nullptr, this, nullptr);
    delete keypad;
    keypad = nullptr;
}

bool Form3PopMenu::isShowingError() const
{
    return codeError->isShowing();
}

void Form3PopMenu::loadSettings()
{
    // A missing password row leaves no password: the login fails closed.
    adminPassword = -1;
    if (!DBSetting::getSetting(L("管理者パスワード"), &adminPassword))
        adminPassword = -1;
    // Only the value 1 switches a function on. v starts at -1, so a read that leaves it untouched
    // counts as off.
    auto on = [](const char* name) {
        int v = -1;
        DBSetting::getSetting(QString::fromUtf8(name), &v);
        return v == 1;
    };
    swKojinKinmu = on("個人別勤務照会");
    swKojinDakoku = on("個人別打刻照会");
    swKojinJisseki = on("個人別実績照会");
    swHibetsuKinmu = on("日別勤務照会");
    swHibetsuDakoku = on("日別打刻照会");
    swShift = on("シフト確認");
    swAlert = on("アラート照会");
    swCardReg = on("非接触カードの登録");
    swFinger = fingerActive();
}

void Form3PopMenu::createItems()
{
    struct Entry {
        const char* id;
        const char* title;
    };
    // Each table needs exactly twelve entries, because the loop below runs to a fixed 12. A null
    // id keeps a slot empty without moving the ones after it: here slot 10 stays blank and Xmenu
    // keeps slot 11.
    static const Entry basic[] = {{"KojinKinmu", "個人別勤務照会"},
        {"KojinJisseki", "個人別実績照会"}, {"HibetsuKinmu", "日別勤務照会"},
        {"Shift", "シフト確認"}, {"AlertKojin", "アラート個人"}, {"AlertGroup", "アラートグループ"},
        {"CardCheck", "非接触カードの確認"}, {"Tsusin", "通信"}, {"CardReg", "非接触カードの登録"},
        {"FingerReg", "指静脈の登録"}, {nullptr, nullptr}, {"Xmenu", "X設定メニュー"}};
    static const Entry cloud[] = {{"KojinKinmu", "個人別勤務照会"},
        {"KojinJisseki", "個人別実績照会"}, {"HibetsuKinmu", "日別勤務照会"},
        {"Shift", "シフト確認"}, {"AlertKojin", "アラート個人"}, {"AlertGroup", "アラートグループ"},
        {"CardCheck", "非接触カードの確認"}, {"Tsusin", "通信"}, {"CardReg", "非接触カードの登録"},
        {"Maintenance", "メンテナンス"}, {"FirmUpdate", "システム更新"},
        {"Xmenu", "X設定メニュー"}};
    static const Entry velto[] = {{"KojinDakoku", "個人別打刻照会"},
        {"KojinJisseki", "個人別実績照会"}, {"HibetsuDakoku", "日別打刻照会"},
        {"Shift", "シフト確認"}, {"AlertKojin", "アラート個人"}, {"AlertGroup", "アラートグループ"},
        {"CardCheck", "非接触カードの確認"}, {"Tsusin", "通信"}, {"CardReg", "非接触カードの登録"},
        {"Maintenance", "メンテナンス"}, {"FirmUpdate", "システム更新"},
        {"Xmenu", "X設定メニュー"}};
    const Entry* grid = nullptr;
    switch (XSystem::mode()) {
    case 0:
        grid = basic;
        break;
    case 1:
        grid = cloud;
        break;
    case 2:
        grid = velto;
        break;
    default:
        // Leaves items empty: the menu then shows its buttons but no functions.
        ERR_LOG << "モードが変:" << XSystem::mode();
        return;
    }
    for (int i = 0; i < 12; ++i) {
        if (!grid[i].id)
            continue;
        MenuItem m;
        m.id = QString::fromLatin1(grid[i].id);
        m.title = QString::fromUtf8(grid[i].title);
        // Slots 0 to 5 fill the left column, 6 to 11 the right. Slot 8, for example, lands at x
        // 407, y 90 + 48 * 2 = 186.
        m.x = i < 6 ? 162 : 407;
        m.y = short(90 + 48 * (i % 6));
        m.w = 230;
        m.h = 41;
        items.append(m);
    }
}

// Decides both how an entry is drawn and whether clickMyLabel acts on it. An id without a case of
// its own counts as enabled, so a new function is on unless it gets a test here.
bool Form3PopMenu::isEnabled(const QString& id) const
{
    if (id.isEmpty())
        return false;
    if (isAdminButton(id) && !IsMasterMode)
        return false;
    if (id == QLatin1String("KojinKinmu"))
        return swKojinKinmu;
    if (id == QLatin1String("KojinDakoku"))
        return swKojinDakoku;
    if (id == QLatin1String("KojinJisseki"))
        return swKojinJisseki;
    if (id == QLatin1String("HibetsuKinmu"))
        return swHibetsuKinmu;
    if (id == QLatin1String("HibetsuDakoku"))
        return swHibetsuDakoku;
    if (id == QLatin1String("Shift"))
        return swShift;
    if (id == QLatin1String("AlertKojin") || id == QLatin1String("AlertGroup"))
        return swAlert;
    if (id == QLatin1String("CardReg"))
        return swCardReg;
    if (id == QLatin1String("FingerReg"))
        return swFinger;
    return true; // CardCheck, Tsusin, Maintenance, FirmUpdate, Xmenu
}

// Disabled wins over selected in the choice of frame. The text is dark red only for an enabled,
// unselected entry, otherwise white.
void Form3PopMenu::setItem(Form3PopMenu::MenuItem entry, bool selected, bool enabled)
{
    const QString frame = !enabled ? kFrameDisabled : selected ? kFrameSelected : kFrame;
    myLabel->initItem(&item);
    item.x = entry.x;
    item.y = entry.y;
    item.filename = frame;
    if (!entry.title.isEmpty()) {
        // The id is set only while the grid takes touches and the function is enabled; otherwise
        // the entry is drawn without one.
        if (menuActive && enabled)
            item.id = entry.id;
        item.w = entry.w;
        item.h = entry.h;
        item.label.x = entry.x + 30;
        item.label.y = entry.y + 8;
        item.label.px = 20;
        item.label.margin = 0;
        const bool plain = enabled && !selected;
        item.label.r = plain ? 170 : 255;
        item.label.g = plain ? 35 : 255;
        item.label.b = plain ? 95 : 255;
        item.label.a = 255;
        item.label.text = entry.title;
    }
    myLabel->setItem(&item);
}

// With an empty id this draws the whole grid unselected; with an id it draws just that entry,
// highlighted, after the grid is in place.
void Form3PopMenu::setItems(QString selected)
{
    for (const MenuItem& m : items) {
        if (selected.isEmpty())
            setItem(m, false, isEnabled(m.id));
        else if (m.id == selected)
            setItem(m, true, isEnabled(m.id));
    }
}

void Form3PopMenu::setBgImage()
{
    myLabel->initItem(&item);
    item.x = 140;
    item.y = 15;
    item.filename = QStringLiteral("../Parts/メニュー/背景.png");
    myLabel->setItem(&item);
}

void Form3PopMenu::setBgTitle()
{
    myLabel->initItem(&item);
    item.label.x = 400;
    item.label.y = 35;
    item.label.px = 24;
    item.label.margin = 1;
    item.label.r = item.label.g = item.label.b = item.label.a = 255;
    switch (XSystem::mode()) {
    case 0:
        item.label.text = L("ハルバーンＸメニュー");
        break;
    case 1:
        item.label.text = L("Ｘクラウドメニュー");
        break;
    case 2:
        item.label.text = L("ハルバーンＸＶメニュー");
        break;
    default:
        break;
    }
    myLabel->setItem(&item);
}

void Form3PopMenu::setBgVersion()
{
    myLabel->initItem(&item);
    item.label.x = 200;
    item.label.y = 405;
    item.label.px = 24;
    item.label.margin = 0;
    item.label.r = 132;
    item.label.g = 27;
    item.label.b = 74;
    item.label.a = 255;
    item.label.text = QStringLiteral("Ver.") + XSystem::applicationVersion();
    myLabel->setItem(&item);
}

void Form3PopMenu::setBgButtons()
{
    const struct {
        const char* id;
        const char* caption;
        short x;
    } buttons[] = {{"Kanri", "管理", 415}, {"Back", "終了", 535}};
    for (const auto& b : buttons) {
        myLabel->initItem(&item);
        // While menuActive is false only the captions are drawn, with no id and no touch area.
        if (menuActive) {
            item.id = QString::fromLatin1(b.id);
            item.x = b.x;
            item.y = 388;
            item.w = 104;
            item.h = 59;
        }
        item.label.x = b.x + 52;
        item.label.y = 400;
        item.label.px = 28;
        item.label.margin = 1;
        item.label.r = item.label.g = item.label.b = item.label.a = 255;
        item.label.text = QString::fromUtf8(b.caption);
        myLabel->setItem(&item);
    }
}

void Form3PopMenu::setBgItems()
{
    setItems(QString());
}

void Form3PopMenu::setBackground()
{
    setBgImage();
    setBgTitle();
    setBgVersion();
    setBgButtons();
    setBgItems();
}

void Form3PopMenu::setForeground()
{
    PM_LOG << "SelectedID:" << selectedID;
    if (!selectedID.isEmpty())
        setItems(selectedID);
}

// First drawing, as an overlay: it clears and fades in but asks for no new screen, so ownScreen
// stays false.
void Form3PopMenu::updateScreenFirstOnly()
{
    ownScreen = false;
    menuActive = true;
    keypad->deactivate();
    selectedID.clear();
    myLabel->setClear();
    setBackground();
    myLabel->setFadeIn();
}

// Redraws the full menu with touches on, after a cancelled or successful login. It sets ownScreen,
// so a caller still on the overlay has to call snapshotOverlay first, as changeMode does.
void Form3PopMenu::updateScreenNew()
{
    ownScreen = true;
    menuActive = true;
    keypad->deactivate();
    selectedID.clear();
    myLabel->setNew();
    myLabel->setPast();
    setBackground();
    setForeground();
    myLabel->setFlash();
}

// While the menu is still an overlay, the overlay as shown becomes the
// snapshot every later Past of the menu draws.
void Form3PopMenu::snapshotOverlay()
{
    // Callers must come here before they set ownScreen, or no snapshot is taken. Once it is set,
    // later calls return at once, so the overlay is captured a single time.
    if (ownScreen)
        return;
    myLabel->setCopy();
    myLabel->setPast();
    myLabel->setFlash();
}

// Shows the touched entry highlighted beneath the identification popup. menuActive goes false
// first so that grid and buttons are drawn without ids; the caller must have set selectedID, which
// setForeground draws from.
void Form3PopMenu::updateScreenTouch()
{
    menuActive = false;
    snapshotOverlay();
    ownScreen = true;
    myLabel->setNew();
    myLabel->setClear();
    myLabel->setPast();
    setBackground();
    setForeground();
    // Left open: the identification popup completes this request.
}

// Opens the password keypad over the menu. In administrator mode the login is already done, so the
// button only beeps.
void Form3PopMenu::showKeypad()
{
    if (IsMasterMode) {
        BeepModule::playTouchNG();
        return;
    }
    activateKeypad();
    snapshotOverlay();
    ownScreen = true;
    myLabel->setNew();
    myLabel->setClear();
    myLabel->setPast();
    keypad->setOriginalValue(-1);
    keypad->setBackground();
    myLabel->setCopy();
    myLabel->setFlash();
}

// A wrong password leaves the keypad open: codeError shows its text for ErrorShowMs, 500 ms, and
// its ended signal leads to endErrorText.
void Form3PopMenu::tryChangeMode()
{
    const QList<int> typed = keypad->getValues();
    // No password set (missing or -1) lets nobody in by password; six digits
    // are needed, and the untouched keypad is never complete.
    if (adminPassword >= 0 && keypad->isMinimumOrMore() && typed.value(0, -1) == adminPassword) {
        changeMode();
        return;
    }
    codeError->show();
}

// The keypad shows its untouched value again.
void Form3PopMenu::endErrorText()
{
    if (!menuActive)
        keypad->activate();
}

// Both logins, password and master card, end here. IsMasterMode has to be true before
// updateScreenNew draws, or the administrator entries would stay disabled.
void Form3PopMenu::changeMode()
{
    // A card can log in while a wrong password's error is showing, so that display is ended first.
    codeError->cancel();
    menuActive = true;
    IsMasterMode = true;
    keypad->deactivate();
    if (!ownScreen)
        PM_LOG << "updateScreenSpecial" << false;
    else
        PM_LOG << "updateScreenNew" << true;
    snapshotOverlay();
    updateScreenNew();
}

void Form3PopMenu::moveToBack()
{
    PageSwitchboard* board = PageSwitchboard::switchboardOf(this);
    if (!ownScreen)
        myLabel->setFadeOut();
    if (board)
        board->returnPage(this, false);
}

void Form3PopMenu::activate()
{
    menuActive = true;
    keypad->deactivate();
}

void Form3PopMenu::activateKeypad()
{
    menuActive = false;
    keypad->activate();
}

void Form3PopMenu::readyVellum()
{
    if (readyState == 1) {
        readyState = 2;
        PM_LOG << L("アクティブ化");
    }
}

// Login by card. Authority 2 switches the mode and any other value gets the refusal buzzer; once
// in administrator mode, cards are ignored without a sound.
void Form3PopMenu::onCardTouch(bool, QString cardID, int cardAuth, int, QString userName)
{
    PM_LOG << QStringLiteral("ID: %1 Type: %2 name: %3")
                  .arg(CardMessage::maskedCardId(cardID))
                  .arg(cardAuth)
                  .arg(userName);
    if (readyState != 2) {
        PM_LOG << L("非アクティブ");
        return;
    }
    if (IsMasterMode)
        return;
    if (cardAuth == 2) {
        BeepModule::playBuzzerOK();
        changeMode();
        return;
    }
    BeepModule::playBuzzerNG();
}

// Tests the id in an order that matters: Back and Kanri while the grid is active, then nothing as
// long as the error text shows, then Cancel and Enter, and last the grid's functions.
void Form3PopMenu::clickMyLabel(MyLabel* obj, QString id)
{
    if (id.startsWith(QLatin1String("Sel")))
        IFO_LOG << "enter" << menuActive;
    else
        IFO_LOG << "enter" << menuActive << id;
    if (!obj)
        return;
    selectedID.clear();
    if (menuActive) {
        if (id == QLatin1String("Back")) {
            moveToBack();
            return;
        }
        if (id == QLatin1String("Kanri")) {
            showKeypad();
            return;
        }
    }
    if (codeError->isShowing())
        return;
    if (id == QLatin1String("Cancel")) {
        activate();
        updateScreenNew();
        return;
    }
    if (id == QLatin1String("Enter")) {
        if (!menuActive)
            tryChangeMode();
        return;
    }
    if (!menuActive)
        return;
    PageSwitchboard* board = PageSwitchboard::switchboardOf(this);
    if (!board || !isEnabled(id))
        return;
    struct Alert {
        const char* id;
        int page;
    };
    // These functions need an identified employee first, so the menu stays visible with the entry
    // highlighted while moveToAlert brings up the prompt for the given page.
    static const Alert alerts[] = {{"KojinKinmu", 1}, {"KojinDakoku", 3}, {"KojinJisseki", 2},
        {"Shift", 9}, {"AlertKojin", 21}};
    for (const Alert& a : alerts) {
        if (id == QLatin1String(a.id)) {
            // The order is fixed: the selection, then the drawing that uses it, then moveToAlert,
            // whose popup completes the drawing request left open.
            selectedID = id;
            updateScreenTouch();
            board->moveToAlert(a.page, this);
            return;
        }
    }
    // Page 17 serves AlertGroup, CardReg and FingerReg, told apart by the name passed along. An id
    // that matches no branch does nothing.
    if (id == QLatin1String("HibetsuKinmu"))
        board->moveToShokai(4, this, QString(), QString());
    else if (id == QLatin1String("HibetsuDakoku"))
        board->moveToShokai(7, this, QString(), QString());
    else if (id == QLatin1String("AlertGroup"))
        board->moveToShokai(17, this, QStringLiteral("AlertGroup"), QString());
    else if (id == QLatin1String("CardCheck"))
        board->movePage(10, this);
    else if (id == QLatin1String("Tsusin"))
        board->movePage(12, this);
    else if (id == QLatin1String("CardReg") && IsMasterMode)
        board->moveToShokai(17, this, QStringLiteral("CardReg"), QString());
    else if (id == QLatin1String("FingerReg") && IsMasterMode)
        board->moveToShokai(17, this, QStringLiteral("FingerReg"), QString());
    else if (id == QLatin1String("Maintenance"))
        board->movePage(15, this);
    else if (id == QLatin1String("FirmUpdate") && IsMasterMode)
        board->movePage(16, this);
    else if (id == QLatin1String("Xmenu") && IsMasterMode)
        board->movePage(24, this);
}
