/*
 * Enrols two fingers for a picked employee, or deletes the stored ones. Each placement runs
 * through detectFinger, which asks the sensor for a match; onConfirm, which requests a capture
 * only if nothing matched; and receaveData, which keeps the template. After the first capture that
 * template goes to the sensor as test data, so the second placement is checked against it as well.
 * enrolStep counts the progress, awaiting names the expected answer, and the timer stays locked
 * until stopAwaiting or a late answer frees it. Nothing reaches the table before the confirmation.
 */
#include "Form2FingerTouroku.h"

#include "BeepModule.h"
#include "DBMaster.h"
#include "FingerEnrolment.h"
#include "FingerModule.h"
#include "Form3Popup.h"
#include "GroupChoice.h"
#include "ItemPainter.h"
#include "MyDebug.h"
#include "MyLabel.h"
#include "MyTimer.h"
#include "PageSwitchboard.h"

namespace
{

const QString kInstruction = QStringLiteral("氏名を選択してください");

} // namespace

Form2FingerTouroku::Form2FingerTouroku(QObject* parent, QString groupCode)
    : QObject(parent)
{
    DBG_LOG << "group:" << groupCode << "ctor.";
    finger = FingerModule::getInstance();
    connect(finger, &FingerModule::sigDetectFinger, this, &Form2FingerTouroku::detectFinger);
    // The sensor's own answer: any match counts, the test template's too,
    // where the identification event would report a match without an
    // employee as no match.
    connect(finger, &FingerModule::sigConfirm, this, &Form2FingerTouroku::onConfirm);
    connect(finger, &FingerModule::sigRecvData, this, &Form2FingerTouroku::receaveData);
    openList(groupCode);
}

Form2FingerTouroku::~Form2FingerTouroku()
{
    DBG_LOG << "dest.";
    // Leaving in the middle of an enrolment would otherwise keep the first finger's test template
    // on the sensor, where it would go on matching.
    finger->deleteTestFvData();
    MyTimer::getInstance()->unlock();
}

RegistrationTexts Form2FingerTouroku::texts()
{
    return {QStringLiteral("指静脈の登録"), kInstruction, QStringLiteral("FingerReg")};
}

// ---------------------------------------------------------------- drawing

void Form2FingerTouroku::setBgBackButton()
{
    ItemPainter(myLabel, &item)
        .area(QStringLiteral("Practice"), 444, 14, 84, 51,
            QStringLiteral("../Parts/右上ボタン/練習.png"));
    setBgStrip();
}

void Form2FingerTouroku::setFullDrawingItems()
{
    ItemPainter(myLabel, &item)
        .text(GroupChoice::fingerCountText(DBMaster::getFingerUserCount()), 580, 75, 24, 0,
            ItemPainter::Black);
}

// ---------------------------------------------------------------- boxes

void Form2FingerTouroku::showFingerTouch(QString name)
{
    showAsk(QStringLiteral("登録"), name, FingerEnrolment::askLines(false));
}

void Form2FingerTouroku::showFingerTouch2(QString name)
{
    showAsk(QStringLiteral("登録"), name, FingerEnrolment::askLines(true));
}

void Form2FingerTouroku::showFingerChange(QString name)
{
    showAsk(QStringLiteral("変更"), name, FingerEnrolment::askLines(false));
}

void Form2FingerTouroku::showFingerChange2(QString name)
{
    showAsk(QStringLiteral("変更"), name, FingerEnrolment::askLines(true));
}

void Form2FingerTouroku::showFingerAction(QString name)
{
    showRegistered(name);
}

void Form2FingerTouroku::showFingerSave(QString name)
{
    showConfirm(name, FingerEnrolment::saveLines(level1, level2));
}

void Form2FingerTouroku::showFingerCaution(QString name)
{
    showInUse(name);
}

void Form2FingerTouroku::showFingerDelete()
{
    showDeleteQuestion();
}

// ---------------------------------------------------------------- touches

void Form2FingerTouroku::clickMyLabel(MyLabel* obj, QString id)
{
    IFO_LOG << "Active:" << active << "id:" << id;
    if (!obj)
        return;
    // While the list is active only its controls, the practice button and the names count; the Pop
    // ids are read only when a box is up.
    if (active) {
        if (id == QLatin1String("Practice"))
            moveTo(20);
        else if (!takeListTouch(id))
            tryShowPopup(id);
        return;
    }
    if (id == QLatin1String("Pop_C_Yes")) {
        showFingerChange(selectedName);
    } else if (id == QLatin1String("Pop_C_Del")) {
        showFingerDelete();
    } else if (id == QLatin1String("Pop_Yes")) {
        activate();
        // The touch has ended the box, so a finger placed from here on must not start another
        // identification while the result is stored.
        armed = false;
        trySave();
    } else if (id == QLatin1String("Pop_Del")) {
        activate();
        armed = false;
        tryDelete();
    } else if (id == QLatin1String("Pop_No")) {
        // Also makes an answer still under way stale, so it cannot open a box over the list.
        stopAwaiting();
        backToList();
        finger->deleteTestFvData();
    } else if (id == QLatin1String("Pop_Err") || id == QLatin1String("Pop_Info")) {
        stopAwaiting();
        backToList();
    }
}

void Form2FingerTouroku::tryShowPopup(QString id)
{
    if (!pick(id))
        return;
    // Each picked name starts from the first finger, whatever step an abandoned enrolment had
    // reached.
    enrolStep = 0;
    // Kept for the whole enrolment: it decides between the wording for registering and changing,
    // and trySave reuses it as the id.
    selectedFingerID = cache.value(selectedUserID).fingerID;
    if (FingerEnrolment::isRegistered(selectedFingerID))
        showFingerAction(selectedName);
    else
        showFingerTouch(selectedName);
}

void Form2FingerTouroku::moveTo(int page)
{
    if (PageSwitchboard* board = PageSwitchboard::switchboardOf(this))
        board->moveToShokai(page, this, QString(), QString());
}

// ---------------------------------------------------------------- sensor

void Form2FingerTouroku::stopAwaiting()
{
    // The request counters are left alone on purpose: answers still due have to be counted off
    // when they arrive, or a later one would be taken for an old one.
    awaiting = Awaiting::Nothing;
    MyTimer::getInstance()->unlock();
}

// Example: two identifications are out. The first answer lowers the count to 1 and is stale; the
// second lowers it to 0 and is used, provided awaiting still names that kind. The count goes down
// even for a dropped answer, but never below zero.
bool Form2FingerTouroku::isStale(Awaiting kind, int* outstanding)
{
    // The service answers in order: only the answer to the latest request
    // leaves none outstanding. One never asked for is nobody's.
    const bool asked = *outstanding > 0;
    if (asked)
        --*outstanding;
    if (!asked || awaiting != kind || *outstanding > 0) {
        DBG_LOG << "待っていない結果を破棄";
        // With nothing awaited no other step will release the timer; while another answer is still
        // expected the lock has to stay.
        if (awaiting == Awaiting::Nothing)
            MyTimer::getInstance()->unlock();
        return true;
    }
    return false;
}

void Form2FingerTouroku::detectFinger(int ret, int status)
{
    DBG_LOG << "ret:" << ret << "status:" << status;
    // Armed is what lets a placement count; without it the list and the boxes that ask for no
    // finger would start identifications.
    if (ret != 0 || !armed)
        return;
    if (status == 0) {
        finger->reqLedOrange(0, -1);
        // Status 0 after the first capture moves step 1 to step 2, and receaveData takes a second
        // template only in step 2. A further capture without that event in between is therefore
        // not stored as the second finger.
        if (enrolStep == 1)
            enrolStep = 2;
        return;
    }
    MyTimer::getInstance()->lock();
    deactivate();
    finger->reqLedGreen(1, -1);
    if (!finger->reqConfirm()) {
        // No service to ask: the box stays for the next placement.
        ERR_LOG << "指静脈 照合要求失敗";
        stopAwaiting();
        BeepModule::playBuzzerNG();
        return;
    }
    // Counted only once the request is accepted, because isStale expects one answer for each
    // count.
    ++identificationsOut;
    awaiting = Awaiting::Identification;
}

void Form2FingerTouroku::onConfirm(int ret, int id)
{
    if (isStale(Awaiting::Identification, &identificationsOut))
        return;
    // No match is the good case here: the finger belongs to nobody yet, so its template may be
    // captured. The timer stays locked, as the placement is not finished.
    if (ret != 0 || id < 0) {
        DBG_LOG << "未登録";
        if (!finger->reqRecvData()) {
            ERR_LOG << "指静脈 取得要求失敗";
            stopAwaiting();
            BeepModule::playBuzzerNG();
            return;
        }
        ++capturesOut;
        // Moves the expectation on from the identification to the capture, so a late
        // identification is now stale.
        awaiting = Awaiting::Capture;
        return;
    }
    DBG_LOG << "登録済み";
    stopAwaiting();
    BeepModule::playBuzzerNG();
    QString name;
    // A match with the test template gives -1, as when the first finger is placed again for the
    // second. No owner is looked up then, and the box gets an empty name.
    const int fingerID = FingerEnrolment::matchedFingerId(id);
    int owner = 0;
    if (fingerID >= 0)
        (void)DBMaster::getUserByFingerID(QString::number(fingerID), &owner, &name, nullptr, nullptr);
    showFingerCaution(name);
}

void Form2FingerTouroku::receaveData(int ret, char* data)
{
    if (isStale(Awaiting::Capture, &capturesOut))
        return;
    DBG_LOG << "level:" << ret;
    const QString text = FingerEnrolment::templateText(data);
    stopAwaiting();
    // A failed capture leaves enrolStep and the templates as they were, so the same finger can be
    // placed again without starting over.
    if (!FingerEnrolment::isLevel(ret)) {
        BeepModule::playBuzzerNG();
        return;
    }
    // Steps: 0 waits for the first finger, 1 has its template, 2 has seen status 0 since, 3 has
    // both templates and waits for the confirmation.
    if (enrolStep == 0) {
        enrolStep = 1;
        level1 = ret;
        template1 = text;
        // Returns once the sensor holds it, so the next placement is checked
        // against it.
        if (!finger->transTestFvData(template1))
            ERR_LOG << "指静脈 テストデータ書込み失敗";
        if (FingerEnrolment::isRegistered(selectedFingerID))
            showFingerChange2(selectedName);
        else
            showFingerTouch2(selectedName);
        BeepModule::playBuzzerOK();
    } else if (enrolStep == 2) {
        // Both fingers are in, so further placements are ignored while the save question is up.
        armed = false;
        enrolStep = 3;
        level2 = ret;
        template2 = text;
        showFingerSave(selectedName);
        BeepModule::playBuzzerOK();
    } else {
        BeepModule::playBuzzerOK();
    }
}

// ---------------------------------------------------------------- saving

void Form2FingerTouroku::trySave()
{
    // A change keeps the employee's finger id and replaces the templates under it; only an
    // unregistered employee gets a new one, so a largest id of "41" leads to "42".
    QString fingerID = selectedFingerID;
    bool ok = true;
    if (!FingerEnrolment::isRegistered(fingerID)) {
        QString maxID = QStringLiteral("0");
        if (!DBMaster::getMaxFingerID(&maxID)) {
            ERR_LOG << "指静脈 MAX ID取得失敗";
            ok = false;
        } else {
            fingerID = FingerEnrolment::nextFingerId(maxID);
            if (fingerID.isEmpty()) {
                ERR_LOG << "指静脈 空きIDなし" << maxID;
                ok = false;
            } else {
                DBG_LOG << "指静脈 新規ID：" << fingerID << "userID:" << selectedUserID;
            }
        }
    }
    // Runs on the failure paths too, so the test template does not outlast the attempt.
    finger->deleteTestFvData();
    // The table first, in one transaction; the sensor follows. Should the
    // sensor refuse, the start-up upload writes the stored row to it.
    ok = ok && DBMaster::replaceFingerByUserID(fingerID, selectedUserID, template1, template2);
    if (ok) {
        IFO_LOG << "指静脈保存 userID:" << selectedUserID << "ID:" << fingerID;
        // A refusal by the sensor sounds the NG tone but leaves ok true, because the row is
        // already stored.
        if (!finger->transFvData(fingerID.toInt())) {
            ERR_LOG << "保存に失敗しました。" << "センサー書込み失敗 ID:" << fingerID;
            BeepModule::playTouchNG();
        }
    }
    saved(ok, fingerID);
}

void Form2FingerTouroku::tryDelete()
{
    QString stored;
    // Read before the row is overwritten: the old id is the only way to find the templates on the
    // sensor.
    const bool found = DBMaster::getFingerIDByUserID(selectedUserID, &stored);
    const bool ok = DBMaster::replaceFingerByUserID(
        QStringLiteral("CLEAR"), selectedUserID, QString(), QString());
    if (ok) {
        IFO_LOG << "指静脈削除 userID:" << selectedUserID;
        // A row already holding "CLEAR" names no position; toInt would turn it into 0 and point
        // the deletion at bank 0, slot 0.
        if (found && stored.compare(QLatin1String("CLEAR"), Qt::CaseInsensitive) != 0) {
            const int n = stored.toInt();
            // Both templates go: id 1234 is bank 12, slot 34 for the first finger, and the same
            // slot SecondBankOffset banks higher for the second.
            const FingerEnrolment::Position first = FingerEnrolment::firstPosition(n);
            const FingerEnrolment::Position second = FingerEnrolment::secondPosition(n);
            finger->reqTmpDelete(first.bank, first.slot);
            finger->reqTmpDelete(second.bank, second.slot);
        }
    }
    // The list is given "-1", which counts as unregistered, while the table holds "CLEAR".
    saved(ok, QStringLiteral("-1"));
}

void Form2FingerTouroku::saved(bool ok, const QString& fingerID)
{
    // Dropped on success and failure alike, so one employee's templates cannot be stored for the
    // next.
    selectedFingerID.clear();
    template1.clear();
    template2.clear();
    stored(ok, fingerID);
}
