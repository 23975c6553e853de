/*
 * Turns touches into actions and redraws one page of stamps as a grid of cells. A redraw runs
 * through setForeground, where the derived screen first loads the page's rows into records;
 * setFgItems then rebuilds the list of visible cells and draws each one from its record. A cell's
 * id is the row key joined to the column key, and that same string finds both the cell and its
 * record. The flag active is read while cells are drawn, so it has to be set before a redraw, not
 * after it.
 */
#include "WorkInquiryScreen.h"

#include "BeepModule.h"
#include "FingerModule.h"
#include "Form3Popup.h"
#include "ICCardModule.h"
#include "ItemPainter.h"
#include "Keypad.h"
#include "MagCardModule.h"
#include "MyDebug.h"
#include "MyLabel.h"
#include "WorkTable.h"

WorkInquiryScreen::WorkInquiryScreen(QObject* parent, WorkRecords::Twin twin)
    : QObject(parent)
    , twin(twin)
    , records(twin)
{
    myLabel = MyLabel::getInstance();
}

WorkInquiryScreen::~WorkInquiryScreen()
{
    if (keypad) {
        keypad->setMasterCardFlg(false);
        delete keypad;
        keypad = nullptr;
    }
}

// An id accepted here goes to tryMovePage while the screen is active. "Act_Reload" is left out
// because clickMyLabel handles it in a branch of its own.
bool WorkInquiryScreen::isMoveId(const QString& id) const
{
    return id == QLatin1String("Act_Up") || id == QLatin1String("Act_Down")
        || id == QLatin1String("Act_Left") || id == QLatin1String("Act_Right");
}

// Has to run before rows are loaded: records turns a category code into its name when a stamp is
// appended, so rows already loaded keep the names they were given.
void WorkInquiryScreen::loadCategories()
{
    existsKinku = DBPanel::existsKinku();
    existsJiyuu = DBPanel::existsJiyuu();
    // Cleared first because a list is fetched only if its category exists; otherwise a second call
    // would keep the old entries.
    kinkus.clear();
    jiyuus.clear();
    if (existsKinku)
        DBPanel::getKinkus(&kinkus);
    if (existsJiyuu)
        DBPanel::getJiyuus(&jiyuus);
    DBG_LOG << "勤務区分:" << kinkus.size();
    DBG_LOG << "事由区分:" << jiyuus.size();
    records.setCategories(kinkus, jiyuus);
}

void WorkInquiryScreen::loadTimeItems()
{
    // An item that cannot be read gets kind 0, for which records runs no query, and "---" as its
    // name, which is handed on for the column heading.
    auto one = [](const char* code, int* kind, QString* name, int* master) {
        if (!DBPanel::getJikanKomoku(QString::fromLatin1(code), kind, name, master)) {
            *kind = 0;
            *name = QStringLiteral("---");
            *master = 0;
        }
    };
    one("5000", &timeItemKind1, &timeItemName1, &timeItemMaster1);
    one("5001", &timeItemKind2, &timeItemName2, &timeItemMaster2);
    records.setTimeItemKinds(timeItemKind1, timeItemKind2);
}

void WorkInquiryScreen::createKeypad(bool masterCardFlg)
{
    keypad = new Keypad(this, 270, 81, QStringLiteral("時刻"), QList<int>{0}, true);
    keypad->setMasterCardFlg(masterCardFlg);
    // A clock-out of the next day reaches past 24:00: times up to 52:59.
    keypad->setWorkHoursLimit(52);
}

// Meant to run once per screen: Qt keeps duplicate connections, so a second call would handle each
// touch twice. The card readers and the finger reader share one slot.
void WorkInquiryScreen::connectInputs()
{
    connect(myLabel, &MyLabel::clicked, this, &WorkInquiryScreen::clickMyLabel);
    connect(ICCardModule::getInstance(), &ICCardModule::cardTouch, this, &WorkInquiryScreen::onCardTouch);
    connect(MagCardModule::getInstance(), &MagCardModule::cardTouch, this, &WorkInquiryScreen::onCardTouch);
    connect(FingerModule::getInstance(), &FingerModule::cardTouch, this, &WorkInquiryScreen::onCardTouch);
    connect(FingerModule::getInstance(), &FingerModule::sigDetectFinger, this, &WorkInquiryScreen::detectFinger);
}

void WorkInquiryScreen::activate()
{
    active = true;
    if (keypad)
        keypad->deactivate();
}

void WorkInquiryScreen::deactivateAll()
{
    active = false;
    if (keypad)
        keypad->deactivate();
}

// The key toward the last page is tested first, so whichever of "Act_Up" and "Act_Down" remains
// must mean back. With towardLast "Act_Down", firstPage 0 and lastPage 1, Down goes from page 0 to
// 1, a second Down returns false, and Up returns to 0. Left and Right change only columnSet and
// keep the page.
bool WorkInquiryScreen::turnPage(const QString& id, const QString& towardLast)
{
    if (id == towardLast) {
        if (currentPage >= lastPage)
            return false;
        ++currentPage;
        return true;
    }
    if (id == QLatin1String("Act_Up") || id == QLatin1String("Act_Down")) {
        if (currentPage <= firstPage)
            return false;
        --currentPage;
        return true;
    }
    if (id == QLatin1String("Act_Left") && columnSet == 1) {
        columnSet = 0;
        return true;
    }
    if (id == QLatin1String("Act_Right") && columnSet == 0) {
        columnSet = 1;
        return true;
    }
    return false;
}

void WorkInquiryScreen::finishMove(bool moved)
{
    if (moved)
        updateScreenNew();
    else
        BeepModule::playTouchNG();
}

void WorkInquiryScreen::picture(int x, int y, const QString& file)
{
    ItemPainter(myLabel, &item).picture(x, y, file);
}

void WorkInquiryScreen::area(const QString& id, int x, int y, int w, int h, const QString& file)
{
    ItemPainter(myLabel, &item).area(id, x, y, w, h, file);
}

void WorkInquiryScreen::text(const QString& t, int x, int y, int px, int margin, int r, int g, int b)
{
    ItemPainter(myLabel, &item).text(t, x, y, px, margin, TextColour{r, g, b, 255});
}

void WorkInquiryScreen::setBgActionButtons()
{
    static const char* const ids[5] = {"Act_Up", "Act_Down", "Act_Reload", "Act_Left", "Act_Right"};
    // The left edges fall at 22, 88, 154, 220 and 286; at 67 wide, neighbouring areas share one
    // pixel column and leave no gap between buttons.
    for (int j = 0; j < 5; ++j)
        area(QString::fromLatin1(ids[j]), 22 + 66 * j, 420, 67, 53);
}

void WorkInquiryScreen::setForeground()
{
    // Must come first: setFgItems only looks records up and would draw blank cells for rows not
    // loaded yet.
    loadPageRecords();
    setFgRowLabels();
    setFgColumns();
    setFgItems();
    DBG_LOG << "end.";
}

void WorkInquiryScreen::setFgColumns()
{
    const QStringList heads = WorkTable::headings(columnSet, twin, timeItemName1, timeItemName2);
    // The row label's heading stands apart at x 75; the others start at 162 in steps of 65, so the
    // third heading (i = 2) is at 227.
    for (int i = 0; i < heads.size(); ++i)
        text(heads.at(i), i == 0 ? 75 : 162 + 65 * (i - 1), 88, 18, 1, 255, 255, 255);
}

void WorkInquiryScreen::setFgItems()
{
    // Only the cells go, not the records: afterwards the list holds just the current page and
    // column set, so touch ids, which are built from grid positions, cannot match a cell drawn
    // earlier.
    records.cells.clear();
    for (int i = 0; i < WorkTable::Rows; ++i) {
        const Row row = rowAt(i);
        if (!row.present)
            continue;
        for (int c = 0; c < WorkTable::Columns; ++c) {
            const QString id
                = WorkRecords::toDakokuDataKey(row.rowKey, WorkTable::columnKey(columnSet, c));
            appendFgItems(id, WorkTable::columnKind(columnSet, c), c, i, WorkTable::touchId(i, c));
            setFgItem(id);
        }
    }
}

// Registers where a cell is drawn and where its keypad opens. The first entry for an id wins;
// setFgItem draws nothing for an id that was not registered here.
void WorkInquiryScreen::appendFgItems(
    QString id, int kind, int column, int row, const QString& touchId)
{
    if (records.cells.contains(id))
        return;
    FgItem f;
    f.id = id;
    f.keyType = WorkRecords::getKeyType(kind);
    f.x = WorkTable::cellX(column);
    f.y = WorkTable::cellY(row);
    f.keypadX = WorkTable::keypadX(column);
    f.keypadY = WorkTable::KeypadY;
    f.touchId = touchId;
    records.cells.insert(id, f);
}

void WorkInquiryScreen::setFgItem(QString id)
{
    const auto cell = records.cells.constFind(id);
    if (cell == records.cells.constEnd())
        return;
    // A missing record is not an error: the cell is drawn in black with no text. Red marks a
    // corrected stamp, and the yellow picture marks the cell under correction.
    const auto rec = records.records.constFind(id);
    const bool red = rec != records.records.constEnd() && rec->corrected;
    // Cells take touches only while the screen itself does; an empty cell
    // still sends its item.
    ItemPainter(myLabel, &item)
        .button(active ? cell->touchId : QString(), cell->x, cell->y, WorkTable::CellW,
            WorkTable::CellH, rec != records.records.constEnd() ? rec->text : QString(),
            cell->x + 32, cell->y + 4, 18, 1, TextColour{red ? 255 : 0, 0, 0, 255},
            id == selectedId ? QStringLiteral("../Parts/勤務照会/黄色.png") : QString());
}

// Full restart of the screen: it makes the screen active, drops the selection and draws the
// background before updateScreen, which draws only the foreground on top of it. This is also what
// "Cancel" runs, so an unfinished correction loses its highlight here.
void WorkInquiryScreen::updateScreenNew()
{
    activate();
    keypadShown = false;
    selectedId.clear();
    myLabel->setNew();
    myLabel->setClear();
    setBackground();
    myLabel->setCopy();
    myLabel->setFlash();
    updateScreen();
}

void WorkInquiryScreen::updateScreen()
{
    myLabel->setClear();
    myLabel->setPast();
    setForeground();
    myLabel->setFlash();
}

// Draws background and foreground in one pass and leaves active, selectedId and keypadShown alone,
// so a selected cell stays yellow and cells take touches only if the caller left the screen
// active.
void WorkInquiryScreen::updateScreenFade()
{
    myLabel->setNew();
    myLabel->setClear();
    setBackground();
    setForeground();
    myLabel->setFlash();
}

// The order of the branches matters. Named buttons come first, "Sel2x5" must precede the general
// "Sel" test that swallows such ids, and whatever is left counts as a tapped cell. A new button
// therefore needs its own branch above the last two. "Enter", "Delete" and "Cancel" are not tied
// to active, since they also have to work while the keypad holds the input.
void WorkInquiryScreen::clickMyLabel(MyLabel* label, QString id)
{
    IFO_LOG << "Active: " << (active ? "true" : "false") << " id: " << QStringLiteral("\"%1\"").arg(id);
    if (!label)
        return;
    if (id == QLatin1String("Back")) {
        moveToBack();
    } else if (id == QLatin1String("Print")) {
        if (active)
            tryPrint();
    } else if (isMoveId(id)) {
        if (active)
            tryMovePage(id);
    } else if (id == QLatin1String("Act_Reload")) {
        // Nothing to do: the table is read from the store at every page.
    } else if (id == QLatin1String("Cancel")) {
        updateScreenNew();
    } else if (id == QLatin1String("Enter")) {
        trySave();
    } else if (id == QLatin1String("Delete")) {
        tryDeleteKubun();
    } else if (id == QLatin1String("Prn_Enter") || id == QLatin1String("Pop_Yes")) {
        print();
    } else if (id == QLatin1String("Pop_No") || id == QLatin1String("Pop_Err")) {
        tryUpdateScreen();
    } else if (id.startsWith(QLatin1String("Sel2x5"))) {
        // A pick of the category list; "Up" and "Down" are the list's own paging.
        const QString rest = id.mid(7);
        // Seven characters are cut: the six of "Sel2x5" and one separator, so "Sel2x5_3" saves
        // category index 3. The paging keys are excluded because toInt would turn them into 0.
        if (keypad && keypad->active() && rest != QLatin1String("Up") && rest != QLatin1String("Down"))
            trySaveKubun(rest.toInt());
    } else if (id.startsWith(QLatin1String("Sel")) || id.startsWith(QLatin1String("Pop_"))) {
        // The keypad's own keys and the answers no box of these screens asks.
    } else if (active && !id.isEmpty()) {
        tryShowKeypad(id);
    }
}

// The order counts: deactivating first makes the redraw give the cells empty touch ids, and the
// box comes last so that the redraw does not paint over it.
void WorkInquiryScreen::showError(QString message)
{
    deactivateAll();
    updateScreenFade();
    Form3Popup::showError(message, QString(), QString());
}
