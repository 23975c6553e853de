#include "ItemPainter.h"

#include "LabelItemList.h"
#include "MyLabel.h"

const TextColour ItemPainter::Black{0, 0, 0, 255};
const TextColour ItemPainter::White{255, 255, 255, 255};

ItemPainter::ItemPainter(MyLabel* label, LabelItemList* item)
    : label(label)
    , item(item)
{
}

void ItemPainter::picture(int x, int y, const QString& file)
{
    label->initItem(item);
    item->x = x;
    item->y = y;
    item->filename = file;
    label->setItem(item);
}

void ItemPainter::area(const QString& id, int x, int y, int w, int h, const QString& file)
{
    label->initItem(item);
    item->id = id;
    item->x = x;
    item->y = y;
    item->w = w;
    item->h = h;
    item->filename = file;
    label->setItem(item);
}

void ItemPainter::text(
    const QString& text, int x, int y, int px, int margin, const TextColour& colour)
{
    if (text.isEmpty())
        return;
    label->initItem(item);
    item->label.x = x;
    item->label.y = y;
    item->label.px = px;
    item->label.margin = margin;
    item->label.r = colour.r;
    item->label.g = colour.g;
    item->label.b = colour.b;
    item->label.a = colour.a;
    item->label.text = text;
    label->setItem(item);
}

void ItemPainter::button(const QString& id, int x, int y, int w, int h, const QString& text, int tx,
    int ty, int px, int margin, const TextColour& colour, const QString& file)
{
    label->initItem(item);
    item->id = id;
    item->x = x;
    item->y = y;
    item->w = w;
    item->h = h;
    item->filename = file;
    item->label.x = tx;
    item->label.y = ty;
    item->label.px = px;
    item->label.margin = margin;
    item->label.r = colour.r;
    item->label.g = colour.g;
    item->label.b = colour.b;
    item->label.a = colour.a;
    item->label.text = text;
    label->setItem(item);
}
