/*
 * Runs the settings screen on which the proxy mode, address, port, user id and password are shown
 * and changed. Touches arrive in clickMyLabel, which opens a keypad for the address and port or
 * the full keyboard for the id and password. The member state names the open view and steers
 * drawing, closing and saving alike. trySave writes according to it and reads the result back,
 * then either returns to the main view through showStored or opens an error box that Pop_Err
 * closes. While a keypad is open, active is false and the page's own buttons rest.
 */
#include "Form4Settei6Proxy.h"

#include "BeepModule.h"
#include "DBProxy.h"
#include "DBSetting.h"
#include "Form4Settei6Tsusin.h"
#include "ItemPainter.h"
#include "Keypad.h"
#include "KeypadText.h"
#include "MyDebug.h"
#include "MyLabel.h"
#include "NetworkCredentials.h"
#include "ProxyRules.h"

#include <QPair>

namespace
{

const QString kProxyRow = QStringLiteral("プロキシ認証");
const QString kAddressRows = QStringLiteral("プロキシアドレス");
const QString kPortRow = QStringLiteral("プロキシポート番号");
const QString kSaveFailed = QStringLiteral("保存できませんでした。");
const QString kUnusableText = QStringLiteral("使用できない文字が含まれています。");

} // namespace

Form4Settei6Proxy::Form4Settei6Proxy(QObject* parent, QString id)
    : Form4Settei0ShosaiBase2(parent)
    , keyboard(this, myLabel, &item)
{
    DBG_LOG << "ctor.";
    connect(myLabel, &MyLabel::clicked, this, &Form4Settei6Proxy::clickMyLabel);
    itemId = id;
    title = getTitle(itemId);
    bgImagePath = QStringLiteral("../Parts/設定系/ネットワーク/背景_%1.png");
    pageCode = 39;
    parentPageCode = 36;
    // State and data are set before the first drawing, because setBackground picks the view by
    // state and setBgData prints the loaded values.
    state = ProxyRules::Main;
    activate();
    loadData();
    updateScreenNew();
}

Form4Settei6Proxy::~Form4Settei6Proxy()
{
    DBG_LOG << "dest.";
    // The network clients read the proxy when the settings are loaded again.
    applySettings();
    // The screen can go while a keypad is still open; with none open the pointer is null and
    // delete does nothing.
    delete keypad;
    keypad = nullptr;
}

int Form4Settei6Proxy::getScreenState() const
{
    // The keyboard's layer is added to the returned value only. The member state stays free of it,
    // so a change of layer never alters what the touch and save code compares.
    if (state & ProxyRules::KeyboardMask)
        return state | int(keyboard.layer());
    return state;
}

QString Form4Settei6Proxy::getTitle(QString id)
{
    return Form4Settei6Tsusin::GetTitle(id);
}

void Form4Settei6Proxy::loadData()
{
    loadDataProxy();
}

void Form4Settei6Proxy::loadDataProxy()
{
    // A missing row leaves the value held.
    int proxy = ProxyRules::proxySettingOf(mode);
    int auth = ProxyRules::proxyAuthOf(mode);
    DBSetting::getSetting(QStringLiteral("プロキシ設定"), &proxy);
    DBSetting::getSetting(QStringLiteral("プロキシ認証"), &auth);
    mode = ProxyRules::modeOf(proxy, auth);
    // The address is spread over four rows, named by the common prefix and the digits 0 to 3;
    // savePad builds the same names when it writes.
    for (int i = 0; i < 4; ++i)
        DBSetting::getSetting(kAddressRows + QString::number(i), &address[i]);
    DBSetting::getSetting(kPortRow, &port);
    DBProxy::getAuth(kProxyRow, &userId, &password);
}

void Form4Settei6Proxy::applySettings()
{
    Form4Settei0ShosaiBase2::applySettings();
}

// ---------------------------------------------------------------- touches

void Form4Settei6Proxy::clickMyLabel(MyLabel* obj, QString id)
{
    if (!obj)
        return;
    // The keys of the user id and the password are not logged.
    if (!id.startsWith(QLatin1String("Full")) && !id.startsWith(QLatin1String("Sel")))
        DBG_LOG << "active:" << active << "state:" << state << "id:" << id;

    if (id == QLatin1String("_BG_Back")) {
        // Leaving is possible from the main view only; with a keypad or the keyboard open the
        // touch is ignored, and its own cancel button has to be used first.
        if (active && state == ProxyRules::Main) {
            BeepModule::playTouchOK();
            moveToBack();
        }
        return;
    }
    if (id == QLatin1String("Cancel")) {
        if (keypad && keypad->active()) {
            // Nothing has been written at this point, and the page's members still hold the stored
            // values, so closing needs no reload.
            state = ProxyRules::Main;
            delete keypad;
            keypad = nullptr;
            updateScreenNew();
        }
        return;
    }
    // Must stand before the general test for "Full" below, which would hand this id to the
    // keyboard as an ordinary key.
    if (id == QLatin1String("Full_Cancel")) {
        if (active && (state & ProxyRules::KeyboardMask)) {
            state = ProxyRules::Main;
            updateScreenNew();
        }
        return;
    }
    if (id == QLatin1String("Enter")) {
        if (keypad && keypad->active())
            trySave();
        return;
    }
    if (id == QLatin1String("Delete")) {
        if (keypad && keypad->active())
            tryDelete();
        return;
    }
    if (id == QLatin1String("Pop_Err")) {
        // Set by failStore: the members may differ from the database after a failed write, so the
        // stored values are read again and the main view is shown instead of the entry.
        if (reloadAfterBox) {
            reloadAfterBox = false;
            showStored();
            return;
        }
        // Activation comes before the redraw, since setBgButton lays out touch areas only while
        // the page is active.
        activate();
        updateScreenNew();
        // A keypad entry that was refused stays open; the main view waits.
        if (keypad)
            active = false;
        return;
    }
    if (!active)
        return;
    if (id.startsWith(QLatin1String("Mode_Pad_"))) {
        clickLayer(id);
    } else if (id.startsWith(QLatin1String("Full"))) {
        if (state & ProxyRules::KeyboardMask)
            keyboard.clickKey(id);
    } else if (id == QLatin1String("ModeAddr")) {
        // A row that the current mode does not use keeps its touch area, so the touch is answered
        // with the NG sound instead of silence.
        if (ProxyRules::changeEnabled(mode, ProxyRules::Address))
            updateScreenAddr();
        else
            BeepModule::playTouchNG();
    } else if (id == QLatin1String("ModePort")) {
        if (ProxyRules::changeEnabled(mode, ProxyRules::Port))
            updateScreenPort();
        else
            BeepModule::playTouchNG();
    } else if (id == QLatin1String("ModeId")) {
        if (ProxyRules::changeEnabled(mode, ProxyRules::UserId))
            updateScreenId();
        else
            BeepModule::playTouchNG();
    } else if (id == QLatin1String("ModePass")) {
        if (ProxyRules::changeEnabled(mode, ProxyRules::Password))
            updateScreenPass();
        else
            BeepModule::playTouchNG();
    } else if (state == ProxyRules::Main
        && (id == QLatin1String("ProxyOff") || id == QLatin1String("ProxyOn")
            || id == QLatin1String("ProxyAuth"))) {
        // The new mode goes into the member before it is saved, because trySave takes its rows
        // from there. If the save fails, the reload after the box fetches the mode from the
        // database again.
        mode = id == QLatin1String("ProxyOff") ? 0 : (id == QLatin1String("ProxyOn") ? 1 : 2);
        trySave();
    }
}

void Form4Settei6Proxy::clickLayer(const QString& id)
{
    if (state & ProxyRules::KeyboardMask)
        keyboard.clickLayer(id);
}

// ---------------------------------------------------------------- opening

void Form4Settei6Proxy::openPad(int padState, const QString& padType, const QList<int>& padValues)
{
    // State has to name the pad before the redraw and must stay set until the save, where it
    // decides between the four address rows and the single port row.
    state = padState;
    // A pad left from before is released first; the pointer is overwritten two lines further down.
    delete keypad;
    keyType = padType;
    keypad = new Keypad(this, 270, 81, keyType, padValues, true);
    keypad->activate();
    updateScreenNew();
    // Only the keypad's keys act until it closes.
    active = false;
}

void Form4Settei6Proxy::updateScreenAddr()
{
    openPad(ProxyRules::AddressPad, QStringLiteral("アドレス2"), address);
}

void Form4Settei6Proxy::updateScreenPort()
{
    openPad(ProxyRules::PortPad, QStringLiteral("ポート番号"), {port});
}

void Form4Settei6Proxy::updateScreenId()
{
    // State comes first here too: the redraw shows the keyboard only when state carries a keyboard
    // bit. Unlike openPad, this leaves active alone, because the keyboard's keys pass through the
    // check of active in clickMyLabel.
    state = ProxyRules::IdKeyboard;
    keyboard.open(userId, FullKeyboard::IdLength, false);
    updateScreenNew();
}

void Form4Settei6Proxy::updateScreenPass()
{
    state = ProxyRules::PasswordKeyboard;
    keyboard.open(password, FullKeyboard::SecretLength, true);
    updateScreenNew();
}

void Form4Settei6Proxy::keyboardPartialRedraw()
{
    updateScreen();
}

void Form4Settei6Proxy::keyboardFullRedraw()
{
    updateScreenNew();
}

// ---------------------------------------------------------------- saving

bool Form4Settei6Proxy::savePad(const QString& rowName, int rowCount)
{
    values = keypad->getValues();
    if (!keypad->isMinimumOrMore()) {
        BeepModule::playTouchNG();
        showError(KeypadText::shortMessage(), QString());
        return false;
    }
    // The limits of the first row serve for the whole group. For the address that is the prefix
    // with "0" added; the port, a single row, uses its name unchanged.
    const QString first = rowCount == 1 ? rowName : rowName + QStringLiteral("0");
    int value = 0;
    // The limits are members and may still hold those of the previous entry, so they are cleared
    // before being read for this one.
    min = 0;
    max = 0;
    DBSetting::getSetting(first, &value, &min, &max);
    if (!ProxyRules::inRange(values, min, max)) {
        BeepModule::playTouchNG();
        showError(KeypadText::rangeMessage(keyType, min, max), QString());
        return false;
    }
    QList<QPair<QString, int>> rows;
    // A value the keypad did not supply is written as -1, so the list has exactly rowCount rows.
    for (int i = 0; i < rowCount; ++i)
        rows.append({rowCount == 1 ? rowName : rowName + QString::number(i), values.value(i, -1)});
    // All rows or none; each read back.
    bool stored = DBSetting::setSettings(rows);
    for (const auto& r : rows) {
        int readBack = 0;
        // Once stored is false the remaining rows are no longer read, and a later match cannot
        // turn it true again.
        stored = stored && DBSetting::getSetting(r.first, &readBack) && readBack == r.second;
    }
    if (!stored) {
        // Nothing was stored: the entry stays on its keypad.
        ERR_LOG << "保存失敗:" << rowName;
        BeepModule::playTouchNG();
        showError(kSaveFailed, QString());
        return false;
    }
    return true;
}

bool Form4Settei6Proxy::trySaveAddr()
{
    return savePad(kAddressRows, 4);
}

bool Form4Settei6Proxy::trySavePort()
{
    return savePad(kPortRow, 1);
}

// Saves whatever view is open. The pad branches finish on their own, because savePad reports its
// errors and keeps the pad for correction. The main view and the two keyboards only set stored and
// share the ending below, where a failure leads to a reload.
void Form4Settei6Proxy::trySave()
{
    bool stored = false;
    if (state == ProxyRules::Main) {
        // One mode is kept as two rows, which are written together in one call and then compared
        // one by one.
        const QList<QPair<QString, int>> rows
            = {{QStringLiteral("プロキシ設定"), ProxyRules::proxySettingOf(mode)},
                {QStringLiteral("プロキシ認証"), ProxyRules::proxyAuthOf(mode)}};
        stored = DBSetting::setSettings(rows);
        for (const auto& r : rows) {
            int readBack = 0;
            stored = stored && DBSetting::getSetting(r.first, &readBack) && readBack == r.second;
        }
        IFO_LOG << "プロキシ設定:" << mode << (stored ? "OK" : "NG");
    } else if (state == ProxyRules::AddressPad || state == ProxyRules::PortPad) {
        if (!(state == ProxyRules::AddressPad ? trySaveAddr() : trySavePort()))
            return;
        IFO_LOG << (state == ProxyRules::AddressPad ? "プロキシアドレス" : "プロキシポート番号");
        showStored();
        return;
    } else if (state & ProxyRules::IdKeyboard) {
        const QString typed = keyboard.typedText();
        // The text is tested before any write. A refusal leaves state and keyboard as they are and
        // does not set reloadAfterBox, so closing the box brings the typed text back.
        if (!NetworkCredentials::isUsableProxyId(typed)) {
            refuseTyped();
            return;
        }
        QString id, pass;
        // Success means that the id read back equals the one typed, not merely that the write was
        // accepted; a failed write skips the reading.
        stored = DBProxy::setId(kProxyRow, typed) && DBProxy::getAuth(kProxyRow, &id, &pass)
            && id == typed;
        IFO_LOG << "プロキシ認証ID:" << (stored ? "OK" : "NG");
    } else if (state & ProxyRules::PasswordKeyboard) {
        const QString typed = keyboard.typedText();
        if (!NetworkCredentials::isUsableProxyPassword(typed)) {
            refuseTyped();
            return;
        }
        QString id, pass;
        stored = DBProxy::setPass(kProxyRow, typed) && DBProxy::getAuth(kProxyRow, &id, &pass)
            && pass == typed;
        // Only the result is logged, never the text typed.
        IFO_LOG << "プロキシ認証パスワード:" << (stored ? "OK" : "NG");
    }
    // A state that matches no branch arrives here with stored still false and is treated as a
    // failed save.
    if (!stored) {
        failStore();
        return;
    }
    showStored();
}

void Form4Settei6Proxy::tryDelete()
{
    if (!keypad)
        return;
    // Deleting is a save of -1 in each place, four for the address and one for the port. It
    // therefore runs through the same checks, writing and reading back as an entry made by hand.
    if (state == ProxyRules::AddressPad)
        keypad->setOriginalValues({-1, -1, -1, -1});
    else if (state == ProxyRules::PortPad)
        keypad->setOriginalValues({-1});
    else
        return;
    trySave();
}

void Form4Settei6Proxy::refuseTyped()
{
    // The keyboard stays with the text, to be mended after the box.
    IFO_LOG << "プロキシ認証: 使用できない文字";
    BeepModule::playTouchNG();
    showError(kUnusableText, QString());
}

void Form4Settei6Proxy::failStore()
{
    BeepModule::playTouchNG();
    // Must be set before the box can be closed: it makes Pop_Err reload and return to the main
    // view, dropping a typed id or password that was not stored.
    reloadAfterBox = true;
    showError(kSaveFailed, QString());
}

void Form4Settei6Proxy::showStored()
{
    // The pad must be gone and the pointer null before the redraw, since setBackground and
    // setForeground draw a keypad whenever the pointer is set.
    delete keypad;
    keypad = nullptr;
    loadDataProxy();
    state = ProxyRules::Main;
    updateScreenNew();
}

// ---------------------------------------------------------------- drawing

void Form4Settei6Proxy::setBackground()
{
    setBgImage();
    setBgBackButton();
    // The keyboard replaces the rows and buttons completely, hence the early return; a keypad is
    // instead drawn last, on top of them.
    if (state & ProxyRules::KeyboardMask) {
        keyboard.setBgLayer(FullKeyboard::OriginX, FullKeyboard::OriginY);
        return;
    }
    setBgButton();
    setBgData();
    if (keypad)
        keypad->setBackground();
}

void Form4Settei6Proxy::setForeground()
{
    if (state & ProxyRules::KeyboardMask)
        keyboard.setFgValue(FullKeyboard::OriginX, FullKeyboard::OriginY, keyboard.typedText());
    else if (keypad)
        keypad->setForeground();
}

void Form4Settei6Proxy::setBgButton()
{
    ItemPainter p(myLabel, &item);
    // Pictures and captions are drawn in either case, so an inactive page looks the same but
    // offers no touch areas.
    const bool touchable = active;
    auto area = [&](const char* id, int x, int y, int w, int h) {
        if (touchable)
            p.area(QLatin1String(id), x, y, w, h);
    };
    area("ProxyOff", 258, 94, 120, 33);
    area("ProxyOn", 383, 94, 120, 33);
    area("ProxyAuth", 508, 94, 120, 33);
    area("ModeAddr", 620, 136, 166, 36);
    area("ModePort", 620, 181, 166, 36);
    area("ModeId", 620, 226, 166, 36);
    area("ModePass", 620, 271, 166, 36);

    // The index k is the mode number itself, 0 to 2, as clickMyLabel assigns it. The pictures
    // start at 258, 383 and 508, the left edges of the three areas above, so both sets must be
    // moved together.
    for (int k = 0; k < 3; ++k) {
        const bool chosen = k == mode;
        p.picture(258 + 125 * k, 89,
            chosen ? QStringLiteral("../Parts/設定系/ネットワーク/バー選択赤WIFI.png")
                   : QStringLiteral("../Parts/設定系/ネットワーク/バー通常白WIFI.png"));
        p.text(ProxyRules::modeText(k), 320 + 125 * k, 97, 18, 1,
            chosen ? ItemPainter::White : ItemPainter::Black);
    }

    // Each picture starts 4 above its touch area, for example 132 against 136 for the address, and
    // the rows are 45 apart.
    const struct {
        ProxyRules::Row row;
        int y;
    } buttons[] = {{ProxyRules::Address, 132}, {ProxyRules::Port, 177}, {ProxyRules::UserId, 222},
        {ProxyRules::Password, 267}};
    for (const auto& b : buttons) {
        const bool enabled = ProxyRules::changeEnabled(mode, b.row);
        p.picture(620, b.y,
            enabled ? QStringLiteral("../Parts/設定系/ネットワーク/ボタン通常.png")
                    : QStringLiteral("../Parts/設定系/ネットワーク/ボタン禁止.png"));
        p.text(QStringLiteral("変更"), 682, b.y + 8, 20, 1,
            enabled ? ItemPainter::White : ItemPainter::Black);
    }
}

void Form4Settei6Proxy::setBgData()
{
    ItemPainter p(myLabel, &item);
    // Text, position and size all come from ProxyRules; this loop only draws them, in black and in
    // the order given.
    for (const ProxyRules::Text& t : {ProxyRules::addressText(address), ProxyRules::portText(port),
             ProxyRules::userIdText(userId), ProxyRules::passwordText(password)})
        p.text(t.text, t.x, t.y, t.px, 0, ItemPainter::Black);
}
