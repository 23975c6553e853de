/*
 * Reads the stamps once, keeps them as display rows and shows or prints them a page at a time. A
 * subclass calls start() from its constructor, which loads the setting and rows, connects the
 * touches and draws. Touches then come in through clickMyLabel, which moves the page, prints or
 * goes back. The active flag holds off printing and page moves while an error box is up.
 */
#include "StampListScreen.h"

#include "BeepModule.h"
#include "DBMaster.h"
#include "DBPanel.h"
#include "Form3Popup.h"
#include "ItemPainter.h"
#include "MyDebug.h"
#include "MyLabel.h"
#include "PageSwitchboard.h"
#include "ReceiptFrame.h"
#include "ScreenText.h"

// Nothing is loaded or drawn yet: the subclass's overrides cannot be reached from this
// constructor, so that work waits for start().
StampListScreen::StampListScreen(QObject* parent, StampListRows::Twin twin)
    : QObject(parent)
    , twin(twin)
{
}

StampListScreen::~StampListScreen() = default;

void StampListScreen::start()
{
    lastPage = 0;
    currentPage = 0;
    loadSettings();
    loadDaysOfInquiry();
    myLabel = MyLabel::getInstance();
    // Connected before the first drawing, with this as receiver, so Qt drops the connection when
    // the screen is destroyed.
    connect(myLabel, &MyLabel::clicked, this, &StampListScreen::clickMyLabel);
    updateScreenNew();
}

void StampListScreen::loadSettings()
{
    enabledPrint = ScreenText::isOn(printSetting());
}

QString StampListScreen::nameOfUser(const QString& userId) const
{
    // Ids are looked up as numbers; one that does not parse, or is not found, gives an empty name.
    bool ok = false;
    const int id = userId.toInt(&ok);
    QString name;
    if (!ok || !DBMaster::getUserByUserID(id, &name, nullptr, nullptr, nullptr))
        return QString();
    return name;
}

void StampListScreen::loadDaysOfInquiry()
{
    scratch = readStamps();
    rows.clear();
    // Each kind and name is resolved now, so page moves and printing need no further lookup.
    for (const QStringList& stored : scratch)
        rows << StampListRows::displayRow(
            twin, stored, [this](const QString& id) { return nameOfUser(id); },
            [](int kind, QString* name) { return DBPanel::getNameByKinkuCode(kind, name); });
    scratch.clear();
    // 45 rows give (45 - 1) / 20 = 2, so the pages run from 0 to 2.
    lastPage = StampListRows::lastPage(rows.size());
    currentPage = 0;
}

void StampListScreen::area(const QString& id, int x, int y, int w, int h, const QString& file)
{
    ItemPainter(myLabel, &item).area(id, x, y, w, h, file);
}

void StampListScreen::text(const QString& t, int x, int y, int px, int margin, int r, int g, int b)
{
    ItemPainter(myLabel, &item).text(t, x, y, px, margin, TextColour{r, g, b, 255});
}

void StampListScreen::setBackground()
{
    area(QString(), 0, 0, 800, 480, backgroundPicture());
    setBgTitle();
    setBgDateTitle();
    // "Print" stands whether or not printing is permitted.
    area(QStringLiteral("Print"), 600, 14, 82, 51, QStringLiteral("../Parts/右上ボタン/印刷終了.png"));
    area(QStringLiteral("Back"), 682, 14, 82, 51);
    area(QStringLiteral("Act_Up"), 22, 420, 67, 53);
    area(QStringLiteral("Act_Down"), 88, 420, 67, 53);
    setBgName();
    const QStringList titles = StampListRows::columnTitles(twin);
    // The titles take their x from the same table as the rows, which keeps the two aligned.
    for (int half = 0; half < 2; ++half) {
        const QList<int> xs = StampListRows::columnsX(twin, half);
        for (int c = 0; c < 3; ++c)
            text(titles.at(c), xs.at(c), 88, 18, 1, 255, 255, 255);
    }
}

void StampListScreen::setForeground()
{
    setFgItems();
}

void StampListScreen::setFgItems()
{
    const int from = currentPage * StampListRows::PageRows;
    // The second test ends a short last page: with 45 rows, page 2 draws only indexes 40 to 44.
    for (int i = from; i < from + StampListRows::PageRows && i < rows.size(); ++i) {
        const QList<int> xs = StampListRows::columnsX(twin, StampListRows::halfOf(i));
        const QStringList texts = StampListRows::shownTexts(twin, rows.at(i));
        for (int c = 0; c < 3; ++c)
            text(texts.at(c), xs.at(c), StampListRows::yOf(i), 18, 1, 0, 0, 0);
    }
}

void StampListScreen::updateScreenNew()
{
    activate();
    myLabel->setNew();
    myLabel->setClear();
    setBackground();
    // The copy is taken before any row is drawn, so it holds the background alone for updateScreen
    // to build on.
    myLabel->setCopy();
    myLabel->setFlash();
    updateScreen();
}

// Draws the rows only and relies on the background copied by updateScreenNew, which must have run
// before.
void StampListScreen::updateScreen()
{
    myLabel->setClear();
    myLabel->setPast();
    setForeground();
    myLabel->setFlash();
}

void StampListScreen::tryUpdateScreen()
{
    activate();
    updateScreen();
}

// Draws background and rows in one pass without taking a copy, as the picture behind an error box.
void StampListScreen::updateScreenFade()
{
    myLabel->setNew();
    myLabel->setClear();
    setBackground();
    setForeground();
    myLabel->setFlash();
}

void StampListScreen::showError(QString message)
{
    // Cleared before the box appears, so Print and the arrows do nothing until "Pop_Err" comes
    // back and tryUpdateScreen sets the flag again. "Back" is accepted even then.
    deactivateAll();
    updateScreenFade();
    Form3Popup::showError(message, QString(), QString());
}

void StampListScreen::clickMyLabel(MyLabel* label, QString id)
{
    IFO_LOG << "Active: " << (active ? "true" : "false") << " id: " << QStringLiteral("\"%1\"").arg(id);
    if (!label)
        return;
    if (id == QLatin1String("Back")) {
        moveToBack();
    } else if (active && id == QLatin1String("Print")) {
        tryPrint();
    } else if (active && (id == QLatin1String("Act_Up") || id == QLatin1String("Act_Down"))) {
        tryMovePage(id);
    } else if (id == QLatin1String("Pop_Err")) {
        tryUpdateScreen();
    }
}

void StampListScreen::tryMovePage(QString id)
{
    if (id == QLatin1String("Act_Down") && currentPage < lastPage) {
        ++currentPage; // older stamps
        updateScreenNew();
    } else if (id == QLatin1String("Act_Up") && currentPage >= 1) {
        --currentPage; // newer stamps
        updateScreenNew();
    } else {
        // The first and last page do not wrap around; the touch only sounds the refusal.
        BeepModule::playTouchNG();
    }
}

void StampListScreen::moveToBack()
{
    if (PageSwitchboard* board = PageSwitchboard::switchboardOf(this))
        board->returnPage(this, false);
}

void StampListScreen::tryPrint()
{
    DBG_LOG << "enabledPrint:" << (enabledPrint ? "true" : "false");
    if (!enabledPrint) {
        BeepModule::playTouchNG();
        IFO_LOG << "打刻印刷は許可されていません";
        showError(QStringLiteral("印刷は許可されていません"));
        return;
    }
    print();
}

void StampListScreen::print()
{
    const int from = currentPage * StampListRows::PageRows;
    // mid() stops at the end of the list, so page 2 of 45 rows prints five lines.
    const QList<QStringList> page = rows.mid(from, StampListRows::PageRows);
    ReceiptFrame::print(printTitle(), printSub(), StampListRows::receiptLines(twin, printName(), page));
    updateScreenNew();
}
