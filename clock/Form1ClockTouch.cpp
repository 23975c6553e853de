/*
 * Turns taps and long presses into keypad input, menu pages, hidden-menu steps or stamp
 * categories. clickMyLabel tests these in a fixed order: keypad keys, the readiness guard, the
 * corners, menu numbers, and last the stamp buttons, which go through selectPanel before the
 * screen is redrawn. The hidden menu is shared between clickMyLabel and clickLongMyLabel through
 * uraMenuStep.
 */
#include "Form1Clock.h"
#include "Form1ClockShared.h"

#include "BeepModule.h"
#include "HxRoot.h"
#include "Keypad.h"
#include "MyDebug.h"
#include "MyLabel.h"
#include "MyTimer.h"
#include "SoundModule.h"
#include "XSystem.h"

#include <QFile>
#include <functional>
#include <QTimer>

// Form1Clock: touches, the keypad and the hidden menu.

using namespace form1clock;

// ---------------------------------------------------------------------------
// Touches and the hidden menu

void Form1Clock::showKeypad()
{
    if (!clockKeypad)
        return;
    // The keypad owns the display alone: a confirmation popup still up goes
    // (its time-out would close the keypad under the employee's fingers), and
    // identifications wait until the keypad is done.
    dropPopAlart();
    allowCardTouch = false;
    formActive = 0;
    clockKeypad->activate();
    myLabel->setNew();
    myLabel->setClear();
    myLabel->setPast();
    // The title follows what Enter will do: choose a clock design in demo mode, take an employee
    // number otherwise.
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
    // Must come before the guard below: showKeypad sets formActive to 0 and allowCardTouch to
    // false, so Cancel and Enter would never get past it.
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
    // A tap on a corner: the hidden menu's first step (top left) or third (top right).
    if (id == QLatin1String("_BG_MENU_SC_1")) {
        stepUraMenu(0, 0);
        return;
    }
    if (id == QLatin1String("_BG_MENU_SC_2")) {
        stepUraMenu(2, 0);
        return;
    }
    bool isNumber = false;
    // Menu ids carry a number above 9999, beyond the category codes handled further down.
    // "_BG_10007" gives 10007, and its last two digits make menu button 7.
    const int number = id.mid(4).toInt(&isNumber);
    if (isNumber && number > 9999) {
        // Either marker file refuses the menu. transferLocked then makes clickLongMyLabel ignore
        // long presses as well.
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
    // Gamen2 ids carry the category itself, "_BG_101" meaning 101, while the other designs give a
    // grid position that getKubunCode looks up on the current page.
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
        // Refused here with a message, because appendSelectedKubunList would drop category 1
        // without a word.
        if (DBPanel::isShukinKubun(tapped.kubun) && shukinMukou) {
            IFO_LOG << "出勤無効時間帯です。";
            showError(L("出勤無効時間帯です"));
            BeepModule::playBuzzerNG();
            return;
        }
        if (tapped.need_mastercard && !DBPanel::isPageMoveKubun(tapped.kubun)) {
            DBG_LOG << "禁止区分パネルタッチ :" << tapped.kubun;
            // Set before selectPanel on purpose: a locked category is refused there, so the latest
            // choice is not updated and the pending one survives until a card comes.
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
        // The choice has already gone through selectPanel at this point; the hours decide between
        // showing it and refusing it.
        if (checkActiveSaveBento(k))
            updateScreen();
        else
            refuseBentoOutsideHours();
    } else if (k == 601 || k == 602) {
        // selectPanel emptied the list but kept the latest and pending categories. They are
        // cleared before the flip so that no choice of the old page carries over to the new one.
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
    const bool velto = XSystem::mode() == XSystem::Velto;
    // Inquiry and alert buttons open their page only while their setting allows it.
    auto openIf = [](const char* jname, const std::function<void()>& open) {
        // A setting that cannot be read gives -1 and keeps the page closed. Buttons 1, 5 and 6 do
        // not pass through this check.
        if (settingOr(jname, -1) == 1)
            open();
        else
            BeepModule::playBuzzerNG();
    };
    switch (digits) {
    case 1:
        moveToAlert(23, nullptr);
        return;
    case 2:
        // In Velto mode the same button has its own setting and opens page 3 instead of page 1;
        // button 4 differs in the same way.
        openIf(velto ? "個人別打刻照会" : "個人別勤務照会",
            [&] { moveToAlert(velto ? 3 : 1, nullptr); });
        return;
    case 3:
        openIf("個人別実績照会", [&] { moveToAlert(2, nullptr); });
        return;
    case 7:
        openIf("シフト確認", [&] { moveToAlert(9, nullptr); });
        return;
    case 4:
        openIf(velto ? "日別打刻照会" : "日別勤務照会",
            [&] { moveToShokai(velto ? 7 : 4, nullptr, QString(), QString()); });
        return;
    case 8:
        openIf("アラート照会", [&] { moveToAlert(21, nullptr); });
        return;
    case 9:
        openIf("アラート照会",
            [&] { moveToShokai(17, nullptr, QStringLiteral("AlertGroup"), QString()); });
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
    // A long press on a corner: the hidden menu's second step (top left) or
    // its last (top right), which opens the menu.
    if (id == QLatin1String("_BG_MENU_SC_1")) {
        stepUraMenu(1, 60);
    } else if (id == QLatin1String("_BG_MENU_SC_2")) {
        // Step 3 is reached by a tap and a long press at the top left, then a tap at the top
        // right. At any other step this press starts the sequence over.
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

// Moves on only from the expected step: tap top left 0 to 1, long press 1 to 2, tap top right 2 to
// 3. Anything out of order returns to 0, even a repeated first tap, which finds step 1 where 0 is
// expected and has to be made again.
void Form1Clock::stepUraMenu(int expected, int beepMs)
{
    if (uraMenuStep == expected) {
        uraMenuStep = expected + 1;
        BeepModule::playOK(beepMs);
        MyTimer::getInstance()->setUraMenu();
    } else {
        uraMenuStep = 0;
        BeepModule::playNG(0);
    }
}
