/*
 * Runs a settings detail screen: the rows of one setting are read by key type into `values`, the
 * keypad edits them, and the entry is checked and written back. Touches arrive in clickMyLabel,
 * which sends them to the save, delete, check or sound flow, or takes them as the answer to a
 * popup. A save passes through takeKeypadValues, saveData and the writer for the key type, which
 * reads the rows back before they count as saved. `active` tells whether the screen's own keys
 * respond, and showing a popup turns it off; `checking` refuses touches while a ping series waits
 * on its timer.
 */
#include "Form4Settei0ShosaiBase2.h"

#include "BeepModule.h"
#include "CommandRunner.h"
#include "DBBento.h"
#include "DBSetting.h"
#include "Form3Popup.h"
#include "Form4Settei0MenuBase.h"
#include "Heartbeat.h"
#include "HxClock.h"
#include "Keypad.h"
#include "KeypadText.h"
#include "LocalSocketIpcServer.h"
#include "MyDebug.h"
#include "MyLabel.h"
#include "MyTimer.h"
#include "NetworkManager.h"
#include "SoundModule.h"
#include "Termination.h"
#include "XSystem.h"

#include <QDebug>
#include <QFileInfo>
#include <QPair>
#include <QTimer>

// Q_FUNC_INFO expands where it is used, so this has to stay a macro; a function would log its own
// name each time.
#define SB_LOG qDebug().noquote() << "<DBG>" << Q_FUNC_INFO << ":"

namespace
{

QString L(const char* text)
{
    // The Japanese literals are UTF-8 bytes. They are compared with titles and key types as whole
    // strings, so they must be decoded the same way everywhere.
    return QString::fromUtf8(text);
}

// The updater takes over the device: the program leaves as on a stop request,
// through main, never with exit() under threads still running.
void exitProcess(int status)
{
    Termination::quitEventLoop(status);
}

// Starts the wireless module's updater in the background; false when it
// could not be started.
bool startWifiUpdate()
{
    const QString program = QStringLiteral("/HVX/bin/hvx_wifi_update");
    // The resolved file is tested for its executable bit first, so a missing or non-executable
    // program answers false without a start being tried.
    const QString resolved = CommandRunner::resolveProgram(program);
    if (resolved.isEmpty() || !QFileInfo(resolved).isExecutable())
        return false;
    return CommandRunner::startDetached(program, {});
}

// checkWifiFW looks for this text inside the reported version, so a longer version string that
// contains it counts as a match.
const QString kFirmwareVersion = QStringLiteral("4.8.4a");
// The host the name-server check resolves, from its setting row.
const QString kLookupHostSetting = QStringLiteral("名前解決確認ホスト");

} // namespace

Form4Settei0ShosaiBase2::ExitFunction Form4Settei0ShosaiBase2::exitFunction = &exitProcess;

void Form4Settei0ShosaiBase2::setExitFunction(ExitFunction f)
{
    // A null function puts the default back, so clickMyLabel can call exitFunction without testing
    // it.
    exitFunction = f ? f : &exitProcess;
}

// One value for all screens. pingStep reads it each time it arms its timer, so a change takes
// effect from the next pause.
int Form4Settei0ShosaiBase2::pingPause = Form4Settei0ShosaiBase2::DefaultPingPauseMs;

void Form4Settei0ShosaiBase2::setPingPauseMs(int ms)
{
    pingPause = ms;
}

int Form4Settei0ShosaiBase2::pingPauseMs()
{
    return pingPause;
}

// Only the label is fetched here. getTitle is pure virtual and the subclass part does not exist
// yet, so the title, the values and the keypad have to be set up by the subclass's constructor.
Form4Settei0ShosaiBase2::Form4Settei0ShosaiBase2(QObject* parent)
    : QObject(parent)
    , myLabel(MyLabel::getInstance())
{
    SB_LOG << "ctor.";
}

Form4Settei0ShosaiBase2::~Form4Settei0ShosaiBase2()
{
    values.clear();
    // The label is the shared instance, so the pointer is dropped and not deleted.
    myLabel = nullptr;
}

bool Form4Settei0ShosaiBase2::isSecretKind() const
{
    return KeypadText::isPassword(keyType);
}

void Form4Settei0ShosaiBase2::activate()
{
    // Screen and keypad keep separate flags because both receive the label's clicks; switching
    // only one would leave the other in its old state.
    active = true;
    if (keypad)
        keypad->activate();
}

void Form4Settei0ShosaiBase2::deactivate()
{
    active = false;
    if (keypad)
        keypad->deactivate();
}

// ---------------------------------------------------------------- drawing

void Form4Settei0ShosaiBase2::updateScreen()
{
    // Sends the foreground items only. The background comes from updateScreenNew or
    // updateScreenFade.
    myLabel->setClear();
    myLabel->setPast();
    setForeground();
    myLabel->setFlash();
}

void Form4Settei0ShosaiBase2::updateScreenNew()
{
    // Activation comes before the drawing because setBgBackButton gives the button its id only
    // while the screen is active; the other way round the button would be visible but dead.
    activate();
    myLabel->setNew();
    myLabel->setClear();
    setBackground();
    myLabel->setCopy();
    myLabel->setFlash();
    updateScreen();
}

void Form4Settei0ShosaiBase2::updateScreenFade()
{
    // Background and foreground go out in one request. The show functions deactivate first, so the
    // back button is drawn here without an id and cannot be touched under the popup.
    myLabel->setNew();
    setBackground();
    setForeground();
    myLabel->setFlash();
}

void Form4Settei0ShosaiBase2::setBackground()
{
    setBgImage();
    setBgBackButton();
    if (keypad)
        keypad->setBackground();
}

void Form4Settei0ShosaiBase2::setBgImage()
{
    myLabel->initItem(&item);
    item.x = 0;
    item.y = 0;
    item.w = 800;
    item.h = 480;
    QString path = bgImagePath.arg(title);
    // Each arg() fills the lowest-numbered marker left in the path, so this kind's path needs a
    // second one for the format. The value counts from 0 and the pictures from 1: value 2 picks
    // picture 3, and an empty list picks picture 1.
    if (keyType == L("食券フォーマット"))
        path = bgImagePath.arg(title).arg(values.value(0, 0) + 1);
    SB_LOG << "path:" << path;
    item.filename = path;
    myLabel->setItem(&item);
}

void Form4Settei0ShosaiBase2::setBgBackButton()
{
    myLabel->initItem(&item);
    // An inactive screen still shows the picture, but without an id a touch on it cannot reach the
    // _BG_Back branch.
    if (active)
        item.id = QStringLiteral("_BG_Back");
    item.x = 680;
    item.y = 14;
    item.w = 84;
    item.h = 51;
    item.filename = QStringLiteral("../Parts/右上ボタン/戻る.png");
    myLabel->setItem(&item);
}

void Form4Settei0ShosaiBase2::setForeground()
{
    if (keypad)
        keypad->setForeground();
    // The text stays until a touch clears it or a new check replaces it, so each redraw in between
    // has to send it again.
    if (!resultText.isEmpty())
        setFgResult(resultText);
}

void Form4Settei0ShosaiBase2::setFgResult(QString text)
{
    static const char* const titles[]
        = {"ゲートウェイ", "ゲートウェイ(無線)", "DNS(共通)", "リブート時間帯"};
    bool shown = false;
    // The result line belongs to these titles alone; on any other screen the call sends nothing.
    // Titles are compared whole, so the wired and the wireless gateway need an entry each.
    for (const char* t : titles)
        shown = shown || title == L(t);
    if (!shown)
        return;
    myLabel->initItem(&item);
    item.label.x = 480;
    item.label.y = 435;
    item.label.px = 20;
    item.label.margin = 0;
    item.label.r = 0;
    item.label.g = 0;
    item.label.b = 0;
    item.label.a = 255;
    item.label.text = text;
    myLabel->setItem(&item);
}

// ---------------------------------------------------------------- boxes

void Form4Settei0ShosaiBase2::showYesNo(QString msg, QString msg2, bool del)
{
    // The keypad is switched off directly as well as through deactivate(), which is virtual, so it
    // goes off even if an override leaves it alone.
    if (keypad)
        keypad->deactivate();
    deactivate();
    // The order matters: the fade must be drawn after deactivation, so that it carries no back
    // button id, and before the popup, which is shown over it.
    updateScreenFade();
    if (del)
        Form3Popup::showYesNoDelete(msg, msg2, QString());
    else
        Form3Popup::showYesNo(msg, msg2, QString());
}

void Form4Settei0ShosaiBase2::showError(QString msg, QString msg2)
{
    if (keypad)
        keypad->deactivate();
    deactivate();
    updateScreenFade();
    Form3Popup::showError(msg, msg2, QString());
}

void Form4Settei0ShosaiBase2::showErrorBrown(QString msg, QString msg2)
{
    if (keypad)
        keypad->deactivate();
    deactivate();
    updateScreenFade();
    Form3Popup::showErrorBrown(msg, msg2, QString());
}

void Form4Settei0ShosaiBase2::showInfo(QString msg, QString msg2)
{
    if (keypad)
        keypad->deactivate();
    deactivate();
    updateScreenFade();
    Form3Popup::showInfo(msg, msg2, QString());
}

// ---------------------------------------------------------------- moves

void Form4Settei0ShosaiBase2::moveToBack()
{
    // Without a switchboard the call does nothing and the screen stays where it is; the two
    // functions below follow the same rule.
    if (PageSwitchboard* s = switchboard())
        s->moveToMenu(parentPageCode, this, Form4Settei0MenuBase::StaticMenuMode);
}

void Form4Settei0ShosaiBase2::moveToMain()
{
    if (PageSwitchboard* s = switchboard())
        s->returnPage(this, false);
}

void Form4Settei0ShosaiBase2::applySettings()
{
    if (PageSwitchboard* s = switchboard())
        s->changeSettings();
}

// Empty defaults for subclasses to override. The base's own back and save keys go through
// moveToBack and trySaveAndMove instead.
void Form4Settei0ShosaiBase2::onBack() { }

void Form4Settei0ShosaiBase2::onSave(int) { }

// ---------------------------------------------------------------- touches

void Form4Settei0ShosaiBase2::clickMyLabel(MyLabel* obj, QString id)
{
    // An id that starts with Sel names the key pressed, so it is left out of the log; a series of
    // them would spell out a typed password.
    if (id.startsWith(QLatin1String("Sel")))
        SB_LOG << "Active:" << active;
    else
        SB_LOG << "Active:" << active << "id:" << id;
    if (!obj)
        return;
    // The gateway check lets the event loop run between its tries; a touch
    // then would clear or act on a line that is still growing.
    if (checking) {
        SB_LOG << "check running, touch ignored";
        return;
    }
    // A result speaks for the entry that was checked, so the next touch on a named area drops it
    // before anything else is done.
    if (!id.isEmpty() && !resultText.isEmpty())
        resultText.clear();

    // The screen's own keys answer only while it is active. Each branch returns, so its id is not
    // tried again as a popup answer below.
    if (active) {
        if (id == QLatin1String("_BG_Back")) {
            BeepModule::playTouchOK();
            moveToBack();
            return;
        }
        // Typed digits reach the rows only through trySaveAndMove, so leaving the screen is enough
        // to drop them.
        if (id == QLatin1String("Cancel")) {
            moveToBack();
            return;
        }
        if (id == QLatin1String("Enter") || id == QLatin1String("Snd_Enter")) {
            trySaveAndMove();
            return;
        }
        if (id == QLatin1String("Delete")) {
            tryDeleteAndMove();
            return;
        }
        // One key id serves two checks and the title picks between ping and name lookup. On any
        // other title the touch is used up without effect.
        if (id == QLatin1String("Ping")) {
            if (title == L("ゲートウェイ") || title == L("ゲートウェイ(無線)"))
                tryPing();
            else if (title == L("DNS(共通)"))
                tryNslookup();
            return;
        }
        // Start only brings up the notice; the update itself begins when that notice is answered
        // with Pop_Info below.
        if (id == QLatin1String("Start")) {
            if (title == L("無線LAN FW更新"))
                tryWifiFwUpdate();
            return;
        }
        if (id == QLatin1String("Snd_Sound")) {
            trySound();
            return;
        }
    }

    // Popup answers are handled outside the active check, because showing a popup has switched the
    // screen off. The answers that go on with this screen switch it on again first.
    if (id == QLatin1String("Pop_Yes")) {
        activate();
        trySaveAndMove();
    } else if (id == QLatin1String("Pop_Del")) {
        // The delete button of a confirmation deletes; it never saves.
        activate();
        tryDeleteAndMove();
    } else if (id == QLatin1String("Pop_No") || id == QLatin1String("Pop_Err")) {
        activate();
        // A full redraw is needed, since the faded screen under the popup was drawn without the
        // back button's id.
        updateScreenNew();
    } else if (id == QLatin1String("Pop_Info")) {
        // Pop_Info has two meanings: on the update screen it starts the updater, on every other
        // screen it closes the notice and goes back to the list.
        if (title == L("無線LAN FW更新")) {
            IFO_LOG << "hvx_wifi_update";
            // The terminal goes dark for the update only when it runs.
            if (!startWifiUpdate()) {
                ERR_LOG << "無線LAN FW更新 開始失敗";
                BeepModule::playTouchNG();
                showError(L("更新を開始できませんでした。"), QString());
                return;
            }
            // The default function only asks the event loop to end and then comes back here, so
            // the return below is needed to keep activate() and moveToBack() from running.
            exitFunction(0);
            return;
        }
        activate();
        moveToBack();
    } else if (title == L("食券のフォーマット") && keypad) {
        // The keypad draws no foreground for the key type 食券フォーマット; the choice shows in the
        // picture that setBgImage picks from `values`, so both are renewed on each remaining
        // touch. The keypad must have handled the click already: Qt calls slots in the order of
        // connection, and the keypad connects in its constructor, before the subclass connects
        // this slot.
        values = keypad->getValues();
        updateScreenNew();
    }
}

// ---------------------------------------------------------------- flows

void Form4Settei0ShosaiBase2::trySaveAndMove()
{
    if (!keypad)
        return;
    // A step that answers false has already beeped and shown its message, so the flow simply stops
    // and the user stays on the screen.
    if (!takeKeypadValues())
        return;
    if (!saveData())
        return;
    IFO_LOG << "saved";
    moveToBack();
}

bool Form4Settei0ShosaiBase2::takeKeypadValues()
{
    // The values are taken over before they are judged, because isOutOfRange works on `values`. A
    // refused entry is therefore in `values` too.
    values = keypad->getValues();
    // Length is tested before range, so a half-typed entry is reported as short and not as out of
    // range.
    if (!keypad->isMinimumOrMore()) {
        keypad->entryRefused();
        refuseEntry(KeypadText::shortMessage());
        return false;
    }
    if (isOutOfRange()) {
        keypad->entryRefused();
        refuseEntry(KeypadText::rangeMessage(keyType, min, max));
        return false;
    }
    return true;
}

void Form4Settei0ShosaiBase2::refuseEntry(const QString& message)
{
    BeepModule::playTouchNG();
    showError(message, QString());
}

void Form4Settei0ShosaiBase2::tryDeleteAndMove()
{
    if (!deleteData())
        return;
    // deleteData only writes rows, so the settings are applied here. On the save path saveData
    // does that itself.
    applySettings();
    moveToBack();
}

// ---------------------------------------------------------------- loading

void Form4Settei0ShosaiBase2::loadDataManual(QString name, QString* kt)
{
    // Cleared first, so a key type from before cannot pass for this title's. An empty key type
    // falls to loadData's last branch, the single row.
    kt->clear();
    DBSetting::getKeyType(name, kt);
}

void Form4Settei0ShosaiBase2::loadDataValueAll(QString name, int* value, int* lo, int* hi)
{
    *value = 0;
    *lo = 0;
    *hi = 0;
    // The outputs start at 0, so whatever the call does not fill reads as 0 and not as an older
    // value.
    DBSetting::getSetting(name, value, lo, hi);
}

void Form4Settei0ShosaiBase2::loadDataValue(QString name, int* value)
{
    *value = 0;
    DBSetting::getSetting(name, value);
}

void Form4Settei0ShosaiBase2::loadData()
{
    // The key type has to be known first, since it picks the loader. The loaders append to
    // `values` and do not clear it, so it must be empty when this runs.
    loadDataManual(title, &keyType);
    if (keyType == L("時刻帯"))
        loadDataHHMM2();
    else if (keyType == L("年月日設定"))
        loadDataYYYYMMDD();
    else if (keyType == L("時刻設定"))
        loadDataHHMM();
    else if (keyType == L("アドレス"))
        loadDataAddr();
    else if (keyType == L("WiFiFW戻る"))
        checkWifiFW();
    else
        loadDataValue();
}

void Form4Settei0ShosaiBase2::loadDataHHMM2()
{
    int v = 0;
    // The range is taken from the start row and then serves both ends of the band.
    loadDataValueAll(title + L("(開始)"), &v, &min, &max);
    values.append(v);
    loadDataValue(title + L("(終了)"), &v);
    values.append(v);
}

void Form4Settei0ShosaiBase2::loadDataYYYYMMDD()
{
    int scratch = 0;
    // The row is read for its range only. The screen opens on today's date, so the stored year
    // goes to scratch and is dropped.
    loadDataValueAll(title + QStringLiteral("1"), &scratch, &min, &max);
    const QDate today = HxClock::now().date();
    values << today.year() << today.month() << today.day();
}

void Form4Settei0ShosaiBase2::loadDataHHMM()
{
    int v = 0;
    loadDataValueAll(title, &v, &min, &max);
    const QTime now = HxClock::now().time();
    // A stored -1 stays unset. Any other stored value gives way to the current time in minutes of
    // the day: 13:05 becomes 13 * 60 + 5 = 785.
    values.append(v == -1 ? -1 : now.hour() * 60 + now.minute());
}

void Form4Settei0ShosaiBase2::loadDataAddr()
{
    int v = 0;
    // The first octet's range becomes the range of all four; the other rows are read for their
    // value alone.
    loadDataValueAll(title + QStringLiteral("0"), &v, &min, &max);
    values.append(v);
    for (int i = 1; i < 4; ++i) {
        loadDataValue(QStringLiteral("%1%2").arg(title).arg(i), &v);
        values.append(v);
    }
}

void Form4Settei0ShosaiBase2::loadDataValue()
{
    int v = 0;
    loadDataValueAll(title, &v, &min, &max);
    values.append(v);
}

// ---------------------------------------------------------------- saving

bool Form4Settei0ShosaiBase2::saveDataValue(QString name, int value)
{
    // A secret kind logs its title without the value.
    if (isSecretKind())
        IFO_LOG << QStringLiteral("title: %1").arg(name);
    else
        IFO_LOG << QStringLiteral("title: %1, val: %2").arg(name).arg(value);
    if (!DBSetting::setSetting(name, value))
        return false;
    // A row that is not there is not saved, whatever the value.
    int readBack = 0;
    return DBSetting::getSetting(name, &readBack) && readBack == value;
}

bool Form4Settei0ShosaiBase2::saveDataValue(QString name, int value, int index)
{
    return saveDataValue(QStringLiteral("%1%2").arg(name).arg(index), value);
}

bool Form4Settei0ShosaiBase2::saveRows(const QList<QPair<QString, int>>& rows)
{
    for (const auto& r : rows)
        IFO_LOG << QStringLiteral("title: %1, val: %2").arg(r.first).arg(r.second);
    if (!DBSetting::setSettings(rows))
        return false;
    // The whole set is read back after the write, and the first row that is missing or differs
    // makes the save a failure.
    for (const auto& r : rows) {
        int readBack = 0;
        if (!DBSetting::getSetting(r.first, &readBack) || readBack != r.second)
            return false;
    }
    return true;
}

bool Form4Settei0ShosaiBase2::saveDataHHMM2()
{
    // An end that is not there is written as -1, the unset value, since 0 would be a real time.
    return saveRows(
        {{title + L("(開始)"), values.value(0, -1)}, {title + L("(終了)"), values.value(1, -1)}});
}

bool Form4Settei0ShosaiBase2::saveDataAddr()
{
    QList<QPair<QString, int>> rows;
    for (int i = 0; i < 4; ++i)
        rows.append({QStringLiteral("%1%2").arg(title).arg(i), values.value(i, -1)});
    return saveRows(rows);
}

bool Form4Settei0ShosaiBase2::saveDataYYYYMMDD()
{
    // The rows hold only the date, but the clock is set with date and time together, so the
    // current time of day is added to keep it from being lost. Month 3 and day 5 go out unpadded,
    // as 3-5.
    const int y = values.value(0), m = values.value(1), d = values.value(2);
    const QString when = QStringLiteral("%1-%2-%3 %4")
                             .arg(y)
                             .arg(m)
                             .arg(d)
                             .arg(HxClock::now().time().toString(QStringLiteral("hh:mm:ss")));
    return saveClockRows({{title + QStringLiteral("1"), y}, {title + QStringLiteral("2"), m},
                             {title + QStringLiteral("3"), d}},
        {QStringLiteral("-s"), when});
}

bool Form4Settei0ShosaiBase2::saveDataHHMM()
{
    // The clock has no unset time; saveData refuses one before it gets here.
    if (values.value(0, -1) < 0)
        return false;
    // The row keeps the time as minutes of the day, while the date program gets the same value as
    // text.
    return saveClockRows(
        {{title, values.at(0)}}, {QStringLiteral("-s"), Keypad::toTextFromMinute(values.at(0))});
}

bool Form4Settei0ShosaiBase2::saveClockRows(
    const QList<QPair<QString, int>>& rows, const QStringList& dateArgs)
{
    // The old values must be read before the write, as they are what goes back if the clock
    // refuses the entry.
    QList<QPair<QString, int>> before;
    for (const auto& r : rows) {
        int v = 0;
        DBSetting::getSetting(r.first, &v);
        before.append({r.first, v});
    }
    // Rows first, clock second: a failed write ends here with the clock untouched, so only a clock
    // failure needs the way back.
    if (!saveRows(rows))
        return false;
    if (setSystemClock(dateArgs))
        return true;
    // The system clock did not take the entry, so the rows go back to what
    // they held and "not saved" is the truth.
    if (saveRows(before))
        return false;
    // The entry stays written: the screen must not claim otherwise.
    ERR_LOG << "clock rows not restored:" << title;
    return true;
}

bool Form4Settei0ShosaiBase2::saveDataValue()
{
    return saveDataValue(title, values.value(0, -1));
}

bool Form4Settei0ShosaiBase2::saveData()
{
    // An empty clock-time entry (-1) names no time to set the clock to; it is
    // refused as an incomplete entry before any row is written.
    if (keyType == L("時刻設定") && values.value(0, -1) < 0) {
        BeepModule::playTouchNG();
        showError(KeypadText::shortMessage(), QString());
        return false;
    }
    bool ok = false;
    // The branches must match those of loadData, so that a kind is written to the rows it was read
    // from. A new kind with several rows needs a branch in both.
    if (keyType == L("時刻帯"))
        ok = saveDataHHMM2();
    else if (keyType == L("年月日設定"))
        ok = saveDataYYYYMMDD();
    else if (keyType == L("時刻設定"))
        ok = saveDataHHMM();
    else if (keyType == L("アドレス"))
        ok = saveDataAddr();
    else
        ok = saveDataValue();
    if (ok) {
        applySettings();
        return true;
    }
    BeepModule::playTouchNG();
    showError(L("保存できませんでした。"), QString());
    return false;
}

bool Form4Settei0ShosaiBase2::deleteData()
{
    // Only an address has rows to clear. The other kinds answer true with nothing written, and
    // tryDeleteAndMove still applies the settings and leaves.
    if (keyType != L("アドレス"))
        return true;
    if (deleteDataAddr())
        return true;
    BeepModule::playTouchNG();
    showError(L("削除できませんでした。"), QString());
    return false;
}

bool Form4Settei0ShosaiBase2::deleteDataAddr()
{
    // Deleting keeps the rows and writes -1 to all four, which typedAddress later refuses as no
    // address. They go in one write, so no half-deleted address is left.
    QList<QPair<QString, int>> rows;
    for (int i = 0; i < 4; ++i)
        rows.append({QStringLiteral("%1%2").arg(title).arg(i), -1});
    return saveRows(rows);
}

bool Form4Settei0ShosaiBase2::isOutOfRange()
{
    // With no values there is nothing to judge, except for a date, which goes to the check even
    // when the list is empty.
    if (keyType != L("年月日設定") && values.isEmpty())
        return false;
    return KeypadEntry::isOutOfRange(keyType, values, min, max);
}

// ---------------------------------------------------------------- clock

void Form4Settei0ShosaiBase2::stopTimerEvent()
{
    // These timers are stopped before the clock moves and set afresh by startTimerEvent
    // afterwards. A timer added to one of the two functions needs its counterpart in the other.
    MyTimer* t = MyTimer::getInstance();
    t->stopClockModori();
    t->stopShukinMukou();
    t->stopShukinMode();
    t->stopTaikinMode();
    t->stopDataRequest();
    t->stopBentoClose();
    t->stopSntpSync();
}

void Form4Settei0ShosaiBase2::startTimerEvent()
{
    // setSystemClock comes here whether or not its programs succeeded, so a failed clock setting
    // does not leave the timers stopped.
    MyTimer* t = MyTimer::getInstance();
    t->setClockModori();
    t->setShukinMukou();
    t->setKinmuMode();
    t->setDataRequest();
    t->setBentoClose();
    t->setSntpSync();
    DBBento::checkBentoOrder(true);
}

bool Form4Settei0ShosaiBase2::setSystemClock(const QStringList& dateArgs)
{
    stopTimerEvent();
    IFO_LOG << QStringLiteral("date %1").arg(dateArgs.join(QLatin1Char(' ')));
    CommandResult date, hw;
    {
        // Bounded well inside the watchdog's period, which is told to wait.
        HeartbeatPass pass;
        // date has to run before hwclock, whose -w copies the system clock into the real-time
        // clock; in the other order the old time would be stored.
        date = CommandRunner::run(QStringLiteral("date"), dateArgs, ClockWaitMs);
        if (!date.ok())
            ERR_LOG << "date failed:" << date.exitCode;
        SB_LOG << "hwclock -u -w -f /dev/rtc1";
        hw = CommandRunner::runShell(QStringLiteral("hwclock -u -w -f /dev/rtc1"), ClockWaitMs);
    }
    // The program runs above held up this thread, so the tick is counted by hand once they are
    // over. Both network checks do the same.
    selftick.fetch_add(1);
    if (!hw.ok())
        ERR_LOG << "hwclock failed:" << hw.exitCode;
    startTimerEvent();
    XSystem::getInstance()->initTelephoneLine(true);
    // The system clock has the entry once date took it, whatever became of
    // the real-time clock: the setting is saved, the hwclock failure logged.
    return date.ok();
}

// ---------------------------------------------------------------- checks

QString Form4Settei0ShosaiBase2::typedAddress()
{
    // Each refusal beeps and answers an empty string, which tryPing and tryNslookup take as the
    // sign to start no check.
    if (!keypad || !keypad->isMinimumOrMore()) {
        BeepModule::playTouchNG();
        return QString();
    }
    // The entry is read from the keypad, so the check uses what is typed now, whether or not it
    // has been saved.
    values = keypad->getValues();
    // An empty entry converts to four unset octets: no address to check.
    for (int i = 0; i < 4; ++i) {
        // The default -1 makes a missing octet fail like an unset one. The limit is fixed at 255
        // here and does not use the row's range.
        if (values.value(i, -1) < 0 || values.value(i, -1) > 255) {
            BeepModule::playTouchNG();
            return QString();
        }
    }
    return QStringLiteral("%1.%2.%3.%4")
        .arg(values.at(0))
        .arg(values.at(1))
        .arg(values.at(2))
        .arg(values.at(3));
}

void Form4Settei0ShosaiBase2::tryPing()
{
    const QString address = typedAddress();
    if (!address.isEmpty())
        playPing(address);
}

void Form4Settei0ShosaiBase2::tryNslookup()
{
    const QString address = typedAddress();
    if (!address.isEmpty())
        playNslookup(address);
}

void Form4Settei0ShosaiBase2::playPing(QString address)
{
    deactivate();
    // deactivate() alone would still let the popup branches of clickMyLabel run, so this flag
    // shuts out every touch until the last try is done.
    checking = true;
    resultText = L("　Ping");
    updateScreen();
    pingStep(address, 0, false);
}

// One try at a time: the program's wait is bounded and the pause between
// tries is a timer, so the event loop (and the watchdog's heartbeat) runs on.
void Form4Settei0ShosaiBase2::pingStep(QString address, int tryNo, bool failed)
{
    CommandResult r;
    {
        HeartbeatPass pass;
        // One request with two seconds for the reply (-c 1 -W 2). PingWaitMs bounds the whole
        // program at five seconds, so ping normally gives up by itself first.
        r = CommandRunner::run(QStringLiteral("ping"),
            {QStringLiteral("-c"), QStringLiteral("1"), QStringLiteral("-W"), QStringLiteral("2"),
                address},
            PingWaitMs);
    }
    selftick.fetch_add(1);
    // One lost try is enough to make the whole check a failure, yet the remaining tries still run.
    failed = failed || !r.ok();
    // With `this` as the context object Qt drops the call if the screen is destroyed during the
    // pause. The other values are captured by copy because pingStep has returned by then.
    QTimer::singleShot(pingPause, this, [this, address, tryNo, failed] {
        resultText += L("・");
        updateScreen();
        // tryNo runs 0, 1, 2. After the third try 2 + 1 < 3 is false, so the verdict follows three
        // dots.
        if (tryNo + 1 < 3) {
            pingStep(address, tryNo + 1, failed);
            return;
        }
        resultText += failed ? L("失敗") : L("成功");
        updateScreen();
        // Touches are let in only after the final text is drawn. The background was not redrawn
        // during the check, so activate() is enough and no updateScreenNew is needed.
        checking = false;
        activate();
    });
}

void Form4Settei0ShosaiBase2::playNslookup(QString address)
{
    deactivate();
    // Unlike the ping, this is a single bounded run with no timer in between, so the verdict is
    // added before the function returns.
    resultText = L("　チェック・・・ ");
    updateScreen();
    // The typed server is asked directly; the system's resolver
    // configuration stays as it is.
    QString host;
    // A missing row and an empty one are treated alike: both fall back to the fixed name.
    if (!DBSetting::getSettingText(kLookupHostSetting, &host) || host.isEmpty())
        host = QStringLiteral("www.example.com");
    CommandResult r;
    {
        HeartbeatPass pass;
        // nslookup takes the name first and the server second, so the typed address is the one
        // being tested.
        r = CommandRunner::run(QStringLiteral("nslookup"), {host, address}, LookupWaitMs);
    }
    selftick.fetch_add(1);
    resultText += r.ok() ? QStringLiteral("OK") : QStringLiteral("NG");
    updateScreen();
    activate();
}

void Form4Settei0ShosaiBase2::checkWifiFW()
{
    // 0 means the module reports the version above, 1 that it does not. The value comes from the
    // module and not from a row, so min and max stay as they are.
    values.append(NetworkManager::getWlanVersion().contains(kFirmwareVersion) ? 0 : 1);
}

void Form4Settei0ShosaiBase2::tryWifiFwUpdate()
{
    showInfo(L("数分間、黒画面が続きますが"), L("絶対に電源を切らないでください"));
}

void Form4Settei0ShosaiBase2::trySound()
{
    // An empty list and the unset value -1 are refused alike, while 0 is a sound number like any
    // other.
    if (values.value(0, -1) < 0) {
        BeepModule::playTouchNG();
        return;
    }
    playSound(values.at(0));
}

void Form4Settei0ShosaiBase2::playSound(int sound)
{
    QString path;
    DBSetting::getSoundPath(sound, &path);
    SB_LOG << "path:" << path;
    SoundModule::play(path, SoundModule::DistBoth);
}
