/*
 * Copies an employee's stored results into one table, from which both the drawing methods and the
 * receipt read. Outside Velto mode the constructor loads and draws at once. In Velto mode it draws
 * first, starts a fetch and waits; the finishing slot then loads and redraws, or shows an error.
 * The active flag keeps Back and Print quiet while a popup is up, and each full redraw sets it
 * again.
 */
#include "Form2Jisseki.h"

#include "BeepModule.h"
#include "DBMaster.h"
#include "DBShoukai.h"
#include "Form3Popup.h"
#include "InquiryVelto.h"
#include "ItemPainter.h"
#include "MyDebug.h"
#include "MyLabel.h"
#include "PageSwitchboard.h"
#include "ReceiptFrame.h"
#include "ScreenText.h"
#include "VeltoResultText.h"
#include "VeltoWarker.h"
#include "XSystem.h"

Form2Jisseki::Form2Jisseki(QObject* parent, QString userID)
    : QObject(parent)
    , userID(userID)
{
    DBG_LOG << "ctor." << userID;
    myLabel = MyLabel::getInstance();
    connect(myLabel, &MyLabel::clicked, this, &Form2Jisseki::clickMyLabel);
    // The padded id stands in as the name until setBgUser finds the employee in the master.
    userName = ScreenText::paddedUserId(userID);
    loadSettings();
    if (XSystem::mode() != XSystem::Velto) {
        loadJisseki();
        updateScreenNew();
        return;
    }
    updateScreenNew();
    // Connected to this screen: an end that comes after it is gone reaches nobody.
    VeltoWarker* velto = InquiryVelto::proxy();
    // Connected before the fetch is started, so that its end cannot be missed.
    connect(velto, &VeltoWarker::finishedGetHalvernShoukai, this, &Form2Jisseki::onFinishedGetHalvernShoukai);
    velto->getHalvernShoukai(userID.toInt());
    // Has to follow updateScreenNew, which sets the flag to true; the other way round, Back and
    // Print would react under the connecting panel.
    active = false;
    Form3Popup::showConnecting();
}

Form2Jisseki::~Form2Jisseki()
{
    DBG_LOG << "dest.";
}

void Form2Jisseki::loadSettings()
{
    enabledPrint = ScreenText::printPermitted(QStringLiteral("個人別実績照会"));
}

void Form2Jisseki::loadJisseki()
{
    QList<QString> titles, labels, values;
    DBShoukai::getShoukaiTitle(&titles, 3);
    DBShoukai::getShoukaiLabel(&labels, 18);
    DBShoukai::getShoukaiUser(userID, &values, 20);
    // The first row of each table.
    table.titles = QStringList(titles.mid(0, 3));
    // mid() cuts surplus entries and accepts a shorter list as it is, so the table gets at most 3
    // titles, 18 labels and 20 values.
    table.labels = QStringList(labels.mid(0, 18));
    table.values = QStringList(values.mid(0, 20));
}

void Form2Jisseki::onFinishedGetHalvernShoukai(int resultCode)
{
    IFO_LOG << "resultCode:" << resultCode;
    if (resultCode == 0) {
        loadJisseki();
        updateScreenNew();
        return;
    }
    // value() yields an empty string for a line that is not there, so a result with fewer than
    // three lines works too.
    const QStringList lines = VeltoResultText::lines(resultCode);
    showError(lines.value(0), lines.value(1), lines.value(2));
}

void Form2Jisseki::updateScreenNew()
{
    // Since this makes the buttons live again, it is also the way out of a popup: a "no", an error
    // outside Velto mode and a finished print all end here.
    active = true;
    myLabel->setNew();
    myLabel->setClear();
    setBackground();
    myLabel->setCopy();
    myLabel->setFlash();
}

void Form2Jisseki::text(const JissekiTable::Text& t)
{
    ItemPainter(myLabel, &item)
        .text(t.text, t.x, t.y, t.px, t.margin, TextColour{t.r, t.g, t.b, 255});
}

void Form2Jisseki::setBackground()
{
    // Comes first because the picture covers the whole 800 x 480 screen and the rest is drawn on
    // top of it.
    setBgImage();
    setBgTitle();
    setBgUser();
    setBgBackButton();
    setBgDateTitle();
    setBgTableTitle();
    setBgBottomMessage();
    setBgTableItems();
    setBgKojinItems();
}

void Form2Jisseki::setBgImage()
{
    ItemPainter(myLabel, &item)
        .area(QString(), 0, 0, 800, 480, QStringLiteral("../Parts/実績照会/背景.png"));
}

void Form2Jisseki::setBgTitle()
{
    text({QStringLiteral("個人別実績照会"), 70, 26, 0, 22, 170, 35, 95});
}

void Form2Jisseki::setBgUser()
{
    QString name;
    // Asked again at each redraw. If the employee is not found, the name held so far stays.
    if (DBMaster::getUserByUserID(userID.toInt(), &name, nullptr, nullptr, nullptr))
        userName = name;
    text({MyLabel::Left(userName, 15), 270, 28, 0, 18, 170, 35, 95});
}

void Form2Jisseki::setBgBackButton()
{
    ItemPainter paint(myLabel, &item);
    paint.area(QStringLiteral("Print"), 600, 14, 82, 51,
        QStringLiteral("../Parts/右上ボタン/印刷終了.png"));
    paint.area(QStringLiteral("Back"), 682, 14, 82, 51);
}

void Form2Jisseki::setBgDateTitle()
{
    for (const JissekiTable::Text& t : table.heading())
        text(t);
}

void Form2Jisseki::setBgTableTitle()
{
    for (const JissekiTable::Text& t : table.columnHeadings())
        text(t);
}

void Form2Jisseki::setBgBottomMessage()
{
    for (const JissekiTable::Text& t : table.message())
        text(t);
}

void Form2Jisseki::setBgTableItems()
{
    for (const JissekiTable::Text& t : table.labelTexts())
        text(t);
}

void Form2Jisseki::setBgKojinItems()
{
    for (const JissekiTable::Text& t : table.valueTexts())
        text(t);
}

void Form2Jisseki::clickMyLabel(MyLabel* label, QString id)
{
    IFO_LOG << "enter" << QStringLiteral("\"%1\"").arg(id);
    if (!label)
        return;
    // Back and Print need an active screen. The popup answers are taken without that check,
    // because the flag is false for as long as a popup is shown.
    if (active && id == QLatin1String("Back")) {
        moveToBack();
    } else if (active && id == QLatin1String("Print")) {
        tryPrint();
    } else if (id == QLatin1String("Pop_Yes")) {
        print();
    } else if (id == QLatin1String("Pop_No")) {
        updateScreenNew();
    } else if (id == QLatin1String("Pop_Err")) {
        // In Velto mode every box ends the screen: its table came from a
        // fetch that cannot be trusted once one went wrong.
        if (XSystem::mode() == XSystem::Velto)
            moveToBack();
        else
            updateScreenNew();
    }
}

void Form2Jisseki::tryPrint()
{
    // Switched off before anything else, so a second tap on Print cannot raise a second popup.
    active = false;
    // Permission is checked before the data, so a terminal without it gets that message even when
    // the table is empty.
    if (!enabledPrint) {
        IFO_LOG << "照会印刷は許可されていません";
        BeepModule::playTouchNG();
        showError(QStringLiteral("印刷は許可されていません"), QString(), QString());
    } else if (table.printable()) {
        showYesNo(QStringLiteral("印刷しますか？"));
    } else {
        IFO_LOG << "データが不足しています。";
        showError(QStringLiteral("印刷できるデータがありません"), QString(), QString());
        BeepModule::playTouchNG();
    }
}

void Form2Jisseki::print()
{
    const QStringList lines = table.receiptLines();
    // The line breaks are removed from a copy for the log only; the printed lines keep theirs.
    for (const QString& l : lines)
        DBG_LOG << QStringLiteral("\"%1\"").arg(QString(l).remove(QLatin1Char('\n')));
    // An empty line above the header.
    ReceiptFrame::print(QStringLiteral("個人別実績照会"), QString(), lines, ReceiptFrame::withEmptyLinesBefore(1));
    // Takes the question off the screen and makes the buttons live again.
    updateScreenNew();
}

void Form2Jisseki::showYesNo(QString text)
{
    active = false;
    Form3Popup::showYesNo(text, QString(), QString());
}

void Form2Jisseki::showError(QString a, QString b, QString c)
{
    active = false;
    Form3Popup::showError(a, b, c);
}

void Form2Jisseki::moveToBack()
{
    if (PageSwitchboard* board = PageSwitchboard::switchboardOf(this))
        board->returnPage(this, false);
}
