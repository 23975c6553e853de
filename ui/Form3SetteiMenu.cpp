/*
 * Builds the settings top menu from fixed tables and raises its access level one step at a time.
 * The constructor turns the tables into positioned items and draws them; a redraw shows as many
 * columns as currentMode allows. A tap arrives in clickMyLabel, which opens a list page through
 * the switchboard, leaves the menu or hands control to the keypad. The active flag ties this
 * together: true gives the menu its touch areas, false means the keypad has the input. Keypad
 * codes and cards both end in changeMode, which brings the menu back.
 */
#include "Form3SetteiMenu.h"

#include "BeepModule.h"
#include "DB.h"
#include "DBDakoku.h"
#include "DBSetting.h"
#include "Keypad.h"
#include "KeypadCodeError.h"
#include "MyDebug.h"
#include "MyLabel.h"
#include "XSystem.h"

#include <QDebug>

namespace
{

QString L(const char* text)
{
    return QString::fromUtf8(text);
}

// A menu slot. Page 0 with an empty title marks a blank one, which is still drawn as a bar but
// gets no touch area.
struct Entry {
    const char* id;
    const char* title;
    int page;
};

// Array order gives the row and the id gives the target, so "07" can stand in the third row and
// still open page 44.
const Entry kBasic[8] = {{"00", "システム初期設定1", 25}, {"01", "システム初期設定2", 27},
    {"07", "システム初期設定3", 44}, {"02", "弁当設定", 30}, {"03", "照会印刷設定", 32},
    {"04", "時計画面メニュー設定", 34}, {"05", "通信設定", 36}, {"06", "チャイムと時刻合わせ", 40}};
// This column has no "02", so pageCodeOf gives 0 for that id while it is in use.
const Entry kService[8] = {{"00", "システム初期設定1", 25}, {"01", "システム初期設定2", 27},
    {"07", "システム初期設定3", 44}, {"03", "照会印刷設定", 32}, {"04", "時計画面メニュー設定", 34},
    {"05", "通信設定", 36}, {"06", "チャイムと時刻合わせ", 40}, {"08", "", 0}};
const Entry kAdmin[8]
    = {{"10", "非接触カードの設定", 46}, {"11", "磁気カードの設定", 49}, {"12", "その他の設定", 50},
        {"13", "自己診断テスト", 52}, {"14", "", 0}, {"15", "", 0}, {"16", "", 0}, {"17", "", 0}};
const Entry kMaintenance[8] = {{"20", "システム情報", 57}, {"21", "タッチパネル調整", 58},
    {"22", "製造出荷時設定", 59}, {"23", "デモの設定", 60}, {"24", "メンテナンス", 62},
    {"25", "", 0}, {"26", "", 0}, {"27", "", 0}};

// createItems and pageCodeOf both go through this test, so a tap is looked up in the same column
// that was drawn.
const Entry* initialColumn()
{
    return XSystem::mode() == 0 ? kBasic : kService;
}

} // namespace

Form3SetteiMenu::Form3SetteiMenu(QObject* parent, MenuMode mode)
    : Form4Settei0MenuBase(parent, mode)
    , currentMode(mode)
{
    title = L("X設定メニュー");
    reportImagePath.clear();
    bgImagePath = QStringLiteral("../Parts/設定系/一覧/背景.png");
    prevPageCode = 0;
    nextPageCode = 0;
    shosaiPageCode = 0;
    createItems();
    loadDataDakokuUnsentCount();
    keypad = new Keypad(this, 270, 81, L("パスワード******"), {0}, true);
    codeError = new KeypadCodeError(keypad, ErrorShowMs);
    connect(codeError, &KeypadCodeError::ended, this, &Form3SetteiMenu::endErrorText);
    connect(myLabel, &MyLabel::clicked, this, &Form3SetteiMenu::clickMyLabel);
    // Must be set before the drawing call, because the setters give out ids and touch sizes only
    // while active is true.
    active = true;
    keypad->deactivate();
    updateScreenNew();
}

Form3SetteiMenu::~Form3SetteiMenu()
{
    qDebug().noquote() << "<DBG>" << Q_FUNC_INFO << ": dest.";
    delete keypad;
    keypad = nullptr;
}

bool Form3SetteiMenu::isShowingError() const
{
    return codeError->isShowing();
}

// Searches all three columns whatever the mode, so entries not on show have titles too. An unknown
// id gives a null string.
QString Form3SetteiMenu::getTitle(QString id)
{
    for (const MenuItem& m : items)
        if (m.id == id)
            return m.title;
    return QString();
}

// Rows are 38 pixels apart from y 126, so i = 7 lands at 126 + 266 = 392. The three lists must
// stay equally long, since setBgItems walks them with one index taken from initialItems.
void Form3SetteiMenu::createItems()
{
    const Entry* first = initialColumn();
    for (int i = 0; i < 8; ++i) {
        const short y = short(126 + 38 * i);
        initialItems.append({QString::fromLatin1(first[i].id), L(first[i].title), 39, y});
        adminItems.append({QString::fromLatin1(kAdmin[i].id), L(kAdmin[i].title), 289, y});
        maintenanceItems.append(
            {QString::fromLatin1(kMaintenance[i].id), L(kMaintenance[i].title), 539, y});
    }
    items << initialItems << adminItems << maintenanceItems;
}

// Searches the tables, because items carry no page code: "13" gives 52. A result of 0 covers both
// an unknown id and a blank slot, and clickMyLabel ignores either.
int Form3SetteiMenu::pageCodeOf(const QString& id) const
{
    for (const Entry* column : {initialColumn(), kAdmin, kMaintenance})
        for (int i = 0; i < 8; ++i)
            if (id == QLatin1String(column[i].id))
                return column[i].page;
    return 0;
}

void Form3SetteiMenu::setBackground()
{
    setBgImage();
    setBgTitle();
    setBgBackButton();
    setBgItems();
    setBgDakokuUnsentCount();
}

// One picture goes out with the first item; the second is only a touch area beside it, at 618 + 82
// = 700. With active false the picture is still sent but neither area is, so the menu behind the
// keypad can't be tapped there.
void Form3SetteiMenu::setBgBackButton()
{
    myLabel->initItem(&item);
    if (active) {
        item.id = QStringLiteral("Maintenance");
        item.w = 82;
        item.h = 51;
    }
    item.x = 618;
    item.y = 14;
    item.filename = QStringLiteral("../Parts/右上ボタン/管理終了.png");
    myLabel->setItem(&item);
    myLabel->initItem(&item);
    if (active) {
        item.id = QStringLiteral("Back");
        item.x = 700;
        item.y = 14;
        item.w = 82;
        item.h = 51;
        myLabel->setItem(&item);
    }
}

void Form3SetteiMenu::setItemTitle(QString text, short x, short y)
{
    myLabel->initItem(&item);
    item.x = x;
    item.y = y + 34;
    item.filename = QStringLiteral("../Parts/設定系/一覧/バー.png");
    item.label.x = x;
    item.label.y = y;
    item.label.px = 24;
    item.label.margin = 0;
    item.label.r = 169;
    item.label.g = 35;
    item.label.b = 95;
    item.label.a = 255;
    item.label.text = text;
    myLabel->setItem(&item);
}

// Hides the base class's setItem overloads: an entry here is a single bar with no value box beside
// it.
void Form3SetteiMenu::setItem(Form4Settei0MenuBase::MenuItem entry)
{
    myLabel->initItem(&item);
    if (active && !entry.title.isEmpty()) {
        item.id = entry.id;
        item.w = 215;
        item.h = 40;
    }
    item.x = entry.x;
    item.y = entry.y;
    item.filename = QStringLiteral("../Parts/設定系/説明付/バー通常白.png");
    // Captions of 10 characters or more drop from size 20 to 16 and sit 2 pixels lower.
    // "時計画面メニュー設定" has exactly 10; "システム初期設定1" has 9 and stays large.
    const bool longCaption = entry.title.size() >= 10;
    item.label.x = entry.x + 20;
    item.label.y = entry.y + (longCaption ? 10 : 8);
    item.label.px = longCaption ? 16 : 20;
    item.label.margin = 0;
    item.label.r = item.label.g = item.label.b = 0;
    item.label.a = 255;
    item.label.text = entry.title;
    myLabel->setItem(&item);
}

void Form3SetteiMenu::setBgItems()
{
    // Maintenance includes what Master shows, so admin is true in both modes.
    const bool admin = currentMode == Master || currentMode == Maintenance;
    const bool maintenance = currentMode == Maintenance;
    IFO_LOG << (maintenance ? "Mode: Maintenance" : admin ? "Mode: Master" : "Mode: Normal");
    setItemTitle(L("初期設定"), 39, 81);
    if (admin)
        setItemTitle(L("管理者操作"), 289, 81);
    if (maintenance)
        setItemTitle(L("メンテナンス"), 539, 81);
    for (int i = 0; i < initialItems.size(); ++i) {
        setItem(initialItems.at(i));
        if (admin)
            setItem(adminItems.at(i));
        if (maintenance)
            setItem(maintenanceItems.at(i));
    }
}

void Form3SetteiMenu::setForeground() { }

// Read once, in the constructor, so later redraws repeat that number. If the query fails,
// unsentCount keeps its initial 0.
void Form3SetteiMenu::loadDataDakokuUnsentCount()
{
    uint count = 0;
    if (DBDakoku::getDakokuUnsentCount(&count))
        unsentCount = count;
}

void Form3SetteiMenu::setBgDakokuUnsentCount()
{
    myLabel->initItem(&item);
    item.label.x = 47;
    item.label.y = 438;
    item.label.px = 14;
    item.label.margin = 0;
    item.label.r = item.label.g = item.label.b = 0;
    item.label.a = 255;
    item.label.text = L("未送信データ %1件").arg(unsentCount);
    myLabel->setItem(&item);
}

void Form3SetteiMenu::moveToBack()
{
    if (PageSwitchboard* s = switchboard())
        s->returnPage(this, false);
    // Touches no member, since the move above gives this screen up for deletion.
    DB::getInstance()->sync();
}

// Maintenance is the highest level, so there the request only beeps. Otherwise active goes false
// first, so that updateScreenFade redraws the menu without touch areas; the keypad's background is
// then laid over it before setCopy, and its foreground after.
void Form3SetteiMenu::showKeypad()
{
    if (currentMode == Maintenance) {
        BeepModule::playTouchNG();
        return;
    }
    active = false;
    keypad->activate();
    updateScreenFade();
    myLabel->setClear();
    keypad->setOriginalValue(-1);
    keypad->setBackground();
    myLabel->setFadeIn();
    myLabel->setCopy();
    keypad->setForeground();
    myLabel->setFlash();
}

void Form3SetteiMenu::tryChangeMode()
{
    // The codes live in their setting rows only; without a row nothing matches.
    if (keypad->isMinimumOrMore()) {
        // The typed value and the code both fall back to -1, so the code >= 0 tests below keep an
        // absent entry from matching an absent code.
        const int typed = keypad->getValues().value(0, -1);
        int code = -1;
        if (currentMode == Normal && DBSetting::getSetting(L("マスターモード暗証番号"), &code)
            && code >= 0 && typed == code) {
            changeMode(Master);
            return;
        }
        // The branch above returns after raising the mode, so one entry can't climb two levels
        // even if both codes are equal.
        if (currentMode == Master && DBSetting::getSetting(L("メンテナンスモード暗証番号"), &code)
            && code >= 0 && typed == code) {
            changeMode(Maintenance);
            return;
        }
    }
    codeError->show();
}

// The keypad shows its untouched value again and takes the next try.
void Form3SetteiMenu::endErrorText()
{
    active = false;
    keypad->activate();
}

// The error is cancelled before the state is set, because endErrorText would make active false and
// activate the keypad again over the new menu.
void Form3SetteiMenu::changeMode(MenuMode mode)
{
    codeError->cancel();
    currentMode = mode;
    active = true;
    keypad->deactivate();
    updateScreenNew();
}

// Does not look at active, so a card also works with the keypad open, which changeMode then
// closes. Authority 2 counts only in Normal and 1 only in Master; a 1 in Normal just sounds the NG
// buzzer.
void Form3SetteiMenu::onCardTouch(bool, QString, int cardAuth, int, QString)
{
    if (currentMode == Maintenance)
        return;
    if (cardAuth == 2 && currentMode == Normal) {
        BeepModule::playBuzzerOK();
        changeMode(Master);
        return;
    }
    if (cardAuth == 1 && currentMode == Master) {
        BeepModule::playBuzzerOK();
        changeMode(Maintenance);
        return;
    }
    BeepModule::playBuzzerNG();
}

// The order of the tests matters: Back is taken in any state, Cancel and Enter are dropped while a
// code error shows, and menu ids come last, only while active.
void Form3SetteiMenu::clickMyLabel(MyLabel* obj, QString id)
{
    if (!id.startsWith(QLatin1String("Sel")))
        IFO_LOG << "enter" << id;
    if (!obj)
        return;
    if (id == QLatin1String("Back")) {
        moveToBack();
        return;
    }
    if (id == QLatin1String("Maintenance") && active) {
        showKeypad();
        return;
    }
    if (codeError->isShowing())
        return;
    if (id == QLatin1String("Cancel") || id == QLatin1String("Pop_Err")) {
        active = true;
        keypad->deactivate();
        updateScreenNew();
        return;
    }
    if (id == QLatin1String("Enter")) {
        if (!active)
            tryChangeMode();
        return;
    }
    if (id == QLatin1String("Pop_Info")) {
        active = true;
        keypad->deactivate();
        moveToBack();
        return;
    }
    if (!active)
        return;
    const int page = pageCodeOf(id);
    if (page == 0)
        return;
    // An entry above the current level has no area; an id of it is not obeyed.
    const bool admin = currentMode == Master || currentMode == Maintenance;
    if ((id.startsWith(QLatin1Char('1')) && !admin)
        || (id.startsWith(QLatin1Char('2')) && currentMode != Maintenance))
        return;
    // Passes currentMode because changeMode leaves StaticMenuMode at the mode this screen was
    // constructed with.
    if (PageSwitchboard* s = switchboard())
        s->moveToMenu(page, this, currentMode);
}
