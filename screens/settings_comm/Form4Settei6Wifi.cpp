/*
 * Edits one Wi-Fi profile: the SSID is picked from a scan or typed, the passphrase is typed, and
 * the security is chosen from three bars. The constructor takes the network down and the
 * destructor sets it up again, so leaving the screen is what applies the profile. Two flags,
 * listShown and keyboardShown, decide the view, and getScreenMode turns them into the one mode
 * that both clicks and drawing follow. A picked or typed text goes through trySave, which ends in
 * showStored on success and in failStore otherwise.
 */
#include "Form4Settei6Wifi.h"

#include "BeepModule.h"
#include "DBWifi.h"
#include "Form4Settei6Tsusin.h"
#include "Heartbeat.h"
#include "ItemPainter.h"
#include "MyDebug.h"
#include "MyLabel.h"
#include "NetworkManager.h"
#include "WifiRules.h"

namespace
{

const QString kSaveFailed = QStringLiteral("保存できませんでした。");

} // namespace

Form4Settei6Wifi::Form4Settei6Wifi(QObject* parent, QString id)
    : Form4Settei0ShosaiBase2(parent)
    , keyboard(this, myLabel, &item)
{
    DBG_LOG << "ctor.";
    connect(myLabel, &MyLabel::clicked, this, &Form4Settei6Wifi::clickMyLabel);
    // The title is the key of the profile in DBWifi, so it has to be set before loadData reads the
    // fields.
    itemId = id;
    title = getTitle(itemId);
    bgImagePath = QStringLiteral("../Parts/設定系/ネットワーク/背景_%1.png");
    pageCode = 38;
    parentPageCode = 36;
    loadData();
    // The signal level is taken while the network has not yet been brought down below; afterwards
    // updateCheckAp is what renews it.
    antennaLevel = NetworkManager::getApSignalLevel();
    updateScreenNew();
    {
        // Two programs of up to 30 s each.
        HeartbeatPass pass;
        NetworkManager::downNetwork();
    }
    selftick.fetch_add(1);
}

Form4Settei6Wifi::~Form4Settei6Wifi()
{
    DBG_LOG << "dest.";
    // Clicks are cut off first, so none reaches the object during the long set-up that follows. A
    // null label is skipped.
    if (MyLabel* l = myLabel)
        disconnect(l, nullptr, this, nullptr);
    // The security shown is the one the network comes up with.
    applySettings();
    bool up = false;
    {
        HeartbeatPass pass;
        up = NetworkManager::setNetwork();
    }
    selftick.fetch_add(1);
    if (!up)
        ERR_LOG << "ネットワーク設定失敗:" << title;
}

int Form4Settei6Wifi::getScreenMode() const
{
    // The keyboard takes precedence over the list if both flags are set. The lower-case layer
    // leaves the switch and shares the return below it.
    if (keyboardShown) {
        switch (keyboard.layer()) {
        case FullKeyboardKeys::Upper:
            return WifiRules::KeyboardUpper;
        case FullKeyboardKeys::Symbols:
            return WifiRules::KeyboardSymbols;
        case FullKeyboardKeys::Lower:
            break;
        }
        return WifiRules::KeyboardLower;
    }
    return listShown ? WifiRules::List : WifiRules::Main;
}

QString Form4Settei6Wifi::getTitle(QString id)
{
    return Form4Settei6Tsusin::GetTitle(id);
}

void Form4Settei6Wifi::loadData()
{
    loadDataManual(title, &keyType);
    loadDataWifi();
}

void Form4Settei6Wifi::loadDataWifi()
{
    // A missing profile leaves the fields as they were.
    DBWifi::getWifi(title, &ssid, &password, &security);
}

void Form4Settei6Wifi::applySettings()
{
    // Runs both when the screen closes and before an access point check. A security that cannot be
    // stored is logged here without an error box, unlike in chooseSecurity.
    Form4Settei0ShosaiBase2::applySettings();
    if (!storeSecurity())
        ERR_LOG << "セキュリティ保存失敗:" << security;
}

bool Form4Settei6Wifi::storeSecurity()
{
    // The write counts as done only when reading the profile back gives the same security. The
    // values read go into locals, so the SSID and passphrase on the screen are not touched.
    QString s, p, stored;
    return DBWifi::setWifiSecurity(title, security) && DBWifi::getWifi(title, &s, &p, &stored)
        && stored == security;
}

// ---------------------------------------------------------------- touches

void Form4Settei6Wifi::clickMyLabel(MyLabel* obj, QString id)
{
    if (!obj)
        return;
    // The keys typed are not logged: one of the texts is the passphrase.
    if (!id.startsWith(QLatin1String("Full")))
        DBG_LOG << "active:" << active << "mode:" << getScreenMode() << "id:" << id;

    // The mode is taken once, before a handler can change the view, so one click is judged by the
    // view it was made in.
    const int mode = getScreenMode();
    // The error box is answered ahead of the active test, so its click gets through on an inactive
    // screen too. The reload flag is cleared before use, so a later box that followed no failed
    // store takes the other branch.
    if (id == QLatin1String("Pop_Err")) {
        if (reloadAfterBox) {
            reloadAfterBox = false;
            showStored();
        } else {
            activate();
            updateScreenNew();
        }
        return;
    }
    if (!active)
        return;
    if (id == QLatin1String("_BG_Back")) {
        if (mode == WifiRules::Main) {
            BeepModule::playTouchOK();
            moveToBack();
        }
    } else if (id == QLatin1String("Full_Cancel")) {
        // Cancel drops the typed text: it lives in the keyboard, and ssid and password still hold
        // the loaded values. The id has to be caught before the keyboard branch, which would hand
        // it to the keyboard as a key.
        if (WifiRules::isKeyboard(mode)) {
            keyboardShown = false;
            updateScreenNew();
        }
    } else if (WifiRules::isKeyboard(mode)) {
        // A layer key, else a key of the keyboard itself.
        if (!keyboard.clickLayer(id) && id.startsWith(QLatin1String("Full")))
            keyboard.clickKey(id);
    } else if (mode == WifiRules::List) {
        if (id.startsWith(QLatin1String("Ssid")))
            clickSsid(id);
    } else if (id == QLatin1String("Check_AP")) {
        updateCheckAp();
    } else if (id == QLatin1String("Mode_ID_SRCH")) {
        updateScreenSsidSearch();
    } else if (id == QLatin1String("Mode_ID_INP")) {
        updateScreenSsid();
    } else if (id == QLatin1String("Mode_PW_INP")) {
        updateScreenPassword();
    } else if (!WifiRules::securityOf(id).isEmpty()) {
        chooseSecurity(WifiRules::securityOf(id));
    }
}

void Form4Settei6Wifi::chooseSecurity(const QString& chosen)
{
    // The field changes before the store is tried. If the store refuses, the rejected choice stays
    // in the field until the error box is read, and showStored then loads the old one back.
    security = chosen;
    if (!storeSecurity()) {
        ERR_LOG << "セキュリティ保存失敗:" << security;
        failStore();
        return;
    }
    IFO_LOG << "セキュリティ:" << security;
    updateScreen();
}

// ---------------------------------------------------------------- the list

void Form4Settei6Wifi::updateScreenSsidSearch()
{
    // Names from an earlier scan are dropped first, and the page returns to the top, since an old
    // offset could lie beyond a shorter new list. The list view opens whatever the scan returns.
    ssidList.clear();
    {
        // One scan of up to 30 s.
        HeartbeatPass pass;
        NetworkManager::getSsidList(&ssidList);
    }
    selftick.fetch_add(1);
    pageOffset = 0;
    listShown = true;
    updateScreenNew();
}

void Form4Settei6Wifi::clickSsid(QString id)
{
    if (id == QLatin1String("Ssid_U")) {
        updateScreenAndSsidPrev();
    } else if (id == QLatin1String("Ssid_D")) {
        updateScreenAndSsidNext();
    } else if (id == QLatin1String("Ssid_C")) {
        listShown = false;
        updateScreenNew();
    } else {
        // Row ids count from 1 and rows from 0: "Ssid_3" gives 3 - 1 = 2. A last character that is
        // no digit gives 0 - 1 = -1 and is ignored, and the length test keeps out longer ids.
        const int row = id.mid(5).toInt() - 1;
        if (id.size() == 6 && row >= 0 && row < WifiRules::Rows)
            updateScreenAndSsidSelect(row);
    }
}

void Form4Settei6Wifi::updateScreenAndSsidSelect(int row)
{
    // A negative index marks a row with no name on this page, as on a last page that is partly
    // filled.
    const int index = WifiRules::entryOf(ssidList, pageOffset, row);
    if (index < 0) {
        BeepModule::playTouchNG();
        return;
    }
    // The picked name is put into the keyboard without showing it, because trySave takes its text
    // from there. editingSsid must be set first, or the name would be stored as the passphrase.
    editingSsid = true;
    keyboard.open(ssidList.at(index), FullKeyboard::IdLength, false);
    trySave();
}

void Form4Settei6Wifi::updateScreenAndSsidPrev()
{
    if (!WifiRules::canPageUp(pageOffset)) {
        BeepModule::playTouchNG();
        return;
    }
    // The offset starts at 0 and moves by whole pages, so it stays a multiple of Rows; the check
    // above keeps it from going below 0.
    pageOffset -= WifiRules::Rows;
    updateScreenNew();
}

void Form4Settei6Wifi::updateScreenAndSsidNext()
{
    if (!WifiRules::canPageDown(ssidList, pageOffset)) {
        BeepModule::playTouchNG();
        return;
    }
    pageOffset += WifiRules::Rows;
    updateScreenNew();
}

// ---------------------------------------------------------------- antenna

void Form4Settei6Wifi::updateCheckAp()
{
    // The chosen security is the one the access point is tried with.
    applySettings();
    {
        // Up to three programs of up to 30 s each.
        HeartbeatPass pass;
        // The result replaces the level read at opening; a value outside 1 to 3 is shown as 無効.
        antennaLevel = NetworkManager::getApSignalLevelOnce();
    }
    selftick.fetch_add(1);
    IFO_LOG << "antenna:" << antennaLevel;
    updateScreenNew();
}

// ---------------------------------------------------------------- keyboard

void Form4Settei6Wifi::openKeyboard(const QString& value, int maxLength, bool isSsid)
{
    // editingSsid records which field trySave will write. The text is loaded before the view
    // switches, since drawing reads it from the keyboard. Closing the list here means that a
    // cancel leads back to the main view.
    editingSsid = isSsid;
    keyboard.open(value, maxLength, !isSsid);
    listShown = false;
    keyboardShown = true;
    updateScreenNew();
}

void Form4Settei6Wifi::updateScreenSsid()
{
    openKeyboard(ssid, FullKeyboard::IdLength, true);
}

void Form4Settei6Wifi::updateScreenPassword()
{
    openKeyboard(password, FullKeyboard::SecretLength, false);
}

void Form4Settei6Wifi::keyboardPartialRedraw()
{
    updateScreen();
}

void Form4Settei6Wifi::keyboardFullRedraw()
{
    updateScreenNew();
}

void Form4Settei6Wifi::trySave()
{
    // The write, the read-back and the comparison run in that order and stop at the first failure,
    // so stored is true only if the profile now holds exactly the typed text. The results are read
    // into locals; ssid and password change later, in showStored. The log gets just OK or NG,
    // never the passphrase.
    const QString typed = keyboard.typedText();
    bool stored = false;
    QString s, p, k;
    if (editingSsid) {
        stored
            = DBWifi::setWifiSsid(title, typed) && DBWifi::getWifi(title, &s, &p, &k) && s == typed;
        IFO_LOG << "SSID:" << (stored ? "OK" : "NG");
    } else {
        stored = DBWifi::setWifiPassword(title, typed) && DBWifi::getWifi(title, &s, &p, &k)
            && p == typed;
        IFO_LOG << "パスフレーズ:" << (stored ? "OK" : "NG");
    }
    if (!stored) {
        failStore();
        return;
    }
    showStored();
}

void Form4Settei6Wifi::failStore()
{
    BeepModule::playTouchNG();
    // Set before the box appears, so that the click closing it finds the flag and reloads the
    // stored values.
    reloadAfterBox = true;
    showError(kSaveFailed, QString());
}

void Form4Settei6Wifi::showStored()
{
    // Fields are read again rather than copied from the typed text, so the main view shows what
    // the profile holds. Clearing both flags makes getScreenMode return Main.
    loadDataWifi();
    listShown = false;
    keyboardShown = false;
    updateScreenNew();
}

// ---------------------------------------------------------------- drawing

void Form4Settei6Wifi::setBackground()
{
    setBgImage();
    setBgBackButton();
    const int mode = getScreenMode();
    if (mode == WifiRules::List) {
        setBgKeypadSsid(FullKeyboard::OriginX, FullKeyboard::OriginY);
    } else if (WifiRules::isKeyboard(mode)) {
        keyboard.setBgLayer(FullKeyboard::OriginX, FullKeyboard::OriginY);
    } else {
        setBgWifiButton();
        setBgWifiData();
    }
}

void Form4Settei6Wifi::setForeground()
{
    // The same mode test as in setBackground keeps the two layers on the same view.
    const int mode = getScreenMode();
    if (mode == WifiRules::List)
        setFgSsid();
    else if (WifiRules::isKeyboard(mode))
        keyboard.setFgValue(FullKeyboard::OriginX, FullKeyboard::OriginY, keyboard.typedText());
    else
        setFgWifi();
}

void Form4Settei6Wifi::setBgWifiButton()
{
    // An inactive screen gets no touch areas, though setBgWifiData still draws its texts.
    if (!active)
        return;
    ItemPainter p(myLabel, &item);
    p.area(QStringLiteral("Check_AP"), 545, 110, 166, 36);
    p.area(QStringLiteral("Mode_ID_INP"), 545, 154, 80, 36);
    p.area(QStringLiteral("Mode_ID_SRCH"), 631, 154, 80, 36);
    p.area(QStringLiteral("Mode_PW_INP"), 545, 198, 166, 36);
    p.area(QStringLiteral("Sec_OPEN"), 240, 228, 120, 33);
    p.area(QStringLiteral("Sec_WPA"), 365, 228, 120, 33);
    p.area(QStringLiteral("Sec_WPA2"), 490, 228, 120, 33);
}

void Form4Settei6Wifi::setBgWifiData()
{
    ItemPainter p(myLabel, &item);
    for (const WifiRules::Text& t :
        {WifiRules::ssidText(ssid), WifiRules::passphraseText(password)})
        p.text(t.text, t.x, t.y, t.px, 0, ItemPainter::Black);
}

void Form4Settei6Wifi::setFgWifi()
{
    ItemPainter p(myLabel, &item);
    // Levels 1 to 3 each have their own antenna picture; other values, 0 and negatives included,
    // show 無効 without one.
    if (antennaLevel >= 1 && antennaLevel <= 3) {
        p.picture(240, 113, QStringLiteral("../Parts/カード確認/ボタン反転.png"));
        p.text(QStringLiteral("有効"), 300, 115, 20, 1, ItemPainter::White);
        p.picture(435, 105,
            QStringLiteral("../Parts/設定系/ネットワーク/アンテナ%1.png").arg(antennaLevel));
    } else {
        p.text(QStringLiteral("無効"), 300, 115, 20, 1, ItemPainter::Black);
    }
    // The bars stand 125 apart, at 240, 365 and 490, in line with the three security areas of
    // setBgWifiButton, so a change to one must be made in both. An index outside 0 to 2 leaves the
    // three bars white.
    const int chosen = WifiRules::securityIndex(security);
    for (int k = 0; k < 3; ++k) {
        p.picture(240 + 125 * k, 241,
            k == chosen ? QStringLiteral("../Parts/設定系/ネットワーク/バー選択赤WIFI.png")
                        : QStringLiteral("../Parts/設定系/ネットワーク/バー通常白WIFI.png"));
        p.text(WifiRules::securityText(k), 306 + 125 * k, 249, 20, 1,
            k == chosen ? ItemPainter::White : ItemPainter::Black);
    }
}

void Form4Settei6Wifi::setBgKeypadSsid(int x, int y)
{
    ItemPainter p(myLabel, &item);
    p.picture(x, y, QStringLiteral("../Parts/設定系/キーパット/SSID選択.png"));
    if (!active)
        return;
    // Rows are 61 apart and 55 high: the second runs from 203 to 258, which leaves 6 before the
    // third at 264. The ids start at 1, which clickSsid takes off again.
    for (int k = 0; k < WifiRules::Rows; ++k)
        p.area(QStringLiteral("Ssid_%1").arg(k + 1), 37, 142 + 61 * k, 662, 55);
    p.area(QStringLiteral("Ssid_U"), 707, 142, 55, 116);
    p.area(QStringLiteral("Ssid_D"), 707, 264, 55, 116);
    p.area(QStringLiteral("Ssid_C"), 707, 386, 55, 55);
}

void Form4Settei6Wifi::setFgSsid()
{
    ItemPainter p(myLabel, &item);
    for (int k = 0; k < WifiRules::Rows; ++k) {
        // entryOf is also what a tap on the row uses, so the name drawn is the name picked. Rows
        // past the end of the list stay blank, and the text sits 10 below the top of its touch
        // area.
        const int index = WifiRules::entryOf(ssidList, pageOffset, k);
        if (index >= 0)
            p.text(ssidList.at(index), 55, 152 + 61 * k, 24, 0, ItemPainter::Black);
    }
}
