#pragma once

#include <QObject>
#include <QString>

// The display-list client of the screens.
class MyLabel : public QObject
{
    Q_OBJECT
public:
    // The longest leading part of text that fits in `width` display columns:
    // ASCII, U+203E and the half-width forms U+FF61 to U+FF9F take one column,
    // every other character two. Labels of the panels and grids are cut with it.
    static QString Left(QString text, int width);
};
