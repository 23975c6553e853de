/*
 * Draws a settings list in two layers and turns taps into selections or page moves.
 * updateScreenNew sends the background and copies it; updateScreen then pastes that copy and adds
 * the foreground, which shows the selected entry and its picture. The setters share one item,
 * started afresh with initItem for each piece sent to MyLabel. Values are read from the settings
 * as an entry is drawn, and the key type chooses their format. The ids given out while drawing are
 * the ones clickMyLabel decodes, so the two must change together.
 */
#include "Form4Settei0MenuBase.h"

#include "DBSetting.h"
#include "HxClock.h"
#include "Keypad.h"
#include "MyLabel.h"
#include "NetworkManager.h"

#include <QDebug>

#define MB_LOG qDebug().noquote() << "<DBG>" << Q_FUNC_INFO << ":"

Form4Settei0MenuBase::MenuMode Form4Settei0MenuBase::StaticMenuMode = Form4Settei0MenuBase::Normal;

namespace
{

QString L(const char* text)
{
    return QString::fromUtf8(text);
}

const QString kBarNormal = QStringLiteral("../Parts/設定系/説明付/バー通常白.png");
const QString kBarSelected = QStringLiteral("../Parts/設定系/説明付/バー選択赤.png");
const QString kBoxNormal = QStringLiteral("../Parts/設定系/説明付/バーボタン.png");
const QString kBoxSelected = QStringLiteral("../Parts/設定系/説明付/バーボタン選択.png");
const QString kTopButtons = QStringLiteral("../Parts/右上ボタン/前項次項戻る.png");

void colour(FontStyle* f, int r, int g, int b)
{
    f->r = r;
    f->g = g;
    f->b = b;
    f->a = 255;
}

// One of the two boxes of a list entry, placed from the entry's corner: its
// pictures and how its text is set; a text of 11 characters or more is set
// smaller.
struct EntryBox {
    int dx;
    int w;
    const QString& picture;
    const QString& pictureSelected;
    int textDx;
    int textDy;
    int textDyLong;
    int px;
    int pxLong;
    int margin;
};

const EntryBox kCaptionBar{0, 215, kBarNormal, kBarSelected, 20, 9, 10, 18, 16, 0};
// Offsets count from the entry's corner, not the box's. The value box starts 4 pixels after the
// 215 wide bar, and its text offset of 280 is 61 pixels into the box, about the middle of its 121.
const EntryBox kValueBox{219, 121, kBoxNormal, kBoxSelected, 280, 8, 11, 20, 14, 1};

// Sends one box; an empty id leaves it untouchable. `grey` is the text's
// colour level.
void setEntryBox(MyLabel* myLabel, LabelItemList* item, const EntryBox& box, const QString& id,
    int x, int y, bool selected, const QString& text, int grey)
{
    myLabel->initItem(item);
    item->id = id;
    item->x = x + box.dx;
    item->y = y;
    item->w = box.w;
    item->h = 40;
    item->filename = selected ? box.pictureSelected : box.picture;
    // Long text also starts lower, by 1 pixel in the bar and 3 in the value box, to make up for
    // the smaller size.
    const bool longText = text.size() >= 11;
    item->label.x = x + box.textDx;
    item->label.y = y + (longText ? box.textDyLong : box.textDy);
    item->label.px = longText ? box.pxLong : box.px;
    item->label.margin = box.margin;
    colour(&item->label, grey, grey, grey);
    item->label.text = text;
    myLabel->setItem(item);
}

} // namespace

// createItems and getTitle are pure virtual, so the list can't be built or drawn from here; the
// subclass does both once its own part exists.
Form4Settei0MenuBase::Form4Settei0MenuBase(QObject* parent, MenuMode mode)
    : QObject(parent)
    , myLabel(MyLabel::getInstance())
    , bgImagePath(QStringLiteral("../Parts/設定系/説明付/背景.png"))
    , menuMode(mode)
{
    items.clear();
    StaticMenuMode = mode;
    MB_LOG << "mode:" << int(mode) << "ctor.";
}

Form4Settei0MenuBase::~Form4Settei0MenuBase()
{
    MB_LOG << "dest.";
    // MyLabel is a shared instance that the screen does not own, so the pointer is dropped, not
    // deleted.
    myLabel = nullptr;
}

// The list must hold at least count entries, as nothing here checks it. Entries already in items
// are kept.
void Form4Settei0MenuBase::appendItems(const MenuItem* list, int count)
{
    for (int i = 0; i < count; ++i)
        items.append(list[i]);
}

void Form4Settei0MenuBase::updateScreenNew()
{
    myLabel->setNew();
    myLabel->setClear();
    setBackground();
    myLabel->setCopy();
    myLabel->setFlash();
}

// setPast takes the place of setBackground, so updateScreenNew must have made its copy before. No
// setNew is sent, which leaves the touch areas of the first drawing in force.
void Form4Settei0MenuBase::updateScreen()
{
    myLabel->setClear();
    myLabel->setPast();
    setForeground();
    myLabel->setFlash();
}

// Sends both layers in one pass and makes no copy. A caller that wants to paste this picture later
// has to call setCopy itself, as Form3SetteiMenu::showKeypad does.
void Form4Settei0MenuBase::updateScreenFade()
{
    myLabel->setNew();
    myLabel->setClear();
    setBackground();
    setForeground();
    myLabel->setFlash();
}

void Form4Settei0MenuBase::updateScreenAndSelect(QString id)
{
    MB_LOG << "selected:" << selectedId << "target:" << id;
    // Selection is a toggle: with "03" selected, "03" clears it and "05" replaces it. An empty id
    // redraws without a change.
    if (!id.isEmpty())
        selectedId = id == selectedId ? QString() : id;
    updateScreen();
}

void Form4Settei0MenuBase::setBackground()
{
    setBgImage();
    setBgTitle();
    setBgBackButton();
    setBgItems();
}

void Form4Settei0MenuBase::setBgImage()
{
    myLabel->initItem(&item);
    item.x = 0;
    item.y = 0;
    item.w = 800;
    item.h = 480;
    item.filename = bgImagePath;
    myLabel->setItem(&item);
}

void Form4Settei0MenuBase::setBgTitle()
{
    myLabel->initItem(&item);
    item.label.x = 70;
    item.label.y = 24;
    item.label.px = 26;
    item.label.margin = 0;
    colour(&item.label, 255, 255, 255);
    item.label.text = title;
    myLabel->setItem(&item);
}

// Prev and Next get touch areas even on a page without that neighbour; moveToPrev and moveToNext
// drop the tap when their page code is 0.
void Form4Settei0MenuBase::setBgBackButton()
{
    const struct {
        const char* id;
        short x;
    } buttons[] = {{"Prev", 538}, {"Next", 620}, {"Back", 700}};
    bool first = true;
    for (const auto& b : buttons) {
        myLabel->initItem(&item);
        item.id = QString::fromLatin1(b.id);
        item.x = b.x;
        item.y = 14;
        item.w = 82;
        item.h = 51;
        // The three buttons are one picture, drawn with the first.
        if (first)
            item.filename = kTopButtons;
        first = false;
        myLabel->setItem(&item);
    }
}

void Form4Settei0MenuBase::setBgItems()
{
    setItems(selectedId);
}

// An empty selection sends the whole list in its normal look. Otherwise only the matching entry
// goes out, in its selected look, to lie over the same entry in the pasted background.
void Form4Settei0MenuBase::setItems(QString selected)
{
    for (const MenuItem& entry : items) {
        if (selected.isEmpty())
            setItem(entry, false, true);
        else if (entry.id == selected)
            setItem(entry, true, true);
    }
}

void Form4Settei0MenuBase::setForeground()
{
    setFgReportImage();
    // Without this test, an empty selection would make setItems send the whole list again.
    if (!selectedId.isEmpty())
        setItems(selectedId);
}

void Form4Settei0MenuBase::setFgReportImage()
{
    if (selectedId.isEmpty())
        return;
    myLabel->initItem(&item);
    item.x = 20;
    item.y = 360;
    // replace edits in place, so it works on a copy and the "%1" in reportImagePath survives for
    // the next selection.
    item.filename = QString(reportImagePath).replace(QStringLiteral("%1"), getTitle(selectedId));
    myLabel->setItem(&item);
}

void Form4Settei0MenuBase::setItem(MenuItem entry, bool selected, bool enabled)
{
    setItem(entry.id, entry.title, entry.x, entry.y, selected, enabled);
}

// Sends the entry as two boxes with different ids: for "03" the bar gets "Bar03", which selects,
// and the value box gets "03", which opens the detail screen. If the screen is inactive, the entry
// disabled or the caption empty, both ids stay empty.
void Form4Settei0MenuBase::setItem(
    QString id, QString caption, int x, int y, bool selected, bool enabled)
{
    const bool touchable = active && enabled && !caption.isEmpty();
    // Grey text when disabled; white on the red bar of the selected entry.
    const int captionGrey = !enabled ? 133 : (selected ? 255 : 0);
    const int valueGrey = !enabled ? 133 : 255;
    setEntryBox(myLabel, &item, kCaptionBar, touchable ? QStringLiteral("Bar") + id : QString(), x,
        y, selected, caption, captionGrey);
    // The setting is looked up under getTitle, not under the caption passed in, so the subclass
    // decides which name is read.
    const QString value = loadValue(getTitle(id));
    setEntryBox(
        myLabel, &item, kValueBox, touchable ? id : QString(), x, y, selected, value, valueGrey);
}

// The key type found with the setting picks the format. Types spread over several rows, or shown
// from another source, go to helpers that do not use valueText. The rest fall through to
// Keypad::toText, where text that is not a number counts as 0.
QString Form4Settei0MenuBase::loadValue(QString name)
{
    QString keyType;
    QString valueText;
    DBSetting::getManualAndSetting(name, &keyType, &valueText);
    if (keyType == L("アドレス"))
        return loadValueAddr(name, keyType);
    // Divides the stored number by 60 and drops the remainder: 540 and 570 both give 9.
    if (keyType == L("時"))
        return Keypad::toText(keyType, valueText.toInt() / 60, false);
    if (keyType == L("年月日設定"))
        return loadValueYYYYMMDD(name, keyType);
    // A stored -1 is shown as it stands; with any other value the clock's current time is shown,
    // not the stored one.
    if (keyType == L("時刻設定"))
        return valueText == QLatin1String("-1") ? valueText : loadValueHHMM(name, keyType);
    if (keyType == L("時刻帯"))
        return loadValueHHMM2(name, keyType);
    if (keyType == L("音源"))
        return loadValueSound(name);
    if (keyType == L("WiFiFW戻る"))
        return NetworkManager::getWlanVersion().contains(QLatin1String("4.8.4a")) ? L("更新済み")
                                                                                  : L("更新可能");
    return Keypad::toText(keyType, valueText.toInt(), false);
}

QString Form4Settei0MenuBase::loadValueText(QString name, QString keyType)
{
    int value = 0;
    DBSetting::getSetting(name, &value);
    return Keypad::toText(keyType, value, false);
}

// A sound is named only if its number is not negative and both its name and its path are found and
// not empty. In every other case the buzzer text is shown.
QString Form4Settei0MenuBase::loadValueSound(QString name)
{
    int n = 0;
    DBSetting::getSetting(name, &n);
    QString soundName, path;
    if (n >= 0 && DBSetting::getSoundName(n, &soundName) && DBSetting::getSoundPath(n, &path)
        && !soundName.isEmpty() && !path.isEmpty())
        return soundName;
    return L("ﾌﾞｻﾞｰ");
}

// Uses neither argument: the text is the clock at the moment of drawing and stays so until the
// entry is drawn again.
QString Form4Settei0MenuBase::loadValueHHMM(QString, QString)
{
    return HxClock::now().toString(QStringLiteral("hh:mm"));
}

// A range lives in two rows, the setting's name with "(開始)" and with "(終了)" added. Both bounds
// start at -1, so one that is not filled in differs from a real 0.
QString Form4Settei0MenuBase::loadValueHHMM2(QString name, QString keyType)
{
    int start = -1, end = -1;
    DBSetting::getSetting(name + L("(開始)"), &start);
    DBSetting::getSetting(name + L("(終了)"), &end);
    return Keypad::toText(keyType, start, false) + L("～") + Keypad::toText(keyType, end, false);
}

QString Form4Settei0MenuBase::loadValueYYYYMMDD(QString, QString)
{
    return HxClock::now().toString(QStringLiteral("yyyy.MM.dd"));
}

// The four parts are separate rows, the name followed by 0 to 3, joined by dots in that order.
QString Form4Settei0MenuBase::loadValueAddr(QString name, QString keyType)
{
    QStringList parts;
    for (int i = 0; i < 4; ++i) {
        int v = -1;
        DBSetting::getSetting(name + QString::number(i), &v);
        parts << Keypad::toText(keyType, v, false);
    }
    return parts.join(QLatin1Char('.'));
}

void Form4Settei0MenuBase::moveToMain()
{
    if (PageSwitchboard* s = switchboard())
        s->returnPage(this, false);
}

void Form4Settei0MenuBase::moveToPrev()
{
    if (prevPageCode == 0)
        return;
    // The mode goes along because the next screen is built from it, and its constructor stores it
    // in StaticMenuMode again.
    if (PageSwitchboard* s = switchboard())
        s->moveToMenu(prevPageCode, this, StaticMenuMode);
}

void Form4Settei0MenuBase::moveToNext()
{
    if (nextPageCode == 0)
        return;
    if (PageSwitchboard* s = switchboard())
        s->moveToMenu(nextPageCode, this, StaticMenuMode);
}

// Returns to the settings top menu, page 24, at the same level. Form3SetteiMenu overrides this, as
// it is that page itself.
void Form4Settei0MenuBase::moveToBack()
{
    if (PageSwitchboard* s = switchboard())
        s->moveToMenu(24, this, StaticMenuMode);
}

void Form4Settei0MenuBase::moveToShosai(QString id)
{
    if (shosaiPageCode == 0)
        return;
    if (PageSwitchboard* s = switchboard())
        s->moveToShosai(shosaiPageCode, this, id);
}

// "00" has its own test because toInt gives 0 both for it and for text that is not a number.
// "Bar03" therefore fails the number test and reaches the last branch, where right(2) cuts out
// "03", so entry ids must stay two characters long. A move gives the screen up for deletion, so no
// member may be used after this chain.
void Form4Settei0MenuBase::clickMyLabel(MyLabel* obj, QString id)
{
    if (!obj)
        return;
    if (id == QLatin1String("Exit"))
        moveToMain();
    else if (id == QLatin1String("Prev"))
        moveToPrev();
    else if (id == QLatin1String("Next"))
        moveToNext();
    else if (id == QLatin1String("Back"))
        moveToBack();
    else if (id == QLatin1String("00") || id.toInt() != 0)
        moveToShosai(id);
    else if (id.startsWith(QLatin1String("Bar")))
        updateScreenAndSelect(id.right(2));
}

void Form4Settei0MenuBase::timeout() { }
