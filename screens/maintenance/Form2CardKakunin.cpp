/*
 * Draws the reader test page and redraws it whole for each card reported. A raw touch enters
 * through onCardTouchRaw, which beeps and hands the card's strings to disp; disp works out which
 * kind to highlight, reads the reader's version and lays the items out afresh. No card data is
 * kept in a member of its own, so the page simply shows the last touch until the next one or Back.
 */
#include "Form2CardKakunin.h"

#include "BeepModule.h"
#include "CardCheckRules.h"
#include "Heartbeat.h"
#include "ICCardModule.h"
#include "ItemPainter.h"
#include "MyDebug.h"
#include "MyLabel.h"
#include "PageSwitchboard.h"

namespace
{

const TextColour kWhite{255, 255, 255, 255};
const TextColour kInk{132, 27, 74, 255};
const QString kHighlight = QStringLiteral("../Parts/カード確認/ボタン反転.png");

} // namespace

Form2CardKakunin::Form2CardKakunin(QObject* parent)
    : QObject(parent)
    , myLabel(MyLabel::getInstance())
{
    DBG_LOG << "ctor.";
    connect(myLabel, &MyLabel::clicked, this, &Form2CardKakunin::clickMyLabel);
    connect(ICCardModule::getInstance(), &ICCardModule::cardTouchRaw, this,
        &Form2CardKakunin::onCardTouchRaw);
    // The first drawing comes before any card, so it passes empty card fields; the version is read
    // and shown all the same.
    disp(QString(), QString(), QString());
}

Form2CardKakunin::~Form2CardKakunin()
{
    DBG_LOG << "dest.";
}

void Form2CardKakunin::onCardTouchRaw(QString id, QString type, QString len)
{
    // The identifier is what this page shows; it never goes to the log.
    BeepModule::playBuzzerOK();
    // The signal delivers the identifier first while disp takes the type first. All three are
    // strings, so a mixed-up order would still compile.
    disp(type, id, len);
}

void Form2CardKakunin::clickMyLabel(MyLabel* obj, QString id)
{
    IFO_LOG << "enter" << QStringLiteral("\"%1\"").arg(id);
    if (!obj || id != QLatin1String("Back"))
        return;
    if (PageSwitchboard* board = PageSwitchboard::switchboardOf(this))
        board->returnPage(this, false);
}

QString Form2CardKakunin::readerVersion()
{
    // Reading the reader's status file may wait up to its bound: the
    // watchdog is told to wait meanwhile.
    HeartbeatPass pass;
    return ICCardModule::getVersion();
}

void Form2CardKakunin::disp(QString type, QString id, QString len)
{
    const CardCheckRules::Field field = CardCheckRules::highlighted(type, len);
    // Read before setNew, so that a slow reader delays the redraw as a whole and not one already
    // begun.
    const QString version = readerVersion();
    myLabel->setNew();
    ItemPainter paint(myLabel, &item);
    paint.area(QString(), 0, 0, 800, 480, QStringLiteral("../Parts/カード確認/背景.png"));
    paint.area(
        QStringLiteral("Back"), 680, 14, 84, 51, QStringLiteral("../Parts/右上ボタン/終了.png"));
    // The highlight is painted before its caption, which has to end up on top of it.
    if (field == CardCheckRules::FeliCaField)
        paint.picture(278, 133, kHighlight);
    paint.text(QStringLiteral("FeliCa"), 336, 136, 18, 1, kWhite);
    if (field == CardCheckRules::TypeA4Field)
        paint.picture(416, 133, kHighlight);
    paint.text(QStringLiteral("TypeA 4バイト"), 475, 136, 18, 1, kWhite);
    if (field == CardCheckRules::TypeA7Field)
        paint.picture(554, 133, kHighlight);
    paint.text(QStringLiteral("TypeA 7バイト"), 612, 136, 18, 1, kWhite);
    paint.text(version, 283, 182, 18, 0, kInk);
    paint.text(CardCheckRules::shownId(id, len), 283, 226, 18, 0, kInk);
    myLabel->setFlash();
}
