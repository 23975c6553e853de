/*
 * Shows the magnetic card layout as a table of cells, one per row and pattern, and edits one cell
 * at a time with a keypad. The view member says whether the table, the keypad or an error box has
 * the touches, and both clickMyLabel and the cell drawing go by it. A touched cell is copied into
 * working, changed through the keypad, checked, written to the settings and only then put back
 * into magItems. The table is drawn from magItems, so it keeps showing the last accepted values
 * while an edit is under way.
 */
#include "Form5Kanri2Jiki.h"

#include "BeepModule.h"
#include "DBSetting.h"
#include "Form3Popup.h"
#include "ItemPainter.h"
#include "Keypad.h"
#include "KeypadText.h"
#include "MagCardModule.h"
#include "MyDebug.h"
#include "MyLabel.h"

#include <QPair>

namespace
{

const QString kBar = QStringLiteral("../Parts/設定系/説明付/バー通常白.png");
const QString kCell = QStringLiteral("../Parts/設定系/説明付/バーボタン.png");
const QString kCellSelected = QStringLiteral("../Parts/設定系/説明付/バーボタン選択.png");

// A value written and read back: a missing row is not a saved setting.
bool storedAs(const QString& name, int value)
{
    int readBack = 0;
    return DBSetting::getSetting(name, &readBack) && readBack == value;
}

} // namespace

Form5Kanri2Jiki::Form5Kanri2Jiki(QObject* parent, MenuMode mode)
    : Form4Settei0MenuBase(parent, mode)
{
    DBG_LOG << "ctor.";
    title = QStringLiteral("磁気カードの設定");
    bgImagePath = QStringLiteral("../Parts/設定系/磁気カード/背景_磁気カード.png");
    reportImagePath.clear();
    prevPageCode = 46;
    nextPageCode = 50;
    shosaiPageCode = 0;
    createItems();
    loadMagItems();
    // One keypad serves all the cells; the position and key type given here are replaced in
    // showKeypad before it is first shown.
    keypad = new Keypad(this, 270, 81, QString(), {0}, true);
    // Set before the first drawing, because setMagItem gives the cells their touch ids in this
    // view alone.
    view = View::Table;
    keypad->deactivate();
    connect(myLabel, &MyLabel::clicked, this, &Form5Kanri2Jiki::clickMyLabel);
    updateScreenNew();
}

Form5Kanri2Jiki::~Form5Kanri2Jiki()
{
    DBG_LOG << "dest.";
    disconnect(MyLabel::getInstance(), nullptr, this, nullptr);
    delete keypad;
    keypad = nullptr;
    magItems.clear();
}

QString Form5Kanri2Jiki::GetTitle(QString id)
{
    bool ok = false;
    const int row = id.toInt(&ok);
    // Only a two-character number with a known row is translated: "01" gives the title of row 1,
    // while "1" comes back as it is.
    const QString rowTitle = ok && id.size() == 2 ? MagLayoutRules::rowTitle(row) : QString();
    return rowTitle.isEmpty() ? id : rowTitle;
}

QString Form5Kanri2Jiki::getTitle(QString id)
{
    return GetTitle(id);
}

void Form5Kanri2Jiki::createItems()
{
    items.clear();
    for (int row = 0; row < MagLayoutRules::Rows; ++row)
        items.append({MagLayoutRules::rowId(row), MagLayoutRules::rowTitle(row), 90, MagLayoutRules::rowY(row)});
}

void Form5Kanri2Jiki::loadMagItems()
{
    magItems.clear();
    for (int row = 0; row < MagLayoutRules::Rows; ++row) {
        for (int pattern = 0; pattern < MagLayoutRules::Patterns; ++pattern) {
            MagItem m;
            m.key = MagLayoutRules::cellKey(row, pattern);
            m.name = MagLayoutRules::settingName(row, pattern);
            m.keyType = MagLayoutRules::keyTypeOf(row);
            // The -1 stands in the cell for a setting that could not be read.
            int value = -1;
            if (row == 0) {
                int end = -1;
                // Row 0 keeps a start and an end under two setting names. The limits are read with
                // the start alone and later apply to both values.
                DBSetting::getSetting(MagLayoutRules::startName(m.name), &value, &m.min, &m.max);
                DBSetting::getSetting(MagLayoutRules::endName(m.name), &end);
                m.values = {value, end};
            } else {
                DBSetting::getSetting(m.name, &value, &m.min, &m.max);
                m.values = {value};
            }
            m.text = MagLayoutRules::displayText(m.keyType, m.values);
            m.x = MagLayoutRules::cellX(pattern);
            m.y = MagLayoutRules::rowY(row);
            m.keypadX = MagLayoutRules::keypadX(pattern);
            m.keypadY = MagLayoutRules::keypadY();
            magItems.insert(m.key, m);
        }
    }
    for (const MagItem& m : magItems)
        DBG_LOG << "mag:" << MagLayoutRules::logText(m);
}

// ---------------------------------------------------------------- drawing

void Form5Kanri2Jiki::setBackground()
{
    setBgImage();
    setBgTitle();
    setBgBackButton();
    setItems(QString());
    setMagItems();
}

// The argument is ignored: the bars only carry row titles and are never drawn as selected.
void Form5Kanri2Jiki::setItems(QString)
{
    for (const MenuItem& label : items)
        setItem(label);
}

void Form5Kanri2Jiki::setItem(const MenuItem& label)
{
    ItemPainter paint(myLabel, &item);
    paint.picture(label.x, label.y, kBar);
    paint.text(label.title, label.x + 20, label.y + 10, 16, 0, ItemPainter::Black);
}

void Form5Kanri2Jiki::setMagItems()
{
    for (const MagItem& m : magItems)
        setMagItem(m, false);
}

void Form5Kanri2Jiki::setMagItem(MagItem m, bool selected)
{
    ItemPainter paint(myLabel, &item);
    // Cells are touched only while the table has the touches.
    paint.area(view == View::Table ? m.key : QString(), m.x, m.y, 122, 40,
        selected ? kCellSelected : kCell);
    // The text is anchored at the middle of the cell, 61 being half of its width of 122.
    paint.text(m.text, m.x + 61, m.y + 10, 16, 1, ItemPainter::White);
}

void Form5Kanri2Jiki::setForeground()
{
    // The path is set only when the keypad opens, and showTable clears it, so the plain table has
    // no explanation picture.
    if (!reportImagePath.isEmpty())
        setFgReportImage();
}

void Form5Kanri2Jiki::setFgReportImage()
{
    ItemPainter(myLabel, &item).picture(20, 360, reportImagePath);
}

void Form5Kanri2Jiki::setFgReport(QString path)
{
    reportImagePath = path;
}

// ---------------------------------------------------------------- views

void Form5Kanri2Jiki::showKeypad(QString key)
{
    int row = 0;
    int pattern = 0;
    // An id that does not parse, or a cell that was not loaded, leaves the table as it is.
    if (!MagLayoutRules::parseKey(key, &row, &pattern) || !magItems.contains(key))
        return;
    editingKey = key;
    // A copy, so "Cancel" only has to return to the table; the cell in magItems has not been
    // touched.
    working = magItems.value(key);
    keypad->setPositionAndKeyType(working.keypadX, working.keypadY, working.keyType);
    keypad->setOriginalValues(working.values);
    updateScreenKeypad(key);
}

void Form5Kanri2Jiki::updateScreenKeypad(QString key)
{
    int row = 0;
    int pattern = 0;
    MagLayoutRules::parseKey(key, &row, &pattern);
    setFgReport(MagLayoutRules::reportImage(row));
    // Changed before the drawing below, so that the cells behind the keypad are drawn without
    // touch ids.
    view = View::Keypad;
    keypad->activate();
    myLabel->setNew();
    myLabel->setClear();
    setBackground();
    setForeground();
    // setBackground has just drawn this cell unselected, so the selected picture has to come after
    // it. Its text is the stored value, not the one being typed.
    setMagItem(magItems.value(key), true);
    keypad->setBackground();
    myLabel->setCopy();
    keypad->setForeground();
    myLabel->setFlash();
}

void Form5Kanri2Jiki::showTable()
{
    // The view and the picture path are both reset before the redraw, which depends on them.
    view = View::Table;
    keypad->deactivate();
    reportImagePath.clear();
    updateScreenNew();
}

void Form5Kanri2Jiki::showError(QString line1, QString line2)
{
    DBG_LOG << line1;
    // From here only "Pop_Err" is taken, and setting the view before the fade keeps touch ids off
    // any cell drawn with it. editingKey stays set, because the way back to the keypad needs it.
    view = View::Error;
    keypad->deactivate();
    updateScreenFade();
    Form3Popup::showError(line1, line2, QString());
}

// ---------------------------------------------------------------- touches

void Form5Kanri2Jiki::clickMyLabel(MyLabel* obj, QString id)
{
    // A security number's keys never reach the log.
    if (id.startsWith(QLatin1String("Sel")))
        IFO_LOG << "Active:" << (view == View::Table);
    else
        IFO_LOG << "Active:" << (view == View::Table) << "id:" << id;
    if (!obj)
        return;
    // Each view answers only its own ids; "Back", for instance, leaves the page from the table but
    // does nothing while the keypad is open.
    switch (view) {
    case View::Table: {
        int row = 0;
        int pattern = 0;
        if (id == QLatin1String("Prev"))
            moveToPrev();
        else if (id == QLatin1String("Next"))
            moveToNext();
        else if (id == QLatin1String("Back"))
            moveToBack();
        else if (MagLayoutRules::parseKey(id, &row, &pattern))
            showKeypad(id);
        return;
    }
    case View::Keypad:
        if (id == QLatin1String("Cancel"))
            showTable();
        else if (id == QLatin1String("Enter"))
            trySave();
        return;
    case View::Error:
        if (id == QLatin1String("Pop_Err"))
            updateScreenKeypad(editingKey);
        return;
    }
}

// ---------------------------------------------------------------- saving

bool Form5Kanri2Jiki::isOutOfRange()
{
    return MagLayoutRules::isOutOfRange(working.values, working.min, working.max);
}

bool Form5Kanri2Jiki::isOverlong()
{
    return MagLayoutRules::isOverlong(working.keyType, working.values);
}

void Form5Kanri2Jiki::trySave()
{
    // The keypad's values replace those in working even if they are refused below; magItems
    // changes only after a successful save.
    working.values = keypad->getValues();
    // Each refusal beeps, opens the error box and ends here, so only accepted values reach the
    // write.
    switch (MagLayoutRules::check(
        working.keyType, working.values, keypad->isMinimumOrMore(), working.min, working.max)) {
    case MagLayoutRules::TooShort:
        BeepModule::playTouchNG();
        showError(KeypadText::shortMessage(), QString());
        return;
    case MagLayoutRules::OutOfRange:
        BeepModule::playTouchNG();
        showError(KeypadText::rangeMessage(working.keyType, working.min, working.max), QString());
        return;
    case MagLayoutRules::Overlong:
        BeepModule::playTouchNG();
        showError(QStringLiteral("読取幅は3-9桁です。"), QString());
        return;
    case MagLayoutRules::Accepted:
        break;
    }
    if (!saveData())
        return;
    IFO_LOG << "saved";
    // The text in working still belongs to the old values and has to be rebuilt before the cell
    // goes back, since the table draws this text and does not read the settings again.
    working.text = MagLayoutRules::displayText(working.keyType, working.values);
    magItems.insert(editingKey, working);
    showTable();
}

bool Form5Kanri2Jiki::saveData()
{
    bool ok = false;
    // A missing value becomes -1 instead of an access past the end of the list.
    const int first = working.values.value(0, -1);
    // Row 0's key type marks a cell that holds a pair; other cells write a single setting under
    // their own name.
    if (working.keyType == MagLayoutRules::keyTypeOf(0)) {
        // Start and end in one transaction: never a new start with an old end.
        const int second = working.values.value(1, -1);
        const QString start = MagLayoutRules::startName(working.name);
        const QString end = MagLayoutRules::endName(working.name);
        ok = DBSetting::setSettings({{start, first}, {end, second}}) && storedAs(start, first)
            && storedAs(end, second);
    } else {
        // The setting is read back only if the write reported success, and both have to agree
        // before the save counts.
        ok = DBSetting::setSetting(working.name, first) && storedAs(working.name, first);
    }
    if (!ok)
        ERR_LOG << "保存失敗" << working.key;
    // The reader takes up what is stored now, whatever this write did.
    MagCardModule::getInstance()->flushSetting();
    return ok;
}
