#pragma once

#include "FontStyle.h"

#include <QString>

// One screen item: an optional image, up to two texts and an optional touch
// area. Screens keep these as members, reset them with MyLabel::initItem and
// hand them to MyLabel::setItem.
struct LabelItemList {
    QString id; // touch-area name, at most 14 bytes; empty: no touch
    int x = 0; // top-left corner of the image and the touch area
    int y = 0;
    int w = -1; // only both above 0 make a touch area
    int h = -1;
    QString filename; // PNG path; empty: no image
    FontStyle label;
    FontStyle sublabel;
};
