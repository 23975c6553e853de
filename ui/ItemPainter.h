#pragma once

#include <QString>

class MyLabel;
struct LabelItemList;

// A text colour, 0 to 255 a channel; alpha 255 is opaque.
struct TextColour {
    int r = 0;
    int g = 0;
    int b = 0;
    int a = 255;
};

// Appends a screen's items to the open request through the screen's one
// reused item record, as every screen draws: each call starts with
// MyLabel::initItem, so what a call does not set (a text's place, size and
// colour among them) stays as the item before left it.
class ItemPainter
{
public:
    ItemPainter(MyLabel* label, LabelItemList* item);

    static const TextColour Black;
    static const TextColour White;

    // An image at (x, y) with no touch area.
    void picture(int x, int y, const QString& file);
    // A touch area with its id, and an image when `file` is not empty.
    void area(const QString& id, int x, int y, int w, int h, const QString& file = QString());
    // A text alone; margin 0 starts it at x, 1 centres it on x. Nothing for
    // an empty text.
    void text(const QString& text, int x, int y, int px, int margin, const TextColour& colour);
    // A touch area with its text (an empty id: the text alone), and an
    // image under it when `file` is not empty.
    void button(const QString& id, int x, int y, int w, int h, const QString& text, int tx, int ty,
        int px, int margin, const TextColour& colour, const QString& file = QString());

private:
    MyLabel* label;
    LabelItemList* item;
};
