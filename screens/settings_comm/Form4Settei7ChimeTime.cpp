/*
 * Edits one weekday tab of chime entries held in timeItems, a copy of the stored rows. Setting an
 * entry runs in steps: select a slot, type the time on the keypad, pick the sound in the child
 * picker, and store both in onSave(). Until then the typed time waits in selectedTime, so going
 * back changes nothing in the store. The active flag and keypadShown decide which touches count,
 * since the list, the keypad, the boxes and the picker all report through the same label. Saving
 * and deleting reload the tab from the store.
 */
#include "Form4Settei7ChimeTime.h"

#include "BeepModule.h"
#include "ChimeModule.h"
#include "DBSetting.h"
#include "Form3Popup.h"
#include "Form4Settei7ChimeDateNtp.h"
#include "Form4Settei7ChimeSound.h"
#include "ItemPainter.h"
#include "Keypad.h"
#include "KeypadText.h"
#include "MyDebug.h"
#include "MyLabel.h"

namespace
{

const QString kSaveFailed = QStringLiteral("保存できませんでした。");

// The three keys beside the list, drawn as keys of the keypad: each as high
// as its picture's button and no higher, since the GUI server gives a touch
// to the first area that holds it.
Keypad::KeypadShape key(const char* id, short y)
{
    Keypad::KeypadShape s;
    s.id = QLatin1String(id);
    s.x = 147;
    s.y = y;
    s.w = 115;
    // The keys start at 70, 130 and 190, so a height of 60 makes each end exactly where the next
    // begins, with no overlap.
    s.h = 60;
    return s;
}

} // namespace

Form4Settei7ChimeTime::Form4Settei7ChimeTime(QObject* parent, QString key)
    : Form4Settei0ShosaiBase2(parent)
{
    DBG_LOG << "ctor." << key;
    itemId = key;
    title = getTitle(itemId);
    bgImagePath = QStringLiteral("../Parts/設定系/チャイム/背景_%1.png");
    pageCode = 42;
    parentPageCode = 40;
    // The tab must be chosen before loadData(), which reads the rows of selectedWeek.
    selectedWeek = QStringLiteral("毎日");
    createDayOfWeeks();
    // The slots need their ids before loading, because loadDataChimeTimes() turns each id into the
    // slot number it reads. loadData() in turn fills keyType, which the keypad below is built
    // with.
    createTimes();
    loadData();
    values = {-1};
    keypad = new Keypad(this, 493, 81, keyType, values, true);
    connect(myLabel, &MyLabel::clicked, this, &Form4Settei7ChimeTime::clickMyLabel);
    updateScreenNew();
}

Form4Settei7ChimeTime::~Form4Settei7ChimeTime()
{
    DBG_LOG << "dest.";
    closeSoundForm();
    delete keypad;
    keypad = nullptr;
}

QList<ChimeRules::Entry> Form4Settei7ChimeTime::getEntries() const
{
    // Empty slots are included as -1 pairs, so the position in the list equals the slot number.
    QList<ChimeRules::Entry> out;
    for (const TimeItem& t : timeItems)
        out.append({t.time, t.sound});
    return out;
}

void Form4Settei7ChimeTime::activate()
{
    // Only the flag changes; the keypad is switched on separately, where it is drawn.
    active = true;
}

void Form4Settei7ChimeTime::deactivate()
{
    active = false;
}

QString Form4Settei7ChimeTime::getTitle(QString key)
{
    return Form4Settei7ChimeDateNtp::GetTitle(key);
}

void Form4Settei7ChimeTime::createDayOfWeeks()
{
    // The index is not checked against the array, so tabs() may return at most the eight entries
    // dayOfWeeks has room for.
    int i = 0;
    for (const ChimeRules::Tab& t : ChimeRules::tabs())
        dayOfWeeks[i++] = {QString::fromUtf8(t.name), t.x, t.y};
}

void Form4Settei7ChimeTime::createTimes()
{
    for (int slot = 0; slot < ChimeRules::Slots; ++slot)
        timeItems[slot] = {QString::number(slot), -1, -1, short(ChimeRules::entryX(slot)),
            short(ChimeRules::entryY(slot))};
}

void Form4Settei7ChimeTime::loadData()
{
    loadDataManual(title, &keyType);
    loadDataChimeTimes();
}

void Form4Settei7ChimeTime::loadDataChimeTimes()
{
    for (TimeItem& t : timeItems) {
        // Each slot is emptied first, so a row that is absent or cannot be read does not keep the
        // entry of the tab shown before.
        t.time = -1;
        t.sound = -1;
        int time = -1;
        int sound = -1;
        // The rows as they are: an entry whose sound file went missing keeps
        // its time on the screen and in a sort.
        if (!DBSetting::getChimeEntry(selectedWeek, t.id.toInt(), &time, &sound) || time < 0)
            continue;
        // A time without a sound counts as no entry, and the slot stays empty.
        if (sound < 0) {
            DBG_LOG << QStringLiteral("id: %1, time: %2, sound: %3, empty sound")
                           .arg(t.id)
                           .arg(time)
                           .arg(sound);
            continue;
        }
        t.time = time;
        t.sound = sound;
    }
}

void Form4Settei7ChimeTime::clearInvalidData()
{
    // This empties slots in memory only; the stored rows stay as they are until a save, sort or
    // delete.
    for (TimeItem& t : timeItems) {
        if (!ChimeRules::isInvalid({t.time, t.sound}))
            continue;
        DBG_LOG << QStringLiteral("id: %1, time: %2, sound: %3, invalid data.")
                       .arg(t.id)
                       .arg(t.time)
                       .arg(t.sound);
        t.time = -1;
        t.sound = -1;
    }
}

QString Form4Settei7ChimeTime::getTimeText(int minutes)
{
    return ChimeRules::timeText(minutes);
}

// ---------------------------------------------------------------- drawing

void Form4Settei7ChimeTime::setBackground()
{
    setBgImage();
    ItemPainter(myLabel, &item).text(title, 70, 24, 26, 0, ItemPainter::White);
    setBgBackButton();
    // The three keys are left out while a box, the keypad or the picker has control. Tabs and
    // entries are still drawn then, but with empty ids.
    if (active && keypad) {
        keypad->activate();
        keypad->setBgKeypad(key("Sort", 70));
        keypad->setBgKeypad(key("Save", 130));
        keypad->setBgKeypad(key("Delete", 190));
    }
    for (const DayOfWeek& d : dayOfWeeks)
        setDayOfWeek(d, false);
    for (const TimeItem& t : timeItems)
        setTime(t, false);
}

void Form4Settei7ChimeTime::setBgBackButton()
{
    // Unlike the picker's button, this one stays visible while inactive and only loses its id.
    ItemPainter(myLabel, &item)
        .area(active ? QStringLiteral("Back") : QString(), 680, 14, 84, 51,
            QStringLiteral("../Parts/右上ボタン/戻る.png"));
}

void Form4Settei7ChimeTime::setForeground()
{
    // The selected tab and entry are drawn a second time over the plain ones from setBackground().
    // With no selection, selectedID is empty and matches no slot.
    for (const DayOfWeek& d : dayOfWeeks)
        if (d.name == selectedWeek)
            setDayOfWeek(d, true);
    for (const TimeItem& t : timeItems)
        if (t.id == selectedID)
            setTime(t, true);
}

void Form4Settei7ChimeTime::setDayOfWeek(const DayOfWeek& tab, bool selected)
{
    ItemPainter(myLabel, &item)
        .button(active ? tab.name : QString(), tab.x, tab.y, 74, 47, tab.name, tab.x + 37,
            tab.y + 14, 20, 1, ItemPainter::White,
            selected ? QStringLiteral("../Parts/設定系/チャイム/タブ選択.png")
                     : QStringLiteral("../Parts/設定系/チャイム/タブ非選択.png"));
}

void Form4Settei7ChimeTime::setTime(const TimeItem& entry, bool selected)
{
    ItemPainter(myLabel, &item)
        .button(active ? entry.id : QString(), entry.x, entry.y, 115, 39, getTimeText(entry.time),
            entry.x + 57, entry.y + 8, 20, 1, selected ? ItemPainter::White : ItemPainter::Black,
            selected ? QStringLiteral("../Parts/設定系/チャイム/時刻選択.png") : QString());
}

// ---------------------------------------------------------------- touches

void Form4Settei7ChimeTime::clickMyLabel(MyLabel* obj, QString id)
{
    IFO_LOG << "Active:" << active << "id:" << QStringLiteral("\"%1\"").arg(id);
    if (!obj)
        return;
    // Box answers and the keypad's "Cancel" and "Enter" are tested before the active check,
    // because they arrive while the list is inactive. The picker's "Snd" ids also reach this slot,
    // and the active check drops them.
    if (id == QLatin1String("Back")) {
        if (active)
            moveToBack();
    } else if (id == QLatin1String("Pop_Del")) {
        activate();
        tryDelete();
    } else if (id == QLatin1String("Pop_No") || id == QLatin1String("Pop_Info")) {
        activate();
        updateScreenNew();
    } else if (id == QLatin1String("Pop_Err")) {
        // The picker's own box: the picker answers it.
        if (soundForm)
            return;
        activate();
        updateScreenNew();
    } else if (id == QLatin1String("Cancel")) {
        if (keypadShown)
            updateScreenAndBack();
    } else if (id == QLatin1String("Enter")) {
        if (keypadShown)
            trySaveAndMoveSound();
    } else if (!active) {
        return;
    } else if (id == QLatin1String("Sort")) {
        trySort();
    } else if (id == QLatin1String("Save")) {
        updateScreenAndKeypad();
    } else if (id == QLatin1String("Delete")) {
        tryDeleteRequest();
    } else if (id == QLatin1String("0") || id.toInt() >= 1) {
        // Slot 0 is matched by its text, since toInt() also gives 0 for a word such as a tab name,
        // which belongs to the last branch.
        updateScreenAndSelect(id);
    } else if (!id.isEmpty()) {
        updateScreenAndChange(id);
    }
}

void Form4Settei7ChimeTime::updateScreenAndSelect(QString id)
{
    const int slot = id.toInt();
    if (slot < 0 || slot >= ChimeRules::Slots)
        return;
    // Touching the selected entry again clears the selection: with "5" selected, a second "5"
    // leaves selectedID empty and selectedSound at -1.
    selectedID = id == selectedID ? QString() : id;
    selectedSound = selectedID.isEmpty() ? -1 : timeItems[slot].sound;
    updateScreen();
}

void Form4Settei7ChimeTime::updateScreenAndChange(QString name)
{
    if (!ChimeRules::isTab(name))
        return;
    // The new tab is set before loading, and the selection is dropped because its slot number
    // pointed into the old tab.
    selectedWeek = name;
    loadDataChimeTimes();
    selectedID.clear();
    selectedSound = -1;
    updateScreenNew();
}

// ---------------------------------------------------------------- time

void Form4Settei7ChimeTime::updateScreenAndKeypad()
{
    // Nothing to set without an entry: no sound either.
    if (selectedID.isEmpty() || !keypad)
        return;
    // The list goes inactive so that only the keypad's "Cancel" and "Enter", let through by
    // keypadShown, are answered here.
    deactivate();
    keypadShown = true;
    keypad->activate();
    updateScreenFade();
    myLabel->setClear();
    // The entry's present time is handed over before the keypad is drawn; an empty slot passes -1.
    keypad->setOriginalValue(timeItems[selectedSlot()].time);
    keypad->setBackground();
    myLabel->setFadeIn();
    myLabel->setCopy();
    keypad->setForeground();
    myLabel->setFlash();
}

void Form4Settei7ChimeTime::updateScreenAndBack()
{
    keypadShown = false;
    clearInvalidData();
    updateScreenNew();
}

void Form4Settei7ChimeTime::trySaveAndMoveSound()
{
    deactivate();
    // The keypad counts as closed even when the input is refused, so reading the error box leads
    // back to the list, with the entry still selected.
    keypadShown = false;
    values = keypad->getValues();
    if (!keypad->isMinimumOrMore()) {
        BeepModule::playTouchNG();
        showError(KeypadText::shortMessage(), QString());
        return;
    }
    if (ChimeRules::isTimeOutOfRange(values)) {
        BeepModule::playTouchNG();
        showError(ChimeRules::timeRangeMessage(), QString());
        return;
    }
    moveToSound();
}

void Form4Settei7ChimeTime::moveToSound()
{
    // The list must stay inactive under the picker, as both are connected to the same label and
    // receive the same touches.
    deactivate();
    keypad->deactivate();
    // The time is only kept here; onSave() writes it once a sound is chosen.
    selectedTime = values.value(0, -1);
    // A picker that still exists is shown again instead of creating a second one, which would
    // answer each touch twice.
    if (soundForm) {
        soundForm->reopen(selectedSound);
        return;
    }
    soundForm = new Form4Settei7ChimeSound(this, selectedSound);
    connect(
        soundForm, &Form4Settei0ShosaiBase2::emmittedSave, this, &Form4Settei7ChimeTime::onSave);
    connect(
        soundForm, &Form4Settei0ShosaiBase2::emmittedBack, this, &Form4Settei7ChimeTime::onBack);
}

void Form4Settei7ChimeTime::closeSoundForm()
{
    if (!soundForm)
        return;
    // The connections go first, so nothing from the picker can reach this screen while it is being
    // deleted.
    disconnect(soundForm, nullptr, this, nullptr);
    // Inside the picker's own signal: it touches nothing after emitting.
    delete soundForm;
    soundForm = nullptr;
}

void Form4Settei7ChimeTime::onSave(int num)
{
    IFO_LOG << "Week:" << QStringLiteral("\"%1\"").arg(selectedWeek)
            << "ID:" << QStringLiteral("\"%1\"").arg(selectedID) << "num:" << num;
    selectedSound = num;
    // Time and sound together: a refused write leaves the old pair whole.
    if (!DBSetting::setChime(selectedWeek, selectedSlot(), selectedTime, num)) {
        // The picker is left open here and answers the error box itself. Since selectedTime is
        // kept too, the user can confirm again without retyping the time.
        BeepModule::playTouchNG();
        clearInvalidData();
        showError(kSaveFailed, QString());
        return;
    }
    // With the picker gone, the tab is read back so that the list shows what was stored. The chime
    // module is re-armed last, after the new pair is in the store.
    closeSoundForm();
    activate();
    loadDataChimeTimes();
    updateScreenNew();
    ChimeModule::getInstance()->setNextChime();
}

void Form4Settei7ChimeTime::onBack()
{
    // The typed time never entered timeItems, so the list shows the old entry again, still
    // selected.
    clearInvalidData();
    closeSoundForm();
    activate();
    updateScreenNew();
}

bool Form4Settei7ChimeTime::saveData()
{
    // The empty check matters because selectedSlot() turns an empty id into 0, and the write would
    // land in the first slot.
    if (!selectedID.isEmpty()
        && DBSetting::setChime(selectedWeek, selectedSlot(), values.value(0, -1), selectedSound))
        return true;
    BeepModule::playTouchNG();
    showError(kSaveFailed, QString());
    return false;
}

// ---------------------------------------------------------------- sort

void Form4Settei7ChimeTime::trySort()
{
    deactivate();
    const ChimeRules::Sorted sorted = ChimeRules::sort(getEntries());
    // A list already in order is neither written nor announced; the screen just becomes active
    // again.
    if (!sorted.changed) {
        activate();
        return;
    }
    // After sorting, a slot number may hold a different entry, so the old selection is no longer
    // valid.
    selectedID.clear();
    selectedSound = -1;
    // The table covers each slot of the tab, empty ones included, so the sorted list must hold
    // ChimeRules::Slots entries for at(i) to be valid.
    DBSetting::ChimeTable records[ChimeRules::Slots];
    for (int i = 0; i < ChimeRules::Slots; ++i) {
        const ChimeRules::Entry& e = sorted.entries.at(i);
        timeItems[i].time = e.time;
        timeItems[i].sound = e.sound;
        records[i] = {i, e.time, e.sound};
        DBG_LOG << "id:" << QStringLiteral("\"%1\"").arg(i) << ", time:" << e.time
                << ", sound:" << e.sound;
    }
    // The screen stays inactive from here until the box is answered, when "Pop_Info" or "Pop_Err"
    // activates and redraws it.
    updateScreenFade();
    if (DBSetting::setChimeTable(selectedWeek, records, ChimeRules::Slots)) {
        Form3Popup::showInfo(
            QStringLiteral("並び替えと保存が終了しました。"), QString(), QString());
        return;
    }
    // The list shows what the store kept once the box is read.
    loadDataChimeTimes();
    BeepModule::playTouchNG();
    Form3Popup::showError(kSaveFailed, QString(), QString());
}

// ---------------------------------------------------------------- delete

void Form4Settei7ChimeTime::tryDeleteRequest()
{
    // A selected but empty slot has sound -1, so there is nothing to delete and only the refusal
    // tone is heard.
    if (selectedID.isEmpty() || selectedSound == -1) {
        DBG_LOG << "selectedID:" << selectedID << "selectedSound:" << selectedSound;
        BeepModule::playTouchNG();
        return;
    }
    showYesNo(QStringLiteral("削除しますか"), QString(), true);
}

bool Form4Settei7ChimeTime::deleteData()
{
    return DBSetting::deleteChime(selectedWeek, selectedSlot());
}

void Form4Settei7ChimeTime::tryDelete()
{
    // Without this check an empty id would become slot 0 and the first entry would be deleted.
    if (selectedID.isEmpty())
        return;
    // The deletion needs selectedID, so it runs before the selection is cleared. The reload and
    // the clearing follow in either case, so after a failure the list still matches the store.
    const bool deleted = deleteData();
    loadDataChimeTimes();
    selectedID.clear();
    selectedSound = -1;
    if (!deleted) {
        BeepModule::playTouchNG();
        showError(QStringLiteral("削除できませんでした。"), QString());
        return;
    }
    updateScreenNew();
    // A chime armed from the deleted entry must not ring.
    ChimeModule::getInstance()->setNextChime();
}
