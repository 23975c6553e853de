/*
 * Carries a stamp from the chosen category to the confirmation the employee sees. Taps and presets
 * fill selectedKubunList, onCardTouch checks an identification against that list, and
 * trySaveDakoku stores the stamp before it collects messages and picks one confirmation.
 * formActive and allowCardTouch decide whether an identification is accepted: one of them must
 * allow it, and popups, the keypad and the info line change them. lastUserID and lastKubun hold
 * the previous stamp so that a repeated touch is ignored, and paths that store nothing must set
 * them back to -1. pendingKubun holds a category that waits for its master card.
 */
#include "Form1Clock.h"
#include "Form1ClockShared.h"

#include "BeepModule.h"
#include "CardMessage.h"
#include "ClockRules.h"
#include "DBDakoku.h"
#include "DBMaster.h"
#include "DBSetting.h"
#include "FingerModule.h"
#include "HxClock.h"
#include "ICCardModule.h"
#include "Keypad.h"
#include "MyDebug.h"
#include "MyLabel.h"
#include "MyTimer.h"
#include "SoundModule.h"
#include "XSystem.h"

#include <QTimer>

// Form1Clock: the stamp flow: categories, recording, messages and the confirmation popup.

using namespace form1clock;

// ---------------------------------------------------------------------------
// Stamp categories and selection

DBPanel::PanelItem Form1Clock::getKubunCode(QString id)
{
    // "_BG_X%1_Y%2": the column at index 5, the row at index 8.
    const int column = id.size() > 5 && id.at(5).isDigit() ? id.at(5).digitValue() : 0;
    const int row = id.size() > 8 && id.at(8).isDigit() ? id.at(8).digitValue() : 0;
    // Five columns make a row: "_BG_X3_Y1" gives column 3, row 1 and position 8. A missing or
    // non-digit character counts as 0, so an id of another shape reads as a low position instead
    // of being refused.
    const int position = row * 5 + column;
    const QString code
        = DBPanel::toButtonCode(gamenMode == Gamen1 ? 1 : 0, panelPage, position);
    const auto it = panelMap.constFind(code);
    // A position without a button gives a default item and no sound; the OK beep belongs to a
    // button that was found.
    if (it == panelMap.constEnd())
        return DBPanel::PanelItem();
    BeepModule::playTouchOK();
    return *it;
}

DBPanel::PanelItem Form1Clock::getPanelItem(int kind)
{
    // The first entry found is returned, so two buttons with the same category cannot be told
    // apart here.
    for (auto it = panelMap.constBegin(); it != panelMap.constEnd(); ++it)
        if (it->kubun == kind)
            return *it;
    return DBPanel::PanelItem();
}

bool Form1Clock::findKubunCode(const QList<int>& list, int lo, int hi)
{
    // Both bounds are inclusive, and an empty list gives false.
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

// Leaves out, without telling the caller, an item with no category, category 1 while shukinMukou
// is set, and a category that needs the master card. For the last case onCardTouch appends to the
// list directly, past this check.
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

// An accepted choice also withdraws a category still waiting for its master card, so a later card
// cannot release something the employee has moved away from.
void Form1Clock::setLatestSelectedKubun(DBPanel::PanelItem latest)
{
    latestSelectedKubun = latest;
    pendingKubun.kubun = 0;
}

void Form1Clock::selectPanel(DBPanel::PanelItem tapped)
{
    DBG_LOG << "entry." << tapped.kubun;
    MyTimer* t = MyTimer::getInstance();
    // Codes 600 to 699 are never stamped: they empty the selection and return before the tapped
    // item can be added to it.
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
    // A second tap on a selected button takes the choice back. In Gamen2 a repeated tap goes to
    // the branch below instead, where it selects the same category afresh.
    if (selected && gamenMode != Gamen2) {
        for (int i = 0; i < selectedKubunList.size(); ++i) {
            const DBPanel::PanelItem& s = selectedKubunList.at(i);
            if (s.kubun == tapped.kubun && s.name == tapped.name) {
                selectedKubunList.removeAt(i);
                break;
            }
        }
        // onCardTouch compares lastKubun with the latest category; -1 keeps the same employee's
        // next touch from being taken for a repeat after the selection changed.
        lastKubun = -1;
        setLatestSelectedKubun(tapped);
        infoText.clear();
        DBG_LOG << "区分削除 :" << tapped.kubun;
    } else if (!fukusuKubun || gamenMode == Gamen2) {
        // One category at a time: the earlier choice goes before the new one is added. If
        // appendSelectedKubunList refuses the new one, the list stays empty.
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
    // The multiple-selection timer runs only while at least two categories stand, so taking one of
    // two back stops it.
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
    // Presets fill an empty list only. While touchYusen is set they are held off, so a preset does
    // not override what the employee is doing by hand.
    if (selectedKubunList.isEmpty() && !touchYusen) {
        // A preset counts only on its own page; on another page the list stays empty and a card
        // touch is answered with the "no category" error.
        auto preset = [this](const DBPanel::PanelItem& p) {
            if (p.kubun > 0 && p.page_code == panelPage)
                appendSelectedKubunList(p);
        };
        switch (shutaikinMode) {
        // The clock-in preset is tested first and wins when both periods are active. If it belongs
        // to another page, nothing is chosen, as the clock-out preset is then not tried.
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
            // Mode 4 keeps the last choice for the next employee, provided that page and design
            // are still the ones it was made on.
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
    // In the other modes the latest category becomes 0 even when a preset was just added. Two
    // touches by one employee on a preset therefore compare 0 with 0 and count as a repeat.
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
            << "cardID:" << CardMessage::maskedCardId(cardID) << "cardAuth:" << cardAuth
            << "userID:" << userID << "userName:" << userName;
    setClockModoriTimer();

    // formActive 2 is the ready clock screen. allowCardTouch admits the next employee while a
    // popup is still up, since showPopAlert sets formActive to 0.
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
    // The text on the info line doubles as state here. The wording must stay identical to the one
    // that sets it, or this refusal stops working.
    if (infoText == L("受付時間外です")) {
        BeepModule::playBuzzerNG();
        return;
    }
    // With a category chosen, this card opens the keypad for an employee number. The list is left
    // as it is, because tryInputDataCard stamps what it holds.
    if (cardAuth == 1 && !selectedKubunList.isEmpty()) {
        t->stopTouchYusen();
        t->stopDaiichiModori();
        t->stopFukusuKubun();
        BeepModule::playTouchOK();
        showKeypad();
        return;
    }
    // A locked category takes two touches. The first, with cardAuth 1, puts it in the list;
    // pendingKubun stays set, so the employee's own touch then finds it there and goes on to the
    // stamp. Any other card before that is refused and the category keeps waiting.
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
    // Last stop for cardAuth 1: it never reaches the stamping below, whatever userID came with it.
    if (cardAuth == 1) {
        showError(L("区分が選択されていません"));
        BeepModule::playBuzzerNG();
        resetPanel();
        return;
    }
    if (ret && userID != 0) {
        // Ignores a card that is held or touched twice. After user 12 stamps with latest category
        // 1, another touch by 12 does nothing, while choosing category 2 first makes it count.
        // Another employee in between also ends the guard, as only one pair is remembered.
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
        // Set before the save is tried, so trySaveDakoku has to undo it when nothing was stored.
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
        // While a popup holds the display, a failed finger is reported by LED and sound alone; the
        // info line is drawn only on the plain clock screen.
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
    // Other results are ignored without a message. For this one the green LED and the text tell
    // the employee to wait, before any result is known.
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
    // Taken once, so that all categories of a multiple selection are stored with the same time.
    const QDateTime now = HxClock::now();
    DBG_LOG << "dakokuCapacityLevel:" << dakokuCapacityLevel;
    // From level 6 on, nothing more is stored. The remembered pair is cleared so that the
    // employee's next try is judged again and not dropped as a repeat.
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
        // dakokuDisplay 0 reports the failure in a popup; any other value puts it on the info line
        // and restarts the selection timers, since the screen stays in use.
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
        // The result is overwritten on each pass while errorText is kept. If the first category
        // lacks its counterpart and the second is fine, lastFoundMissing ends false with errorText
        // filled, which is how chooseConfirmation can tell an earlier error from one of the last
        // category. Once there is an error text, alerts and applications are no longer collected.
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
    // Several texts may be filled, but one confirmation is shown; the flags only say which texts
    // exist.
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
    // No popup covers the clock here, so the pair is cleared and the same employee may stamp again
    // at once. first() needs a filled list, which onCardTouch has checked. With several categories
    // only the first name is shown.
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

    // The stamp is already stored, so an error text changes the sound and not the outcome. It is
    // tested first and replaces the clock-in or clock-out sound.
    if (!errorText.isEmpty())
        BeepModule::playTouchNG();
    else if (DBPanel::isShukinKubun(selectedKubunList))
        ICCardModule::playShukkinSound();
    else if (DBPanel::isTaikinKubun(selectedKubunList))
        ICCardModule::playTaikinSound();
    else
        ICCardModule::playOKSound();

    // Counts again with the new stamps included, so the next employee is checked against the
    // current level.
    loadDakokuCapacityLevel();
}

void Form1Clock::confirmOnInfoLine(const QString& text)
{
    // A message popup still up (an earlier employee's error or notice) gives
    // way: the employee just stored sees this confirmation, not that message.
    if (allowCardTouch || popAlart) {
        // With the popup gone, allowCardTouch must not stay set; from here formActive alone admits
        // touches.
        dropPopAlart();
        allowCardTouch = false;
        awaitReady();
    }
    lastSecond = -1;
    setBackPicture();
    setPanelParts();
    setMenuParts();
    setMessageBoard();
    infoText = text;
    dispClockParts();
    myLabel->setPast();
}

// Either all selected categories are stored or none. kinds and names run in parallel: the same
// index in both describes the same category. err is written without a check, so callers must pass
// a valid pointer.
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
    // The levels end at the capacity: counting beyond it would change none.
    unsigned int unsent = 0;
    // qMax keeps a negative capacity from turning into a huge unsigned limit: -1 becomes 0, not
    // 4294967295. When the count cannot be read, the previous level stays in force.
    if (!DBDakoku::getDakokuUnsentCount(&unsent, uint(qMax(0, dakokuCapacityMax)))) {
        ERR_LOG << "打刻未送信件数 取得失敗";
        return;
    }
    setDakokuCapacityLevel(unsent);
}

void Form1Clock::tryInputDataCard()
{
    // showKeypad closed both gates, so onCardTouch would drop the call below unless the screen is
    // marked ready first.
    formActive = 2;
    const QList<int> values = clockKeypad->getValues();
    const int number = values.isEmpty() ? 0 : values.first();
    clockKeypad->deactivate();
    // An empty entry counts as 0 and is refused like 0 itself; the keypad closes and the page
    // returns.
    if (number < 1) {
        BeepModule::playTouchNG();
        formActive = 1;
        allowCardTouch = false;
        returnPage(nullptr, false);
        return;
    }
    // An employee missing from the master can still stamp; the number stands in for the name,
    // padded to nine digits: 123 becomes 000000123.
    QString name;
    if (!DBMaster::getUserByUserID(number, &name, nullptr, nullptr, nullptr) || name.isEmpty())
        name = QStringLiteral("%1").arg(number, 9, 10, QLatin1Char('0'));
    // A typed number takes the same path as a card, so the locked-category, repeat and
    // empty-selection checks apply to it too.
    onCardTouch(true, QString(), 0, number, name);
}

void Form1Clock::tryChangeMode()
{
    const QList<int> values = clockKeypad->getValues();
    const int value = values.isEmpty() ? 0 : values.first();
    const bool longEnough = clockKeypad->isMinimumOrMore();
    // A valid value switches the design. An entry that is too short sounds the error but still
    // reloads the panels and returns to the page with the old design.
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
    // text is replaced when a problem is found and otherwise left alone, so a finding from an
    // earlier category survives a later clean one. A true result means text was written.
    if (!dakokuErrorCheck)
        return false;
    const QDateTime now = HxClock::now();
    if (ClockRules::isCheckShukinKind(kind)) {
        const QDateTime reference
            = ClockRules::previousBusinessDay(now, settingOr("出勤日替時刻", -1));
        int day = int(reference.toSecsSinceEpoch());
        // day works both ways: it goes in as the reference time and, when the check fails, is read
        // back as the day with the missing clock-out.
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
        // Both lookups must fail before a missing clock-in is reported: a record with code 302 on
        // that business day is accepted in its place.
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
    // For other categories the text is left untouched, so the loop in trySaveDakoku keeps what a
    // clock-out category wrote.
    if (kinmuInterval && ClockRules::isCheckTaikinKind(kind))
        *text = ClockRules::intervalText(HxClock::now(), kinmuIntervalMinutes);
}

bool Form1Clock::appendShinsei(int userID, QString* text)
{
    // All gates must pass: Basic mode, the employee's own flag equal to 1, and a count of at least
    // 1. Otherwise text stays as it was and the confirmation has no application notice.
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
        // Each alert goes into two lists: list holds what the popup draws, shown what has to be
        // marked afterwards.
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
    // The setting names the one employee who gets this demo alert. It joins only while fewer than
    // three lines stand, and it has no entry among the alerts to be marked as shown.
    if (!DBSetting::getSetting(L("ストレスアラートID"), &id) || id != userID || list->size() >= 3)
        return false;
    list->append({1, L("月の残業が８０時間を超える恐れがあります。")});
    return true;
}

// Harmless without a popup. The pointer is cleared because other methods read it as "a popup is
// up" and would otherwise leave the same screen twice.
void Form1Clock::dropPopAlart()
{
    if (!popAlart)
        return;
    DBG_LOG << "alert active? " << popAlart;
    leaveScreen(popAlart);
    popAlart = nullptr;
}

// Turns a single text into one line of type -1. An empty text gives a popup without lines, which
// is how the plain confirmation is made.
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
    // Blocks the clock screen but lets the next employee identify while the popup is up. The old
    // popup is dropped before the new one is assigned, so its pointer is not lost.
    formActive = 0;
    allowCardTouch = true;
    dropPopAlart();
    popAlart = new Form3PopAlart(this, option, name, selectedKubunList, frame, lines);
    connectIdentification(popAlart);
    if (!alertsShown.isEmpty()) {
        // The lambda holds its own copy of the alerts, as the popup reports back after this call
        // has ended.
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
    // Runs after selectPanel, so a category that was refused is not in the list and stays silent.
    // Only Gamen2 with the setting at 1 plays guidance; an unreadable setting counts as off.
    if (gamenMode != Gamen2 || settingOr("視覚障がい者対応", 0) != 1)
        return;
    QString file;
    for (const DBPanel::PanelItem& s : selectedKubunList)
        if (s.kubun == kind)
            file = ClockRules::guideSound(kind);
    if (!file.isEmpty())
        SoundModule::play(file, SoundModule::DistInternal);
}
