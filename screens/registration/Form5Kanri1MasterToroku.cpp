/*
 * Registers and deletes the cards of one authority, taken from the item id. A card held to the
 * reader is looked up, MasterCardRules decides between an offer and a refusal, and a box shows the
 * result; the write follows only when the box's button reaches clickMyLabel. Between those two
 * events the state lives in the pending card fields, the two delete flags and the box on show.
 * After a write the count is read again before the page is redrawn, since the marked slot and the
 * count text are drawn from it.
 */
#include "Form5Kanri1MasterToroku.h"

#include "BeepModule.h"
#include "CardMessage.h"
#include "DBMaster.h"
#include "Form3Popup.h"
#include "Form5Kanri1Master.h"
#include "ICCardModule.h"
#include "ItemPainter.h"
#include "MasterCardRules.h"
#include "MyDebug.h"
#include "MyLabel.h"

namespace
{

const QString kCardKeyType = QStringLiteral("カード登録");
const QString kSelected = QStringLiteral("../Parts/設定系/マスター/選択.png");
const TextColour kCountColour{170, 36, 96, 255};

} // namespace

Form5Kanri1MasterToroku::Form5Kanri1MasterToroku(QObject* parent, QString id)
    : Form4Settei0ShosaiBase2(parent)
{
    DBG_LOG << "ctor.";
    connect(myLabel, &MyLabel::clicked, this, &Form5Kanri1MasterToroku::clickMyLabel);
    icCard = ICCardModule::getInstance();
    connect(icCard, &ICCardModule::cardTouchRaw, this, &Form5Kanri1MasterToroku::onCardTouchRaw);
    itemId = id;
    title = getTitle(id);
    bgImagePath = QStringLiteral("../Parts/設定系/マスター/背景_%1.png");
    pageCode = 48;
    parentPageCode = 46;
    deleteAll = false;
    // The title and the authority have to be set before loadData, which passes the one to
    // loadDataManual and counts the cards of the other.
    authority = MasterCardRules::authorityOf(id);
    createCards();
    loadData();
    updateScreenNew();
}

Form5Kanri1MasterToroku::~Form5Kanri1MasterToroku()
{
    DBG_LOG << "dest.";
    // Cutting the signals here keeps both slots from being called while the base classes are torn
    // down.
    disconnect(MyLabel::getInstance(), nullptr, this, nullptr);
    disconnect(icCard, nullptr, this, nullptr);
}

QString Form5Kanri1MasterToroku::getTitle(QString id)
{
    return Form5Kanri1Master::GetTitle(id);
}

void Form5Kanri1MasterToroku::createCards()
{
    cards.clear();
    // The slots are numbered from 1, so the text of a slot equals the count at which its card is
    // the newest.
    for (int n = 1; n <= MasterCardRules::Slots; ++n)
        cards.append({QString::number(n), short(MasterCardRules::slotX(n)), short(MasterCardRules::SlotY)});
}

void Form5Kanri1MasterToroku::loadData()
{
    // This fills keyType, on which showsCards and with it the whole foreground depend.
    loadDataManual(title, &keyType);
    loadDataCount();
}

void Form5Kanri1MasterToroku::loadDataCount()
{
    DBMaster::getCardAuthCount(authority, &count);
}

bool Form5Kanri1MasterToroku::showsCards() const
{
    return keyType == kCardKeyType;
}

// ---------------------------------------------------------------- drawing

void Form5Kanri1MasterToroku::setBackground()
{
    setBgImage();
    setBgBackButton();
    setCards(QString());
}

void Form5Kanri1MasterToroku::setForeground()
{
    if (!showsCards())
        return;
    // With no cards, or a count still at -1, there is no newest card and no slot is marked.
    if (count > 0)
        setCards(QString::number(count));
    setFgDeleteButton();
    setFgMessageNum();
    setFgMessage(QStringLiteral("カードをタッチしてください"));
}

void Form5Kanri1MasterToroku::setCards(QString selected)
{
    for (const CardPosition& p : cards) {
        // An empty selection draws every slot plain, as the background needs; a number draws that
        // slot alone. With three cards the background draws all the numbers and the foreground
        // then paints slot "3" over its plain one.
        if (selected.isEmpty())
            setCard(p, false);
        else if (p.text == selected)
            setCard(p, true);
    }
}

void Form5Kanri1MasterToroku::setCard(CardPosition position, bool selected)
{
    setCard(position.text, position.x, position.y, selected);
}

void Form5Kanri1MasterToroku::setCard(QString text, int x, int y, bool selected)
{
    ItemPainter paint(myLabel, &item);
    if (!selected) {
        paint.text(text, x + 14, y + 3, 16, 1, ItemPainter::Black);
        return;
    }
    // The newest card: its slot is the deletion's touch area.
    paint.area(active ? text : QString(), x, y, 28, 28, kSelected);
    paint.text(text, x + 14, y + 3, 16, 1, ItemPainter::White);
}

void Form5Kanri1MasterToroku::setFgDeleteButton()
{
    ItemPainter(myLabel, &item)
        .area(active ? QStringLiteral("DeleteAll") : QString(), 589, 129, 95, 37);
}

void Form5Kanri1MasterToroku::setFgMessageNum()
{
    ItemPainter(myLabel, &item).text(MasterCardRules::countText(count), 400, 195, 16, 1, kCountColour);
}

void Form5Kanri1MasterToroku::setFgMessage(QString text)
{
    DBG_LOG << "message:" << text;
    ItemPainter(myLabel, &item).text(text, 400, 248, 16, 1, ItemPainter::Black);
}

// ---------------------------------------------------------------- boxes

void Form5Kanri1MasterToroku::showBox(RegistrationBox::Box b)
{
    // This only records which box is up and draws nothing. Each place that opens a box has to call
    // it as well, because clickMyLabel checks a "Pop_" button against this value.
    box = b;
}

void Form5Kanri1MasterToroku::showRefusal(const QString& text)
{
    BeepModule::playBuzzerNG();
    showError(text, QString());
    showBox(RegistrationBox::Error);
}

void Form5Kanri1MasterToroku::showCardDelete()
{
    // "Pop_Del" ends in tryDelete for one card as for all of them, and this flag tells the two
    // apart. "Pop_No" takes it back.
    deleteAll = true;
    // Deactivated before the fade, so that whatever is drawn from here on leaves the slot and
    // "DeleteAll" without their touch ids.
    deactivate();
    updateScreenFade();
    Form3Popup::showYesNoDelete(
        MasterCardRules::deleteAllText(authority), QStringLiteral("本当によろしいですか？"), QString());
    showBox(RegistrationBox::ConfirmDelete);
}

// ---------------------------------------------------------------- cards

void Form5Kanri1MasterToroku::onCardTouchRaw(QString id, QString type, QString len)
{
    DBG_LOG << "Active:" << active;
    IFO_LOG << "ID:" << CardMessage::maskedNumber(id) << "Type:" << type << "Len:" << len;
    if (myLabel->isWaiting()) {
        DBG_LOG << "描画中なので回避";
        return;
    }
    // Only the page itself takes a card, not a box over it.
    if (!active)
        return;
    DBG_LOG << "カード採用";
    // From here until a box is answered a second card is turned away by the test above, so the
    // pending fields keep describing the card the box asks about.
    deactivate();
    BeepModule::playBuzzerOK();
    pendingID = id;
    pendingType = type;
    pendingLen = len.toInt();

    int cardAuth = 0;
    const bool found = DBMaster::getCardAuthByCardID(id, &cardAuth);
    int owner = 0;
    QString ownerName;
    // The employees are searched only when the card has no authority of its own; for a master card
    // the flag stays false and ownerName stays empty.
    const bool employeeCard
        = !found && DBMaster::getUserByCardID(id, &owner, &ownerName, nullptr, nullptr);
    const MasterCardRules::Read read
        = MasterCardRules::readOutcome(authority, count, found, cardAuth, employeeCard);
    switch (read) {
    case MasterCardRules::Offer:
        // Clears what an abandoned deletion of the newest card may have left, as "Pop_No" does not
        // reset this flag.
        deleteNewest = false;
        showYesNo(QStringLiteral("未登録です"), QStringLiteral("登録しますか"), false);
        showBox(RegistrationBox::Confirm);
        return;
    case MasterCardRules::OfferDelete:
        deleteNewest = false;
        showYesNo(QStringLiteral("登録済みです"), QStringLiteral("削除しますか"), true);
        showBox(RegistrationBox::ConfirmDelete);
        return;
    case MasterCardRules::Unknown:
        ERR_LOG << "登録枚数取得失敗";
        showRefusal(MasterCardRules::refusalText(read, cardAuth));
        return;
    case MasterCardRules::EmployeeCard:
        IFO_LOG << "社員のカード userID:" << owner;
        showRefusal(MasterCardRules::refusalText(read, cardAuth, ownerName));
        return;
    case MasterCardRules::Full:
    case MasterCardRules::OtherKind:
        showRefusal(MasterCardRules::refusalText(read, cardAuth));
        return;
    }
}

// ---------------------------------------------------------------- touches

void Form5Kanri1MasterToroku::clickMyLabel(MyLabel* obj, QString id)
{
    IFO_LOG << "Active:" << active << "id:" << id;
    if (!obj)
        return;
    // Taken ahead of the active test, so the way back also works while a box is up.
    if (id == QLatin1String("_BG_Back")) {
        BeepModule::playTouchOK();
        moveToBack();
        return;
    }
    if (id.startsWith(QLatin1String("Pop_"))) {
        if (!RegistrationBox::takes(box, id)) {
            DBG_LOG << "表示中の枠のボタンではない";
            return;
        }
        // Cleared before the branches run, because a failing trySave or tryDelete sets it to
        // Error; clearing it afterwards would leave that box with a button nobody accepts.
        box = RegistrationBox::None;
        if (id == QLatin1String("Pop_Yes")) {
            activate();
            trySave();
        } else if (id == QLatin1String("Pop_Del")) {
            activate();
            tryDelete();
        } else if (id == QLatin1String("Pop_No")) {
            activate();
            deleteAll = false;
            updateScreenNew();
        } else if (id == QLatin1String("Pop_Err")) {
            activate();
            updateScreenNew();
        }
        return;
    }
    if (!active)
        return;
    if (id == QLatin1String("DeleteAll")) {
        showCardDelete();
        return;
    }
    // Only the newest slot can be touched: with a count of 3 the id "3" asks for deletion, and "2"
    // does nothing.
    if (count > 0 && id == QString::number(count)) {
        deleteNewest = true;
        showYesNo(QStringLiteral("削除しますか"), QString(), true);
        showBox(RegistrationBox::ConfirmDelete);
    }
}

// ---------------------------------------------------------------- storing

void Form5Kanri1MasterToroku::trySave()
{
    const bool ok = saveDataCard();
    // Counted before the redraw, so that the new card's slot is the marked one. After a failure
    // the error box stays up, and "Pop_Err" does the redraw.
    loadDataCount();
    if (ok)
        updateScreenNew();
}

bool Form5Kanri1MasterToroku::saveDataCard()
{
    const bool ok = DBMaster::setCardAuth(pendingID, pendingType, pendingLen, authority);
    if (ok) {
        IFO_LOG << "カード登録 auth:" << authority << CardMessage::maskedNumber(pendingID);
    } else {
        BeepModule::playTouchNG();
        showError(QStringLiteral("保存できませんでした。"), QString());
        showBox(RegistrationBox::Error);
    }
    // Cleared whether or not the write succeeded, and only after the log line has used it; another
    // try needs the card held to the reader again.
    pendingID.clear();
    return ok;
}

void Form5Kanri1MasterToroku::tryDelete()
{
    bool ok = false;
    if (deleteAll) {
        ok = DBMaster::deleteCardAuthAll(authority);
        if (ok) {
            IFO_LOG << "カード全削除 auth:" << authority;
        } else {
            // Said, not ignored: the cards are still there.
            BeepModule::playTouchNG();
            showError(QStringLiteral("削除できませんでした。"), QString());
            showBox(RegistrationBox::Error);
        }
    } else {
        ok = deleteDataCard();
    }
    // Reset on failure too; left set, the next confirmed deletion of a single card would remove
    // all cards of this authority.
    deleteAll = false;
    loadDataCount();
    if (ok)
        updateScreenNew();
}

bool Form5Kanri1MasterToroku::deleteDataCard()
{
    // The newest card is deleted by authority alone, since a touch on its slot gives no card
    // number. A card held to the reader is deleted by its own number.
    const bool ok = deleteNewest ? DBMaster::deleteCardAuthLast(authority)
                                 : DBMaster::deleteCardAuthByCardID(pendingID);
    if (ok) {
        IFO_LOG << "カード削除 auth:" << authority
                << (deleteNewest ? QStringLiteral("newest") : CardMessage::maskedNumber(pendingID));
    } else {
        BeepModule::playTouchNG();
        showError(QStringLiteral("削除できませんでした。"), QString());
        showBox(RegistrationBox::Error);
    }
    pendingID.clear();
    deleteNewest = false;
    return ok;
}
