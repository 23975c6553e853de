#pragma once

#include <QString>

class MyLabel;
struct LabelItemList;

// One row of the communication and maintenance menus: the caption bar
// ("Bar" + id) and the wide box with the last success, or the small "実行"
// button. A row is touchable while its screen is active, when enabled and
// titled.
struct TsushinRow {
    QString id;
    QString title;
    int x = 0;
    int y = 0;
    bool selected = false;
    bool enabled = true;
    bool active = true;
    bool runButton = false;
    QString valueText;

    void draw(MyLabel* label, LabelItemList* item) const;
};
