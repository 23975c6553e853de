#pragma once

// One screen item as a request describes it, all fields as sent (nothing is
// scaled). The request reader keeps one such record across the items of what
// it reads in one piece.

#include <QPoint>
#include <QSize>
#include <QString>

namespace GuiRecords
{

struct MyColor {
    float r = 0; // 0 to 255
    float g = 0;
    float b = 0;
    float a = 0;
};

struct BackStyle {
    QPoint pos;
    QSize size{0, 0}; // the touch area
    QString filename; // percent-decoded
};

struct FontStyle {
    QPoint pos;
    float px = 0; // text size
    QString text; // percent-decoded
    MyColor color;
    float margin = 0; // placement mode 0 to 5
};

struct LabelItemList {
    QString id;
    BackStyle back;
    FontStyle label;
    FontStyle sublabel;
};

} // namespace GuiRecords
