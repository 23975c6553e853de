#pragma once

#include <QString>

// One text of a screen item: where it starts, its size, placement mode and
// colour. Every field starts at zero so a record that a screen fills only in
// part never sends whatever happened to be in memory.
struct FontStyle {
    int x = 0;
    int y = 0;
    float px = 0; // text size in pixels, whole numbers
    float margin = 0; // placement mode 0 to 5; 0 is not sent
    QString text; // empty: no text
    float r = 0;
    float g = 0;
    float b = 0;
    float a = 0; // 255 is opaque
};
