/*
 * Leads one employee's card from a touched name to a stored, replaced or cleared card row. A touch
 * on the list picks the employee and opens a box; a card read then fills the pending fields, and a
 * confirmed box either writes them at once or sends them to the service first. In the second case
 * the write waits for onFinishPutUserIDm, so the selection and the pending fields must stay
 * unchanged until the answer arrives; awaitingService guards that. The box field follows the box
 * on screen and decides which buttons count.
 */
#include "Form2CardTouroku.h"

#include "BeepModule.h"
#include "CardMessage.h"
#include "CardRegistration.h"
#include "CloudWarker.h"
#include "DBMaster.h"
#include "Form1Clock.h"
#include "Form3Popup.h"
#include "ICCardModule.h"
#include "MyDebug.h"
#include "MyLabel.h"
#include "VeltoWarker.h"
#include "XSystem.h"

namespace
{

const QString kInstruction = QStringLiteral("氏名を選択してカードをタッチしてください");

} // namespace

Form2CardTouroku::Form2CardTouroku(QObject* parent, QString groupCode)
    : QObject(parent)
    , mode(XSystem::mode())
{
    DBG_LOG << "group:" << groupCode << "ctor.";
    icCard = ICCardModule::getInstance();
    connect(icCard, &ICCardModule::cardTouchRaw, this, &Form2CardTouroku::onCardTouchRaw);
    // In any other mode both service pointers stay null, and the confirmed box writes the table
    // directly.
    if (mode == XSystem::Cloud) {
        cloudWarker = Form1Clock::cloudProxyInUse();
        connect(cloudWarker, &CloudWarker::finishedPutUserIDm, this,
            qOverload<QString>(&Form2CardTouroku::onFinishPutUserIDm));
    } else if (mode == XSystem::Velto) {
        veltoWarker = Form1Clock::veltoProxyInUse();
        // The slot is overloaded: this service reports its result as an int, the other one as
        // text, so qOverload has to pick the matching form.
        connect(veltoWarker, &VeltoWarker::finishedPutUserIDm, this,
            qOverload<int>(&Form2CardTouroku::onFinishPutUserIDm));
    }
    openList(groupCode);
}

Form2CardTouroku::~Form2CardTouroku()
{
    DBG_LOG << "dest.";
    // An answer that comes after the screen has gone reaches nobody.
    if (cloudWarker)
        disconnect(cloudWarker, nullptr, this, nullptr);
    if (veltoWarker)
        disconnect(veltoWarker, nullptr, this, nullptr);
}

RegistrationTexts Form2CardTouroku::texts()
{
    return {QStringLiteral("非接触カードの登録"), kInstruction, QStringLiteral("CardReg")};
}

// ---------------------------------------------------------------- boxes

void Form2CardTouroku::showCardTouch(QString name)
{
    showAsk(QStringLiteral("登録"), name, {QStringLiteral("カードをタッチしてください")});
    // Each box method records its box here, because clickMyLabel accepts only the buttons that
    // belong to the recorded one.
    box = RegistrationBox::Ask;
}

void Form2CardTouroku::showCardChange(QString name)
{
    showAsk(QStringLiteral("変更"), name, {QStringLiteral("カードをタッチしてください")});
    box = RegistrationBox::Ask;
}

void Form2CardTouroku::showCardAction(QString name)
{
    showRegistered(name);
    box = RegistrationBox::Action;
}

void Form2CardTouroku::showCardSave(QString name)
{
    showConfirm(name, {QStringLiteral("登録しますか")});
    box = RegistrationBox::Confirm;
}

void Form2CardTouroku::showCardCaution(QString name)
{
    showInUse(name);
    box = RegistrationBox::Caution;
}

void Form2CardTouroku::showCardDelete()
{
    showDeleteQuestion();
    box = RegistrationBox::ConfirmDelete;
}

void Form2CardTouroku::showCloudError(QString resultCode)
{
    // errorLines gives three entries for any code, with empty ones where a message is shorter.
    const QStringList lines = CardRegistration::errorLines(resultCode);
    deactivate();
    updateScreenFade();
    Form3Popup::showError(lines.value(0), lines.value(1), lines.value(2));
    box = RegistrationBox::Error;
}

// ---------------------------------------------------------------- touches

void Form2CardTouroku::clickMyLabel(MyLabel* obj, QString id)
{
    IFO_LOG << "Active:" << active << "id:" << id;
    if (!obj)
        return;
    if (awaitingService) {
        // The communicating panel is up; the answer decides what comes next.
        DBG_LOG << "応答待ち";
        return;
    }
    // While the list is active a touch is either one of the list's own controls or a name; box
    // buttons are handled only below.
    if (active) {
        if (!takeListTouch(id))
            tryShowPopup(id);
        return;
    }
    // A button id that belongs to another box than the recorded one must not act, or a late touch
    // could save or delete without its question being on screen.
    if (!RegistrationBox::takes(box, id)) {
        DBG_LOG << "表示中の枠のボタンではない";
        return;
    }
    const bool basic = mode != XSystem::Cloud && mode != XSystem::Velto;
    if (id == QLatin1String("Pop_C_Yes")) {
        showCardChange(selectedName);
    } else if (id == QLatin1String("Pop_C_Del")) {
        showCardDelete();
    } else if (id == QLatin1String("Pop_Yes")) {
        if (basic) {
            // Basic mode has no answer to wait for, so the screen is activated and the row written
            // within this touch. The service modes activate only once the answer has come.
            activate();
            trySave();
        } else {
            trySaveCloud();
        }
    } else if (id == QLatin1String("Pop_Del")) {
        if (basic) {
            activate();
            tryDelete();
        } else {
            tryDeleteCloud();
        }
    } else if (id == QLatin1String("Pop_No") || id == QLatin1String("Pop_Err")
        || id == QLatin1String("Pop_Info")) {
        showList();
    }
}

void Form2CardTouroku::showList()
{
    // The box is forgotten before the list returns, so no button of the closed box is accepted any
    // more.
    box = RegistrationBox::None;
    backToList();
}

void Form2CardTouroku::tryShowPopup(QString id)
{
    // Only a name of the list opens a box; anything else is a stray id.
    if (!pick(id))
        return;
    // An employee without a cached record gives a default one with an empty card id, which counts
    // as unregistered and leads to the box that asks for a card.
    pendingID = cache.value(selectedUserID).cardID;
    if (CardRegistration::isRegistered(pendingID))
        showCardAction(selectedName);
    else
        showCardTouch(selectedName);
}

// ---------------------------------------------------------------- cards

void Form2CardTouroku::onCardTouchRaw(QString id, QString type, QString len)
{
    IFO_LOG << "ID:" << CardMessage::maskedNumber(id) << "Type:" << type << "Len:" << len;
    switch (CardRegistration::readGate(myLabel->isWaiting(), armed, awaitingService)) {
    case CardRegistration::Dropped:
        DBG_LOG << "描画中なので回避";
        return;
    case CardRegistration::Ignored:
        return;
    case CardRegistration::Taken:
        break;
    }
    DBG_LOG << "カード採用";
    // One card per request: with armed cleared, a second read is ignored while the box about this
    // card is open.
    armed = false;
    pendingID = id;
    pendingType = type;
    pendingLen = len;
    BeepModule::playBuzzerOK();

    int owner = 0;
    QString ownerName;
    // Owners are looked up first, then master and data-entry cards. Only a card found in neither
    // lookup reaches the save question; nothing is written before that question is confirmed.
    if (!DBMaster::getUserByCardID(id, &owner, &ownerName, nullptr, nullptr)) {
        // A master or data-entry card is in use too: as an employee's card it
        // would stamp for the employee and carry its authority along.
        int cardAuth = 0;
        if (DBMaster::getCardAuthByCardID(id, &cardAuth)) {
            IFO_LOG << "管理カード auth:" << cardAuth;
            BeepModule::playBuzzerNG();
            showCardCaution(CardRegistration::authorityName(cardAuth));
            return;
        }
        showCardSave(selectedName);
        return;
    }
    if (ownerName.isEmpty())
        DBG_LOG << "このカードは手動削除できないので、マスタ情報を受信してください。";
    showCardCaution(CardRegistration::ownerName(ownerName));
}

// ---------------------------------------------------------------- saving

void Form2CardTouroku::trySave()
{
    storePending(false);
}

void Form2CardTouroku::tryDelete()
{
    storePending(true);
}

void Form2CardTouroku::storePending(bool deletion)
{
    // A deletion is stored as a row too, with "CLEAR" in place of the card number; the 5 below is
    // the length of that word.
    const QString card = deletion ? CardRegistration::clearId() : pendingID;
    const QString type = deletion ? QString() : pendingType;
    const int len = deletion ? 5 : pendingLen.toInt();
    // One transaction: the old row stays unless the new one is stored.
    const bool ok = DBMaster::replaceCardByUserID(card, type, len, selectedUserID);
    if (ok)
        IFO_LOG << (deletion ? "カード削除" : "カード保存") << "userID:" << selectedUserID
                << CardMessage::maskedNumber(card);
    // Cleared whether or not the write succeeded, so a card that could not be stored is not
    // carried over to the next employee.
    pendingID.clear();
    pendingType.clear();
    pendingLen.clear();
    box = RegistrationBox::None;
    // After a deletion the list is given "0", which isRegistered treats as no card, while the
    // table holds "CLEAR".
    stored(ok, deletion ? QStringLiteral("0") : card.toUpper());
}

void Form2CardTouroku::trySaveCloud()
{
    // A second request would share the one pending card and selection with the first, and its
    // answer could not be told apart.
    if (awaitingService)
        return;
    // Set before the request goes out, so that the answer finds it set however soon it comes, and
    // no card read can replace the pending one meanwhile.
    awaitingService = true;
    // The confirmation goes; the panel stays until the answer redraws.
    updateScreenFade();
    Form3Popup::showConnecting();
    box = RegistrationBox::Waiting;
    const QString when = CardRegistration::sendTime();
    IFO_LOG << "putUserIDm userID:" << selectedUserID << CardMessage::maskedNumber(pendingID);
    // The pending fields are kept after sending: the answer brings only a result code, and the
    // table is written from them.
    if (cloudWarker)
        cloudWarker->putUserIDm(selectedUserID, pendingID, when);
    else if (veltoWarker)
        veltoWarker->putUserIDm(selectedUserID, pendingID, when);
}

void Form2CardTouroku::tryDeleteCloud()
{
    // "CLEAR" as the pending card also marks the request as a deletion; onFinishPutUserIDm tells
    // the two apart by it.
    pendingID = CardRegistration::clearId();
    trySaveCloud();
}

void Form2CardTouroku::onFinishPutUserIDm(int resultCode)
{
    // Turns the number into text so that both services share one handler: -10 becomes "-10", the
    // form errorLines compares with.
    onFinishPutUserIDm(QStringLiteral("%1").arg(resultCode));
}

void Form2CardTouroku::onFinishPutUserIDm(QString resultCode)
{
    IFO_LOG << "putUserIDm result:" << resultCode;
    if (!awaitingService) {
        DBG_LOG << "応答待ちなし";
        return;
    }
    // Reset before the result is judged, since a refused request is finished too and its error box
    // needs touches again.
    awaitingService = false;
    box = RegistrationBox::None;
    // A refusal returns before any write, so the employee's old row stays as it was.
    if (!CardRegistration::isAccepted(resultCode)) {
        showCloudError(resultCode);
        return;
    }
    activate();
    // Must be tested before storePending runs, which empties the pending card.
    if (pendingID == CardRegistration::clearId())
        tryDelete();
    else
        trySave();
}
