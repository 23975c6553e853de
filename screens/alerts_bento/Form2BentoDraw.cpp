/*
 * Paints the ordering screen in two layers and lays message boxes over it. updateScreenNew draws
 * the background, saves it as a copy and makes the screen active; updateScreen then puts the
 * foreground over that copy, which is enough after a tap. showBox draws both layers with active
 * off and the box last, and the next updateScreenNew removes it. The drawing methods read active
 * to decide which touch ids to give out, so it has to be set before they run. Counts and frames
 * follow bentoMode.
 */
#include "Form2Bento.h"

#include "ItemPainter.h"
#include "MyLabel.h"
#include "ScreenText.h"

#include <QDateTime>
#include <QTimer>

// Form2Bento: how the screen and its boxes are drawn.

namespace
{

QString L(const char* text)
{
    return QString::fromUtf8(text);
}

TextColour grey(int level)
{
    return TextColour{level, level, level, 255};
}

const QString kButtonNormal = QStringLiteral("../Parts/弁当/ボタン通常.png");
const QString kButtonChosen = QStringLiteral("../Parts/弁当/ボタン選択.png");
const QString kButtonDisabled = QStringLiteral("../Parts/弁当/ボタン禁止.png");

} // namespace

void Form2Bento::updateScreenNew()
{
    // The whole screen drawn anew takes down any box, and with it the timer
    // that would close that box.
    closeTimer->stop();
    // Set before drawing, because the buttons and items get their touch ids only while active is
    // true.
    active = true;
    myLabel->setNew();
    myLabel->setClear();
    setBackground();
    myLabel->setCopy();
    // Checking keeps the items out of the saved copy (a badge that runs out
    // must leave no frame behind), so they are drawn over it here.
    if (bentoMode == CheckCancel)
        setForeground();
    myLabel->setFlash();
}

void Form2Bento::updateScreen()
{
    myLabel->setClear();
    myLabel->setPast();
    setForeground();
    myLabel->setFlash();
}

void Form2Bento::setBackground()
{
    // The totals are read on each full drawing in this mode, before setBentoItems asks countOf for
    // them.
    if (bentoMode == SumOrder)
        loadBentoSum();
    setBgImage();
    setBgTitle();
    setBgDateTitle();
    setBgBackButton();
    // Checking and cancelling replace the row of four mode buttons by two: cancel and return.
    if (bentoMode == CheckCancel || bentoMode == CancelOrder)
        setBgCancelButton();
    else
        setBgActionButton();
    setPageItems();
    if (bentoMode != CheckCancel)
        setBentoItems(false);
}

void Form2Bento::setForeground()
{
    // In checking the items are missing from the background, so all of the window's items are
    // drawn here; in the other modes only the chosen ones are.
    setBentoItems(bentoMode != CheckCancel);
    setFgMessage();
}

void Form2Bento::setBgImage()
{
    ItemPainter(myLabel, &item).area(QString(), 0, 0, 800, 480, L("../Parts/弁当/背景.png"));
}

void Form2Bento::setBgTitle()
{
    QString mode = L("注文");
    // Both steps of a cancellation share one title. The modes not named here keep the ordering
    // title.
    if (bentoMode == CheckCancel || bentoMode == CancelOrder)
        mode = L("確認取消");
    else if (bentoMode == SumOrder)
        mode = L("集計");
    ItemPainter(myLabel, &item).text(L("弁当-%1").arg(mode), 70, 24, 26, 0, ItemPainter::Black);
}

void Form2Bento::setBgDateTitle()
{
    const QDate day = QDateTime::fromSecsSinceEpoch(orderDate).date();
    ItemPainter(myLabel, &item)
        .text(day.toString(L("MM月dd日分")), 300, 27, 20, 0, TextColour{170, 35, 95, 255});
}

void Form2Bento::setBgBackButton()
{
    ItemPainter(myLabel, &item)
        .area(QStringLiteral("Back"), 680, 14, 84, 51, L("../Parts/右上ボタン/終了.png"));
}

void Form2Bento::setBgActionButton()
{
    struct Button {
        const char* id;
        int x;
        const char* text;
        int mode;
    };
    static const Button buttons[] = {
        {"CheckCancel", 145, "確認取消", CheckCancel},
        {"SumOrder", 275, "集計", SumOrder},
        {"Calendar", 405, "カレンダー", Calendar},
        {"CloseOrder", 535, "締切", CloseOrder},
    };
    ItemPainter paint(myLabel, &item);
    for (const Button& b : buttons) {
        const QString id = QString::fromLatin1(b.id);
        bool offered = true;
        // Closing is the one button that depends on date and time. The closing is looked up afresh
        // here instead of being taken from closedMap.
        if (id == QLatin1String("CloseOrder"))
            offered = BentoRules::closeOffered(isOrderDateToday(), nowMinute(),
                windowOf(currentPage), existsBentoClose(currentPage));
        // Not being offered wins over being the current mode, so such a button never looks chosen.
        const QString image
            = !offered ? kButtonDisabled : (bentoMode == b.mode ? kButtonChosen : kButtonNormal);
        // Each button is 119 wide, and its text is centred at x + 60: the button at 145 has its
        // text at 205.
        paint.area(active && offered ? id : QString(), b.x, 364, 119, 41, image);
        paint.text(L(b.text), b.x + 60, 374, 20, 1, ItemPainter::White);
    }
}

void Form2Bento::setBgCancelButton()
{
    ItemPainter paint(myLabel, &item);
    const bool offered = cancelOffered();
    // The cancel button stays visible when nothing can be cancelled, but has the disabled picture
    // and no touch id.
    paint.area(active && offered ? QStringLiteral("CancelOrder") : QString(), 275, 364, 119, 41,
        offered ? kButtonNormal : kButtonDisabled);
    paint.text(L("取消"), 335, 374, 20, 1, ItemPainter::White);
    paint.area(active ? QStringLiteral("Order") : QString(), 405, 364, 119, 41, kButtonNormal);
    paint.text(L("戻る"), 465, 374, 20, 1, ItemPainter::White);
}

void Form2Bento::setPageItems()
{
    for (const PageItem& page : pageList)
        setPageItem(page, !closedMap.value(page.index) && page.start != page.end,
            page.index == currentPage);
}

void Form2Bento::setPageItem(const PageItem& page, bool enabled, bool selected)
{
    const BentoRules::Tab tab
        = BentoRules::tabOf({page.start, page.end}, !enabled || page.start == page.end, selected);
    // Tabs stand 182 apart and are 184 wide, so neighbours overlap by 2. Index 3 starts at 566 and
    // has its text centred at 658.
    const int x = page.index * 182 + 20;
    ItemPainter paint(myLabel, &item);
    paint.area(tab.touchable ? page.id : QString(), x, 72, 184, 52, tab.image);
    paint.text(BentoRules::windowTitle(page.index), x + 92, 80, 18, 1, grey(tab.titleGrey));
    paint.text(page.text, x + 92, 102, 16, 1, grey(tab.textGrey));
}

int Form2Bento::countOf(const QString& code) const
{
    if (bentoMode == SumOrder)
        return orderCount.value(code);
    // Checking shows what would remain: 3 ordered and 1 marked for cancelling gives 2. Codes
    // missing from either map count as 0.
    if (bentoMode == CheckCancel)
        return orderCount.value(code) - cancelCount.value(code);
    return 0;
}

void Form2Bento::setBentoItems(bool selectedOnly)
{
    for (const BentoItem& b : bentoList) {
        // Items of other windows and those off the grid are passed over, the same test hasBento
        // applies to taps.
        if (b.pageCode != currentPage || !BentoRules::onGrid(b.posCode))
            continue;
        const bool chosen = selectedList.contains(b.buttonCode);
        if (selectedOnly && !chosen)
            continue;
        setBentoItem(b, chosen);
    }
}

void Form2Bento::setBentoItem(const BentoItem& b, bool selected)
{
    // Cells stand 189 by 45 apart: column 2, row 1 gives x 378 and y 45, so the area starts at
    // 401, 171.
    const int x = b.column * 189;
    const int y = b.row * 45;
    const int count = countOf(b.buttonCode);
    // In checking an ordered item is framed without being chosen. The frame goes once its
    // remaining count reaches 0.
    const bool framed = selected || (bentoMode == CheckCancel && count > 0);
    ItemPainter paint(myLabel, &item);
    paint.area(active ? b.buttonCode : QString(), x + 23, y + 126, 188, 44,
        framed ? L("../Parts/弁当/枠選択.png") : QString());
    // A name from the service, cut to the cell (the count's badge at the right included).
    paint.text(ScreenText::fitted(b.name, 180, 18), x + 116, y + 136, 18, 1,
        selected ? ItemPainter::White : ItemPainter::Black);
    if (count > 0) {
        paint.area(QString(), x + 158, y + 138, 36, 20, L("../Parts/弁当/枠数量.png"));
        paint.text(QString::number(count), x + 177, y + 141, 10, 1, ItemPainter::White);
    }
}

void Form2Bento::setFgMessage()
{
    if (message.isEmpty())
        return;
    ItemPainter(myLabel, &item).text(message, 400, 430, 20, 1, ItemPainter::Black);
    // The message is shown once; the next drawing of the foreground is without it.
    message.clear();
}

void Form2Bento::setPopupFrame(const QString& title, const QString& line1, const QString& line2)
{
    // The lines carry names of employees and lunch boxes: cut to the frame.
    ItemPainter paint(myLabel, &item);
    paint.area(QString(), 75, 90, 650, 310, L("../Parts/弁当/ポップアップ.png"));
    paint.text(title, 400, 107, 24, 1, ItemPainter::White);
    paint.text(ScreenText::fitted(line1, 610, 24), 400, 190, 24, 1, ItemPainter::Black);
    paint.text(ScreenText::fitted(line2, 610, 24), 400, 230, 24, 1, ItemPainter::Black);
}

// Offers at most one button, and yes wins if both flags are set. A box without a button is closed
// by the timer instead, after closeSeconds; one with a button waits for its answer.
void Form2Bento::setPopup(QString title, QString line1, QString line2, bool yes, bool no)
{
    ItemPainter paint(myLabel, &item);
    setPopupFrame(title, line1, line2);
    if (yes || no) {
        paint.area(yes ? QStringLiteral("Pop_Yes") : QStringLiteral("Pop_No"), 340, 318, 119, 41,
            kButtonNormal);
        paint.text(yes ? L("確認") : L("中止"), 400, 328, 20, 1, ItemPainter::White);
    } else {
        closeTimer->start(closeSeconds * 1000);
    }
}

void Form2Bento::setPopupCancel(QString title, QString line1, QString line2)
{
    ItemPainter paint(myLabel, &item);
    setPopupFrame(title, line1, line2);
    // No timer is started here, so the question stays until it is answered or replaced.
    paint.area(QStringLiteral("Pop_Yes"), 275, 318, 119, 41, kButtonNormal);
    paint.text(L("はい"), 335, 328, 20, 1, ItemPainter::White);
    paint.area(QStringLiteral("Pop_No"), 405, 318, 119, 41, kButtonNormal);
    paint.text(L("いいえ"), 465, 328, 20, 1, ItemPainter::White);
}

void Form2Bento::showBox(const std::function<void()>& box)
{
    // A box replaces the one before it; only an information box starts the
    // timer again.
    closeTimer->stop();
    // Switched off before the screen is drawn, so the items and mode buttons behind the box get
    // empty touch ids.
    active = false;
    myLabel->setNew();
    myLabel->setClear();
    setBackground();
    setForeground();
    // Drawn after both layers, so the box lies on top of them. No copy is saved here, which keeps
    // the box out of the one updateScreen uses.
    box();
    myLabel->setFlash();
}

void Form2Bento::showInfo(QString title, QString line1, QString line2)
{
    // Capturing by reference is enough, since showBox calls the function before it returns.
    showBox([&] { setPopup(title, line1, line2, false, false); });
}

void Form2Bento::showInfo(const BentoRules::Box& box)
{
    showInfo(box.title, box.line1, box.line2);
}

void Form2Bento::showCard(QString title, QString line1, QString line2)
{
    // The single button answers Pop_No. A card still gets through in the checking and closing
    // modes, because onCardTouch looks at the mode before it looks at active.
    showBox([&] { setPopup(title, line1, line2, false, true); });
}

void Form2Bento::showCancelPop(QString title, QString line1, QString line2)
{
    showBox([&] { setPopupCancel(title, line1, line2); });
}
