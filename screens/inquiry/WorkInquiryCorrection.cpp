// The work inquiries' corrections, master card and receipts.
#include "WorkInquiryScreen.h"

#include "BeepModule.h"
#include "CorrectionRules.h"
#include "DBDakoku.h"
#include "FingerModule.h"
#include "Form3Popup.h"
#include "HxClock.h"
#include "Keypad.h"
#include "MyDebug.h"
#include "MyLabel.h"
#include "MyTimer.h"
#include "ReceiptFrame.h"
#include "WorkReceipt.h"

#include <QDateTime>

namespace
{

QDate dateOf(int day)
{
    return QDateTime::fromSecsSinceEpoch(day).date();
}

} // namespace

// --- Opening the keypad -------------------------------------------------------------------

void WorkInquiryScreen::tryShowKeypad(QString id)
{
    // The touch area names the cell by its place on the page.
    const QString cellId = records.cellIdOfTouch(id);
    // The lookup may find nothing. The key type is then left empty, and the cell is dereferenced
    // further down only after an Open verdict, so check() must not answer Open when isCell is
    // false.
    const auto cell = records.cells.constFind(cellId);
    const DakokuData record = records.records.value(cellId);

    CorrectionRules::Facts f;
    f.masterCard = masterCard;
    f.hasId = !id.isEmpty();
    f.isCell = cell != records.cells.constEnd();
    f.cellId = cellId;
    f.keyType = f.isCell ? cell->keyType : QString();
    f.today = HxClock::now().date();
    f.day = dateOf(correctionDate(record));
    f.correctionRange = correctionRange;
    f.timeItemKind1 = timeItemKind1;
    f.timeItemKind2 = timeItemKind2;
    f.timeItemMaster1 = timeItemMaster1;
    f.timeItemMaster2 = timeItemMaster2;
    f.sagyoubetsu = sagyoubetsu;
    f.timeCorrection = timeCorrection;
    f.timeNeedsMasterCard = timeNeedsMasterCard;
    f.kojinTodokede = kojinTodokede;
    f.existsKinku = existsKinku;
    f.existsJiyuu = existsJiyuu;
    // Passed as callables, so these database queries run only if a rule asks for them. The first
    // one captures the local record by reference and must not outlive this call.
    f.pendingApplication = [&] { return DBDakoku::getShinseiEnable(record.user_id, record.date); };
    f.unsentCount = [](uint* n) { return DBDakoku::getDakokuUnsentCount(n); };

    const CorrectionRules::Verdict v = CorrectionRules::check(twin, f);
    if (!v.reason.isEmpty()) {
        if (v.debugLine)
            DBG_LOG << v.reason;
        else
            IFO_LOG << v.reason;
    }
    // Each refusal drops the selection, but only a Popup outcome tells the user; the others end
    // silently apart from the log.
    if (v.outcome != CorrectionRules::Open) {
        selectedId.clear();
        if (v.outcome == CorrectionRules::Popup)
            showError(v.message);
        return;
    }
    // The save and delete methods take no cell argument: they work on selectedId and on this copy,
    // so both must be set before the keypad opens.
    selectedId = cellId;
    editing = record;
    keypad->setPositionAndKeyType(short(cell->keypadX), short(cell->keypadY), cell->keyType);
    keypad->setOriginalValue(editing.minutes);
    IFO_LOG << "キーパッド表示" << QStringLiteral("\"%1\"").arg(cellId);
    updateScreenKeypad();
}

// The page stops being active while the keypad takes the entry; activate() must follow before the
// page can be used again.
void WorkInquiryScreen::activateKeypad()
{
    active = false;
    keypad->activate();
}

void WorkInquiryScreen::updateScreenKeypad()
{
    keypadShown = true;
    activateKeypad();
    myLabel->setNew();
    myLabel->setClear();
    setBackground();
    setForeground();
    keypad->setBackground();
    // The copy holds the page and the empty keypad, before the keypad's changing foreground is
    // drawn on top.
    myLabel->setCopy();
    keypad->setForeground();
    myLabel->setFlash();
}

// --- Saving ---------------------------------------------------------------------------------

QString WorkInquiryScreen::rowKeyOf(const DakokuData& record) const
{
    // A daily page has one row per employee, a personal page one row per day. The result is the
    // row part of the keys in records, so it has to match the way they were loaded.
    return twin == WorkRecords::Daily ? record.user_id : WorkRecords::dayRowKey(record.date);
}

bool WorkInquiryScreen::isOutOfRange() const
{
    // A time item is told by its key type: a filled one carries its
    // button's kind, not the column's.
    const int kind = editing.keyType == QStringLiteral("勤務時刻2") ? 5000 : editing.kubun;
    return CorrectionRules::isOutOfRange(kind, editing.minutes);
}

bool WorkInquiryScreen::saveData(const QList<DBDakoku::KubunChange>& rewrites)
{
    if (twin == WorkRecords::Daily)
        DBG_LOG << "item.kubun：" << editing.kubun;
    if (editing.kubun == 5000)
        DBG_LOG << "時間項目１";
    else if (editing.kubun == 5001)
        DBG_LOG << "時間項目２";
    // 5000 and 5001 stand for the two time item columns and are exchanged for their configured
    // kinds before storing; the choice of stamp then follows the stored kind, not the column's.
    const int kind = CorrectionRules::storedKind(editing.kubun, timeItemKind1, timeItemKind2);
    return DBDakoku::setDakokuShoukai(editing.user_id, editing.date, editing.stamptime, kind,
        editing.minutes, CorrectionRules::pickFor(kind), rewrites);
}

bool WorkInquiryScreen::isEmptyCell() const
{
    // A cell that shows no stamp carries no stamp time to name one by.
    return editing.stamptime.isEmpty();
}

bool WorkInquiryScreen::deleteData(const QList<DBDakoku::KubunChange>& rewrites)
{
    // The stamp is not removed but given the flag "C", found by its user, date, stamp time and
    // kind.
    return DBDakoku::updateDakokuShoukaiFlag(editing.user_id, editing.date, editing.stamptime,
        editing.kubun, QStringLiteral("C"), DBDakoku::PickFirst, rewrites);
}

// Common end of a failed write. The loaded records are dropped and the keypad is closed before the
// error box is shown, so the rejected entry is not left on the page as if it were stored.
void WorkInquiryScreen::refuseWrite()
{
    ERR_LOG << "保存失敗" << QStringLiteral("\"%1\"").arg(selectedId);
    records.clearDakokuData();
    keypadShown = false;
    selectedId.clear();
    BeepModule::playTouchNG();
    showError(QStringLiteral("保存できませんでした。"));
}

void WorkInquiryScreen::trySave()
{
    // Ignores the request unless a time keypad is open, since category and print keypads share the
    // same keypad object.
    if (!keypadShown || !WorkRecords::isTimeKeyType(keypad->getKeyType()))
        return;
    // A negative value, also the default when the keypad gives none, means that the stamp is to be
    // cancelled.
    editing.minutes = keypad->getValues().value(0, -1);
    // A time needs all four digits here: the keypad would take "093" for
    // 09:03 where 09:30 may have been meant.
    const QString entry = keypad->value;
    // "093" has three characters and is refused, "0930" passes. An entry with "-1" is a
    // cancellation and exempt from the length test; an empty one is left to isMinimumOrMore().
    const bool partial = !entry.isEmpty() && !entry.contains(QLatin1String("-1")) && entry.size() < 4;
    if (!keypad->isMinimumOrMore() || partial) {
        BeepModule::playTouchNG();
        showError(QStringLiteral("入力が不足しています。"));
        return;
    }
    if (isOutOfRange()) {
        BeepModule::playTouchNG();
        showError(CorrectionRules::rangeMessage(
            editing.keyType == QStringLiteral("勤務時刻2") ? 5000 : editing.kubun));
        return;
    }
    if (editing.minutes < 0 && isEmptyCell()) {
        // Nothing stored to cancel: the page is only read again.
        DBG_LOG << "空欄の削除";
        records.clearDakokuData();
        updateScreenNew();
        return;
    }
    // The cell as the save leaves it.
    DakokuData saved = editing;
    if (editing.minutes < 0) {
        saved.text.clear();
        saved.stamptime.clear();
    } else {
        saved.text = Keypad::toText(editing.keyType, editing.minutes, false);
        // Minutes count from the business date and may pass 24 hours: 24:30 is 1470 minutes, so
        // 88200 seconds are added. Widening to qint64 comes before the multiplication and the sum.
        saved.stamptime = QString::number(qint64(editing.date) + qint64(editing.minutes) * 60);
    }
    // The row's going-out and re-entry renumbered after the save are written
    // with it: a stamp never stands moved with its pairs unnumbered.
    const QList<DBDakoku::KubunChange> rewrites = renumberGaishutsuSainyuuKubun(saved);
    // The database calls read editing, not saved, because editing still holds the old stamp time
    // that names the stored stamp. It takes over the new values only once the write has succeeded.
    const bool ok = editing.minutes < 0 ? deleteData(rewrites) : saveData(rewrites);
    if (!ok) {
        refuseWrite();
        return;
    }
    IFO_LOG << "saved";
    editing = saved;
    editing.corrected = true;
    editing.send = 0;
    records.records.insert(selectedId, editing);
    records.clearDakokuData();
    updateScreenNew();
}

void WorkInquiryScreen::trySaveKubun(int kind)
{
    // The counterpart of the check in trySave: a time or print keypad cannot set a category.
    if (!keypadShown || !WorkRecords::isCategoryKeyType(keypad->getKeyType()))
        return;
    // The old category cancelled and the new one set together: a failure
    // never leaves the day without its category.
    const bool ok = DBDakoku::setDakokuShoukaiKubun(editing.user_id, editing.date,
        editing.stamptime, editing.kubun, kind, CorrectionRules::pickFor(kind));
    // On failure editing is still unchanged, so no half-made category reaches the records.
    if (!ok) {
        refuseWrite();
        return;
    }
    editing.kubun = kind;
    editing.minutes = 0;
    editing.text = records.getKubunName(editing.keyType, kind);
    // A category has no time of day: its minutes are 0 and its stamp time is the business date
    // itself. The field is thereby filled, and isEmptyCell() tells the cell from an empty one.
    editing.stamptime = QString::number(editing.date);
    IFO_LOG << "saved";
    editing.corrected = true;
    editing.send = 0;
    records.records.insert(selectedId, editing);
    records.clearDakokuData();
    updateScreenNew();
}

void WorkInquiryScreen::tryDeleteKubun()
{
    if (!keypadShown || !WorkRecords::isCategoryKeyType(keypad->getKeyType()))
        return;
    // Without a stamp time there is no stored stamp to cancel, so the page is activated and read
    // again without a write.
    if (isEmptyCell()) {
        DBG_LOG << "空欄の削除";
        activate();
        records.clearDakokuData();
        updateScreenNew();
        return;
    }
    // No rewrites are passed, as a category is not one of the going-out and re-entry cells that
    // get renumbered.
    if (!deleteData()) {
        refuseWrite();
        return;
    }
    // Minutes of -1 with empty text and stamp time is the form of an empty cell, the same as
    // trySave leaves after a cancellation.
    editing.minutes = -1;
    editing.text.clear();
    editing.stamptime.clear();
    editing.corrected = true;
    editing.send = 0;
    records.records.insert(selectedId, editing);
    activate();
    records.clearDakokuData();
    updateScreenNew();
}

QList<DBDakoku::KubunChange> WorkInquiryScreen::renumberGaishutsuSainyuuKubun(
    const DakokuData& saved) const
{
    // Only a change in a going-out or re-entry column can upset the numbering; for other columns
    // an empty list goes along with the save.
    if (!saved.columnId.startsWith(QLatin1String("103_")) && !saved.columnId.startsWith(QLatin1String("4_"))) {
        DBG_LOG << "外出・再入は整理しない";
        return {};
    }
    const QString rowKey = rowKeyOf(saved);
    QList<CorrectionRules::PairCell> six;
    for (int i = 0; i < 6; ++i) {
        const QString id = WorkRecords::toDakokuDataKey(rowKey, CorrectionRules::pairColumn(i));
        const auto it = records.records.constFind(id);
        CorrectionRules::PairCell c;
        // The selected cell counts as present even if the page held no record for it, so a stamp
        // entered into an empty cell takes part in the numbering.
        c.present = it != records.records.constEnd() || id == selectedId;
        if (c.present) {
            // The edited cell is taken from saved and the other five from the loaded records, so
            // the numbering is worked out for the row as it will be after the write.
            const DakokuData& d = id == selectedId ? saved : *it;
            c.filled = !d.text.isEmpty();
            c.kind = d.kubun;
            c.date = d.date;
            c.stamptime = d.stamptime;
        }
        // Absent cells are added too, which keeps position i matched to pairColumn(i) and the list
        // at six.
        six << c;
    }
    return CorrectionRules::kindChanges(six);
}

// --- Master card and finger -------------------------------------------------------------------

void WorkInquiryScreen::onCardTouch(bool, QString, int cardAuth, int, QString)
{
    // Once a master card has been accepted, further cards are ignored without a sound.
    if (masterCard)
        return;
    // An authority of 2 marks the master card. The flag set here is passed to CorrectionRules as
    // one of the facts for the next cell touched; the personal inquiry's keypad is told as well.
    if (cardAuth == 2) {
        BeepModule::playBuzzerOK();
        masterCard = true;
        if (twin == WorkRecords::Personal)
            keypad->setMasterCardFlg(true);
        IFO_LOG << "MasterCard認証！";
        return;
    }
    BeepModule::playBuzzerNG();
}

void WorkInquiryScreen::detectFinger(int ret, int status)
{
    DBG_LOG << ret << status;
    // If this touch has just switched the backlight on, it only wakes the screen, and no
    // confirmation is requested from the finger module.
    const bool switchedOn = MyTimer::getInstance()->setBacklight();
    if (!switchedOn && ret == 0 && status != 0)
        FingerModule::getInstance()->reqConfirm();
}

// --- Printing ---------------------------------------------------------------------------------

void WorkInquiryScreen::tryPrint()
{
    if (printPermitted()) {
        showKeypadForPrint();
        return;
    }
    BeepModule::playTouchNG();
    showError(QStringLiteral("印刷は許可されていません"));
}

void WorkInquiryScreen::showKeypadForPrint()
{
    // The key type carries the column set counted from 1, so set 0 opens "照会印刷1". print()
    // recognises the keypad by this prefix, and the save methods turn it away by their own key
    // type checks.
    keypad->setPositionAndKeyType(320, 81, QStringLiteral("照会印刷%1").arg(columnSet + 1));
    keypad->setOriginalValue(-1);
    updateScreenKeypad();
}

void WorkInquiryScreen::print()
{
    // Only the print keypad prints: no box of these screens asks "Pop_Yes".
    if (!keypadShown || !keypad->getKeyType().startsWith(QStringLiteral("照会印刷")))
        return;
    const int format = keypad->getValues().value(0, -1);
    if (format < 0) {
        IFO_LOG << "印刷フォーマットが選択されていません。" << format;
        BeepModule::playTouchNG();
        updateScreenNew();
        return;
    }
    const WorkReceipt::Format f = WorkReceipt::format(columnSet, format);
    // These are the rows supplied for the receipt, which need not be the ones on the visible page.
    const QList<Row> rows = printRows();
    int next = -1;
    // Called once per line until it returns false. With two rows, next runs from -1 to 2: the
    // heading, row 0, row 1, then the end. With no rows the heading alone is printed.
    ReceiptFrame::print(printTitle(), printSub(), [&](QString* line) {
        if (next < 0) {
            *line = WorkReceipt::headingLine(printName(), f.headings);
            ++next;
            return true;
        }
        if (next >= rows.size())
            return false;
        const Row& r = rows.at(next++);
        // The row is loaded just before its texts are read, because it may not be among the
        // records loaded for the page. A column without a record gives an empty text, so the later
        // columns keep their places.
        records.loadDakokuData(r.rowKey, r.userId, r.date);
        QStringList texts;
        for (const QString& column : f.columnKeys)
            texts << records.records.value(WorkRecords::toDakokuDataKey(r.rowKey, column)).text;
        *line = WorkReceipt::rowLine(r.label, texts);
        return true;
    });
    // Replaces the print keypad by the page once the receipt has been handed over.
    updateScreenNew();
}
