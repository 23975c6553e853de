#pragma once

#include "DBAlert.h"

#include <QList>
#include <QString>

class MyLabel;
struct LabelItemList;

// What the two alert lists draw alike: the background picture with its
// title, the column captions, the paging areas and the rows of a page.
class AlertListPainter
{
public:
    AlertListPainter(MyLabel* label, LabelItemList* item);

    // Where a row's texts and icon stand; nameX below 0: no name column.
    struct Columns {
        int nameX = -1;
        int dateX = 0;
        int iconX = 0;
        int messageX = 0;
    };

    void background(const QString& picture, const QString& title);
    // A caption of the table's head, white, 18 px.
    void caption(const QString& text, int x, int margin);
    // "Act_Up" and "Act_Down", with their ids only while the list is active.
    void pagingAreas(bool active);
    // The rows of a page; an end of the list inside the page is logged.
    void rows(const QList<DBAlert::AlertItem>& alerts, int page, const Columns& columns);

private:
    MyLabel* label;
    LabelItemList* item;
};
