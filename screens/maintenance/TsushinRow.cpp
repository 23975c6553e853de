/*
 * Draws one menu row as two touch boxes side by side: the caption bar, then the time box or the
 * run button 219 pixels to its right. Both go through the same LabelItemList, one after the other.
 */
#include "TsushinRow.h"

#include "LabelItemList.h"
#include "MyLabel.h"

namespace
{

// One box of a row: its picture with its text, as one item.
void box(MyLabel* label, LabelItemList* item, const QString& id, int x, int y, int w,
    const QString& picture, const QString& text, int tx, int ty, int px, int margin, int level)
{
    // The item is used again for the next box, so it is initialised before the fields are filled
    // and handed over before the next call.
    label->initItem(item);
    item->id = id;
    item->x = x;
    item->y = y;
    item->w = w;
    item->h = 40;
    item->filename = picture;
    item->label.x = tx;
    item->label.y = ty;
    item->label.px = px;
    item->label.margin = margin;
    item->label.r = level;
    item->label.g = level;
    item->label.b = level;
    item->label.a = 255;
    item->label.text = text;
    label->setItem(item);
}

} // namespace

void TsushinRow::draw(MyLabel* label, LabelItemList* item) const
{
    // An untouchable row is still drawn, but both its boxes get an empty id. A touchable row "03"
    // answers as "Bar03" on the bar and "03" on the box.
    const bool touchable = active && enabled && !title.isEmpty();
    // Titles of eleven or more characters shrink from 18 to 16 pixels and start one pixel lower;
    // ten characters keep the large size.
    const bool longTitle = title.size() >= 11;
    // White on the red bar of the selected row, grey when disabled.
    const int captionLevel = !enabled ? 133 : (selected ? 255 : 0);
    box(label, item, touchable ? QStringLiteral("Bar") + id : QString(), x, y, 215,
        selected ? QStringLiteral("../Parts/設定系/説明付/バー選択赤.png")
                 : QStringLiteral("../Parts/設定系/説明付/バー通常白.png"),
        title, x + 20, y + (longTitle ? 10 : 9), longTitle ? 16 : 18, 0, captionLevel);
    const QString boxId = touchable ? id : QString();
    if (runButton)
        box(label, item, boxId, x + 219, y, 81,
            QStringLiteral("../Parts/設定系/説明付/バーボタン通信_ボタン小.png"),
            QStringLiteral("実行"), x + 259, y + 8, 20, 1, 255);
    else
        box(label, item, boxId, x + 219, y, 215,
            QStringLiteral("../Parts/設定系/説明付/バーボタン通信.png"), valueText, x + 326, y + 8,
            20, 1, 255);
}
