/*
 * Each drawing call sends one item: initItem prepares the shared record, the call fills in its
 * fields, and setItem hands it to the label.
 */
#include "ItemPainter.h"

#include "LabelItemList.h"
#include "MyLabel.h"

namespace
{

// The words of an item: where they stand, their size, margin and colour.
void setText(FontStyle& label, int x, int y, int px, int margin, const TextColour& colour,
    const QString& text)
{
    label.x = x;
    label.y = y;
    label.px = px;
    label.margin = margin;
    label.r = colour.r;
    label.g = colour.g;
    label.b = colour.b;
    label.a = colour.a;
    label.text = text;
}

} // namespace

const TextColour ItemPainter::Black{0, 0, 0, 255};
const TextColour ItemPainter::White{255, 255, 255, 255};

// Both pointers are kept and not owned, so the label and the record must outlive the painter.
ItemPainter::ItemPainter(MyLabel* label, LabelItemList* item)
    : label(label)
    , item(item)
{
}

void ItemPainter::picture(int x, int y, const QString& file)
{
    label->initItem(item);
    // Width and height are not set here, so they stay as initItem left them.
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
    // The return comes before initItem, so an empty text leaves the shared record untouched as
    // well.
    if (text.isEmpty())
        return;
    label->initItem(item);
    setText(item->label, x, y, px, margin, colour, text);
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
    // tx and ty are screen positions, not offsets from the button: with x 100 and tx 150 the text
    // is placed at 150.
    setText(item->label, tx, ty, px, margin, colour, text);
    label->setItem(item);
}
