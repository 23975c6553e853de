/*
 * Draws the parts of an alert list through ItemPainter, which every drawing method builds anew
 * from the same label and item pointers. AlertListRules decides which alerts a page holds, where
 * the rows stand and how their texts read; the code here only places the results. Both pointers
 * are kept as given, not owned, so they must outlive the painter.
 */
#include "AlertListPainter.h"

#include "AlertListRules.h"
#include "ItemPainter.h"
#include "LabelItemList.h"
#include "MyDebug.h"
#include "MyLabel.h"
#include "ScreenText.h"

namespace
{

const TextColour kRowColour{170, 35, 95, 255};

// The table's right edge: a message from the service is cut there.
constexpr int kTableRight = 780;

} // namespace

AlertListPainter::AlertListPainter(MyLabel* label, LabelItemList* item)
    : label(label)
    , item(item)
{
}

void AlertListPainter::background(const QString& picture, const QString& title)
{
    // One item: the picture with the title on it.
    ItemPainter(label, item)
        .button(QString(), 0, 0, 800, 480, title, 70, 25, 22, 0, kRowColour, picture);
}

void AlertListPainter::caption(const QString& text, int x, int margin)
{
    ItemPainter(label, item).text(text, x, 90, 18, margin, ItemPainter::White);
}

void AlertListPainter::pagingAreas(bool active)
{
    ItemPainter paint(label, item);
    // The ids are the ones AlertListPage::takeTouch compares with, so the spelling must agree
    // there and in AlertListRules::turnPage; an empty id matches neither.
    paint.area(active ? QStringLiteral("Act_Up") : QString(), 22, 420, 67, 53);
    paint.area(active ? QStringLiteral("Act_Down") : QString(), 88, 420, 67, 53);
}

void AlertListPainter::rows(
    const QList<DBAlert::AlertItem>& alerts, int page, const Columns& columns)
{
    int end = -1;
    const QList<int> indices = AlertListRules::pageRows(page, alerts.size(), &end);
    ItemPainter paint(label, item);
    for (int r = 0; r < indices.size(); ++r) {
        const DBAlert::AlertItem& a = alerts.at(indices.at(r));
        // Counted from the row's place on the page, not its index in the list, so alert 10 on the
        // second page stands at the top again.
        const int y = AlertListRules::rowY(r);
        if (columns.nameX >= 0)
            paint.text(AlertListRules::screenName(a.name), columns.nameX, y, 18, 1, kRowColour);
        paint.text(AlertListRules::screenDay(a.recv_date), columns.dateX, y, 18, 0, kRowColour);
        paint.picture(columns.iconX, y - 3, AlertListRules::kindIcon(a.type));
        // The message gets the width left up to the table's edge: starting at 310 it has 780 - 310
        // = 470 px.
        paint.text(ScreenText::fitted(a.message, kTableRight - columns.messageX, 18),
            columns.messageX, y, 18, 0, kRowColour);
    }
    // A last page shorter than ten rows is normal.
    if (end >= 0)
        DBG_LOG << "範囲外 pos:" << end;
}
