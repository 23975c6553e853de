/*
 * Opens pages over the clock face and brings the face back, keeping one screen at a time in
 * currentForm or popAlart. The move methods check the page code, pack the arguments and pass them
 * to movePageTo, while moveToAlert builds its identification popup itself. Opening sets formActive
 * to 0, which stops the clock drawing, and locks the web service; returnPage releases the lock
 * unless told to keep it, and rebuilds the face. Screens are deleted through leaveScreen.
 */
#include "Form1Clock.h"
#include "Form1ClockShared.h"

#include "DBMaster.h"
#include "FingerModule.h"
#include "ICCardModule.h"
#include "Keypad.h"
#include "MagCardModule.h"
#include "MyDebug.h"
#include "MyLabel.h"
#include "MyTimer.h"
#include "XSystem.h"

#include <QTimer>

// Form1Clock: the page switchboard.

using namespace form1clock;

// ---------------------------------------------------------------------------
// Page switchboard

void Form1Clock::leaveScreen(QObject* screen)
{
    // Null is accepted. The screen is deleted at once, not queued, so a caller must not use its
    // pointer afterwards.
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
    // If both members held the same object, the call above has already cleared currentForm, so it
    // is not deleted twice.
    if (currentForm && currentForm != keep)
        leaveScreen(currentForm);
}

// resetFirst decides whether stateReset runs before the old screen goes or after the new one is
// built. In the second case the new page is constructed while the old state still stands.
void Form1Clock::movePageTo(int pageCode, QObject* from, const PageRegistry::PageArgs& args,
    bool resetFirst, bool logDelete)
{
    formActive = 0;
    // Code 0 stops the clock drawing and does no more: no lock is taken and no screen is deleted.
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
        // from is already deleted here, hence nullptr; this call also releases the lock taken
        // above.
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
    // Code 0 passes as valid because movePageTo handles it itself.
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
        // The arguments start afresh, so the choice in a, already used to find the page, is not
        // handed on. With b "5", page 6 gets a "5" and b "-1"; other pages get an empty a and b
        // "-1".
        args = PageRegistry::PageArgs();
        if (code == 6) {
            args.a = b;
            args.b = QStringLiteral("-1");
        } else {
            args.b = QStringLiteral("-1");
        }
        // Caught here because refuseUnbuilt lets 0 through, and movePageTo would then stop the
        // clock without opening a page.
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
    // Apart from the identification codes, 23 is the one code accepted; another registered page is
    // logged and from stays open.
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
        // Held in currentForm, not popAlart, so updateScreen does not close it as a popup and the
        // return timer below is armed.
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
    awaitReady();
    // Forces the rebuild at the end to draw the digits even if the second has not changed.
    lastSecond = -1;
    // Both members are copied and cleared before anything is deleted; the copies are then compared
    // with from and each other so that no screen is deleted twice.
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
    // Emptied before the rebuild so that setInfo computes a fresh prompt.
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
