/*
 * Lets the user compose the button column of the clock screen from the candidates of the operating
 * mode. Three lists carry the work: savedMenuItems as read from the slots, selectedIDs as tapped
 * on the left, and sortedMenuItems as previewed on the right and finally stored. A tap on a
 * candidate changes selectedIDs only, and "Enter" rebuilds the preview from it. Moving or deleting
 * works the other way: it changes the preview, from which the choice is then derived. Touches
 * arrive in clickMyLabel, and TokeiMenuRules decides what is allowed.
 */
#include "Form4Settei5TokeiMenu.h"

#include "BeepModule.h"
#include "DB.h"
#include "DBSetting.h"
#include "ItemPainter.h"
#include "MyDebug.h"
#include "MyLabel.h"
#include "TokeiMenuRules.h"
#include "XSystem.h"

#include <QDebug>
#include <QPair>

// A macro, not a function: Q_FUNC_INFO must expand inside the calling method to log that method's
// name.
#define TM_LOG qDebug().noquote() << "<DBG>" << Q_FUNC_INFO << ":"

namespace
{

QString L(const char* text)
{
    return QString::fromUtf8(text);
}

QString quoted(const QString& text)
{
    return QStringLiteral("\"%1\"").arg(text);
}

// Slots count from 0, so the first setting is 時計画面メニュー0. Loading and saving both build the name
// here and so cannot drift apart.
QString slotName(int slot)
{
    return L("時計画面メニュー%1").arg(slot);
}

} // namespace

// The order matters: the switches are looked up for the entries in items, so createItems comes
// first, and the preview needs the saved slots, so loadDataTokeiMenu comes before
// updateScreenAndApply.
Form4Settei5TokeiMenu::Form4Settei5TokeiMenu(QObject* parent, Form4Settei0MenuBase::MenuMode mode)
    : Form4Settei0MenuBase(parent, mode)
{
    TM_LOG << "ctor.";
    connect(myLabel, &MyLabel::clicked, this, &Form4Settei5TokeiMenu::clickMyLabel);
    title = L("時計画面のメニュー設定");
    bgImagePath = L("../Parts/設定系/時計メニュー/背景.png");
    prevPageCode = 32;
    nextPageCode = 36;
    shosaiPageCode = 0;
    createItems();
    loadDataSyokaiInsatsu();
    loadDataTokeiMenu();
    updateScreenAndApply();
}

Form4Settei5TokeiMenu::~Form4Settei5TokeiMenu()
{
    TM_LOG << "dest.";
    if (myLabel)
        disconnect(myLabel, nullptr, this, nullptr);
}

QString Form4Settei5TokeiMenu::GetTitle(QString id)
{
    return TokeiMenuRules::title(id, XSystem::mode());
}

QString Form4Settei5TokeiMenu::getTitle(QString id)
{
    return GetTitle(id);
}

void Form4Settei5TokeiMenu::createItems()
{
    // A mode other than Velto or Cloud gets the Basic candidates.
    switch (XSystem::mode()) {
    case XSystem::Velto:
        createItemsForVelto();
        break;
    case XSystem::Cloud:
        createItemsForCloud();
        break;
    default:
        createItemsForBasic();
        break;
    }
}

void Form4Settei5TokeiMenu::createItemsForBasic()
{
    items.append(TokeiMenuRules::candidates(XSystem::Basic));
}

void Form4Settei5TokeiMenu::createItemsForCloud()
{
    items.append(TokeiMenuRules::candidates(XSystem::Cloud));
}

void Form4Settei5TokeiMenu::createItemsForVelto()
{
    items.append(TokeiMenuRules::candidates(XSystem::Velto));
}

void Form4Settei5TokeiMenu::loadDataSyokaiInsatsu()
{
    // Only candidates that depend on a switch enter the map; the others are left out and
    // isEnabledItem treats them as enabled.
    for (const MenuItem& entry : items) {
        const QString name = TokeiMenuRules::switchOf(entry.id, XSystem::mode());
        if (name.isEmpty())
            continue;
        // A missing row leaves -1: off.
        int value = -1;
        DBSetting::getSetting(name, &value);
        enabled.insert(entry.id, TokeiMenuRules::switchOn(value));
    }
}

bool Form4Settei5TokeiMenu::isEnabledItem(QString id)
{
    // The default is true because a missing id means "no switch", not "off"; a switch that is off
    // is in the map as false.
    return enabled.value(id, true);
}

bool Form4Settei5TokeiMenu::isSelectedItem(QString id)
{
    return selectedIDs.contains(id);
}

void Form4Settei5TokeiMenu::loadDataTokeiMenu()
{
    QList<int> slotValues;
    for (int n = 0; n < TokeiMenuRules::SlotCount; ++n) {
        // Starts at -1 for each slot, so an unread slot does not repeat the button of the slot
        // before it.
        int value = -1;
        DBSetting::getSetting(slotName(n), &value);
        slotValues << value;
    }
    savedMenuItems = TokeiMenuRules::idsOfSlots(slotValues);
    selectedIDs = savedMenuItems;
    // Logged before the menu button is taken out, so the log shows the choice as stored. During
    // construction sortedMenuItems is still empty here, as the preview is built afterwards.
    printDebugInfo();
    // The menu button is not the user's to choose, so it leaves the choice; savedMenuItems keeps
    // it.
    selectedIDs.removeAll(TokeiMenuRules::Menu);
}

void Form4Settei5TokeiMenu::printDebugInfo()
{
    TM_LOG << L("selectedIDsの内容");
    for (int i = 0; i < selectedIDs.size(); ++i)
        TM_LOG << quoted(QStringLiteral("[%1]: %2").arg(i).arg(selectedIDs.at(i)));
    TM_LOG << L("sortedMenuItemsの内容");
    for (int i = 0; i < sortedMenuItems.size(); ++i)
        TM_LOG << quoted(QStringLiteral("[%1]: %2").arg(i).arg(sortedMenuItems.at(i)));
}

// ---------------------------------------------------------------- changes

void Form4Settei5TokeiMenu::updateScreenAndApply()
{
    // savedMenuItems stays as loaded while the page is open: the preview is computed from the
    // stored column and the present choice, not from the preview shown before.
    sortedMenuItems = TokeiMenuRules::preview(savedMenuItems, selectedIDs);
    updateScreenNew();
}

void Form4Settei5TokeiMenu::updateScreenAndSelect(QString id)
{
    TM_LOG << "targetID: " << quoted(id) << " Length: " << selectedIDs.size();
    TokeiMenuRules::Limit limit = TokeiMenuRules::NoLimit;
    // choose() edits selectedIDs in place and returns what became of the tap; limit only tells
    // which rule was met and serves the log.
    const TokeiMenuRules::Choice c = TokeiMenuRules::choose(&selectedIDs, id, &limit);
    switch (limit) {
    case TokeiMenuRules::OneBesideTheLog:
        TM_LOG << L("打刻があれば、他は一つだけ追加できる");
        break;
    case TokeiMenuRules::LogAmongFew:
        TM_LOG << L("打刻をギリギリ追加");
        break;
    case TokeiMenuRules::SixAndTheMenu:
        TM_LOG << L("6個+メニューまで追加できる");
        break;
    case TokeiMenuRules::NoLimit:
        break;
    }
    // Refusal is read from the returned choice, not from limit, since a limit can also be reported
    // for a button that was added, as in the LogAmongFew case. A refused tap beeps and skips the
    // redraw.
    if (c == TokeiMenuRules::Refused) {
        BeepModule::playTouchNG();
        printDebugInfo();
        return;
    }
    if (c == TokeiMenuRules::Unchosen)
        TM_LOG << L("取り除く");
    // sortedMenuItems is deliberately not rebuilt here: the preview takes over the new choice only
    // on "Enter".
    updateScreen();
}

void Form4Settei5TokeiMenu::updateScreenAndSelectMenuItem(QString id)
{
    TM_LOG << "selectedMenuItem: " << quoted(selectedMenuItem) << "targetID: " << quoted(id);
    // An id that is not in the preview leaves the mark where it was.
    if (sortedMenuItems.contains(id))
        selectedMenuItem = id;
    updateScreenNew();
}

void Form4Settei5TokeiMenu::afterMove(bool allowed)
{
    if (!allowed) {
        BeepModule::playTouchNG();
        return;
    }
    // The choice must follow the preview. Otherwise a button just deleted would still be in
    // selectedIDs, stay marked among the candidates and be offered to the preview again on the
    // next "Enter".
    selectedIDs = TokeiMenuRules::choiceOf(sortedMenuItems);
    updateScreenNew();
}

void Form4Settei5TokeiMenu::updateScreenAndUp(QString id)
{
    TM_LOG << "targetID: " << quoted(id);
    afterMove(TokeiMenuRules::moveUp(&sortedMenuItems, id));
}

void Form4Settei5TokeiMenu::updateScreenAndDown(QString id)
{
    TM_LOG << "targetID: " << quoted(id);
    afterMove(TokeiMenuRules::moveDown(&sortedMenuItems, id));
}

void Form4Settei5TokeiMenu::updateScreenAndRemove(QString id)
{
    TM_LOG << "targetID: " << quoted(id);
    const bool allowed = TokeiMenuRules::remove(&sortedMenuItems, id);
    // The marked button has left the preview, so the mark goes too, and before afterMove redraws.
    // After a refused removal the mark stays, so the user still sees which button was meant.
    if (allowed)
        selectedMenuItem.clear();
    afterMove(allowed);
}

// ---------------------------------------------------------------- saving

bool Form4Settei5TokeiMenu::saveDataTokeiMenu()
{
    bool fits = false;
    // slotsOf turns the previewed ids into slot numbers and reports through fits whether the
    // column can be stored. The preview is what gets saved: a candidate tapped without a following
    // "Enter" is not included.
    const QList<int> slotValues = TokeiMenuRules::slotsOf(sortedMenuItems, &fits);
    if (!fits) {
        // Stored otherwise, the clock screen would lose its menu button.
        ERR_LOG << "メニューが収まりません:" << sortedMenuItems.join(QLatin1Char(','));
        return false;
    }
    // The rows are collected first and handed over in one call, because writing them one by one
    // could leave a half-changed column after a failure.
    QList<QPair<QString, int>> rows;
    for (int s = 0; s < slotValues.size(); ++s) {
        IFO_LOG << s << quoted(slotName(s)) << slotValues.at(s);
        rows.append({slotName(s), slotValues.at(s)});
    }
    // All seven slotValues or none: a missing slot row fails the whole write.
    return DBSetting::setSettings(rows);
}

void Form4Settei5TokeiMenu::trySave()
{
    // On failure the page stays open with its lists untouched, so the user can change the column
    // or try again. The sync, the notice to the other pages and the move happen only after a
    // successful write.
    if (!saveDataTokeiMenu()) {
        BeepModule::playTouchNG();
        ERR_LOG << "保存できませんでした。";
        return;
    }
    DB::getInstance()->sync();
    // The clock screen reads its menu slotValues again only when told that the
    // settings changed.
    if (PageSwitchboard* s = switchboard())
        s->changeSettings();
    moveToMain();
}

// ---------------------------------------------------------------- drawing

void Form4Settei5TokeiMenu::updateScreenNew()
{
    // The background is drawn before the foreground: its image covers the full 800 by 480 and
    // would hide the bars and preview buttons if it came later.
    myLabel->setNew();
    setBackground();
    myLabel->setCopy();
    setForeground();
    myLabel->setFlash();
}

void Form4Settei5TokeiMenu::setBackground()
{
    setBgImage();
    setBgTitle();
    setBgBackButton();
    setBgTokeiMenuButton();
}

void Form4Settei5TokeiMenu::setBgImage()
{
    ItemPainter(myLabel, &item).area(QString(), 0, 0, 800, 480, bgImagePath);
}

void Form4Settei5TokeiMenu::setBgTokeiMenuButton()
{
    // Touch areas over the control buttons. Their ids must match the ones clickMyLabel compares
    // with, and their places must follow the background image if that changes.
    const struct {
        const char* id;
        short x, y, w, h;
    } areas[] = {{"Enter", 467, 125, 44, 179}, {"Up", 700, 80, 69, 34},
        {"Delete", 700, 123, 69, 34}, {"Down", 700, 166, 69, 34}, {"Exec", 708, 215, 55, 116}};
    for (const auto& a : areas)
        ItemPainter(myLabel, &item).area(QString::fromLatin1(a.id), a.x, a.y, a.w, a.h);
}

void Form4Settei5TokeiMenu::setForeground()
{
    TM_LOG << "SelectedID: " << quoted(selectedId);
    setItems();
    setSortedMenuItems();
}

void Form4Settei5TokeiMenu::setItems()
{
    // Goes through every candidate on each draw, so both marks and greying always reflect
    // selectedIDs and the loaded switches.
    for (const MenuItem& entry : items)
        setItem(entry, isSelectedItem(entry.id), isEnabledItem(entry.id));
}

void Form4Settei5TokeiMenu::setItem(MenuItem entry, bool chosen, bool isEnabled)
{
    setItem(entry.id, entry.title, entry.x, entry.y, chosen, isEnabled);
}

void Form4Settei5TokeiMenu::setItem(
    QString id, QString caption, int x, int y, bool chosen, bool isEnabled)
{
    // Disabled wins over chosen: a chosen entry whose switch is off gets the red bar with grey
    // text (133). Enabled text is white (255) when chosen, black (0) otherwise.
    const int grey = !isEnabled ? 133 : chosen ? 255 : 0;
    // The "Bar" prefix keeps a candidate apart from the preview button of the same id: "05"
    // becomes "Bar05" here, and clickMyLabel cuts it back to "05". A disabled bar gets an empty
    // id, which no branch there answers.
    ItemPainter(myLabel, &item)
        .button(isEnabled ? QStringLiteral("Bar") + id : QString(), x, y, 215, 35, caption, x + 20,
            y + 10, 16, 0, TextColour{grey, grey, grey, 255},
            chosen ? L("../Parts/設定系/説明付/バー選択赤.png")
                   : L("../Parts/設定系/説明付/バー通常白.png"));
}

void Form4Settei5TokeiMenu::setSortedMenuItems()
{
    // The y of each place comes from the rules because the heights differ: the log frame is 202
    // high, a normal button 29.
    for (const TokeiMenuRules::Place& p : TokeiMenuRules::previewPlaces(sortedMenuItems)) {
        const bool marked = p.id == selectedMenuItem;
        if (p.log)
            setSortedMenuItemDakokuRireki(p.id, TokeiMenuRules::PreviewX, p.y, marked);
        else
            setSortedMenuItem(p.id, getTitle(p.id), TokeiMenuRules::PreviewX, p.y, marked);
    }
}

void Form4Settei5TokeiMenu::setSortedMenuItem(
    QString id, QString caption, int x, int y, bool marked)
{
    // The caption is placed at x + 73, the middle of the 146 wide button. The plain id, without
    // "Bar", makes a tap mark the button instead of choosing it.
    ItemPainter(myLabel, &item)
        .button(id, x, y, 146, 29, caption, x + 73, y + 5, 17, 1, ItemPainter::White,
            marked ? L("../Parts/設定系/時計メニュー/ボタン汎用選択.png")
                   : L("../Parts/設定系/時計メニュー/ボタン汎用.png"));
}

void Form4Settei5TokeiMenu::setSortedMenuItemDakokuRireki(QString id, int x, int y, bool marked)
{
    // Drawn as a picture without a caption, but with the same id scheme and width as the buttons,
    // so it can be marked, moved and deleted like them.
    ItemPainter(myLabel, &item)
        .area(id, x, y, 146, 202,
            marked ? L("../Parts/設定系/時計メニュー/枠ログ小選択.png")
                   : L("../Parts/設定系/時計メニュー/枠ログ小.png"));
}

// ---------------------------------------------------------------- touches

void Form4Settei5TokeiMenu::clickMyLabel(MyLabel* label, QString id)
{
    IFO_LOG << "enter" << quoted(id);
    if (!label)
        return;
    // The named controls are tested first, then the plain numbers of the preview, then the "Bar"
    // ids of the candidates. "00" needs its own test because toInt() gives 0 for it just as for
    // text that is no number; "07" passes as 7, while "Bar07" gives 0 and goes on to the next
    // branch.
    if (id == QLatin1String("Prev"))
        moveToPrev();
    else if (id == QLatin1String("Next"))
        moveToNext();
    else if (id == QLatin1String("Back"))
        moveToBack();
    else if (id == QLatin1String("Exec"))
        trySave();
    else if (id == QLatin1String("Enter"))
        updateScreenAndApply();
    else if (id == QLatin1String("Up"))
        updateScreenAndUp(selectedMenuItem);
    else if (id == QLatin1String("Down"))
        updateScreenAndDown(selectedMenuItem);
    else if (id == QLatin1String("Delete"))
        updateScreenAndRemove(selectedMenuItem);
    else if (id == QLatin1String("00") || id.toInt() != 0)
        updateScreenAndSelectMenuItem(id);
    else if (id.startsWith(QLatin1String("Bar")))
        updateScreenAndSelect(id.right(2));
    else if (id == QLatin1String("Pop_No") || id == QLatin1String("Pop_Err"))
        updateScreenNew();
    else if (id == QLatin1String("Pop_Info"))
        moveToBack();
}
